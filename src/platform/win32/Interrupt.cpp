// Ctrl-C and Ctrl-Break of the console: the system already runs the
// handler on a thread of its own.
#include "platform/Interrupt.h"

#include <windows.h>

namespace zeb::platform {

namespace {

std::function<void()> g_fnInterrupt;

BOOL WINAPI OnConsoleControl(DWORD dwType) {
  if (dwType != CTRL_C_EVENT && dwType != CTRL_BREAK_EVENT) return FALSE;
  g_fnInterrupt();
  return TRUE;
}

} // namespace

void HandleInterrupts(std::function<void()> fnHandler) {
  g_fnInterrupt = std::move(fnHandler);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

} // namespace zeb::platform
