// A folder's change notification: one handle the wait blocks on.
#include "platform/FileWatch.h"

#include <windows.h>

namespace zeb::platform {

struct FolderWatch::State {
  HANDLE hChange = INVALID_HANDLE_VALUE;
};

FolderWatch::FolderWatch(const std::string& szFolder) : m_state(std::make_unique<State>()) {
  // Watching starts here, before the first Wait. FALSE leaves subfolders out. A failure returns
  // the same value that marks an unset handle, so IsWatching covers it.
  m_state->hChange = ::FindFirstChangeNotificationA(szFolder.c_str(), FALSE,
                                                    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                                        FILE_NOTIFY_CHANGE_LAST_WRITE);
}

FolderWatch::~FolderWatch() {
  if (IsWatching()) ::FindCloseChangeNotification(m_state->hChange);
}

bool FolderWatch::IsWatching() const { return m_state->hChange != INVALID_HANDLE_VALUE; }

// True means a change or a time-out, without telling which; false means the watch cannot go on. A
// negative time waits without limit.
bool FolderWatch::Wait(int iTimeoutMs) {
  if (!IsWatching()) return false;
  const DWORD dwWait = iTimeoutMs < 0 ? INFINITE : static_cast<DWORD>(iTimeoutMs);
  const DWORD dwResult = ::WaitForSingleObject(m_state->hChange, dwWait);
  if (dwResult == WAIT_TIMEOUT) return true;
  // The handle has to be armed again after each change, or later waits would not report new ones.
  return dwResult == WAIT_OBJECT_0 && ::FindNextChangeNotification(m_state->hChange);
}

} // namespace zeb::platform
