// No message queue of the waiting thread here: a flag and a condition
// variable.
#include "platform/Wakeup.h"

#include <condition_variable>
#include <mutex>

namespace zeb::platform {

struct CWakeup::State {
  std::mutex lock;
  std::condition_variable changed;
  bool bPending = false;
};

CWakeup::CWakeup() : m_state(std::make_unique<State>()) {}

CWakeup::~CWakeup() = default;

void CWakeup::Set() {
  {
    std::lock_guard lock(m_state->lock);
    m_state->bPending = true;
  }
  m_state->changed.notify_all();
}

CWakeup::EWoken CWakeup::WaitUntil(const Deadline& deadline) {
  std::unique_lock lock(m_state->lock);
  while (!m_state->bPending) {
    if (deadline.Passed()) return EWoken::Deadline;
    deadline.Wait(m_state->changed, lock);
  }
  m_state->bPending = false;
  return EWoken::Set;
}

} // namespace zeb::platform
