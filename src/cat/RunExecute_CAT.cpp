#include "cat/RunExecute_CAT.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Platform.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "RunExecute_CAT";
constexpr const char* kSingleFunc = "CRunExecute_CAT::CAT_TransactionSingle";
constexpr const char* kAnalizeFunc = "CRunExecute_CAT::CAT_RecvDataAnalize";
constexpr const char* kDLEFunc = "CRunExecute_CAT::Recv_CAT_DLE_Msg";
constexpr const char* kCancelButton = "취소[ESC]";
constexpr const char* kLrcMismatch = "LRC 불일치";
// The terminal's transactions without the readiness enquiry.
constexpr int kInterfaceWithoutENQ = 5;

struct SReasonWord {
  int iResult;
  const char* szWord;
};

// How a failed receive of the terminal's cancel message is named.
constexpr SReasonWord kReasonWords[] = {
    {CAT_ERR_TIMEOUT, "RecvTimeOut"},
    {CAT_ERR_POS_CANCEL, "POSCancel"},
    {CAT_ERR_NAK, "CATNAK"},
    {CAT_ERR_STEP, "RecvStepError"},
    {CAT_ERR_PORT_CLOSE, "PortClose"},
    {CAT_RECV_NAK, "NAK"},
    {CAT_RECV_DLE, "DLE"},
    {CAT_RECV_ACK, "ACK"},
    {CAT_RECV_EOT, "EOT"},
};

const char* ReasonWord(int iResult) {
  for (const SReasonWord& row : kReasonWords)
    if (row.iResult == iResult) return row.szWord;
  return "";
}

std::string OutputText(const CRun_ProcInfo& info, const char* szKey) {
  const SecureBytes* pValue = info.outputs.Find(szKey);
  return pValue ? TextOf(*pValue) : std::string();
}

// The terminal sent a damaged frame again, correctly, after NAK: the
// mismatches stay in the log but do not turn its answer into a failed work.
void ForgetRepeatedFrames(std::string& szError, std::size_t nFrom) {
  const std::string szMismatch = std::string(kLrcMismatch) + "\r\n";
  for (auto at = szError.find(szMismatch, nFrom); at != std::string::npos; at = szError.find(szMismatch, at))
    szError.erase(at, szMismatch.size());
}

} // namespace

CRunExecute_CAT::CRunExecute_CAT(CRun_ProcInfo& owner)
    : m_owner(owner), m_exchange(owner.exchangeSignal),
      m_pSerial(std::make_unique<CRunExecute_Serial>(owner)),
      m_pStateView(std::make_unique<CDlg_State>(owner, ParaNumber(PARA_CAT_StateView_X),
                                                ParaNumber(PARA_CAT_StateView_Y), -1, -1)) {}

CRunExecute_CAT::~CRunExecute_CAT() {
  m_pSerial->CommPortClose();
  m_pSerial.reset();
  m_pStateView->DestroyWindow();
  m_pStateView.reset();
}

int CRunExecute_CAT::ParaNumber(int iParaID) const {
  return std::atoi(m_owner.Para().GetPara(iParaID).c_str());
}

void CRunExecute_CAT::ShowStateView(bool bAlwaysShow) {
  if (!m_pStateView->Exists()) m_pStateView->Create(IDD_DLG_STATE);
  const RunSpec* pSpec = m_owner.pCurrentRunSpec;
  m_pStateView->SetStateMessage(pSpec ? pSpec->szDescription : "", pSpec ? pSpec->szName : "", "",
                                kCancelButton);
  const bool bShow = bAlwaysShow || IsTrueText(m_owner.Para().GetPara(PARA_CAT_StateView_Show));
  if (!m_pStateView->Exists()) m_pStateView->Create(IDD_DLG_STATE);
  m_pStateView->ShowWindow(bShow);
}

int CRunExecute_CAT::CAT_TransactionSingle(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                           std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv,
                                           bool bRecv) {
  ShowStateView(false);
  if (int iResult = m_pSerial->CommPortOpen(szPort, dwBaudRate); iResult != 0) return iResult;
  if (m_pSerial->WriteComm(pSend, nSend) == 0) {
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "WriteComm SendMsg Fail");
    return CAT_ERR_WRITE;
  }
  const std::size_t nErrorsBefore = m_owner.szError.size();
  int iRecv = CAT_ERR_RESULT;
  for (int iAttempt = 0; iAttempt < RECV_ATTEMPTS; ++iAttempt) {
    iRecv = CAT_RecvWait(recv, iTimeOut);
    if (iRecv == CAT_ERR_STEP) return CAT_ERR_STEP;
    if (iRecv == CAT_ERR_PORT_CLOSE) {
      // The request is not sent again: the terminal may be working on it.
      if (m_pSerial->CommPortOpen(szPort, dwBaudRate) != 0) break;
    } else if (iRecv == CAT_ERR_NAK) {
      if (!WriteByte(CAT_NAK)) {
        m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "WriteComm NAK Fail");
        return CAT_ERR_WRITE;
      }
    } else {
      break;
    }
    if (m_owner.bStop) break;
  }
  const int iResult = JudgeRecv(iRecv, bRecv);
  if (iResult == 0) ForgetRepeatedFrames(m_owner.szError, nErrorsBefore);
  return iResult;
}

int CRunExecute_CAT::JudgeRecv(int iRecv, bool bRecv) {
  switch (iRecv) {
  case CAT_RECV_FRAME:
  case CAT_RECV_ACK:
    if (bRecv) return 0;
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s",
                        iRecv == CAT_RECV_FRAME ? "Serial Recv Type[LRC] Error"
                                                : "Serial Recv Type[ACK] Error");
    return CAT_ERR_EXPECTED_EOT;
  case CAT_RECV_EOT:
    if (!bRecv) return 0;
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s",
                        "Serial Recv CAT EOT, Received the wrong end signal.");
    return CAT_ERR_UNEXPECTED_EOT;
  case CAT_RECV_DLE:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial Recv CAT Cancel");
    Recv_CAT_DLE_Msg();
    return CAT_ERR_CAT_CANCEL;
  case CAT_RECV_NAK:
  case CAT_ERR_NAK:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial Recv NAK");
    return CAT_ERR_NAK;
  case CAT_ERR_TIMEOUT:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial Recv TimeOut");
    CancelOnTerminal();
    return CAT_ERR_TIMEOUT;
  case CAT_ERR_POS_CANCEL:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial POS Cancel");
    CancelOnTerminal();
    return CAT_ERR_POS_CANCEL;
  case CAT_ERR_PORT_CLOSE:
    return CAT_ERR_PORT_CLOSE; // reported when it happened
  default:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "수신결과를 정상적으로 처리 하지 못했다.");
    return CAT_ERR_RESULT;
  }
}

// Three DLEs in a row cancel on the terminal.
void CRunExecute_CAT::CancelOnTerminal() {
  const std::uint8_t cancel[] = {CAT_DLE, CAT_DLE, CAT_DLE};
  if (m_pSerial->WriteComm(cancel, sizeof cancel) == 0)
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "WriteComm POS Cancel Fail");
}

bool CRunExecute_CAT::WriteByte(std::uint8_t cByte) { return m_pSerial->WriteComm(&cByte, 1) != 0; }

int CRunExecute_CAT::CAT_TransactionSet(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                        std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv,
                                        bool bRecv) {
  ShowStateView(false);
  const RunSpec* pSpec = m_owner.pCurrentRunSpec;
  if (pSpec == nullptr || pSpec->iRun_Interface != kInterfaceWithoutENQ) {
    SecureBytes answer;
    const std::uint8_t enq = CAT_ENQ;
    if (int iResult = CAT_TransactionSingle(szPort, &enq, 1, dwBaudRate, CONTROL_TIMEOUT, answer, true);
        iResult != 0)
      return iResult;
  }
  if (int iResult = CAT_TransactionSingle(szPort, pSend, nSend, dwBaudRate, iTimeOut, recv, bRecv);
      iResult != 0)
    return iResult;
  if (bRecv) {
    // Our ACK to the response; the terminal ends the exchange with EOT.
    SecureBytes answer;
    const std::uint8_t ack = CAT_ACK;
    return CAT_TransactionSingle(szPort, &ack, 1, dwBaudRate, CONTROL_TIMEOUT, answer, false);
  }
  return 0;
}

int CRunExecute_CAT::CAT_RecvWait(SecureBytes& recv, int iTimeOut) {
  CCAT_RecvMachine machine(recv);
  machine.Reset();
  const std::uint64_t iDeadline =
      zeb::platform::MonotonicMs() + static_cast<std::uint64_t>(std::max(0, iTimeOut));
  const auto frameTimeout = [this] { return std::max(0, ParaNumber(PARA_CAT_TimeOut_RecvComplete)); };
  int iResult = CAT_RECV_MORE;
  for (;;) {
    if (m_owner.bStop || zeb::platform::MonotonicMs() >= iDeadline) {
      iResult = CAT_ERR_TIMEOUT;
      break;
    }
    if (TakeCancel()) {
      iResult = CAT_ERR_POS_CANCEL;
      break;
    }
    iResult = CAT_RecvDataAnalize(machine);
    if (iResult != CAT_RECV_MORE) break;
    machine.Clock(zeb::platform::MonotonicMs(), frameTimeout);
    if (m_owner.bStop) {
      iResult = CAT_ERR_TIMEOUT;
      break;
    }
    // Sleeps until bytes arrive, the port goes, a cancel or stop is asked,
    // or the next deadline comes.
    m_owner.exchangeSignal.WaitUntil(machine.HasFrameDeadline() ? std::min(iDeadline, machine.FrameDeadline())
                                                                : iDeadline);
  }
  WriteLog(LOG_SY, "Comm chk Rcv. iRet : %d", iResult);
  return iResult;
}

// The POS's cancel (ZEB_Cancel), which stands for ESC in the caller's
// message queue, and the status window's cancel button.
bool CRunExecute_CAT::TakeCancel() {
  if (m_owner.exchangeSignal.TakeCancel()) return true;
  m_pStateView->Create(IDD_DLG_STATE);
  if (m_pStateView->GetButtonState() != CDlg_State::BUTTON2_CLICKED) return false;
  m_pStateView->ResetButtonState();
  return true;
}

int CRunExecute_CAT::CAT_RecvDataAnalize(CCAT_RecvMachine& machine) {
  std::uint8_t cByte = 0;
  while (!m_owner.bStop && m_pSerial->QueueGetByte(cByte)) {
    const int iResult = machine.PutByte(cByte);
    if (iResult == CAT_RECV_MORE) continue;
    if (iResult == CAT_ERR_NAK) {
      m_owner.ReportError(kUnit, kAnalizeFunc, __LINE__, "%s", kLrcMismatch);
    } else if (iResult == CAT_ERR_STEP) {
      m_owner.ReportError(kUnit, kAnalizeFunc, __LINE__,
                          "[Step Error] CAT_RecvDataAnalize : Step[%d], DataSize[%d].", machine.Step(),
                          static_cast<int>(machine.Buffer().size()));
    }
    return iResult;
  }
  if (m_pSerial->IsOpen()) return CAT_RECV_MORE;
  m_owner.ReportError(kUnit, kAnalizeFunc, __LINE__,
                      "[Serial Controller] Comm Port Close : Step[%d], DataSize[%d].", machine.Step(),
                      static_cast<int>(machine.Buffer().size()));
  return CAT_ERR_PORT_CLOSE;
}

int CRunExecute_CAT::Recv_CAT_DLE_Msg() {
  SecureBytes message;
  const int iRecv = CAT_RecvWait(message, ParaNumber(PARA_CAT_TimeOut_RecvDLEMsg));
  if (iRecv != CAT_RECV_FRAME) {
    m_owner.ReportError(kUnit, kDLEFunc, __LINE__, "[Fail] CAT DLE MSG Recv :: Ret[%d, 0x%X], Reason[%s].",
                        iRecv, static_cast<unsigned>(iRecv), ReasonWord(iRecv));
    return 0;
  }
  const RunSpec* pSpec =
      CDBRunCheck::Instance().DBRun_FindRunSpec(&m_owner, "PaymentTerminal", "SYS/DLE_Message");
  if (pSpec == nullptr || message.empty()) {
    m_owner.ReportError(kUnit, kDLEFunc, __LINE__, "[Fail] CAT DLE Spec[%p] or Size[%d].",
                        static_cast<const void*>(pSpec), static_cast<int>(message.size()));
    return 0;
  }
  if (Run_AnalyzeRecvMsgGroups(m_owner, pSpec->RecvGroups, message.data(), static_cast<int>(message.size()),
                               0, true, false) != 0) {
    m_owner.ReportError(kUnit, kDLEFunc, __LINE__, "%s", "[Fail] CAT DLE MSG Analyze.");
    return 0;
  }
  m_owner.ReportError(kUnit, kDLEFunc, __LINE__, "[CAT DLE Msg] Work[%s], Msg[%s]",
                      OutputText(m_owner, "Work Type").c_str(), OutputText(m_owner, "DLE Message").c_str());
  return 0;
}
