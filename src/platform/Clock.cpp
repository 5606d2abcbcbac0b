/*
 * Implements the system clock and the arithmetic of deadlines in unsigned milliseconds, where a
 * difference below zero would wrap to a huge wait.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <climits>

#include "platform/Platform.h"

namespace zeb::platform {

namespace {

class CSystemClock final : public Clock {
public:
  std::uint64_t NowMs() const override { return MonotonicMs(); }
  void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                 std::uint64_t iAtMs) const override {
    // Read once, so that the test and the subtraction use the same moment.
    const std::uint64_t iNow = NowMs();
    if (iNow < iAtMs) changed.wait_for(lock, std::chrono::milliseconds(iAtMs - iNow));
  }
};

} // namespace

const Clock& SystemClock() {
  static const CSystemClock clock;
  return clock;
}

std::uint64_t Deadline::RemainingMs() const {
  const std::uint64_t iNow = m_clock->NowMs();
  // At 1200 a deadline of 1000 gives 0, at 900 it gives 100.
  return iNow >= m_iAtMs ? 0 : m_iAtMs - iNow;
}

int Deadline::RemainingTimeoutMs() const {
  // Limited before the cast, which could otherwise turn negative.
  return static_cast<int>(std::min<std::uint64_t>(RemainingMs(), INT_MAX));
}

Deadline Deadline::EarlierOf(std::uint64_t iAtMs) const {
  Deadline earlier = *this;
  earlier.m_iAtMs = std::min(m_iAtMs, iAtMs);
  return earlier;
}

} // namespace zeb::platform
