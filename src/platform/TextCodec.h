// Conversion between the module's CP949 texts and the character set of the
// user's terminal (and UTF-8 for machine-readable output).
#pragma once

#include <string>

namespace zeb::platform {

std::string Cp949ToTerminal(const std::string& szText);
std::string TerminalToCp949(const std::string& szText);
std::string Cp949ToUtf8(const std::string& szText);
std::string Utf8ToCp949(const std::string& szText);

} // namespace zeb::platform
