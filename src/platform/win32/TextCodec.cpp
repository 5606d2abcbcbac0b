// CP949 and the console's code pages through the system's converters.
#include "platform/TextCodec.h"

#include <windows.h>

namespace zeb::platform {

namespace {

constexpr UINT kCp949 = 949;

// Converts what can be converted; the system puts its default character
// where a byte has no counterpart.
std::string Convert(const std::string& szText, UINT uFrom, UINT uTo) {
  if (szText.empty() || uFrom == uTo) return szText;
  const int nText = static_cast<int>(szText.size());
  const int nWide = ::MultiByteToWideChar(uFrom, 0, szText.data(), nText, nullptr, 0);
  if (nWide <= 0) return szText;
  std::wstring wide(static_cast<std::size_t>(nWide), L'\0');
  ::MultiByteToWideChar(uFrom, 0, szText.data(), nText, wide.data(), nWide);
  const int nOut = ::WideCharToMultiByte(uTo, 0, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
  if (nOut <= 0) return szText;
  std::string out(static_cast<std::size_t>(nOut), '\0');
  ::WideCharToMultiByte(uTo, 0, wide.data(), nWide, out.data(), nOut, nullptr, nullptr);
  return out;
}

// The console's code page, or the system's ANSI code page without a
// console.
UINT ConsoleOutputCodePage() {
  const UINT uCodePage = ::GetConsoleOutputCP();
  return uCodePage != 0 ? uCodePage : ::GetACP();
}

UINT ConsoleInputCodePage() {
  const UINT uCodePage = ::GetConsoleCP();
  return uCodePage != 0 ? uCodePage : ::GetACP();
}

} // namespace

std::string Cp949ToTerminal(const std::string& szText) {
  return Convert(szText, kCp949, ConsoleOutputCodePage());
}

std::string TerminalToCp949(const std::string& szText) {
  return Convert(szText, ConsoleInputCodePage(), kCp949);
}

std::string Cp949ToUtf8(const std::string& szText) { return Convert(szText, kCp949, CP_UTF8); }

std::string Utf8ToCp949(const std::string& szText) { return Convert(szText, CP_UTF8, kCp949); }

} // namespace zeb::platform
