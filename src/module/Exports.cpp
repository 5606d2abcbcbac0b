// The C entry points. Each one makes sure the catalogue exists and forwards
// to its operation, returning that result unchanged; an exception ends the
// call with the failure value the public header documents.
#include "ZEB_Module.h"

#include "module/EntryGuard.h"
#include "module/ModuleCalls.h"
#include "support/ResultText.h"

namespace {

// One entry point: the operation after the catalogue is ready, guarded.
template <class Fn> int Entry(const char* szEntry, int iFailure, Fn fn) noexcept {
  return GuardedEntry(szEntry, iFailure, [&] {
    PrepareModuleCall();
    return fn();
  });
}

} // namespace

extern "C" {

ZEB_EXPORT int ZEB_CALL ZEB_Creat(void) {
  return Entry(__func__, ZEB_ERR_INSTANCE_INIT, [] { return Run_Creat(); });
}

ZEB_EXPORT int ZEB_CALL ZEB_Destroy(int iProcID) {
  return Entry(__func__, ZEB_ERR_GENERAL, [&] { return Run_Destroy(iProcID); });
}

ZEB_EXPORT int ZEB_CALL ZEB_Input(int iProcID, const char* szKey, const char* szValue) {
  return Entry(__func__, ZEB_ERR_GENERAL, [&] { return Run_InputAdd(szKey, szValue, iProcID); });
}

ZEB_EXPORT int ZEB_CALL ZEB_Output(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen) {
  return Entry(__func__, ZEB_ERR_GENERAL,
               [&] { return Run_OutputGet(iProcID, szKey, szGetBuf, iGetBufLen); });
}

ZEB_EXPORT int ZEB_CALL ZEB_Execute(int iProcID, const char* szWork) {
  return Entry(__func__, ZEB_ERR_GENERAL, [&] { return Run_Execute(iProcID, szWork); });
}

ZEB_EXPORT int ZEB_CALL ZEB_Cancel(int iProcID) {
  return Entry(__func__, ZEB_ERR_GENERAL, [&] { return Run_Cancel(iProcID); });
}

ZEB_EXPORT int ZEB_CALL ZEB_Confirm(int iProcID) {
  return Entry(__func__, ZEB_ERR_GENERAL, [&] { return Run_Confirm(iProcID); });
}

// Neither needs the catalogue nor can fail: constant texts.
ZEB_EXPORT const char* ZEB_CALL ZEB_Version(void) { return ZEB_VERSION_STRING; }

ZEB_EXPORT const char* ZEB_CALL ZEB_ResultText(int iResult) { return ResultText(iResult); }

} // extern "C"
