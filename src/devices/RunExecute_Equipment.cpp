/*
 * Runs one exchange with a serial device: the port is opened, the request written, and received
 * bytes are fed to a receive machine until a final result, a cancel, a confirmation, a stop or the
 * deadline ends the wait. A derived link calls OpenAndWrite, then Equipment_RecvWait, and passes
 * the result to CancelOnDevice, which tells the device to give up. Stop flag and exchange signal
 * belong to the owner, the buttons to the status window; the wait looks at them on each turn
 * before it reads bytes.
 */
#include "devices/RunExecute_Equipment.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue/RunSpec.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Clock.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

constexpr const char* kCancelButton = "취소[ESC]";

// Why an exchange ends with the device told to cancel.
struct SCancelReason {
  int iResult;
  const char* szMessage;
};
// The closed list of results that send the cancel frame. For a result without a row, such as
// ZEB_ERR_PORT_CLOSED, CancelOnDevice returns false and writes nothing.
constexpr SCancelReason kCancelReasons[] = {
    {ZEB_ERR_RECV_LRC, "Serial Recv NAK"},
    {ZEB_ERR_POS_CANCEL, "Serial POS Cancel"},
    {ZEB_ERR_TIMEOUT, "Serial Recv TimeOut"},
};

} // namespace

CRunExecute_Equipment::CRunExecute_Equipment(CRun_ProcInfo& owner, const char* szUnit,
                                             const char* szCheckName)
    : m_owner(owner), m_szUnit(szUnit), m_szCheckName(szCheckName),
      m_szAnalizeFunc(std::string("C") + szUnit + "::Equipment_RecvDataAnalize"),
      m_exchange(owner.exchangeSignal), m_pSerial(std::make_unique<CRunExecute_Serial>(owner)),
      m_pStateView(std::make_unique<CDlg_State>(
          owner, ParaNumber(PARA_Equipment_StateView_X), ParaNumber(PARA_Equipment_StateView_Y),
          ParaNumber(PARA_Equipment_StateView_SizeX), ParaNumber(PARA_Equipment_StateView_SizeY))) {}

// Released by hand, port before window; by declaration order the window would go first. m_exchange
// is declared before both and so outlives them.
CRunExecute_Equipment::~CRunExecute_Equipment() {
  m_pSerial->CommPortClose();
  m_pSerial.reset();
  m_pStateView->DestroyWindow();
  m_pStateView.reset();
}

int CRunExecute_Equipment::ParaNumber(int iParaID) const {
  return std::atoi(m_owner.Para().GetPara(iParaID).c_str());
}

void CRunExecute_Equipment::ShowStateView(bool bAlwaysShow) {
  // Created only when absent, so a link that runs several exchanges keeps one window and just gets
  // its texts and buttons set anew.
  if (!m_pStateView->Exists()) m_pStateView->Create(IDD_DLG_STATE);
  SetButtons("", kCancelButton);
  m_pStateView->ShowWindow(bAlwaysShow || IsTrueText(m_owner.Para().GetPara(PARA_Equipment_StateView_Show)));
}

void CRunExecute_Equipment::SetButtons(const char* szButton1, const char* szButton2) {
  const RunSpec* pSpec = m_owner.pCurrentRunSpec;
  m_pStateView->SetStateMessage(pSpec ? pSpec->szDescription : "", pSpec ? pSpec->szName : "", szButton1,
                                szButton2);
}

int CRunExecute_Equipment::Fail(const char* szFunc, int iLine, int iResult, const char* szMessage) {
  m_owner.ReportError(m_szUnit, szFunc, iLine, "%s", szMessage);
  return iResult;
}

bool CRunExecute_Equipment::Write(std::span<const std::uint8_t> bytes) {
  return m_pSerial->WriteComm(bytes.data(), static_cast<int>(bytes.size())) != 0;
}

int CRunExecute_Equipment::OpenAndWrite(const char* szFunc, const std::string& szPort,
                                        std::uint32_t dwBaudRate, const std::uint8_t* pSend, int nSend,
                                        int iTimeOut) {
  if (int iResult = m_pSerial->CommPortOpen(szPort, dwBaudRate); iResult != 0) return iResult;
  if (m_pSerial->WriteComm(pSend, nSend) == 0)
    return Fail(szFunc, __LINE__, ZEB_ERR_PORT_WRITE, "WriteComm SendMsg Fail");
  // The callers go on only for 1 and hand anything else back as their own result. With a time-out
  // of 0 the request is written and 0 returned; with 1000 the result is 1 and the wait follows.
  return iTimeOut == 0 ? 0 : 1;
}

bool CRunExecute_Equipment::CancelOnDevice(const char* szFunc, int iResult,
                                           std::span<const std::uint8_t> cancel, int& iOut) {
  const auto reason = std::find_if(std::begin(kCancelReasons), std::end(kCancelReasons),
                                   [iResult](const SCancelReason& row) { return row.iResult == iResult; });
  if (reason == std::end(kCancelReasons)) return false;
  // The reason is reported before the cancel is written, so a failed write adds a second report
  // instead of replacing the first. iOut is set only when true is returned.
  Fail(szFunc, __LINE__, iResult, reason->szMessage);
  iOut = Write(cancel) ? iResult : Fail(szFunc, __LINE__, ZEB_ERR_PORT_WRITE, "WriteComm POS Cancel Fail");
  return true;
}

int CRunExecute_Equipment::Equipment_RecvWait(CEquipment_RecvMachine& machine, int iTimeOut, bool bConfirm) {
  machine.Reset();
  // One deadline for the whole wait: arriving bytes do not extend it. A negative time-out counts
  // as 0, since the cast alone would turn -1 into the largest 64-bit value.
  const zeb::platform::Deadline deadline(m_owner.exchangeSignal.Clock(),
                                         static_cast<std::uint64_t>(std::max(0, iTimeOut)));
  int iResult = EQUIPMENT_RECV_MORE;
  for (;;) {
    // Asked before the queue is read, so a passed deadline ends the wait even if bytes are still
    // queued. A stop has no code of its own and comes out as a time-out.
    if (m_owner.bStop || deadline.Passed()) {
      iResult = ZEB_ERR_TIMEOUT;
      break;
    }
    if (m_owner.exchangeSignal.TakeCancel() || TakeButton(CDlg_State::BUTTON2_CLICKED)) {
      iResult = ZEB_ERR_POS_CANCEL;
      break;
    }
    // Without bConfirm neither source of a confirmation is looked at, and a click on the first
    // button is left unread.
    if (bConfirm && (m_owner.exchangeSignal.TakeConfirm() || TakeButton(CDlg_State::BUTTON1_CLICKED))) {
      iResult = ZEB_LINK_CONFIRM;
      break;
    }
    iResult = Equipment_RecvDataAnalize(machine);
    if (iResult != EQUIPMENT_RECV_MORE) break;
    // Sleeps until bytes arrive, the port goes, a button, a cancel, a
    // confirmation or the stop is asked, or the deadline comes.
    m_owner.exchangeSignal.WaitUntil(deadline);
  }
  WriteLog(LOG_SY, "Comm chk Rcv. iRet : %d", iResult);
  return iResult;
}

// Resetting the state makes a click count once. Otherwise the next wait of a link that loops after
// a confirmation would find the same click and send the confirm frame again.
bool CRunExecute_Equipment::TakeButton(int iButton) {
  if (!m_pStateView->Exists() || m_pStateView->GetButtonState() != iButton) return false;
  m_pStateView->ResetButtonState();
  return true;
}

int CRunExecute_Equipment::Equipment_RecvDataAnalize(CEquipment_RecvMachine& machine) {
  const char* szFunc = m_szAnalizeFunc.c_str();
  std::uint8_t cByte = 0;
  // Stops at the first final result and leaves the bytes behind it in the queue. The next wait
  // resets the machine before reading them, so two frames that arrive together are given out one
  // after the other.
  while (!m_owner.bStop && m_pSerial->QueueGetByte(cByte)) {
    const int iResult = machine.PutByte(cByte);
    switch (iResult) {
    case EQUIPMENT_RECV_MORE:
      continue;
    case EQUIPMENT_RECV_DROPPED:
      // The pad sends again or the wait times out; not the work's error.
      WriteLog(LOG_ERR, "Recv Data ETX Error : Step[%d], DataSize[%d].", machine.DroppedStep(),
               machine.DroppedSize());
      continue;
    case ZEB_ERR_RECV_LRC:
      m_owner.ReportError(m_szUnit, szFunc, __LINE__, "%s 불일치", m_szCheckName);
      return iResult;
    case ZEB_ERR_RECV_DESTROYED:
      m_owner.ReportError(m_szUnit, szFunc, __LINE__, "%s", "Recv Data Destroy.");
      return iResult;
    case ZEB_ERR_RECV_STEP:
      m_owner.ReportError(m_szUnit, szFunc, __LINE__,
                          "[Step Error] Equipment_RecvDataAnalize : Step[%d], DataSize[%d].", machine.Step(),
                          static_cast<int>(machine.Buffer().size()));
      return iResult;
    // Frame kinds and the PIN pad's answer values pass through unreported; the link judges them.
    default:
      return iResult;
    }
  }
  // The port is asked about only after the queue is empty, so an answer that came in before the
  // port was lost still counts. On a stop the caller's next turn gives the result.
  if (m_owner.bStop || m_pSerial->IsOpen()) return EQUIPMENT_RECV_MORE;
  m_pSerial->TakeLossReport();
  m_owner.ReportError(m_szUnit, szFunc, __LINE__,
                      "[Serial Controller] Comm Port Close : Step[%d], DataSize[%d].", machine.Step(),
                      static_cast<int>(machine.Buffer().size()));
  return ZEB_ERR_PORT_CLOSED;
}
