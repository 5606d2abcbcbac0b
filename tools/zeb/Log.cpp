// zeb log: the module's day file in the terminal's character set, chosen
// categories only, and followed as it grows.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Command.h"
#include "ResultCodes.h"
#include "platform/FileWatch.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"
#include "support/Utility.h"

namespace {

constexpr long kMsPerDay = 24L * 60 * 60 * 1000;

// "SY.,ERR." or "sy,err": the markers as the log writes them.
std::set<std::string> CategoriesOf(const std::string& szList) {
  std::set<std::string> categories;
  std::string szOne;
  for (std::size_t i = 0; i <= szList.size(); ++i) {
    if (i < szList.size() && szList[i] != ',') {
      const char c = szList[i];
      szOne += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      continue;
    }
    if (!szOne.empty()) categories.insert(szOne.back() == '.' ? szOne : szOne + ".");
    szOne.clear();
  }
  return categories;
}

bool IsDate(const std::string& szDate) {
  return szDate.size() == 8 && szDate.find_first_not_of("0123456789") == std::string::npos;
}

std::string Today() {
  const zeb::platform::LocalTime now = zeb::platform::Now();
  char szDate[16];
  std::snprintf(szDate, sizeof szDate, "%04d%02d%02d", now.year, now.month, now.day);
  return szDate;
}

long MsUntilMidnight() {
  const zeb::platform::LocalTime now = zeb::platform::Now();
  return kMsPerDay - (((now.hour * 60L + now.minute) * 60 + now.second) * 1000 + now.millisecond);
}

// The lines of one day file, read as they come. A record begins with
// "PID/TID/hh:mm:ss.mmm [CAT]"; a line without that head belongs to the
// record before it.
class CLogReader {
public:
  explicit CLogReader(std::set<std::string> categories) : m_categories(std::move(categories)) {}

  // Prints what was added since the last call; false when the file is not there.
  bool PrintNew(const std::string& szPath) {
    std::ifstream file(szPath, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (szPath != m_szPath || size < m_offset) { // another day, or pruned and begun again
      m_szPath = szPath;
      m_offset = 0;
      m_szPartial.clear();
    }
    file.seekg(m_offset);
    std::string szChunk(static_cast<std::size_t>(size - m_offset), '\0');
    file.read(szChunk.data(), static_cast<std::streamsize>(szChunk.size()));
    m_offset = size;
    m_szPartial += szChunk;
    for (std::size_t end; (end = m_szPartial.find('\n')) != std::string::npos;) {
      PrintLine(m_szPartial.substr(0, end));
      m_szPartial.erase(0, end + 1);
    }
    std::fflush(stdout);
    return true;
  }

private:
  void PrintLine(std::string szLine) {
    if (!szLine.empty() && szLine.back() == '\r') szLine.pop_back();
    if (const std::string szCategory = CategoryOf(szLine); !szCategory.empty()) m_szCategory = szCategory;
    if (!m_categories.empty() && m_categories.count(m_szCategory) == 0) return;
    std::printf("%s\n", zeb::platform::Cp949ToTerminal(szLine).c_str());
  }

  // The marker of a record's head, empty for a line that continues one.
  static std::string CategoryOf(const std::string& szLine) {
    constexpr std::size_t kHead = 31; // "00000BC0/00000BC0/03:50:15.425 "
    if (szLine.size() < kHead + 2 || szLine[8] != '/' || szLine[17] != '/' || szLine[kHead] != '[') return "";
    const std::size_t close = szLine.find(']', kHead);
    return close == std::string::npos ? "" : szLine.substr(kHead + 1, close - kHead - 1);
  }

  std::set<std::string> m_categories;
  std::string m_szPath;
  std::streamoff m_offset = 0;
  std::string m_szPartial;
  std::string m_szCategory;
};

} // namespace

int ShowLog(const SArguments& args) {
  if (!args.words.empty()) return UsageError("log takes no arguments besides its options", "log");
  if (!args.szDate.empty() && !IsDate(args.szDate))
    return UsageError("--date is YYYYMMDD, not \"" + args.szDate + "\"", "log");
  const std::string szFolder = LogFolder();
  const auto pathOf = [&] { return szFolder + "/" + (args.szDate.empty() ? Today() : args.szDate) + ".log"; };
  CLogReader reader(CategoriesOf(args.szCategories));
  if (!args.bFollow) {
    if (reader.PrintNew(pathOf())) return 0;
    std::fprintf(stderr, "zeb: no log of that day (%s)\n", pathOf().c_str());
    return 1;
  }
  // The watch comes first, so that no line written meanwhile is missed.
  zeb::platform::CreateFolder(zeb::platform::ModuleFolder());
  zeb::platform::CreateFolder(szFolder);
  zeb::platform::FolderWatch watch(szFolder);
  if (!watch.IsWatching()) {
    std::fprintf(stderr, "zeb: cannot watch %s for new lines\n", szFolder.c_str());
    return 1;
  }
  reader.PrintNew(pathOf());
  // Until Ctrl-C; without --date the next day's file is taken at midnight.
  for (;;) {
    if (!watch.Wait(args.szDate.empty() ? static_cast<int>(MsUntilMidnight()) : -1)) return 1;
    reader.PrintNew(pathOf());
  }
}
