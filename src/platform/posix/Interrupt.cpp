#include "platform/Interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace zeb::platform {

namespace {

struct SHandledSignal {
  int iSignal;
  const char* szName;
};
constexpr SHandledSignal kHandled[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

Interruption InterruptionOf(int iSignal) {
  for (const SHandledSignal& handled : kHandled)
    if (handled.iSignal == iSignal) return {iSignal == SIGINT, 128 + iSignal, handled.szName};
  return {false, 128 + iSignal, "signal"};
}

} // namespace

void HandleInterrupts(std::function<void(const Interruption&)> fnHandler) {
  sigset_t set;
  sigemptyset(&set);
  for (const SHandledSignal& handled : kHandled) sigaddset(&set, handled.iSignal);
  // Blocked here, so every thread started later inherits the mask and only
  // the waiter below receives the signals.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, fnHandler = std::move(fnHandler)] {
    for (;;) {
      int iSignal = 0;
      if (sigwait(&set, &iSignal) == 0) fnHandler(InterruptionOf(iSignal));
    }
  }).detach();
}

} // namespace zeb::platform
