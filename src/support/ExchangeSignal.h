// Wakes the thread that waits in an exchange with a peer (terminal or
// device) when something it looks at may have changed: bytes received, the
// port lost or closed, a cancel asked by the POS, the instance's stop flag,
// the status window's buttons. One per instance record. Where the waiting
// thread has a window message queue, the wait keeps it going, and ESC
// pressed in one of its windows is a cancel.
#pragma once

#include <functional>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Wakeup.h"

class CExchangeSignal {
public:
  // The span of one exchange; a cancel or confirmation asked outside every
  // exchange is forgotten, and each exchange starts without one.
  void BeginExchange();
  void EndExchange();

  // Any thread. False when no exchange runs.
  bool RequestCancel();
  // True once for a cancel asked during the running exchange.
  bool TakeCancel();

  // The same for a confirmation (Enter on a device's exchange).
  bool RequestConfirm();
  bool TakeConfirm();

  // Any thread: the waiter shall look again.
  void Notify();

  // For a waiter that blocks elsewhere than in WaitUntil (on a socket):
  // Notify calls fnWake as well until it is replaced or removed (an empty
  // function); once this returns, the previous one is not running.
  void SetWaker(std::function<void()> fnWake);

  // Blocks until Notify, RequestCancel or RequestConfirm was called after
  // the previous wait returned, ESC was pressed in a window of this thread,
  // or until the deadline comes.
  void WaitUntil(const zeb::platform::Deadline& deadline);

  // The clock that times the exchanges: the system's unless a test hands
  // in its own before the exchange begins.
  const zeb::platform::Clock& Clock() const { return *m_clock; }
  void UseClock(const zeb::platform::Clock& clock) { m_clock = &clock; }

private:
  bool Request(bool& bFlag);
  bool Take(bool& bFlag);

  std::mutex m_lock;
  zeb::platform::CWakeup m_wakeup;
  bool m_bCancel = false;
  bool m_bConfirm = false;
  int m_iExchanges = 0;
  std::mutex m_wakerLock;
  std::function<void()> m_fnWake;
  const zeb::platform::Clock* m_clock = &zeb::platform::SystemClock();
};

// Holds the span of an exchange for the life of a link object.
class CExchangeScope {
public:
  explicit CExchangeScope(CExchangeSignal& signal) : m_signal(signal) { m_signal.BeginExchange(); }
  ~CExchangeScope() { m_signal.EndExchange(); }
  CExchangeScope(const CExchangeScope&) = delete;
  CExchangeScope& operator=(const CExchangeScope&) = delete;

private:
  CExchangeSignal& m_signal;
};
