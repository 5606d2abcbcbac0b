// The status window's texts echoed on a text terminal.
#pragma once

#include <memory>

#include "platform/StateView.h"

// With ZEB_STATEVIEW=console in the environment: the backend, and every
// change of the shown window's heading and main text as one line on the
// standard error stream (terminal character set). Otherwise the backend.
std::unique_ptr<CStateViewBackend> WithConsoleEcho(std::unique_ptr<CStateViewBackend> backend,
                                                   const CStateViewModel& model);
