// The status window as a Win32 dialog.
#include "platform/StateView.h"

#include "platform/WindowSystem.h"

std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CStateViewModel& model) {
  return zeb::platform::ScreenWindowSystem()->CreateStateView(model);
}
