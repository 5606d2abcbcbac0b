// The text codec over fuzzed bytes: CP949 to the terminal's character set
// and to UTF-8, and back from the terminal's. Byte 0 chooses the direction;
// every conversion must end on any bytes, valid or not, and UTF-8 output
// must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/TextCodec.h"

namespace {

// Length of the UTF-8 sequence that starts at p[i], 0 when none does.
std::size_t Utf8Sequence(const std::string& szText, std::size_t i) {
  const auto c = static_cast<std::uint8_t>(szText[i]);
  const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x06 ? 2 : (c >> 4) == 0x0E ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > szText.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<std::uint8_t>(szText[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

void CheckUtf8(const std::string& szText) {
  for (std::size_t i = 0; i < szText.size();) {
    const std::size_t n = Utf8Sequence(szText, i);
    if (n == 0) std::abort();
    i += n;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::string szText = fuzz::Text(pData + 1, nSize - 1);
  switch (pData[0] % 3) {
  case 0:
    CheckUtf8(zeb::platform::Cp949ToUtf8(szText));
    break;
  case 1:
    zeb::platform::Cp949ToTerminal(szText);
    break;
  default:
    zeb::platform::TerminalToCp949(szText);
    break;
  }
  return 0;
}
