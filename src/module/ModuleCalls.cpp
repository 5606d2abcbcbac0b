#include "module/ModuleCalls.h"

#include "catalogue/DB_Run_Make.h"
#include "module/CGlobalResources.h"

void PrepareModuleCall() { CDBRunCheck::Instance(); }

int Run_Creat() { return CGlobalResources::Instance().Create(); }

int Run_Destroy(int iProcID) {
  CGlobalResources::Instance().RequestDestroy(iProcID);
  return 0;
}

namespace {

// A request of the POS to the instance's running exchange, logged as
// "[szName] iProcID[n], Exchange[szWord]" or "...Exchange[None]".
int RequestOnExchange(int iProcID, bool (CExchangeSignal::*fnRequest)(), const char* szName,
                      const char* szWord) {
  CBusyHolder pInfo = Run_FindProcInfo(iProcID);
  if (!pInfo) return -2008;
  const bool bRunning = (pInfo->exchangeSignal.*fnRequest)();
  WriteLog(LOG_SY, "[%s] iProcID[%d], Exchange[%s]", szName, iProcID, bRunning ? szWord : "None");
  return 0;
}

} // namespace

int Run_Cancel(int iProcID) {
  return RequestOnExchange(iProcID, &CExchangeSignal::RequestCancel, "ZEB_Cancel", "Cancel");
}

int Run_Confirm(int iProcID) {
  return RequestOnExchange(iProcID, &CExchangeSignal::RequestConfirm, "ZEB_Confirm", "Confirm");
}
