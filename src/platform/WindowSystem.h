// A screen for the module's windows, when the machine has one: the status
// window's backend, the modal notice window and the message box of a fatal
// stop. It lives in a backend object of its own (the X11 one on POSIX
// systems), loaded on first use, so that the module loads and works on a
// machine without any window system libraries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/StateView.h"

namespace zeb::platform {

class CWindowSystem {
public:
  // A window on its own connection to the screen; nothing when the screen
  // cannot be reached.
  virtual std::unique_ptr<CStateViewBackend> CreateStateView(CStateViewModel& model) = 0;
  // Shows the notice window, centred, and returns once it is closed (the
  // model's events or timers close it); false when it cannot be shown.
  virtual bool RunNotice(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers) = 0;
  // A message box with an OK button, returning once the user closed it;
  // false when it cannot be shown.
  virtual bool ShowMessageBox(const char* szCaption, const char* szMessage) = 0;

protected:
  ~CWindowSystem() = default;
};

// Checked by the backend object against the interface it was built with.
constexpr int kWindowSystemVersion = 1;
// The backend object's entry point: its window system, or nothing for
// another interface version.
using WindowSystemEntry = CWindowSystem* (*)(int iVersion);
constexpr const char* kWindowSystemEntry = "ZEB_WindowSystem";

// The screen's window system, or nothing when no screen is configured or
// its backend object cannot be loaded.
CWindowSystem* ScreenWindowSystem();

} // namespace zeb::platform
