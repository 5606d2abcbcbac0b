// Simulators (catsim, padsim) as child processes of the tests: started
// with their pseudo-terminal linked where the module looks for a port, their
// record collected from their stdout as it arrives.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace zebtest {

// Only catches hangs; nothing waits this long when the module works.
constexpr int kHangGuardMs = 30000;

// The setting's form of a port: "\\.\COM3".
inline std::string ComPort(int n) { return "\\\\.\\COM" + std::to_string(n); }

inline std::size_t Count(const std::string& szText, const std::string& szPart) {
  std::size_t n = 0;
  for (auto at = szText.find(szPart); at != std::string::npos; at = szText.find(szPart, at + 1)) ++n;
  return n;
}

// A simulator run as a child process (its program path first in args)
// that prints its device path as its first line and then its record.
class CSimulatorProcess {
public:
  explicit CSimulatorProcess(std::vector<std::string> args) {
    m_pid = SpawnWithStdout(args, m_fdOut);
    if (m_fdOut < 0) return;
    m_reader = std::thread([this] { Collect(); });
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                       [this] { return m_bEnded || m_szText.find('\n') != std::string::npos; });
  }

  ~CSimulatorProcess() {
    Stop();
    if (m_reader.joinable()) m_reader.join();
    if (m_fdOut >= 0) ::close(m_fdOut);
  }
  CSimulatorProcess(const CSimulatorProcess&) = delete;
  CSimulatorProcess& operator=(const CSimulatorProcess&) = delete;

  // The pseudo-terminal's path (the first line), "" when it did not start.
  std::string Device() const {
    std::lock_guard lock(m_lock);
    const std::size_t nEnd = m_szText.find('\n');
    return nEnd == std::string::npos ? "" : m_szText.substr(0, nEnd);
  }

  // Everything recorded so far: a line per byte sequence and event.
  std::string Record() const {
    std::lock_guard lock(m_lock);
    const std::size_t nEnd = m_szText.find('\n');
    return nEnd == std::string::npos ? "" : m_szText.substr(nEnd + 1);
  }

  // Blocks until the record holds szText nCount times.
  bool WaitForRecord(const std::string& szText, std::size_t nCount = 1) const {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                              [&] { return Count(m_szText, szText) >= nCount; });
  }

  // Waits until the simulator ends by itself; its exit status, or -1.
  int WaitExit() {
    {
      std::unique_lock lock(m_lock);
      if (!m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs), [this] { return m_bEnded; }))
        return -1;
    }
    return Reap();
  }

  // SIGTERM; the simulator removes its link and ends.
  int Stop() {
    if (m_pid <= 0) return m_iStatus;
    ::kill(m_pid, SIGTERM);
    const int iStatus = WaitExit();
    if (iStatus < 0 && m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      Reap();
    }
    return iStatus;
  }

private:
  void Collect() {
    char buffer[4096];
    for (ssize_t n; (n = ::read(m_fdOut, buffer, sizeof buffer)) > 0;) {
      std::lock_guard lock(m_lock);
      m_szText.append(buffer, static_cast<std::size_t>(n));
      m_changed.notify_all();
    }
    std::lock_guard lock(m_lock);
    m_bEnded = true;
    m_changed.notify_all();
  }

  int Reap() {
    if (m_pid <= 0) return m_iStatus;
    int iStatus = 0;
    if (::waitpid(m_pid, &iStatus, 0) == m_pid)
      m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    m_pid = -1;
    return m_iStatus;
  }

  pid_t m_pid = -1;
  int m_iStatus = -1;
  int m_fdOut = -1;
  std::thread m_reader;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::string m_szText;
  bool m_bEnded = false;
};

// Blocks until the logs in szFolder (readLogs reads them) hold szText
// nCount times; woken by every write to them.
template <class ReadLogs>
bool WaitForLogText(const std::string& szFolder, ReadLogs&& readLogs, const std::string& szText,
                    std::size_t nCount = 1) {
  const int fd = ::inotify_init1(IN_CLOEXEC);
  const bool bWatched =
      fd >= 0 && ::inotify_add_watch(fd, (szFolder + "ZEB_ModuleLOG").c_str(), IN_MODIFY | IN_CREATE) >= 0;
  const long long llDeadline = MonotonicNowMs() + kHangGuardMs;
  bool bFound = false;
  while (bWatched && !(bFound = Count(readLogs(), szText) >= nCount)) {
    pollfd written{fd, POLLIN, 0};
    char events[4096];
    if (::poll(&written, 1, RemainingMs(llDeadline)) <= 0 || ::read(fd, events, sizeof events) <= 0) break;
  }
  if (fd >= 0) ::close(fd);
  return bFound;
}

} // namespace zebtest
