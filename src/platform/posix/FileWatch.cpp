/*
 * Lets a thread sleep until something is written, created or moved into a folder, or a time-out
 * passes. The inotify descriptor doubles as the state: -1 means that no watch could be set up.
 */
#include "platform/FileWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace zeb::platform {

struct FolderWatch::State {
  int fd = -1;
};

FolderWatch::FolderWatch(const std::string& szFolder) : m_state(std::make_unique<State>()) {
  m_state->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_state->fd < 0) return;
  if (::inotify_add_watch(m_state->fd, szFolder.c_str(),
                          IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    ::close(m_state->fd);
    m_state->fd = -1;
  }
}

FolderWatch::~FolderWatch() {
  if (m_state->fd >= 0) ::close(m_state->fd);
}

bool FolderWatch::IsWatching() const { return m_state->fd >= 0; }

// True after a time-out as well as after a change; false means that there is no watch or that poll
// failed.
bool FolderWatch::Wait(int iTimeoutMs) {
  if (m_state->fd < 0) return false;
  pollfd watched{m_state->fd, POLLIN, 0};
  int r;
  while ((r = ::poll(&watched, 1, iTimeoutMs)) < 0 && errno == EINTR) {
  }
  if (r < 0) return false;
  // The events themselves do not matter: the follower reads what is new.
  char events[4096];
  // Emptying the queue keeps the next poll from returning at once for old events; the non-blocking
  // descriptor ends the loop.
  while (::read(m_state->fd, events, sizeof events) > 0) {
  }
  return true;
}

} // namespace zeb::platform
