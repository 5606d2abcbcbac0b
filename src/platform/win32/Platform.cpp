/*
 * Gives the rest of the module its process, clock, environment, path, file and random services
 * through the ANSI Win32 calls. The file functions open through OpenFile and, when writing, go
 * through WriteAll, so sharing and partial writes are handled in one place. Paths under the fixed
 * module folder can be moved by an environment variable, which ModuleFolder reads anew at each
 * call. The functions keep no state between calls and report failure by their return value;
 * FatalStop alone ends the process.
 */
#include "platform/Platform.h"
#include "platform/WindowSystem.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zeb::platform {

namespace {

constexpr const char* kModuleFolder = "C:\\ZEB_Module\\";
// 100 ns steps from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kEpochAsFileTime = 116444736000000000ull;

LocalTime FromSystemTime(const SYSTEMTIME& st, int iMillisecond) {
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, iMillisecond};
}

DWORD Attributes(const std::string& szPath) { return ::GetFileAttributesA(szPath.c_str()); }

// The comparison respects case. The size test comes first because the subtraction would wrap for a
// text shorter than the suffix.
bool EndsWith(const std::string& szText, const std::string& szSuffix) {
  return szText.size() >= szSuffix.size() &&
         szText.compare(szText.size() - szSuffix.size(), szSuffix.size(), szSuffix) == 0;
}

// All three sharing modes are granted, so an open file here does not stop others from reading,
// writing, renaming or deleting it.
HANDLE OpenFile(const std::string& szPath, DWORD dwAccess, DWORD dwCreation) {
  return ::CreateFileA(szPath.c_str(), dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, dwCreation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE hFile, const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const char*>(pData);
  while (nSize > 0) {
    // WriteFile takes a 32-bit count, so larger data goes in pieces: 0x50000000 bytes are offered
    // as 0x40000000 and then 0x10000000.
    const DWORD dwChunk = nSize > 0x40000000u ? 0x40000000u : static_cast<DWORD>(nSize);
    DWORD dwDone = 0;
    // A write that succeeds with 0 bytes counts as a failure; otherwise the loop would never end.
    if (!::WriteFile(hFile, p, dwChunk, &dwDone, nullptr) || dwDone == 0) return false;
    p += dwDone;
    nSize -= dwDone;
  }
  return true;
}

// What the C runtime's text mode writes: CR LF for every line feed.
std::string WithCrLf(const std::string& szText) {
  std::string out;
  out.reserve(szText.size() + szText.size() / 16);
  for (char c : szText) {
    // Each line feed gets a CR, even one that already has it, so callers should pass text with
    // plain line feeds.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

} // namespace

std::uint32_t ProcessId() { return ::GetCurrentProcessId(); }

std::uint32_t ThreadId() { return ::GetCurrentThreadId(); }

LocalTime Now() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  return FromSystemTime(st, st.wMilliseconds);
}

LocalTime LocalTimeAt(std::int64_t epochSeconds) {
  // A second is 10000000 steps of 100 ns, so epochSeconds 1 gives 116444736010000000. A time
  // before 1970 works too: the unsigned sum wraps back to a value below the epoch constant.
  const std::uint64_t iTicks = kEpochAsFileTime + static_cast<std::uint64_t>(epochSeconds) * 10000000ull;
  FILETIME utc{static_cast<DWORD>(iTicks), static_cast<DWORD>(iTicks >> 32)};
  FILETIME local{};
  SYSTEMTIME st{};
  ::FileTimeToLocalFileTime(&utc, &local);
  ::FileTimeToSystemTime(&local, &st);
  return FromSystemTime(st, 0);
}

std::int64_t EpochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::uint64_t MonotonicMs() { return ::GetTickCount64(); }

// The process environment itself, not the C runtime's copy of it, so that
// a change is seen by every module of the process.
std::optional<std::string> GetEnv(const char* szName) {
  // With no buffer the call returns the size including the closing zero, 4 for "abc", while the
  // second call returns the length without it, 3. A variable set to an empty text gives 1 here and
  // so differs from a missing one.
  const DWORD dwSize = ::GetEnvironmentVariableA(szName, nullptr, 0);
  if (dwSize == 0) return std::nullopt;
  std::string szValue(dwSize, '\0');
  const DWORD dwLength = ::GetEnvironmentVariableA(szName, szValue.data(), dwSize);
  // If the value grew between the two calls, the second returns the size it needs and the result
  // is empty.
  szValue.resize(dwLength < dwSize ? dwLength : 0);
  return szValue;
}

bool StandardErrorIsTerminal() {
  HANDLE hError = ::GetStdHandle(STD_ERROR_HANDLE);
  // A file or a pipe has another type, so redirected output gives false.
  return hError != nullptr && hError != INVALID_HANDLE_VALUE && ::GetFileType(hError) == FILE_TYPE_CHAR;
}

bool SetEnv(const char* szName, const char* szValue) {
  // Both copies are set, because GetEnv reads the one of the process and getenv the one of the C
  // runtime.
  return ::SetEnvironmentVariableA(szName, szValue) != 0 && ::_putenv_s(szName, szValue) == 0;
}

// The result ends in a separator in each case, so callers append a name directly. An empty
// variable counts as unset.
std::string ModuleFolder() {
  auto home = GetEnv("ZEB_MODULE_HOME");
  if (!home || home->empty()) return kModuleFolder;
  std::string szFolder = *home;
  if (szFolder.back() != '\\' && szFolder.back() != '/') szFolder += '\\';
  return szFolder;
}

// With ZEB_MODULE_HOME set to D:\zeb, "C:\ZEB_Module\log\a.txt" becomes "D:\zeb\log\a.txt". The
// prefix has to match exactly, case and backslashes included; other paths come back unchanged.
std::string ResolveModulePath(const std::string& szPath) {
  const std::string szRoot = kModuleFolder;
  if (szPath.compare(0, szRoot.size(), szRoot) != 0) return szPath;
  return ModuleFolder() + szPath.substr(szRoot.size());
}

// An existing folder gives -1 as well, so a caller that only needs it to be there has to ask
// IsFolder.
int CreateFolder(const std::string& szPath) { return ::CreateDirectoryA(szPath.c_str(), nullptr) ? 0 : -1; }

bool IsFolder(const std::string& szPath) {
  const DWORD dw = Attributes(szPath);
  return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::string& szPath) { return Attributes(szPath) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const std::string& szPath) {
  const DWORD dw = Attributes(szPath);
  return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool AppendToTextFile(const std::string& szPath, const std::string& szText) {
  // With append access alone, the system puts each write at the current end of the file, even when
  // another program has added to it meanwhile.
  HANDLE hFile = OpenFile(szPath, FILE_APPEND_DATA, OPEN_ALWAYS);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const std::string szLines = WithCrLf(szText);
  const bool bOk = WriteAll(hFile, szLines.data(), szLines.size());
  ::CloseHandle(hFile);
  return bOk;
}

// An empty file gives an empty vector; nullopt stands for a failed open or read. The size has no
// limit here, unlike in ReadRegularFile.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& szPath) {
  HANDLE hFile = OpenFile(szPath, GENERIC_READ, OPEN_EXISTING);
  if (hFile == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    DWORD dwRead = 0;
    if (!::ReadFile(hFile, chunk, sizeof chunk, &dwRead, nullptr)) {
      ::CloseHandle(hFile);
      return std::nullopt;
    }
    if (dwRead == 0) break;
    data.insert(data.end(), chunk, chunk + dwRead);
  }
  ::CloseHandle(hFile);
  return data;
}

EFileRead ReadRegularFile(const std::string& szPath, std::size_t nMaxSize, std::vector<std::uint8_t>& data) {
  HANDLE hFile = OpenFile(szPath, GENERIC_READ, OPEN_EXISTING);
  if (hFile == INVALID_HANDLE_VALUE) return EFileRead::Missing;
  EFileRead eResult = EFileRead::Read;
  LARGE_INTEGER size{};
  // Pipes and devices are refused before anything is read, since a read from them could block or
  // never end.
  if (::GetFileType(hFile) != FILE_TYPE_DISK || IsFolder(szPath) || !::GetFileSizeEx(hFile, &size)) {
    eResult = EFileRead::NotRegular;
  } else if (static_cast<std::uint64_t>(size.QuadPart) > nMaxSize) {
    eResult = EFileRead::TooLarge;
  } else {
    // One byte more than allowed tells a file that grew meanwhile.
    data.assign(nMaxSize + 1, 0);
    std::size_t nDone = 0;
    // dwRead starts at 1 only to enter the loop. With nMaxSize 100 the buffer holds 101 bytes: a
    // file that ends at 100 is accepted, and a 101st byte makes it TooLarge.
    for (DWORD dwRead = 1; dwRead > 0 && nDone < data.size(); nDone += dwRead) {
      const std::size_t nLeft = data.size() - nDone;
      const DWORD dwChunk = nLeft > 0x40000000u ? 0x40000000u : static_cast<DWORD>(nLeft);
      if (!::ReadFile(hFile, data.data() + nDone, dwChunk, &dwRead, nullptr)) {
        eResult = EFileRead::Missing;
        break;
      }
    }
    if (nDone > nMaxSize) eResult = EFileRead::TooLarge;
    // After a failed read or a file that grew, nothing partial is handed out.
    data.resize(eResult == EFileRead::Read ? nDone : 0);
  }
  ::CloseHandle(hFile);
  return eResult;
}

bool WriteWholeFile(const std::string& szPath, const void* pData, std::size_t nSize) {
  HANDLE hFile = OpenFile(szPath, GENERIC_WRITE, CREATE_ALWAYS);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  const bool bOk = WriteAll(hFile, pData, nSize);
  // The handle is closed first, whatever bOk says, and a failed close counts as a failed write.
  // The old content is gone by then, as CREATE_ALWAYS empties the file.
  return ::CloseHandle(hFile) && bOk;
}

bool RemoveFile(const std::string& szPath) { return ::DeleteFileA(szPath.c_str()) != 0; }

// The system itself refuses to delete a read-only file.
bool DeleteWritableFile(const std::string& szPath) { return ::DeleteFileA(szPath.c_str()) != 0; }

std::optional<std::vector<std::string>> ListFolder(const std::string& szFolder, const std::string& szSuffix) {
  WIN32_FIND_DATAA entry{};
  HANDLE hFind = ::FindFirstFileA((szFolder + "\\*").c_str(), &entry);
  if (hFind == INVALID_HANDLE_VALUE) {
    // A folder without any entry, not even "." as in an empty drive root, is an empty list and not
    // a failure.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(szFolder)) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    // The system's own pattern also matches the short 8.3 names.
    if (EndsWith(entry.cFileName, szSuffix)) names.emplace_back(entry.cFileName);
  } while (::FindNextFileA(hFind, &entry));
  ::FindClose(hFind);
  return names;
}

// On false the buffer may be partly filled and must not be used. A size of 0 succeeds without a
// call.
bool StrongRandom(void* pBuffer, std::size_t nSize) {
  auto* p = static_cast<unsigned char*>(pBuffer);
  while (nSize > 0) {
    const ULONG ulChunk = nSize > 0x10000000u ? 0x10000000u : static_cast<ULONG>(nSize);
    // The null algorithm handle is valid only together with the flag for the system's preferred
    // generator.
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, p, ulChunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      return false;
    p += ulChunk;
    nSize -= ulChunk;
  }
  return true;
}

void FatalStop(const char* szCaption, const char* szMessage) {
  // A console or a redirected standard error keeps the message too.
  std::fprintf(stderr, "%s: %s\n", szCaption, szMessage);
  // Flushed explicitly, because abort need not write out buffered output.
  std::fflush(stderr);
  ScreenWindowSystem()->ShowMessageBox(szCaption, szMessage);
  std::abort();
}

} // namespace zeb::platform
