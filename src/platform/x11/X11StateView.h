// The status window's backend on the X display the environment names.
#pragma once

#include <memory>

#include "platform/StateView.h"

namespace zeb::x11 {

// Nothing when the display cannot be reached.
std::unique_ptr<CStateViewBackend> CreateX11StateView(CStateViewModel& model);

} // namespace zeb::x11
