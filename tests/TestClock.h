// A clock that stands still until the test moves it. A waiter wakes when
// the clock is moved (or, as a bound, after its remaining time in real
// time, and then waits again), so a time-out can be run in no time. The
// test learns when the code under test waits for a given moment, which
// makes "the wait has begun, now let the time pass" exact.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Clock.h"

namespace zebtest {

class CTestClock final : public zeb::platform::Clock {
public:
  std::uint64_t NowMs() const override {
    std::lock_guard lock(m_lock);
    return m_iNowMs;
  }

  void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                 std::uint64_t iAtMs) const override {
    std::uint64_t iRealBoundMs = 0;
    {
      std::lock_guard clock(m_lock);
      if (m_iNowMs >= iAtMs) return;
      iRealBoundMs = iAtMs - m_iNowMs;
      m_waiters.push_back({&changed, lock.mutex(), iAtMs});
    }
    m_waitersChanged.notify_all();
    changed.wait_for(lock, std::chrono::milliseconds(iRealBoundMs));
    // Off the list without the waiter's lock: Advance takes that lock while
    // it holds the list.
    lock.unlock();
    {
      std::lock_guard advancing(m_advanceLock);
      std::lock_guard clock(m_lock);
      const auto at = std::find_if(m_waiters.begin(), m_waiters.end(),
                                   [&](const SWaiter& waiter) { return waiter.pChanged == &changed; });
      if (at != m_waiters.end()) m_waiters.erase(at);
    }
    lock.lock();
  }

  // Moves the clock on and wakes every waiter.
  void Advance(std::uint64_t iMs) {
    std::lock_guard advancing(m_advanceLock);
    std::vector<SWaiter> waiters;
    {
      std::lock_guard clock(m_lock);
      m_iNowMs += iMs;
      waiters = m_waiters;
    }
    for (const SWaiter& waiter : waiters) {
      std::lock_guard wake(*waiter.pLock);
      waiter.pChanged->notify_all();
    }
  }

  // Blocks until something waits for the moment iAfterMs from now; false
  // when nothing did within a patience that only a hang exceeds.
  bool AwaitWaiterFor(std::uint64_t iAfterMs) const {
    std::unique_lock clock(m_lock);
    const std::uint64_t iAtMs = m_iNowMs + iAfterMs;
    return m_waitersChanged.wait_for(clock, std::chrono::seconds(30), [&] {
      return std::any_of(m_waiters.begin(), m_waiters.end(),
                         [&](const SWaiter& waiter) { return waiter.iAtMs == iAtMs; });
    });
  }

  // Lets iMs pass once something waits for their end.
  bool Pass(std::uint64_t iMs) {
    if (!AwaitWaiterFor(iMs)) return false;
    Advance(iMs);
    return true;
  }

private:
  struct SWaiter {
    std::condition_variable* pChanged;
    std::mutex* pLock;
    std::uint64_t iAtMs;
  };

  mutable std::mutex m_advanceLock;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_waitersChanged;
  mutable std::vector<SWaiter> m_waiters;
  std::uint64_t m_iNowMs = 1000000;
};

} // namespace zebtest
