// Waiting for a folder's files to change, for a program that follows a
// growing file (tail -f) without reading it over and over.
#pragma once

#include <memory>
#include <string>

namespace zeb::platform {

class FolderWatch {
public:
  // Watches the folder for files written, made or moved in; IsWatching()
  // tells whether the system allowed it.
  explicit FolderWatch(const std::string& szFolder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool IsWatching() const;
  // Blocks until something in the folder changed (or iTimeoutMs passed, -1
  // for no limit). False when the watch failed.
  bool Wait(int iTimeoutMs);

private:
  struct State;
  std::unique_ptr<State> m_state;
};

} // namespace zeb::platform
