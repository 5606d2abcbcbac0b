#include "platform/TextCodec.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <mutex>

namespace zeb::platform {

namespace {

// The character set that the environment's locale names (LC_ALL, LC_CTYPE,
// LANG). Read through a locale object of its own: the module may run inside
// a POS program whose global locale is not ours to change.
// A locale that is not installed still names its character set
// ("ko_KR.CP949"), which the converter knows without it.
std::string CharsetNamedByEnvironment() {
  for (const char* szName : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* szValue = std::getenv(szName);
    if (szValue == nullptr || *szValue == '\0') continue;
    const std::string szLocale = szValue;
    const std::size_t dot = szLocale.find('.');
    if (dot == std::string::npos) return "";
    return szLocale.substr(dot + 1, szLocale.find('@', dot) - dot - 1);
  }
  return "";
}

const char* TerminalCharset() {
  static std::once_flag once;
  static std::string szCharset;
  std::call_once(once, [] {
    if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
      szCharset = ::nl_langinfo_l(CODESET, loc);
      ::freelocale(loc);
    } else {
      szCharset = CharsetNamedByEnvironment();
    }
    if (szCharset.empty() || szCharset == "ANSI_X3.4-1968") szCharset = "UTF-8";
  });
  return szCharset.c_str();
}

// Converts what can be converted; a byte that has no counterpart becomes
// "?" so a damaged text still shows.
std::string Convert(const std::string& szText, const char* szFrom, const char* szTo) {
  iconv_t cd = ::iconv_open(szTo, szFrom);
  if (cd == reinterpret_cast<iconv_t>(-1)) return szText;
  std::string out;
  char* in = const_cast<char*>(szText.data());
  size_t inLeft = szText.size();
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';
      // The converter may report a broken sequence at the end after taking
      // all of it: nothing is left to skip then.
      if (inLeft == 0) break;
      ++in;
      --inLeft;
    }
  }
  ::iconv_close(cd);
  return out;
}

} // namespace

std::string Cp949ToTerminal(const std::string& szText) { return Convert(szText, "CP949", TerminalCharset()); }

std::string TerminalToCp949(const std::string& szText) { return Convert(szText, TerminalCharset(), "CP949"); }

std::string Cp949ToUtf8(const std::string& szText) { return Convert(szText, "CP949", "UTF-8"); }

std::string Utf8ToCp949(const std::string& szText) { return Convert(szText, "UTF-8", "CP949"); }

} // namespace zeb::platform
