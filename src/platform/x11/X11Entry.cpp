// The entry point of the X11 backend object, loaded by the module when the
// environment names a display.
#include <X11/Xlib.h>

#include "platform/WindowSystem.h"
#include "platform/x11/X11Modal.h"
#include "platform/x11/X11StateView.h"

namespace {

class CX11WindowSystem final : public zeb::platform::CWindowSystem {
public:
  std::unique_ptr<CStateViewBackend> CreateStateView(CStateViewModel& model) override {
    return zeb::x11::CreateX11StateView(model);
  }
  bool RunNotice(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers) override {
    return zeb::x11::RunModal(events, timers, "");
  }
  bool ShowMessageBox(const char* szCaption, const char* szMessage) override {
    return zeb::x11::RunMessageBox(szCaption, szMessage);
  }
};

} // namespace

extern "C" __attribute__((visibility("default"))) zeb::platform::CWindowSystem*
ZEB_WindowSystem(int iVersion) {
  // Xlib locks its connections for the POS's threads as well as ours.
  static const bool bThreads = XInitThreads() != 0;
  static CX11WindowSystem system;
  (void)bThreads;
  return iVersion == zeb::platform::kWindowSystemVersion ? &system : nullptr;
}
