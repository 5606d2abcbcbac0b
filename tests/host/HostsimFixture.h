// hostsim as a child process on a free loopback port: its first line is the
// port, the rest its record, collected as it arrives.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hosttest {

// Only catches hangs; nothing waits this long when the module works.
constexpr int kHangGuardMs = 30000;

inline std::size_t Count(const std::string& szText, const std::string& szPart) {
  std::size_t n = 0;
  for (auto at = szText.find(szPart); at != std::string::npos; at = szText.find(szPart, at + 1)) ++n;
  return n;
}

class CHostsim {
public:
  explicit CHostsim(std::vector<std::string> args) {
    args.insert(args.begin(), HOSTSIM_PATH);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (std::string& szArg : args) argv.push_back(szArg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_fdOut = pipeFds[0];
    m_reader = std::thread([this] { Collect(); });
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                       [this] { return m_bEnded || m_szText.find('\n') != std::string::npos; });
  }

  ~CHostsim() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable()) m_reader.join();
    if (m_fdOut >= 0) ::close(m_fdOut);
  }
  CHostsim(const CHostsim&) = delete;
  CHostsim& operator=(const CHostsim&) = delete;

  // The port it listens on, "" when it did not start.
  std::string Port() const {
    std::lock_guard lock(m_lock);
    const std::size_t nEnd = m_szText.find('\n');
    return nEnd == std::string::npos ? "" : m_szText.substr(0, nEnd);
  }

  std::string Record() const {
    std::lock_guard lock(m_lock);
    return m_szText;
  }

  // Blocks until the record holds szText nCount times.
  bool WaitForRecord(const std::string& szText, std::size_t nCount = 1) const {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kHangGuardMs),
                              [&] { return Count(m_szText, szText) >= nCount; });
  }

private:
  void Collect() {
    char buffer[4096];
    for (ssize_t n; m_fdOut >= 0 && (n = ::read(m_fdOut, buffer, sizeof buffer)) > 0;) {
      std::lock_guard lock(m_lock);
      m_szText.append(buffer, static_cast<std::size_t>(n));
      m_changed.notify_all();
    }
    std::lock_guard lock(m_lock);
    m_bEnded = true;
    m_changed.notify_all();
  }

  pid_t m_pid = -1;
  int m_fdOut = -1;
  std::thread m_reader;
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  std::string m_szText;
  bool m_bEnded = false;
};

// A works file for hostsim in the folder.
inline void WriteWorksFile(const std::string& szFolder, const std::string& szName,
                           const std::string& szText) {
  ::mkdir(szFolder.c_str(), 0700);
  std::ofstream(szFolder + "/" + szName) << szText;
}

} // namespace hosttest
