/*
 * Sends one request frame to the MultiPAD and waits for one answer, with the port, the window and
 * the wait left to the base class. Results that are already reported go straight back; the others
 * are judged against what the work expects, and a damaged answer, a cancel or a time-out sends the
 * cancel frame.
 */
#include "devices/RunExecute_Equipment_MultiPAD.h"

#include "engine/Run_ProcInfo.h"

namespace {

constexpr const char* kUnit = "RunExecute_Equipment_MultiPAD";
constexpr const char* kSingleFunc = "CRunExecute_Equipment_MultiPAD::Equipment_TransactionSingle";

} // namespace

CRunExecute_Equipment_MultiPAD::CRunExecute_Equipment_MultiPAD(CRun_ProcInfo& owner)
    : CRunExecute_Equipment(owner, kUnit, "CRC") {}

int CRunExecute_Equipment_MultiPAD::Equipment_TransactionSingle(const std::string& szPort,
                                                                const std::uint8_t* pSend, int nSend,
                                                                std::uint32_t dwBaudRate, int iTimeOut,
                                                                SecureBytes& recv, bool bRecv) {
  ShowStateView(false);
  if (int iGoOn = OpenAndWrite(kSingleFunc, szPort, dwBaudRate, pSend, nSend, iTimeOut); iGoOn != 1)
    return iGoOn;
  // The machine collects straight into the caller's buffer; the wait empties it first, so an
  // earlier answer cannot remain in it.
  CMultiPAD_RecvMachine machine(recv);
  const int iRecv = Equipment_RecvWait(machine, iTimeOut, false);
  if (iRecv == ZEB_ERR_RECV_DESTROYED || iRecv == ZEB_ERR_RECV_STEP) return iRecv;
  if (iRecv == ZEB_ERR_PORT_CLOSED) {
    Serial().CommPortOpen(szPort, dwBaudRate);
    return iRecv;
  }
  return JudgeRecv(iRecv, bRecv);
}

int CRunExecute_Equipment_MultiPAD::JudgeRecv(int iRecv, bool bRecv) {
  // A good frame is an error for a work that expects none.
  if (iRecv == CMultiPAD_RecvMachine::RECV_FRAME)
    return bRecv ? iRecv
                 : Fail(kSingleFunc, __LINE__, ZEB_ERR_UNEXPECTED_FRAME, "Serial Recv Type[CRC] Error");
  if (int iResult = 0; CancelOnDevice(kSingleFunc, iRecv, CANCEL_FRAME, iResult)) return iResult;
  return Fail(kSingleFunc, __LINE__, ZEB_ERR_LINK_UNHANDLED, "수신결과를 정상적으로 처리 하지 못했다.");
}
