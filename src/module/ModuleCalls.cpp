#include "module/ModuleCalls.h"

#include "catalogue/DB_Run_Make.h"
#include "module/CGlobalResources.h"

void PrepareModuleCall() { CDBRunCheck::Instance(); }

int Run_Creat() { return CGlobalResources::Instance().Create(); }

int Run_Destroy(int iProcID) {
  CGlobalResources::Instance().RequestDestroy(iProcID);
  return 0;
}

int Run_Cancel(int iProcID) {
  CBusyHolder pInfo = Run_FindProcInfo(iProcID);
  if (!pInfo) return -2008;
  const bool bRunning = pInfo->exchangeSignal.RequestCancel();
  WriteLog(LOG_SY, "[ZEB_Cancel] iProcID[%d], Exchange[%s]", iProcID, bRunning ? "Cancel" : "None");
  return 0;
}
