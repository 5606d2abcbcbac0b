#include "platform/Interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace zeb::platform {

void HandleInterrupts(std::function<void()> fnHandler) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  // Blocked here, so every thread started later inherits the mask and only
  // the waiter below receives the signal.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, fnHandler = std::move(fnHandler)] {
    for (;;) {
      int iSignal = 0;
      if (sigwait(&set, &iSignal) == 0) fnHandler();
    }
  }).detach();
}

} // namespace zeb::platform
