// Lets a command-line program turn the user's interrupt key (Ctrl-C) and the
// requests to stop that service managers and `timeout` send into a call of
// its own while a long call runs on another thread.
#pragma once

#include <functional>

namespace zeb::platform {

struct Interruption {
  bool bUserKey;   // Ctrl-C at the terminal; otherwise a request to stop or a hang-up
  int iExitStatus; // what a shell reports for a program that it ended (128 + the signal)
  const char* szName;
};

// From now on each of them runs fnHandler on a thread of its own instead of
// ending the process. Call it before starting other threads.
void HandleInterrupts(std::function<void(const Interruption&)> fnHandler);

} // namespace zeb::platform
