/*
 * Gives the benchmarks their folders, clocks, environment access and child processes through POSIX
 * calls. The module folder is held only in the process environment, so a change reaches later
 * readers and children started afterwards, and UseModuleFolder has to come before ModuleFolder. A
 * child writes to a pipe whose first line is awaited against a deadline; the object returned then
 * owns both the process and the pipe's read end.
 */
#include "BenchSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/Clock.h"

extern char** environ;

namespace bench {
namespace {

constexpr const char* kHomeVariable = "ZEB_MODULE_HOME";

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

// Reads up to the first line feed; false when the deadline passes first or
// the pipe ends.
bool ReadFirstLine(int iFd, int iWaitMs, std::string& szLine) {
  // A negative wait becomes 0 first, as the cast to an unsigned type would turn it into an
  // enormous one.
  const zeb::platform::Deadline deadline(static_cast<std::uint64_t>(iWaitMs > 0 ? iWaitMs : 0));
  for (;;) {
    if (deadline.Passed()) return false;
    pollfd readable{iFd, POLLIN, 0};
    // Only the time left is passed on, so a child that writes slowly, byte by byte, cannot stretch
    // the wait.
    const int r = ::poll(&readable, 1, deadline.RemainingTimeoutMs());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char c = 0;
    // Reading single bytes leaves whatever follows the line feed in the pipe. A result of 0 means
    // that the writing end has closed.
    if (::read(iFd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    szLine += c;
  }
}

} // namespace

// A new empty folder below the temporary folder, with a trailing "/".
static std::string MakeTempFolder() {
  const char* szTemp = ::getenv("TMPDIR");
  std::string szFolder =
      std::string(szTemp != nullptr && *szTemp != '\0' ? szTemp : "/tmp") + "/zeb-bench-XXXXXX";
  // mkdtemp writes the final name over the X characters in place, hence the writable data().
  if (::mkdtemp(szFolder.data()) == nullptr) {
    std::perror("temporary folder");
    ::exit(1);
  }
  return szFolder + "/";
}

void UseModuleFolder() {
  // A second call finds the variable set by the first and changes nothing, so both main and a
  // benchmark may call this.
  if (const char* szHome = ::getenv(kHomeVariable); szHome != nullptr && *szHome != '\0') return;
  const std::string szFolder = MakeTempFolder();
  SetModuleFolder(szFolder);
  std::fprintf(stderr, "module folder: %s\n", szFolder.c_str());
}

void SetModuleFolder(const std::string& szFolder) {
  if (::setenv(kHomeVariable, szFolder.c_str(), 1) != 0) {
    std::perror("module folder");
    ::exit(1);
  }
}

std::string ModuleFolder() {
  const char* szHome = ::getenv(kHomeVariable);
  std::string szFolder = szHome != nullptr ? szHome : ".";
  if (szFolder.back() != '/') szFolder += '/';
  return szFolder;
}

// A folder that is already there counts as success. Only the last level is created; its parent
// must exist.
bool MakeFolder(const std::string& szPath) { return ::mkdir(szPath.c_str(), 0700) == 0 || errno == EEXIST; }

std::optional<std::string> GetEnvironment(const char* szName) {
  const char* szValue = ::getenv(szName);
  // The value is copied, so a caller can change the variable and later restore it. An empty value
  // is distinct from an unset one.
  return szValue ? std::optional<std::string>(szValue) : std::nullopt;
}

void SetEnvironment(const char* szName, const char* szValue) {
  if (szValue) {
    ::setenv(szName, szValue, 1);
  } else {
    ::unsetenv(szName);
  }
}

double WallSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Children are not included, and threads running in parallel add up, so the result can grow
  // faster than wall time.
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::unique_ptr<CChildProcess> CChildProcess::Start(const std::vector<std::string>& args, int iWaitMs,
                                                    std::string& szFirstLine) {
  int pipeEnds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made on its standard
  // output does not inherit the flag.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& szArg : args) argv.push_back(const_cast<char*>(szArg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int iSpawn = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (iSpawn != 0) {
    ::close(pipeEnds[0]);
    return nullptr;
  }
  std::unique_ptr<CChildProcess> child(new CChildProcess(pid, pipeEnds[0]));
  szFirstLine.clear();
  // The write end is closed here by now, so a child that exits early ends the read at once. On
  // failure the object goes out of scope, which stops and reaps the child.
  if (!ReadFirstLine(pipeEnds[0], iWaitMs, szFirstLine)) return nullptr;
  return child;
}

// Waits without a limit for the child to end after SIGTERM. The pipe is closed last, so the child
// can still write while it shuts down.
CChildProcess::~CChildProcess() {
  ::kill(m_iPid, SIGTERM);
  int iStatus = 0;
  while (::waitpid(m_iPid, &iStatus, 0) < 0 && errno == EINTR) {
  }
  ::close(m_iOutput);
}

} // namespace bench
