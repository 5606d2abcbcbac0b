// The status window on the X display that the environment names, when its
// backend object loads and the display can be reached; headless otherwise.
#include "platform/StateView.h"

#include "platform/WindowSystem.h"

std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CStateViewModel& model) {
  if (zeb::platform::CWindowSystem* pSystem = zeb::platform::ScreenWindowSystem())
    if (auto backend = pSystem->CreateStateView(model)) return backend;
  return CreateHeadlessStateView(model);
}
