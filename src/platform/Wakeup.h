// Wakes the thread that waits in an exchange with a peer. Where windows get
// their input through the waiting thread's message queue (Windows), the wait
// also dispatches that queue, one message at a time, so that the status
// window and the caller's own windows stay alive, and ESC pressed in one of
// them ends the wait.
#pragma once

#include <memory>

#include "platform/Clock.h"

namespace zeb::platform {

class CWakeup {
public:
  enum class EWoken {
    Set,      // Set() was called after the previous wait returned
    Deadline, // the deadline came
    Escape,   // ESC was pressed (or posted) in a window of the waiting thread
  };

  CWakeup();
  ~CWakeup();
  CWakeup(const CWakeup&) = delete;
  CWakeup& operator=(const CWakeup&) = delete;

  // Any thread.
  void Set();
  EWoken WaitUntil(const Deadline& deadline);

private:
  struct State;
  std::unique_ptr<State> m_state;
};

} // namespace zeb::platform
