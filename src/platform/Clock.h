// Time for deadlines: a clock that reads monotonic milliseconds and sleeps
// a waiter until a notification or its deadline, and the deadline itself.
// The system's monotonic clock is the default; tests hand in a clock of
// their own that they move forward.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zeb::platform {

class Clock {
public:
  virtual ~Clock() = default;

  // Milliseconds that never go back.
  virtual std::uint64_t NowMs() const = 0;

  // Blocks on the condition, whose lock the caller holds, until it is
  // notified or this clock reaches iAtMs. May return early: the caller
  // looks at its condition and at the time again.
  virtual void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                         std::uint64_t iAtMs) const = 0;
};

// The system's monotonic clock (MonotonicMs).
const Clock& SystemClock();

// A moment on one clock, set as a span from now.
class Deadline {
public:
  Deadline(const Clock& clock, std::uint64_t iAfterMs) : m_clock(&clock), m_iAtMs(clock.NowMs() + iAfterMs) {}
  explicit Deadline(std::uint64_t iAfterMs) : Deadline(SystemClock(), iAfterMs) {}

  bool Passed() const { return m_clock->NowMs() >= m_iAtMs; }
  // Zero once passed.
  std::uint64_t RemainingMs() const;
  // The remaining time as the time-out of a blocking system call (poll),
  // limited to what an int holds. With a clock other than the system's the
  // call ends after that long in real time, and the caller reads the clock
  // again.
  int RemainingTimeoutMs() const;

  std::uint64_t AtMs() const { return m_iAtMs; }
  const Clock& On() const { return *m_clock; }
  // This deadline, or iAtMs on the same clock when that comes first.
  Deadline EarlierOf(std::uint64_t iAtMs) const;

  // Blocks on the condition until it is notified or the deadline comes;
  // may return early (see Clock::WaitUntil).
  void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock) const {
    m_clock->WaitUntil(changed, lock, m_iAtMs);
  }

private:
  const Clock* m_clock;
  std::uint64_t m_iAtMs;
};

} // namespace zeb::platform
