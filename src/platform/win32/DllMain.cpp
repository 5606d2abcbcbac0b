// The library's entry point. The module starts threads of its own (port
// watch, destroy threads), which run code of this DLL to their end: an
// unload by FreeLibrary would either wait for them under the loader lock,
// which they need to end, or unmap code they still run. So the DLL pins
// itself when it is loaded and is unloaded only with the process, after the
// system has stopped every other thread; the C runtime runs the static
// destructors after DllMain returns.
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
  if (dwReason == DLL_PROCESS_ATTACH) {
    HMODULE hSelf = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCSTR>(&g_bProcessEnding), &hSelf);
  }
  if (dwReason == DLL_PROCESS_DETACH && pReserved != nullptr) g_bProcessEnding = true;
  return TRUE;
}
