/*
 * Sends one request to the PIN pad, passes the cashier's confirmations on while it waits, and
 * turns the pad's answer value into 0 or a result code. The value carries its kind in its sign:
 * negative for a frame without data, otherwise a frame with data.
 */
#include "devices/RunExecute_Equipment_PIN.h"

#include "engine/Run_ProcInfo.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "RunExecute_Equipment_PIN";
constexpr const char* kSingleFunc = "CRunExecute_Equipment_PIN::Equipment_TransactionSingle";

} // namespace

CRunExecute_Equipment_PIN::CRunExecute_Equipment_PIN(CRun_ProcInfo& owner)
    : CRunExecute_Equipment(owner, kUnit, "LRC") {}

int CRunExecute_Equipment_PIN::Equipment_TransactionSingle(const std::string& szPort,
                                                           const std::uint8_t* pSend, int nSend,
                                                           std::uint32_t dwBaudRate, int iTimeOut,
                                                           SecureBytes& recv, bool bRecv) {
  ShowStateView(false);
  if (int iGoOn = OpenAndWrite(kSingleFunc, szPort, dwBaudRate, pSend, nSend, iTimeOut); iGoOn != 1)
    return iGoOn;
  CPINPad_RecvMachine machine(recv);
  int iRecv = Equipment_RecvWait(machine, iTimeOut, true);
  // Each confirmation starts a new wait with the full time-out and an emptied buffer. With 30000
  // ms and a confirmation after 20 s, the exchange may last 50 s.
  while (iRecv == ZEB_LINK_CONFIRM) {
    WriteLog(LOG_SY, "%s", "Serial POS Confirm");
    if (!Write(CONFIRM_FRAME))
      return Fail(kSingleFunc, __LINE__, ZEB_ERR_PORT_WRITE, "WriteComm POS Confirm Fail");
    iRecv = Equipment_RecvWait(machine, iTimeOut, true);
  }
  if (iRecv == ZEB_ERR_RECV_DESTROYED || iRecv == ZEB_ERR_RECV_STEP) return iRecv;
  if (iRecv == ZEB_ERR_PORT_CLOSED) {
    // Reopened for what follows; this exchange is lost.
    Serial().CommPortOpen(szPort, dwBaudRate);
    return iRecv;
  }
  return JudgeRecv(iRecv, bRecv);
}

int CRunExecute_Equipment_PIN::JudgeRecv(int iRecv, bool bRecv) {
  // Taken out first, because the tests below would read these codes as answer values of the pad.
  if (int iResult = 0; CancelOnDevice(kSingleFunc, iRecv, CANCEL_FRAME, iResult)) return iResult;
  if (iRecv == -EQUIPMENT_NAK) return Fail(kSingleFunc, __LINE__, ZEB_ERR_CAT_NAK, "Serial Recv NAK");
  if (iRecv == -EQUIPMENT_ACK)
    return bRecv ? Fail(kSingleFunc, __LINE__, ZEB_ERR_UNEXPECTED_FRAME, "Serial Recv Type[ACK] Error") : 0;
  // Any other command without data, for instance command 0x04, which arrives as -4.
  if (iRecv < 0) {
    m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "Serial Recv Type[0x%X(%d)] Error",
                        static_cast<unsigned>(iRecv), iRecv);
    return ZEB_ERR_UNEXPECTED_FRAME;
  }
  // What is left is a frame with data, such as 0x3130 for command 0x31 and first data byte 0x30.
  // The value itself is not compared; the caller finds the content in recv.
  if (bRecv) return 0;
  m_owner.ReportError(kUnit, kSingleFunc, __LINE__, "Serial Recv Type[bResultAnalysis(%s)] Error", "false");
  return ZEB_ERR_UNEXPECTED_FRAME;
}
