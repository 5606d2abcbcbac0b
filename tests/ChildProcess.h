// Child programs of the tests: started with their stdout on a pipe, run to
// their end, and the monotonic clock their waits are measured on.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace zebtest {

inline long long MonotonicNowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

inline int RemainingMs(long long llDeadline) {
  return static_cast<int>(std::max(0LL, llDeadline - MonotonicNowMs()));
}

// Starts a program (args[0] is its path) with this process's environment
// and its stdout on a pipe: its pid, or -1 (fdOut is then -1 too, or the
// pipe's end that reads as ended at once).
inline pid_t SpawnWithStdout(std::vector<std::string> args, int& fdOut) {
  fdOut = -1;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (std::string& szArg : args) argv.push_back(szArg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  fdOut = pipeFds[0];
  return pid;
}

// A program run to its end: its exit status, or -1; its stdout in *pOut.
inline int RunProgram(const std::vector<std::string>& args, std::string* pOut = nullptr) {
  int fdOut = -1;
  const pid_t pid = SpawnWithStdout(args, fdOut);
  std::string szOut;
  char buffer[512];
  for (ssize_t n; fdOut >= 0 && (n = ::read(fdOut, buffer, sizeof buffer)) > 0;)
    szOut.append(buffer, static_cast<std::size_t>(n));
  if (fdOut >= 0) ::close(fdOut);
  if (pOut) *pOut = szOut;
  int iStatus = 0;
  if (pid < 0 || ::waitpid(pid, &iStatus, 0) != pid || !WIFEXITED(iStatus)) return -1;
  return WEXITSTATUS(iStatus);
}

} // namespace zebtest
