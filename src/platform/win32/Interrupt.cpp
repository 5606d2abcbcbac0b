// Ctrl-C, Ctrl-Break and the console's close of a console program: the
// system already runs the handler on a thread of its own.
#include "platform/Interrupt.h"

#include <windows.h>

namespace zeb::platform {

namespace {

std::function<void(const Interruption&)> g_fnInterrupt;

// The exit status as a shell reports a program ended by the matching
// signal (SIGINT 2, SIGBREAK 21, SIGHUP 1).
bool InterruptionOf(DWORD dwType, Interruption& interruption) {
  switch (dwType) {
  case CTRL_C_EVENT:
    interruption = {true, 128 + 2, "CTRL_C_EVENT"};
    return true;
  case CTRL_BREAK_EVENT:
    interruption = {false, 128 + 21, "CTRL_BREAK_EVENT"};
    return true;
  case CTRL_CLOSE_EVENT:
    interruption = {false, 128 + 1, "CTRL_CLOSE_EVENT"};
    return true;
  default:
    return false;
  }
}

BOOL WINAPI OnConsoleControl(DWORD dwType) {
  Interruption interruption{};
  if (!InterruptionOf(dwType, interruption)) return FALSE;
  g_fnInterrupt(interruption);
  return TRUE;
}

} // namespace

void HandleInterrupts(std::function<void(const Interruption&)> fnHandler) {
  g_fnInterrupt = std::move(fnHandler);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

} // namespace zeb::platform
