// Small platform services the portable code needs: identity of the caller,
// clocks, files and folders, randomness and the fatal stop. One backend per
// operating system implements them (posix/, win32/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeb::platform {

struct LocalTime {
  int year = 0;  // four digits
  int month = 0; // 1 to 12
  int day = 0;   // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

std::uint32_t ProcessId();
std::uint32_t ThreadId();

// Wall clock in the local time zone, and the same for a moment given in
// seconds since the epoch.
LocalTime Now();
LocalTime LocalTimeAt(std::int64_t epochSeconds);
std::int64_t EpochSeconds();

// Monotonic milliseconds for deadlines; never goes back.
std::uint64_t MonotonicMs();

std::optional<std::string> GetEnv(const char* szName);
// True when the process's standard error stream is a terminal (not a pipe
// or a file).
bool StandardErrorIsTerminal();

// Sets a variable of this process's environment (seen by GetEnv and by
// programs started later); false when it cannot.
bool SetEnv(const char* szName, const char* szValue);

// The module folder (C:\ZEB_Module\ on Windows), with a trailing
// separator; ZEB_MODULE_HOME in the environment names another one.
std::string ModuleFolder();

// Turns a Windows path below "C:\ZEB_Module\" into the module folder on this
// platform; other texts are returned unchanged.
std::string ResolveModulePath(const std::string& szPath);

// Creates one folder; 0 on success, -1 when it exists or cannot be made.
int CreateFolder(const std::string& szPath);
bool IsFolder(const std::string& szPath);
bool PathExists(const std::string& szPath);
bool IsFile(const std::string& szPath);

// Appends the text in one write so that lines of several processes never
// interleave, as a text file of this system: each line feed becomes CR LF
// on Windows. False when the file cannot be opened or written.
bool AppendToTextFile(const std::string& szPath, const std::string& szText);
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& szPath);
// How a bounded read of a caller's file ended.
enum class EFileRead { Read, Missing, NotRegular, TooLarge };
// Reads a regular file of at most nMaxSize bytes into data. Devices, pipes
// and folders are refused without reading (a pipe would block, a device
// never end) and so is a larger file, before anything is held in memory.
EFileRead ReadRegularFile(const std::string& szPath, std::size_t nMaxSize, std::vector<std::uint8_t>& data);
bool WriteWholeFile(const std::string& szPath, const void* pData, std::size_t nSize);
bool RemoveFile(const std::string& szPath);
// Deletes a file unless it is marked read-only, as the Windows file
// functions do (here: no write permission bit set at all). False when
// nothing was deleted.
bool DeleteWritableFile(const std::string& szPath);

// Names (not paths) of the entries of a folder that end in szSuffix;
// nothing when the folder cannot be read.
std::optional<std::vector<std::string>> ListFolder(const std::string& szFolder, const std::string& szSuffix);

// Fills the buffer from the system's strong random source.
bool StrongRandom(void* pBuffer, std::size_t nSize);

// True while the library is unloaded because the process ends and the
// system has stopped the other threads already (Windows), which may have
// left locks taken: clean-up at unload then neither waits for threads nor
// takes locks, and leaves the memory to the system.
bool ProcessIsEnding();

// Shows the message as well as this platform can and ends the process
// abnormally, without clean-up.
[[noreturn]] void FatalStop(const char* szCaption, const char* szMessage);

} // namespace zeb::platform
