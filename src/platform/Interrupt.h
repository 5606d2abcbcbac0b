// Lets a command-line program turn the user's interrupt key (Ctrl-C) into a
// call of its own while a long call runs on another thread.
#pragma once

#include <functional>

namespace zeb::platform {

// From now on an interrupt runs fnHandler on a thread of its own instead of
// ending the process. Call it before starting other threads.
void HandleInterrupts(std::function<void()> fnHandler);

} // namespace zeb::platform
