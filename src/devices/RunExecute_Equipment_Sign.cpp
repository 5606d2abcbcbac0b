/*
 * Drives the sign pad through one exchange or through the whole sequence of initialise, request
 * and end. While a signature is asked for, each point message is added to the stroke list and
 * drawn, and the wait starts again until a different result ends it. Confirmations go to the pad
 * in between, and a port lost in the middle of a signature is reopened. Each new wait empties the
 * receive buffer, so a message has to be used before the loop turns.
 */
#include "devices/RunExecute_Equipment_Sign.h"

#include "engine/Run_ProcInfo.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "RunExecute_Equipment_Sign";
constexpr const char* kSingleFunc = "CRunExecute_Equipment_Sign::Equipment_TransactionSingle";
constexpr const char* kSetFunc = "CRunExecute_Equipment_Sign::Equipment_Sign_TransactionSet";
constexpr const char* kConfirmButton = "확인[Enter]";
constexpr const char* kCancelButton = "취소[ESC]";

bool IsFrameKind(int iRecv) {
  return iRecv == CSignPad_RecvMachine::RECV_POINT || iRecv == CSignPad_RecvMachine::RECV_IDENTIFICATION ||
         iRecv == CSignPad_RecvMachine::RECV_LENGTH_FRAME;
}

// The command byte of a length frame; the kind byte of other frames.
int CommandOf(const SecureBytes& frame, int iRecv) {
  // STX and two length bytes stand before the command, as in END_FRAME 02 00 02 04 03 05, where
  // index 3 holds 04. A frame too short for the index gives 0 instead of a read past its end.
  const std::size_t iAt = iRecv == CSignPad_RecvMachine::RECV_LENGTH_FRAME ? 3 : 1;
  return frame.size() > iAt ? frame[iAt] : 0;
}

} // namespace

CRunExecute_Equipment_Sign::CRunExecute_Equipment_Sign(CRun_ProcInfo& owner)
    : CRunExecute_Equipment(owner, kUnit, "LRC") {}

int CRunExecute_Equipment_Sign::Equipment_TransactionSingle(const std::string& szPort,
                                                            const std::uint8_t* pSend, int nSend,
                                                            std::uint32_t dwBaudRate, int iTimeOut,
                                                            SecureBytes& recv, bool bFrameExpected,
                                                            bool bSigning) {
  ShowStateView(false);
  if (int iGoOn = OpenAndWrite(kSingleFunc, szPort, dwBaudRate, pSend, nSend, iTimeOut); iGoOn != 1)
    return iGoOn;
  CSignPad_RecvMachine machine(recv);
  // Neither a point nor a confirmation, so a port lost during the first wait does not count as
  // lost within a signature.
  int iRecv = ZEB_ERR_LINK_UNHANDLED;
  int iPrevious = ZEB_ERR_LINK_UNHANDLED;
  // A stop ends the next wait as a time-out, and with it the loop.
  for (;;) {
    // Keeps the result of the wait before, which is needed when the port closes. After a reopening
    // it holds ZEB_ERR_PORT_CLOSED, so a second loss with no point or confirmation in between ends
    // the loop.
    iPrevious = iRecv;
    iRecv = Equipment_RecvWait(machine, iTimeOut, true);
    // Without bSigning a point message falls through to the last branch and is judged as the
    // answer.
    if (iRecv == CSignPad_RecvMachine::RECV_POINT && bSigning) {
      ShowPoint(recv);
    } else if (iRecv == ZEB_LINK_CONFIRM) {
      WriteLog(LOG_SY, "%s", "Serial POS Confirm");
      if (!Write(CONFIRM_FRAME))
        return Fail(kSingleFunc, __LINE__, ZEB_ERR_PORT_WRITE, "WriteComm POS Confirm Fail");
    } else if (iRecv == ZEB_ERR_PORT_CLOSED) {
      // A signature in progress goes on on the port that came back.
      const bool bInSignature =
          iPrevious == CSignPad_RecvMachine::RECV_POINT || iPrevious == ZEB_LINK_CONFIRM;
      // On this break iRecv is still ZEB_ERR_PORT_CLOSED, which JudgeRecv hands back without a
      // further report.
      if (Serial().CommPortOpen(szPort, dwBaudRate) != 0 || !bInSignature) break;
    } else if (iRecv == ZEB_ERR_RECV_DESTROYED || iRecv == ZEB_ERR_RECV_STEP) {
      // Already reported while the bytes were read; no cancel frame is sent for these two.
      return iRecv;
    } else {
      break;
    }
  }
  return JudgeRecv(iRecv, bFrameExpected);
}

int CRunExecute_Equipment_Sign::JudgeRecv(int iRecv, bool bFrameExpected) {
  if (IsFrameKind(iRecv))
    return bFrameExpected
               ? iRecv
               : Fail(kSingleFunc, __LINE__, ZEB_ERR_UNEXPECTED_FRAME, "Serial Recv Type[LRC] Error");
  if (iRecv == ZEB_ERR_PORT_CLOSED) return iRecv; // reported when it happened
  // Covers the damaged answer, the cashier's cancel and the time-out; what it refuses ends as
  // unhandled.
  if (int iResult = 0; CancelOnDevice(kSingleFunc, iRecv, CANCEL_FRAME, iResult)) return iResult;
  return Fail(kSingleFunc, __LINE__, ZEB_ERR_LINK_UNHANDLED, "수신결과를 정상적으로 처리 하지 못했다.");
}

void CRunExecute_Equipment_Sign::ShowPoint(const SecureBytes& message) {
  const std::uint8_t x = message[2];
  const std::uint8_t y = message[3];
  // RESTART_X in the x place marks a restart and is never stored as a point. The confirm button
  // goes away with the points, so an empty signature offers only the cancel.
  if (x == RESTART_X) {
    // The customer started the signature again.
    m_signPoints.clear();
    SetButtons("", kCancelButton);
  } else {
    // The first point brings the confirm button; later points leave the texts alone.
    if (m_signPoints.empty()) SetButtons(kConfirmButton, kCancelButton);
    // One point in 16 bits, x in the high byte: x 0x12 and y 0x34 are stored as 0x1234.
    m_signPoints.push_back(static_cast<std::uint16_t>(x << 8 | y));
  }
  // Attached again after new texts; the window draws the new points only.
  StateView().SetSignPoints(&m_signPoints);
}

// Two answers count as ready: an identification, or a length frame whose command is ACK. The
// command is read before the second test because the report needs it too.
int CRunExecute_Equipment_Sign::CheckInitialiseAnswer(int iRecv, const SecureBytes& answer) {
  if (iRecv == CSignPad_RecvMachine::RECV_IDENTIFICATION) return 0;
  const int iCommand = CommandOf(answer, iRecv);
  if (iRecv == CSignPad_RecvMachine::RECV_LENGTH_FRAME && iCommand == EQUIPMENT_ACK) return 0;
  m_owner.ReportError(kUnit, kSetFunc, __LINE__, "Unknown iCommandID : CommandID[%X], Recv Size[%d]",
                      iCommand, static_cast<int>(answer.size()));
  return ZEB_ERR_UNEXPECTED_ANSWER;
}

int CRunExecute_Equipment_Sign::Equipment_Sign_TransactionSet(const std::string& szPort,
                                                              const std::uint8_t* pSend, int nSend,
                                                              std::uint32_t dwBaudRate, int iTimeOut,
                                                              SecureBytes& recv, bool bFrameExpected) {
  ShowStateView(false);
  {
    // The initialise answer gets a buffer of its own, gone before the request is sent. Signing is
    // off here, so a stray point message is returned and refused rather than drawn.
    SecureBytes answer;
    const int iRecv = Equipment_TransactionSingle(szPort, INITIALISE_FRAME.data(), INITIALISE_FRAME.size(),
                                                  dwBaudRate, INITIALISE_TIMEOUT, answer, true, false);
    if (iRecv < 0) return iRecv;
    if (int iResult = CheckInitialiseAnswer(iRecv, answer); iResult != 0) return iResult;
  }
  const int iRecv =
      Equipment_TransactionSingle(szPort, pSend, nSend, dwBaudRate, iTimeOut, recv, bFrameExpected);
  if (iRecv < 0) return iRecv;
  if (iRecv != CSignPad_RecvMachine::RECV_LENGTH_FRAME) {
    m_owner.ReportError(kUnit, kSetFunc, __LINE__, "Unknown Mode : Mode[%d], Recv Size[%d]", iRecv,
                        static_cast<int>(recv.size()));
    return ZEB_ERR_UNEXPECTED_ANSWER;
  }
  if (!bFrameExpected) return 0;
  SecureBytes unused;
  // With a time-out of 0 the end frame is written and no answer awaited, so unused stays empty and
  // recv keeps the answer to the request.
  const int iEnd =
      Equipment_TransactionSingle(szPort, END_FRAME.data(), END_FRAME.size(), dwBaudRate, 0, unused, false);
  return iEnd < 0 ? iEnd : 0;
}
