// One terminal work's exchange over the serial link: the status window
// while it waits, the request written, the answer collected byte by byte
// from the port's ring, NAK repeats, cancels from the cashier, the POS and
// the terminal, and one result code for every outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cat/CAT_RecvMachine.h"
#include "cat/RunExecute_Serial.h"
#include "support/ExchangeSignal.h"
#include "support/SecureBuffer.h"
#include "ui/Dlg_State.h"

class CRun_ProcInfo;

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

  // One receive: CAT_RECV_FRAME, minus a control byte, or CAT_ERR_TIMEOUT,
  // CAT_ERR_POS_CANCEL, CAT_ERR_NAK, CAT_ERR_STEP, CAT_ERR_PORT_CLOSE.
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
  int ParaNumber(int iParaID) const;

  CRun_ProcInfo& m_owner;
  CExchangeScope m_exchange;
  std::unique_ptr<CRunExecute_Serial> m_pSerial;
  std::unique_ptr<CDlg_State> m_pStateView;
};
