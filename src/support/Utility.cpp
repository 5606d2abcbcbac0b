/*
 * Formats printf-style text, appends it as marked lines to one log file per day, deletes old day
 * files, and offers small text, folder and byte-order helpers. WriteLog goes through WriteLogV,
 * which filters by the option text, builds the line and leaves missing folders to AppendLine.
 * g_optionLock guards the option texts and the pruning marks, g_logLock the appending; no function
 * here holds both at once. PGM_KILL logs by the same path before it stops the program.
 */
#include "support/Utility.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace {

std::mutex g_logLock;
std::mutex g_optionLock;
std::string g_szLogOption;
std::string g_szLogPeriod;
std::atomic<bool> g_bRootFolderPending{true};
int g_iLastPruningDay = 0;
int g_iLastPruningPeriod = 0;

const char* MarkerOf(int iCategory) {
  static const char* const markers[] = {"PR.", "TR.", "SY.", "DEB.", "COM.", "ERR."};
  if (iCategory < 0 || iCategory > LOG_ERR) return "??.";
  return markers[iCategory];
}

bool IsFiltered(int iCategory) {
  return iCategory == LOG_PR || iCategory == LOG_TR || iCategory == LOG_SY || iCategory == LOG_COM;
}

std::string DayFileName(const zeb::platform::LocalTime& t) {
  return StringFormat("%04d%02d%02d.log", t.year, t.month, t.day);
}

} // namespace

std::string StringFormatV(const char* szFormat, va_list args, int iMax) {
  va_list copy;
  // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the pass
  // that writes.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, szFormat, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, szFormat, args);
  if (iMax > 0 && text.size() > static_cast<std::size_t>(iMax)) text.resize(iMax);
  return text;
}

std::string StringFormat(const char* szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  std::string text = StringFormatV(szFormat, args);
  va_end(args);
  return text;
}

void SetLogOptionText(const std::string& szOption) {
  std::lock_guard lock(g_optionLock);
  g_szLogOption = szOption;
}

void SetLogPeriodText(const std::string& szPeriod) {
  std::lock_guard lock(g_optionLock);
  g_szLogPeriod = szPeriod;
}

std::string GetLogOptionText() {
  std::lock_guard lock(g_optionLock);
  return g_szLogOption;
}

static std::string GetLogPeriodText() {
  std::lock_guard lock(g_optionLock);
  return g_szLogPeriod;
}

void EnsureModuleFolder() {
  // exchange lets one caller through even when several threads arrive together; AppendLine clears
  // the flag too, as it makes the same folder.
  if (g_bRootFolderPending.exchange(false)) MakeDirectory(zeb::platform::ModuleFolder().c_str());
}

std::string LogFolder() { return zeb::platform::ModuleFolder() + "ZEB_ModuleLOG"; }

std::string LogFilePath() { return LogFolder() + "/" + DayFileName(zeb::platform::Now()); }

// The folders are made only when a line cannot be appended, and the line
// is tried once more.
static bool AppendLine(const std::string& szFolder, const std::string& szPath, const std::string& line) {
  if (zeb::platform::AppendToTextFile(szPath, line)) return true;
  g_bRootFolderPending = false;
  MakeDirectory(zeb::platform::ModuleFolder().c_str());
  MakeDirectory(szFolder.c_str());
  return zeb::platform::AppendToTextFile(szPath, line);
}

int WriteLogV(int iCategory, const char* szFormat, va_list args) {
  // An option text of "PR.COM." lets LOG_PR and LOG_COM through and drops LOG_TR and LOG_SY. A
  // dropped line returns 0 like a written one, so callers see no failure.
  if (IsFiltered(iCategory) && GetLogOptionText().find(MarkerOf(iCategory)) == std::string::npos) return 0;
  // Read once for both the stamp and the file name, so a line made just before midnight goes to
  // the file of its own day.
  const zeb::platform::LocalTime now = zeb::platform::Now();
  std::string line = StringFormat("%08X/%08X/%02d:%02d:%02d.%03d [%s]\t", zeb::platform::ProcessId(),
                                  zeb::platform::ThreadId(), now.hour, now.minute, now.second,
                                  now.millisecond, MarkerOf(iCategory));
  line += StringFormatV(szFormat, args);
  line += "|\n";

  const std::string szFolder = LogFolder();
  const std::string szPath = szFolder + "/" + DayFileName(now);
  std::lock_guard lock(g_logLock);
  return AppendLine(szFolder, szPath, line) ? 0 : -1;
}

int WriteLog(int iCategory, const char* szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  int iResult = WriteLogV(iCategory, szFormat, args);
  va_end(args);
  return iResult;
}

void WriteErrorLine(const char* szUnit, const char* szFunc, int iLine, const std::string& szMessage) {
  WriteLog(LOG_ERR, ZEB_ERROR_LINE, szMessage.c_str(), szUnit, szFunc, iLine);
}

void WriteErrorLogOrStderr(const std::string& szText) {
  if (WriteLog(LOG_ERR, "%s", szText.c_str()) == 0) return;
  std::fprintf(stderr, "ZEB_Module: %s\n", szText.c_str());
  std::fflush(stderr);
}

static int ReadPeriodDays() {
  int iPeriod = std::atoi(GetLogPeriodText().c_str());
  if (iPeriod > 365) return 365;
  if (iPeriod <= 0) return 1;
  return iPeriod;
}

void LogPruning() {
  const int iToday = zeb::platform::Now().day;
  const int iPeriod = ReadPeriodDays();
  {
    // The lock must end with this block: WriteLog below takes g_optionLock again for its filter,
    // and std::mutex is not recursive. A changed period scans again on the same day.
    std::lock_guard lock(g_optionLock);
    if (iToday == g_iLastPruningDay && iPeriod == g_iLastPruningPeriod) return;
    g_iLastPruningDay = iToday;
    g_iLastPruningPeriod = iPeriod;
  }
  EnsureModuleFolder();

  const auto cut =
      zeb::platform::LocalTimeAt(zeb::platform::EpochSeconds() - static_cast<std::int64_t>(iPeriod) * 86400);
  // Year 2000, month 3, day 1 becomes 20000301, the number atol reads from the front of a day
  // file's name. The cut day's own file goes as well, so a period of 1 removes yesterday's and
  // keeps today's.
  const long lCutOff = cut.year * 10000L + cut.month * 100L + cut.day;
  const std::string szFolder = LogFolder();
  if (auto names = zeb::platform::ListFolder(szFolder, ".log")) {
    for (const std::string& szName : *names)
      if (std::atol(szName.c_str()) <= lCutOff) zeb::platform::RemoveFile(szFolder + "/" + szName);
  }
  WriteLog(LOG_SY, "LOG 저장형식 GetCurrentProcessId(), GetCurrentThreadId(), szTime, "
                   "timebuffer.millitm, szMark");
}

// Counts up to the first zero byte, at most iMaxLength: "abc" gives 3 with a limit of 10 and 2
// with a limit of 2. A null text ends in PGM_KILL.
int STRLEN(int iMaxLength, const char* szText) {
  if (szText == nullptr) PGM_KILL("Utility", "STRLEN", 20, "STRLEN(NULL)");
  const void* pZero = std::memchr(szText, 0, static_cast<std::size_t>(iMaxLength > 0 ? iMaxLength : 0));
  return pZero ? static_cast<int>(static_cast<const char*>(pZero) - szText) : iMaxLength;
}

bool IsTrueText(const std::string& szText) {
  static constexpr char kTrue[] = "true";
  if (szText.size() != sizeof kTrue - 1) return false;
  for (std::size_t i = 0; i < szText.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(szText[i])) != kTrue[i]) return false;
  return true;
}

int MakeDirectory(const char* szPath) {
  const std::string szText = szPath;
  for (std::size_t i = 0; i < szText.size(); ++i) {
    bool bSeparator = szText[i] == '\\' || szText[i] == '/';
    // Parents are made first: "/a/b" makes "/a", then the whole path. A separator at the start or
    // after a colon belongs to a root and is passed over.
    if (bSeparator && i > 0 && szText[i - 1] != ':') zeb::platform::CreateFolder(szText.substr(0, i));
  }
  return zeb::platform::CreateFolder(szText);
}

void EndianCpy(int iLength, const void* pSource, int iMode, void* pDestination) {
  const auto* src = static_cast<const unsigned char*>(pSource);
  auto* dst = static_cast<unsigned char*>(pDestination);
  // Mode 2 turns 01 02 03 into 03 02 01 and needs buffers that do not overlap; mode 3 allows
  // overlap. An unknown mode leaves the destination as it was.
  if (iMode == 2) {
    for (int i = 0; i < iLength; ++i) dst[i] = src[iLength - 1 - i];
  } else if (iMode == 3) {
    std::memmove(dst, src, static_cast<std::size_t>(iLength));
  } else {
    WriteLog(LOG_ERR, "[ERROR] : unknown EndianCpy(%d)", iMode);
  }
}

void PGM_KILL(const char* szUnit, const char* szFunc, int iLine, const char* szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  const std::string szMessage = StringFormatV(szFormat, args, 2047);
  va_end(args);
  // Logged first because FatalStop does not come back; the stop follows even when the log cannot
  // be written.
  WriteLog(LOG_ERR, "[PGM_KILL : file:%s, func:%s, line:%d] = msg:%s", szUnit, szFunc, iLine,
           szMessage.c_str());
  zeb::platform::FatalStop("PGM_KILL", szMessage.c_str());
}
