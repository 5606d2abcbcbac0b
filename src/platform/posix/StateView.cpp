// No window system is drawn on here yet: the status window runs headless.
#include "platform/StateView.h"

std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CStateViewModel& model) {
  return CreateHeadlessStateView(model);
}
