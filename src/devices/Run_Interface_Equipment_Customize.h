// Type 17: composite device works. They run ordinary works of the process
// Equipment in module instances of their own, exactly as a POS program
// does, and collect the answers into their own receive buffer, which the
// common response analysis cuts into outputs.
#pragma once

#include <string>

#include "engine/Run_Interface.h"
#include "support/SecureBuffer.h"

// The entry points a composite work calls its device works through.
struct SModuleCalls {
  int (*fnCreat)();
  int (*fnDestroy)(int iProcID);
  int (*fnInput)(int iProcID, const char* szKey, const char* szValue);
  int (*fnOutput)(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen);
  int (*fnExecute)(int iProcID, const char* szWork);
};

class CRun_I_Equipment_Customize : public CRun_Interface {
public:
  // The module hands in its entry points.
  explicit CRun_I_Equipment_Customize(const SModuleCalls& calls) : m_calls(calls) {}

protected:
  int Run_MakeSendMsg(CRun_ProcInfo& info) override;
  int Run_SendRecv(CRun_ProcInfo& info) override;

private:
  int SignRequest(CRun_ProcInfo& info);
  int PINRequest(CRun_ProcInfo& info);
  int EncryptedPIN(CRun_ProcInfo& info, const std::string& szPINKind);
  int AccountPIN(CRun_ProcInfo& info, const std::string& szPINKind);

  const SModuleCalls& m_calls;
};
