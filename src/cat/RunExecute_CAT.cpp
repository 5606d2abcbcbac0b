/*
 * Carries out a work's exchange with the terminal over the serial port and reduces its outcome to
 * one result code. A whole transaction is a chain of single ones, ENQ, request and ACK, which
 * stops at the first failure. Each single one writes its bytes, then waits while the port's queue
 * is fed into the receive machine, until a final event, a time-out, a cancel or a stop. The
 * outcome is then judged, which can also send a cancel to the terminal or fetch its explanation.
 * Stop flag, exchange signal and error text are shared through the owner.
 */
#include "cat/RunExecute_CAT.h"

#include <algorithm>
#include <limits>

#include "cat/CAT_Settings.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Clock.h"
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
// A window position may be any number; -1 centres it.
constexpr int kAnyPosition = std::numeric_limits<int>::min();

struct SReasonWord {
  int iResult;
  const char* szWord;
};

// How a failed receive of the terminal's cancel message is named.
constexpr SReasonWord kReasonWords[] = {
    {ZEB_ERR_TIMEOUT, "RecvTimeOut"},
    {ZEB_ERR_POS_CANCEL, "POSCancel"},
    {ZEB_ERR_CAT_NAK, "CATNAK"},
    {ZEB_ERR_RECV_STEP, "RecvStepError"},
    {ZEB_ERR_PORT_CLOSED, "PortClose"},
    {CAT_RECV_NAK, "NAK"},
    {CAT_RECV_DLE, "DLE"},
    {CAT_RECV_ACK, "ACK"},
    {CAT_RECV_EOT, "EOT"},
};

// A control byte's code is its negative, so DLE, 0x10, becomes -16. A frame with a wrong check
// byte gets ZEB_ERR_CAT_NAK instead, which keeps it apart from the terminal's own NAK, -21: only
// the damaged frame is asked for again.
struct SEventCode {
  ECATRecvEvent event;
  int iRecv;
};

// The receive's code of each event of the machine.
constexpr SEventCode kEventCodes[] = {
    {ECATRecvEvent::More, CAT_RECV_MORE},
    {ECATRecvEvent::Frame, CAT_RECV_FRAME},
    {ECATRecvEvent::EOT, CAT_RECV_EOT},
    {ECATRecvEvent::ACK, CAT_RECV_ACK},
    {ECATRecvEvent::DLE, CAT_RECV_DLE},
    {ECATRecvEvent::NAK, CAT_RECV_NAK},
    {ECATRecvEvent::LrcMismatch, ZEB_ERR_CAT_NAK},
    {ECATRecvEvent::UnknownStep, ZEB_ERR_RECV_STEP},
};

// An event without a row in the table ends as ZEB_ERR_LINK_UNHANDLED, so a new event needs its
// row.
int RecvCodeOf(ECATRecvEvent event) {
  for (const SEventCode& row : kEventCodes)
    if (row.event == event) return row.iRecv;
  return ZEB_ERR_LINK_UNHANDLED;
}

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
  // The search goes on at the same position after an erase, because the text behind the match has
  // moved there.
  for (auto at = szError.find(szMismatch, nFrom); at != std::string::npos; at = szError.find(szMismatch, at))
    szError.erase(at, szMismatch.size());
}

} // namespace

// ParaNumber is called while the members are still being made and reads m_owner, so m_owner has to
// stay declared before m_pStateView.
CRunExecute_CAT::CRunExecute_CAT(CRun_ProcInfo& owner)
    : m_owner(owner), m_exchange(owner.exchangeSignal),
      m_pSerial(std::make_unique<CRunExecute_Serial>(owner)),
      m_pStateView(std::make_unique<CDlg_State>(owner, ParaNumber(PARA_CAT_StateView_X, kAnyPosition),
                                                ParaNumber(PARA_CAT_StateView_Y, kAnyPosition), -1, -1)) {}

// The port is closed and the window removed before m_exchange ends, as members declared earlier
// are destroyed later.
CRunExecute_CAT::~CRunExecute_CAT() {
  m_pSerial->CommPortClose();
  m_pSerial.reset();
  m_pStateView->DestroyWindow();
  m_pStateView.reset();
}

// With int's maximum as the upper bound and an int as the lower one, the cast cannot lose digits.
int CRunExecute_CAT::ParaNumber(int iParaID, int iMin) const {
  return static_cast<int>(CAT_SettingOrDefault(m_owner, iParaID, iMin, std::numeric_limits<int>::max()));
}

void CRunExecute_CAT::ShowStateView(bool bAlwaysShow) {
  // The window is made on the first exchange of the work; the later ones
  // find it and only change its texts.
  if (!m_pStateView->Exists()) m_pStateView->Create(IDD_DLG_STATE);
  const RunSpec* pSpec = m_owner.pCurrentRunSpec;
  m_pStateView->SetStateMessage(pSpec ? pSpec->szDescription : "", pSpec ? pSpec->szName : "", "",
                                kCancelButton);
  const bool bShow = bAlwaysShow || IsTrueText(m_owner.Para().GetPara(PARA_CAT_StateView_Show));
  // A window the backend could not make above is tried once more: showing
  // or hiding needs it.
  if (!m_pStateView->Exists()) m_pStateView->Create(IDD_DLG_STATE);
  m_pStateView->ShowWindow(bShow);
}

// bRecv chooses which ending is a success: with it a frame or an ACK, without it only EOT.
int CRunExecute_CAT::CAT_TransactionSingle(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                           std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv,
                                           bool bRecv) {
  ShowStateView(false);
  if (int iResult = m_pSerial->CommPortOpen(szPort, dwBaudRate); iResult != 0) return iResult;
  if (m_pSerial->WriteComm(pSend, nSend) == 0) {
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "WriteComm SendMsg Fail");
    return ZEB_ERR_PORT_WRITE;
  }
  // Marks where this exchange's error text begins, so that a success erases only the mismatches
  // reported from here on.
  const std::size_t nErrorsBefore = m_owner.szError.size();
  int iRecv = ZEB_ERR_LINK_UNHANDLED;
  for (int iAttempt = 0; iAttempt < RECV_ATTEMPTS; ++iAttempt) {
    // Each attempt has the full iTimeOut again: with 1000 ms, four attempts can take about 4
    // seconds. A time-out itself is not repeated.
    iRecv = CAT_RecvWait(recv, iTimeOut);
    // Returned past JudgeRecv, which has no case for it and would turn it into
    // ZEB_ERR_LINK_UNHANDLED; the receive has already reported it.
    if (iRecv == ZEB_ERR_RECV_STEP) return ZEB_ERR_RECV_STEP;
    if (iRecv == ZEB_ERR_PORT_CLOSED) {
      // The request is not sent again: the terminal may be working on it.
      if (m_pSerial->CommPortOpen(szPort, dwBaudRate) != 0) break;
    } else if (iRecv == ZEB_ERR_CAT_NAK) {
      // NAK asks the terminal for the same frame once more; the request itself is not written
      // again.
      if (!WriteByte(CAT_NAK)) {
        m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "WriteComm NAK Fail");
        return ZEB_ERR_PORT_WRITE;
      }
    } else {
      // Every other outcome is final, including a NAK byte sent by the terminal.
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
    return ZEB_ERR_UNEXPECTED_FRAME;
  case CAT_RECV_EOT:
    if (!bRecv) return 0;
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s",
                        "Serial Recv CAT EOT, Received the wrong end signal.");
    return ZEB_ERR_EARLY_EOT;
  case CAT_RECV_DLE:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial Recv CAT Cancel");
    // The explanation is received into a buffer of its own, so recv keeps the DLE byte. Whether it
    // arrives or not, the result stays ZEB_ERR_CAT_CANCEL.
    Recv_CAT_DLE_Msg();
    return ZEB_ERR_CAT_CANCEL;
  case CAT_RECV_NAK:
  case ZEB_ERR_CAT_NAK:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial Recv NAK");
    return ZEB_ERR_CAT_NAK;
  // A stop of the instance comes here too, since CAT_RecvWait returns it as a time-out, and so the
  // terminal is told to cancel in that case as well.
  case ZEB_ERR_TIMEOUT:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial Recv TimeOut");
    CancelOnTerminal();
    return ZEB_ERR_TIMEOUT;
  case ZEB_ERR_POS_CANCEL:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "Serial POS Cancel");
    CancelOnTerminal();
    return ZEB_ERR_POS_CANCEL;
  case ZEB_ERR_PORT_CLOSED:
    return ZEB_ERR_PORT_CLOSED; // reported when it happened
  default:
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "수신결과를 정상적으로 처리 하지 못했다.");
    return ZEB_ERR_LINK_UNHANDLED;
  }
}

// Three DLEs in a row cancel on the terminal.
void CRunExecute_CAT::CancelOnTerminal() {
  const std::uint8_t cancel[] = {CAT_DLE, CAT_DLE, CAT_DLE};
  // A failed write only adds to the error text; the time-out or POS cancel that led here remains
  // the result.
  if (m_pSerial->WriteComm(cancel, sizeof cancel) == 0)
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "%s", "WriteComm POS Cancel Fail");
}

bool CRunExecute_CAT::WriteByte(std::uint8_t cByte) { return m_pSerial->WriteComm(&cByte, 1) != 0; }

int CRunExecute_CAT::CAT_TransactionSet(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                        std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv,
                                        bool bRecv) {
  ShowStateView(false);
  const RunSpec* pSpec = m_owner.pCurrentRunSpec;
  // ENQ is sent also when no work is current; only the one interface type leaves it out.
  if (pSpec == nullptr || pSpec->iRun_Interface != RUN_INTERFACE_CAT_SET_WITHOUT_ENQ) {
    SecureBytes answer;
    const std::uint8_t enq = CAT_ENQ;
    // Passing true makes the terminal's ACK a success here, while EOT in its place ends the
    // transaction with ZEB_ERR_EARLY_EOT before the request is written.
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
    // The final EOT goes into a separate buffer, so recv still holds the response for the caller.
    // Passing false makes EOT the expected ending.
    return CAT_TransactionSingle(szPort, &ack, 1, dwBaudRate, CONTROL_TIMEOUT, answer, false);
  }
  return 0;
}

int CRunExecute_CAT::CAT_RecvWait(SecureBytes& recv, int iTimeOut) {
  // The machine collects straight into recv, and the Reset drops what an earlier attempt left
  // there.
  CCAT_RecvMachine machine(recv);
  machine.Reset();
  const zeb::platform::Clock& clock = m_owner.exchangeSignal.Clock();
  // A negative time-out is raised to 0 before the cast; -1 would otherwise become
  // 18446744073709551615 ms.
  const zeb::platform::Deadline deadline(clock, static_cast<std::uint64_t>(std::max(0, iTimeOut)));
  const auto frameTimeout = [this] { return ParaNumber(PARA_CAT_TimeOut_RecvComplete, 1); };
  int iResult = CAT_RECV_MORE;
  const std::uint64_t iBeginMs = zeb::platform::MonotonicMs();
  // The window's span starts from MonotonicMs while the deadline follows the signal's clock, so
  // only the remaining length is carried over, not a point in time.
  m_pStateView->SetWait(SWaitSpan{iBeginMs, iBeginMs + deadline.RemainingMs()});
  for (;;) {
    // Stop, time-out and cancel are looked at before the queue, so they win over bytes that are
    // waiting at the same moment.
    if (m_owner.bStop || deadline.Passed()) {
      iResult = ZEB_ERR_TIMEOUT;
      break;
    }
    if (TakeCancel()) {
      iResult = ZEB_ERR_POS_CANCEL;
      break;
    }
    iResult = CAT_RecvDataAnalize(machine);
    if (iResult != CAT_RECV_MORE) break;
    // Step and size are taken before Clock, which resets the machine when it drops a frame; read
    // afterwards, the log would show 0 for both.
    const int iStep = machine.Step();
    const auto nSoFar = static_cast<int>(machine.Buffer().size());
    // The frame's limit counts from the first pass that found it begun, and later bytes do not
    // extend it: begun at 10000 with a limit of 3000, it is dropped from 13000 on. The receive
    // then goes on under its own deadline.
    if (machine.Clock(clock.NowMs(), frameTimeout))
      // Otherwise a frame lost this way would leave no trace.
      WriteLog(LOG_SY, "CAT_RecvWait() TimeOut_RecvComplete[%d] : frame dropped, Step[%d], DataSize[%d]",
               frameTimeout(), iStep, nSoFar);
    // A stop asked while bytes were being drained ends the receive here, before another sleep.
    if (m_owner.bStop) {
      iResult = ZEB_ERR_TIMEOUT;
      break;
    }
    // Sleeps until bytes arrive, the port goes, a cancel or stop is asked,
    // or the next deadline comes.
    m_owner.exchangeSignal.WaitUntil(machine.HasFrameDeadline() ? deadline.EarlierOf(machine.FrameDeadline())
                                                                : deadline);
  }
  m_pStateView->SetWait(std::nullopt);
  WriteLog(LOG_SY, "Comm chk Rcv. iRet : %d", iResult);
  return iResult;
}

// The POS's cancel (ZEB_Cancel), which stands for ESC in the caller's
// message queue, and the status window's cancel button.
bool CRunExecute_CAT::TakeCancel() {
  if (m_owner.exchangeSignal.TakeCancel()) return true;
  // The cancel button lives in the window: it is made if it is not there
  // (Create keeps a window that exists).
  m_pStateView->Create(IDD_DLG_STATE);
  if (m_pStateView->GetButtonState() != CDlg_State::BUTTON2_CLICKED) return false;
  // The window outlives this exchange, and a click left standing would cancel the work's next one
  // too.
  m_pStateView->ResetButtonState();
  return true;
}

int CRunExecute_CAT::CAT_RecvDataAnalize(CCAT_RecvMachine& machine) {
  std::uint8_t cByte = 0;
  // Reading stops at the first final event, so bytes behind it stay queued for the next receive.
  while (!m_owner.bStop && m_pSerial->QueueGetByte(cByte)) {
    const ECATRecvEvent event = machine.PutByte(cByte);
    if (event == ECATRecvEvent::More) continue;
    if (event == ECATRecvEvent::LrcMismatch) {
      m_owner.ReportError(kUnit, kAnalizeFunc, __LINE__, "%s", kLrcMismatch);
    } else if (event == ECATRecvEvent::UnknownStep) {
      m_owner.ReportError(kUnit, kAnalizeFunc, __LINE__,
                          "[Step Error] CAT_RecvDataAnalize : Step[%d], DataSize[%d].", machine.Step(),
                          static_cast<int>(machine.Buffer().size()));
    }
    return RecvCodeOf(event);
  }
  // The port's state matters only once the queue has given no final event, so an answer that came
  // in completely before the port was lost still counts.
  if (m_pSerial->IsOpen()) return CAT_RECV_MORE;
  m_pSerial->TakeLossReport();
  m_owner.ReportError(kUnit, kAnalizeFunc, __LINE__,
                      "[Serial Controller] Comm Port Close : Step[%d], DataSize[%d].", machine.Step(),
                      static_cast<int>(machine.Buffer().size()));
  return ZEB_ERR_PORT_CLOSED;
}

int CRunExecute_CAT::Recv_CAT_DLE_Msg() {
  SecureBytes message;
  // This wait is a plain receive without NAK repeats or judging, so another DLE is just a failed
  // explanation and cannot lead back into this method.
  const int iRecv = CAT_RecvWait(message, ParaNumber(PARA_CAT_TimeOut_RecvDLEMsg, 0));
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
  // Success is reported as an error too, because the work has already failed and this text tells
  // why. The analysis above has filled the two outputs it reads.
  m_owner.ReportError(kUnit, kDLEFunc, __LINE__, "[CAT DLE Msg] Work[%s], Msg[%s]",
                      OutputText(m_owner, "Work Type").c_str(), OutputText(m_owner, "DLE Message").c_str());
  return 0;
}
