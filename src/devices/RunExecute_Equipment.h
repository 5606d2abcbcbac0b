// What the device links (sign pad, PIN pad, MultiPAD) share: the port for
// one work, the status window with the cashier's buttons, the wait for one
// answer that blocks until a byte, a cancel, a confirmation, the stop flag
// or the deadline, and the reports in the links' common form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "cat/RunExecute_Serial.h"
#include "devices/Equipment_RecvMachine.h"
#include "support/ExchangeSignal.h"
#include "support/SecureBuffer.h"
#include "ui/Dlg_State.h"

class CRun_ProcInfo;

class CRunExecute_Equipment {
public:
  // szUnit names the link in its reports; the check's name ("LRC", "CRC")
  // its mismatch message.
  CRunExecute_Equipment(CRun_ProcInfo& owner, const char* szUnit, const char* szCheckName);
  // Closes the port and removes the status window.
  virtual ~CRunExecute_Equipment();
  CRunExecute_Equipment(const CRunExecute_Equipment&) = delete;
  CRunExecute_Equipment& operator=(const CRunExecute_Equipment&) = delete;

  // The status window with the work's texts and the cancel button alone;
  // shown by StateView_Show of the group Equipment, or always.
  void ShowStateView(bool bAlwaysShow);
  // The work's texts again, with other buttons.
  void SetButtons(const char* szButton1, const char* szButton2);

  CRunExecute_Serial& Serial() { return *m_pSerial; }
  CDlg_State& StateView() { return *m_pStateView; }

protected:
  // One answer: the machine's final result, ZEB_ERR_TIMEOUT,
  // ZEB_ERR_POS_CANCEL, ZEB_LINK_CONFIRM (only with bConfirm) or
  // ZEB_ERR_PORT_CLOSED. The machine starts empty.
  int Equipment_RecvWait(CEquipment_RecvMachine& machine, int iTimeOut, bool bConfirm);

  // Opens the port and writes the request; 1 when the exchange goes on, else
  // its result (0 for a time-out of 0: nothing to wait for).
  int OpenAndWrite(const char* szFunc, const std::string& szPort, std::uint32_t dwBaudRate,
                   const std::uint8_t* pSend, int nSend, int iTimeOut);
  bool Write(std::span<const std::uint8_t> bytes);
  // A cancel, time-out or damaged answer: its message, the device told to
  // cancel. iResult, or ZEB_ERR_PORT_WRITE when the cancel was not written.
  // False when iResult is none of those.
  bool CancelOnDevice(const char* szFunc, int iResult, std::span<const std::uint8_t> cancel, int& iOut);
  int Fail(const char* szFunc, int iLine, int iResult, const char* szMessage);

  CRun_ProcInfo& m_owner;
  const char* m_szUnit;

private:
  int Equipment_RecvDataAnalize(CEquipment_RecvMachine& machine);
  bool TakeButton(int iButton);
  int ParaNumber(int iParaID) const;

  const char* m_szCheckName;
  const std::string m_szAnalizeFunc;
  CExchangeScope m_exchange;
  std::unique_ptr<CRunExecute_Serial> m_pSerial;
  std::unique_ptr<CDlg_State> m_pStateView;
};
