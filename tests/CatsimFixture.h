// End-to-end tests through the public interface against the terminal
// simulator: catsim runs as a child process with its pseudo-terminal linked
// at <module folder>/ports/COMn, where the module finds "\\.\COMn"; its
// record comes on its stdout and is collected as it arrives.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ApiCalls.h"
#include "ChildProcess.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace zebtest {

// Only catches hangs; nothing waits this long when the module works.
constexpr int kHangGuardMs = 30000;
// catsim's clock, for ${NOW} and ${DATE} in its responses.
constexpr const char* kCatsimNow = "20240102030405";

// The setting's form of a port: "\\.\COM3".
inline std::string ComPort(int n) { return "\\\\.\\COM" + std::to_string(n); }

inline std::size_t Count(const std::string& szText, const std::string& szPart) {
  std::size_t n = 0;
  for (auto at = szText.find(szPart); at != std::string::npos; at = szText.find(szPart, at + 1)) ++n;
  return n;
}

// A setting in the module's store (the folder of ZEB_MODULE_HOME), through
// the command-line tool: "zeb param set".
inline bool StoreSetting(const std::string& szOptionPath, const std::string& szValue) {
  return RunProgram({ZEB_TOOL_PATH, "param", "set", szOptionPath, szValue}) == 0;
}

// "zeb param get" prints the path, blanks, the value, then the description.
inline std::string StoredSetting(const std::string& szOptionPath) {
  std::string szOut;
  if (RunProgram({ZEB_TOOL_PATH, "param", "get", szOptionPath}, &szOut) != 0) return "<not readable>";
  szOut = szOut.substr(0, szOut.find('\n'));
  if (szOut.compare(0, szOptionPath.size(), szOptionPath) != 0) return "<" + szOut + ">";
  const std::size_t nValue = szOut.find_first_not_of(' ', szOptionPath.size());
  return nValue == std::string::npos ? "" : szOut.substr(nValue);
}

// One catsim process behind ports/COMn of a module folder.
class CCatsim {
public:
  CCatsim(const std::string& szModuleFolder, int iComPort, std::vector<std::string> args) {
    args.insert(args.begin(), {CATSIM_PATH, "--link", szModuleFolder + "ports/COM" + std::to_string(iComPort),
                               "--now", kCatsimNow, "-v"});
    m_pid = SpawnWithStdout(args, m_fdOut);
    if (m_fdOut < 0) return;
    m_reader = std::thread([this] { Collect(); });
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                       [this] { return m_bEnded || m_szText.find('\n') != std::string::npos; });
  }

  ~CCatsim() {
    Stop();
    if (m_reader.joinable()) m_reader.join();
    if (m_fdOut >= 0) ::close(m_fdOut);
  }
  CCatsim(const CCatsim&) = delete;
  CCatsim& operator=(const CCatsim&) = delete;

  // The pseudo-terminal's path (catsim's first line), "" when it did not start.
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

  // Waits until catsim ends by itself; its exit status, or -1.
  int WaitExit() {
    {
      std::unique_lock lock(m_lock);
      if (!m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs), [this] { return m_bEnded; }))
        return -1;
    }
    return Reap();
  }

  // SIGTERM; catsim removes its link and ends.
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

// A fresh module folder with its ports/ folder; the simulators started
// here end before the folder goes.
class CatsimTest : public ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    ::mkdir((m_szFolder + "ports").c_str(), 0700);
  }
  void TearDown() override {
    m_catsims.clear();
    ModuleFolderTest::TearDown();
  }

  CCatsim& StartCatsim(int iComPort, const std::vector<std::string>& args = {}) {
    m_catsims.push_back(std::make_unique<CCatsim>(m_szFolder, iComPort, args));
    EXPECT_NE(m_catsims.back()->Device(), "") << "catsim did not start";
    return *m_catsims.back();
  }

  // ports/COMn names a device that is not there.
  void AbsentPort(int iComPort) {
    const std::string szLink = m_szFolder + "ports/COM" + std::to_string(iComPort);
    ASSERT_EQ(::symlink((m_szFolder + "ports/unplugged").c_str(), szLink.c_str()), 0);
  }

  // Blocks until the module's logs hold szText; woken by every write to
  // them.
  bool WaitForLog(const std::string& szText) const {
    const int fd = ::inotify_init1(IN_CLOEXEC);
    const bool bWatched = fd >= 0 && ::inotify_add_watch(fd, (m_szFolder + "ZEB_ModuleLOG").c_str(),
                                                         IN_MODIFY | IN_CREATE) >= 0;
    const long long llDeadline = MonotonicNowMs() + kHangGuardMs;
    bool bFound = false;
    while (bWatched && !(bFound = Logs().find(szText) != std::string::npos)) {
      pollfd written{fd, POLLIN, 0};
      char events[4096];
      if (::poll(&written, 1, RemainingMs(llDeadline)) <= 0 || ::read(fd, events, sizeof events) <= 0) break;
    }
    if (fd >= 0) ::close(fd);
    return bFound;
  }

  std::vector<std::unique_ptr<CCatsim>> m_catsims;
};

} // namespace zebtest
