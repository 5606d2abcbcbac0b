/*
 * Turns an integer handle into a held instance and passes the call on to the engine. Input and
 * output go through CallOnInstance, which ends by publishing the error text; cancel and confirm go
 * through RequestOnExchange, which signals the instance's exchange and logs what came of it.
 * ModuleEntryPoints packs create, destroy, input, output and execute into one table for works that
 * run other works.
 */
#include "module/ModuleCalls.h"

#include "ZEB_Module.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_InputOutput.h"
#include "module/CGlobalResources.h"

namespace {

// An entry-point call on the instance iProcID: kept busy while fn runs,
// and the error text published afterwards whatever fn returned.
template <class Fn> int CallOnInstance(int iProcID, Fn fn) {
  CBusyHolder info = Run_FindProcInfo(iProcID);
  if (!info) return ZEB_ERR_UNKNOWN_HANDLE;
  // The holder lives to the end of the function, so the publishing below still works on a held
  // instance.
  const int iResult = fn(*info);
  Run_ErrorInfoPublish(*info);
  return iResult;
}

} // namespace

void PrepareModuleCall() { CDBRunCheck::Instance(); }

int Run_Creat() { return CGlobalResources::Instance().Create(); }

int Run_Destroy(int iProcID) {
  // The answer is 0 whatever the request finds, so a caller cannot tell an unknown handle by it.
  CGlobalResources::Instance().RequestDestroy(iProcID);
  return ZEB_OK;
}

int Run_InputAdd(const char* szKey, const char* szValue, int iProcID) {
  // With the instance as first argument the inner call resolves to the engine's overload, not to
  // this function again.
  return CallOnInstance(iProcID, [&](CRun_ProcInfo& info) { return Run_InputAdd(info, szKey, szValue); });
}

int Run_OutputGet(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen) {
  return CallOnInstance(
      iProcID, [&](CRun_ProcInfo& info) { return Run_OutputGet(info, szKey, szGetBuf, iGetBufLen); });
}

namespace {

// A request of the POS to the instance's running exchange, logged as
// "[szName] iProcID[n], Exchange[szWord]" or "...Exchange[None]".
int RequestOnExchange(int iProcID, bool (CExchangeSignal::*fnRequest)(), const char* szName,
                      const char* szWord) {
  CBusyHolder pInfo = Run_FindProcInfo(iProcID);
  if (!pInfo) return ZEB_ERR_UNKNOWN_HANDLE;
  // False means that no exchange took the request; the caller still gets 0, and only the log line
  // tells "None".
  const bool bRunning = (pInfo->exchangeSignal.*fnRequest)();
  WriteLog(LOG_SY, "[%s] iProcID[%d], Exchange[%s]", szName, iProcID, bRunning ? szWord : "None");
  return ZEB_OK;
}

} // namespace

int Run_Cancel(int iProcID) {
  return RequestOnExchange(iProcID, &CExchangeSignal::RequestCancel, "ZEB_Cancel", "Cancel");
}

int Run_Confirm(int iProcID) {
  return RequestOnExchange(iProcID, &CExchangeSignal::RequestConfirm, "ZEB_Confirm", "Confirm");
}

const SModuleCalls& ModuleEntryPoints() {
  static constexpr SModuleCalls calls = {
      Run_Creat,
      Run_Destroy,
      [](int iProcID, const char* szKey, const char* szValue) {
        // The table passes the handle first, Run_InputAdd takes it last.
        return Run_InputAdd(szKey, szValue, iProcID);
      },
      Run_OutputGet,
      Run_Execute,
  };
  return calls;
}
