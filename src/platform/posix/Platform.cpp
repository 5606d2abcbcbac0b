/*
 * The POSIX side of the platform layer: process and thread numbers, clocks, environment, module
 * paths, files and random bytes. The functions stand alone and keep no shared state beyond what
 * the system holds. Failures come back as false, an empty optional or a result code, not as
 * exceptions of their own. Reads and writes on descriptors repeat after an interrupting signal and
 * go on after a partial transfer.
 */
#include "platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zeb::platform {

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t ThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

static LocalTime ToLocal(std::time_t tSeconds, int iMillisecond) {
  std::tm tmLocal{};
  ::localtime_r(&tSeconds, &tmLocal);
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{tmLocal.tm_year + 1900, tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_hour,
                   tmLocal.tm_min,         tmLocal.tm_sec,     iMillisecond};
}

LocalTime Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ToLocal(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

LocalTime LocalTimeAt(std::int64_t epochSeconds) {
  return ToLocal(static_cast<std::time_t>(epochSeconds), 0);
}

std::int64_t EpochSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

// Unaffected by changes to the wall clock, so differences between two calls can time waits; the
// value itself is no date.
std::uint64_t MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// Copies the value, since a later SetEnv may invalidate the pointer getenv returned. A variable
// set to nothing gives an empty string, not nullopt.
std::optional<std::string> GetEnv(const char* szName) {
  const char* szValue = std::getenv(szName);
  if (szValue == nullptr) return std::nullopt;
  return std::string(szValue);
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool SetEnv(const char* szName, const char* szValue) { return ::setenv(szName, szValue, 1) == 0; }

// The first non-empty setting of ZEB_MODULE_HOME and XDG_DATA_HOME decides, then the home folder.
// The result ends in a slash, which ResolveModulePath relies on when it appends the rest.
std::string ModuleFolder() {
  std::string szFolder;
  if (auto home = GetEnv("ZEB_MODULE_HOME"); home && !home->empty()) {
    szFolder = *home;
  } else if (auto data = GetEnv("XDG_DATA_HOME"); data && !data->empty()) {
    szFolder = *data + "/ZEB_Module";
  } else {
    szFolder = GetEnv("HOME").value_or(".") + "/.local/share/ZEB_Module";
  }
  if (szFolder.back() != '/') szFolder += '/';
  return szFolder;
}

// Maps the Windows folder onto ModuleFolder: "C:\ZEB_Module\log\a.txt" becomes that folder plus
// "log/a.txt". The prefix must match exactly, case included; other paths come back unchanged.
std::string ResolveModulePath(const std::string& szPath) {
  static const std::string szWindowsRoot = "C:\\ZEB_Module\\";
  if (szPath.compare(0, szWindowsRoot.size(), szWindowsRoot) != 0) return szPath;
  std::string szRest = szPath.substr(szWindowsRoot.size());
  for (char& c : szRest)
    if (c == '\\') c = '/';
  return ModuleFolder() + szRest;
}

// Makes one level only, for the owner alone; a folder that already exists also gives -1.
int CreateFolder(const std::string& szPath) { return ::mkdir(szPath.c_str(), 0700) == 0 ? 0 : -1; }

bool IsFolder(const std::string& szPath) {
  struct stat st {};
  return ::stat(szPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& szPath) {
  struct stat st {};
  return ::stat(szPath.c_str(), &st) == 0;
}

bool IsFile(const std::string& szPath) {
  struct stat st {};
  return ::stat(szPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// write may take fewer bytes than asked, so the pointer and the remaining size advance until
// nothing is left. On false, part of the data may already be written.
static bool WriteAll(int fd, const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const char*>(pData);
  while (nSize > 0) {
    ssize_t n = ::write(fd, p, nSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    nSize -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendToTextFile(const std::string& szPath, const std::string& szText) {
  // O_APPEND moves to the current end of the file at each write, so text added by another writer
  // is not overwritten.
  int fd = ::open(szPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool bOk = WriteAll(fd, szText.data(), szText.size());
  ::close(fd);
  return bOk;
}

// Reads until the end, whatever the size. An empty file gives an empty vector; a read error drops
// what was gathered and gives nullopt.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& szPath) {
  int fd = ::open(szPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(fd);
  return data;
}

// The size limit is checked before reading and again afterwards. When the file cannot be opened,
// is not regular or is too large at first sight, data keeps its old content; a failure during the
// read empties it.
EFileRead ReadRegularFile(const std::string& szPath, std::size_t nMaxSize, std::vector<std::uint8_t>& data) {
  // Not blocking: opening a pipe without a writer would wait for one.
  const int fd = ::open(szPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return EFileRead::Missing;
  struct stat st {};
  EFileRead eResult = EFileRead::Read;
  // Examines the open descriptor, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    eResult = EFileRead::NotRegular;
  } else if (static_cast<std::uint64_t>(st.st_size) > nMaxSize) {
    eResult = EFileRead::TooLarge;
  } else {
    // One byte more than allowed tells a file that grew meanwhile.
    data.assign(nMaxSize + 1, 0);
    std::size_t nDone = 0;
    while (nDone < data.size()) {
      const ssize_t n = ::read(fd, data.data() + nDone, data.size() - nDone);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) eResult = EFileRead::Missing;
      if (n <= 0) break;
      nDone += static_cast<std::size_t>(n);
    }
    // With a limit of 100 the buffer holds 101 bytes: 100 read bytes pass, 101 mean too large.
    if (nDone > nMaxSize) eResult = EFileRead::TooLarge;
    data.resize(eResult == EFileRead::Read ? nDone : 0);
  }
  ::close(fd);
  return eResult;
}

// Truncates the file in place, so a failed write leaves it incomplete. The result of close counts
// too, because some file systems report write errors only there.
bool WriteWholeFile(const std::string& szPath, const void* pData, std::size_t nSize) {
  int fd = ::open(szPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool bOk = WriteAll(fd, pData, nSize);
  return ::close(fd) == 0 && bOk;
}

bool RemoveFile(const std::string& szPath) { return ::unlink(szPath.c_str()) == 0; }

// unlink asks for rights on the folder, not on the file, so a read-only file has to be refused
// here. A regular file counts as read-only when nobody has a write bit; lstat looks at a symbolic
// link itself, not at its target.
bool DeleteWritableFile(const std::string& szPath) {
  struct stat st {};
  const bool bReadOnly = ::lstat(szPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                         (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (bReadOnly) return false;
  return ::unlink(szPath.c_str()) == 0;
}

// Returns bare names without the folder, in the order the system delivers them, not sorted. The
// suffix comparison is case-sensitive.
std::optional<std::vector<std::string>> ListFolder(const std::string& szFolder, const std::string& szSuffix) {
  DIR* dir = ::opendir(szFolder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string szName = entry->d_name;
    if (szName.size() >= szSuffix.size() &&
        szName.compare(szName.size() - szSuffix.size(), szSuffix.size(), szSuffix) == 0)
      names.push_back(szName);
  }
  ::closedir(dir);
  return names;
}

// getrandom may deliver fewer bytes than asked, hence the loop. On false the buffer may be partly
// filled and must not be used.
bool StrongRandom(void* pBuffer, std::size_t nSize) {
  auto* p = static_cast<unsigned char*>(pBuffer);
  while (nSize > 0) {
    ssize_t n = ::getrandom(p, nSize, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    nSize -= static_cast<std::size_t>(n);
  }
  return true;
}

// Threads run on until the process is gone: unload clean-up works as ever.
bool ProcessIsEnding() { return false; }

} // namespace zeb::platform
