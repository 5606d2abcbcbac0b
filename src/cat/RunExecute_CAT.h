// One terminal work's exchange over the serial link: the status window
// while it waits, the request written, the answer collected byte by byte
// from the port's ring, NAK repeats, cancels from the cashier, the POS and
// the terminal, and one result code for every outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZEB_Module.h"
#include "cat/CAT_RecvMachine.h"
#include "cat/RunExecute_Serial.h"
#include "support/ExchangeSignal.h"
#include "support/SecureBuffer.h"
#include "ui/Dlg_State.h"

class CRun_ProcInfo;

// How a receive ended, besides the link's result codes: a complete frame,
// or minus the control byte that came. These numbers are in the log lines.
enum enumCATRecv {
  CAT_RECV_MORE = 0, // no result yet
  CAT_RECV_FRAME = 2,
  CAT_RECV_EOT = -CAT_EOT,
  CAT_RECV_ACK = -CAT_ACK,
  CAT_RECV_DLE = -CAT_DLE,
  CAT_RECV_NAK = -CAT_NAK,
};

class CRunExecute_CAT {
public:
  // Time-out of the answers to ENQ and to the module's ACK.
  static constexpr int CONTROL_TIMEOUT = 1000; // ms
  // The first receive and the repeats after NAK or a lost port.
  static constexpr int RECV_ATTEMPTS = 4;

  // A cancel asked by the POS (ZEB_Cancel) counts from here until the
  // object is gone.
  explicit CRunExecute_CAT(CRun_ProcInfo& owner);
  // Closes the port and removes the status window.
  ~CRunExecute_CAT();
  CRunExecute_CAT(const CRunExecute_CAT&) = delete;
  CRunExecute_CAT& operator=(const CRunExecute_CAT&) = delete;

  // Writes the bytes and takes one answer (repeating after NAK, waiting
  // again after a lost port came back). recv holds what the last receive
  // collected: the frame from STX to LRC, or the single control byte.
  int CAT_TransactionSingle(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                            std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv, bool bRecv);
  // ENQ (unless interface type 5), the request, and ACK when an answer is
  // expected: the whole transaction.
  int CAT_TransactionSet(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                         std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv, bool bRecv);

  // One receive: CAT_RECV_FRAME, a CAT_RECV_ control byte, or
  // ZEB_ERR_TIMEOUT, ZEB_ERR_POS_CANCEL, ZEB_ERR_CAT_NAK (a frame that failed
  // the LRC check), ZEB_ERR_RECV_STEP, ZEB_ERR_PORT_CLOSED.
  int CAT_RecvWait(SecureBytes& recv, int iTimeOut);
  // After a DLE: the terminal's explanation into the outputs "Work Type"
  // and "DLE Message" when it comes in time. Always 0.
  int Recv_CAT_DLE_Msg();

  // The status window for the current work, with its cancel button; shown
  // by StateView_Show, or always.
  void ShowStateView(bool bAlwaysShow);

  CRunExecute_Serial& Serial() { return *m_pSerial; }
  CDlg_State& StateView() { return *m_pStateView; }

private:
  int CAT_RecvDataAnalize(CCAT_RecvMachine& machine);
  bool TakeCancel();
  int JudgeRecv(int iRecv, bool bRecv);
  void CancelOnTerminal();
  bool WriteByte(std::uint8_t cByte);
  // A numeric setting from iMin on; its default when it holds no such number.
  int ParaNumber(int iParaID, int iMin) const;

  CRun_ProcInfo& m_owner;
  CExchangeScope m_exchange;
  std::unique_ptr<CRunExecute_Serial> m_pSerial;
  std::unique_ptr<CDlg_State> m_pStateView;
};
