// The C entry points. Each one makes sure the catalogue exists and forwards
// to its operation, returning that result unchanged.
#include "ZEB_Module.h"

#include "module/ModuleCalls.h"

extern "C" {

ZEB_EXPORT int ZEB_CALL ZEB_Creat(void) {
  PrepareModuleCall();
  return Run_Creat();
}

ZEB_EXPORT int ZEB_CALL ZEB_Destroy(int iProcID) {
  PrepareModuleCall();
  return Run_Destroy(iProcID);
}

ZEB_EXPORT int ZEB_CALL ZEB_Input(int iProcID, const char* szKey, const char* szValue) {
  PrepareModuleCall();
  return Run_InputAdd(szKey, szValue, iProcID);
}

ZEB_EXPORT int ZEB_CALL ZEB_Output(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen) {
  PrepareModuleCall();
  return Run_OutputGet(iProcID, szKey, szGetBuf, iGetBufLen);
}

ZEB_EXPORT int ZEB_CALL ZEB_Execute(int iProcID, const char* szWork) {
  PrepareModuleCall();
  return Run_Execute(iProcID, szWork);
}

ZEB_EXPORT int ZEB_CALL ZEB_Cancel(int iProcID) {
  PrepareModuleCall();
  return Run_Cancel(iProcID);
}

ZEB_EXPORT int ZEB_CALL ZEB_Confirm(int iProcID) {
  PrepareModuleCall();
  return Run_Confirm(iProcID);
}

} // extern "C"
