// The library's entry point: notes whether an unload is the end of the
// process (the C runtime runs the static destructors after this returns).
#include <windows.h>

#include <atomic>

#include "platform/Platform.h"

namespace {

std::atomic<bool> g_bProcessEnding{false};

} // namespace

namespace zeb::platform {

bool ProcessIsEnding() { return g_bProcessEnding; }

} // namespace zeb::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID pReserved) {
  if (dwReason == DLL_PROCESS_DETACH && pReserved != nullptr) g_bProcessEnding = true;
  return TRUE;
}
