// The byte-level readers over fuzzed text: byte 0 chooses the reader, the
// rest is its input. Each must stay within its buffers and keep its
// promises: hexadecimal round trips, Base64 round trips, "#" escaping that
// leaves no control byte and undoes itself, masking that leaves no seven
// digits in a row, decimal reading that agrees with the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "support/Encoders.h"

namespace {

void HexReader(const std::string& szText) {
  SecureBytes bytes;
  const int iCount = Ascii2Hex(szText.data(), static_cast<int>(szText.size()), bytes);
  if (szText.size() % 2 != 0) {
    if (iCount != ASCII2HEX_ERROR_LENGTH) std::abort();
    return;
  }
  if (iCount != static_cast<int>(szText.size() / 2)) std::abort();
  SecureBytes again;
  const SecureBytes hex = HexText(bytes.data(), bytes.size());
  if (Ascii2Hex(reinterpret_cast<const char*>(hex.data()), static_cast<int>(hex.size()), again) != iCount ||
      again != bytes)
    std::abort();
}

void Base64Reader(const std::string& szText) {
  const SecureBytes decoded = Base64Decode(szText.data(), szText.size());
  const SecureBytes encoded = Base64Encode(szText.data(), szText.size());
  if (Base64Decode(encoded.data(), encoded.size()) != SecureBytes(szText.begin(), szText.end())) std::abort();
  if (decoded.size() > szText.size()) std::abort();
}

void SharpReaders(const std::string& szText) {
  SecureBytes escaped(2 * szText.size() + 2);
  escaped.resize(SharpEscape(szText.data(), szText.size(), escaped.data(), escaped.size()));
  for (std::uint8_t c : escaped)
    if (c < 0x20) std::abort();
  SecureBytes plain(szText.size());
  plain.resize(SharpUnescape(escaped.data(), escaped.size(), plain.data(), plain.size()));
  if (plain != SecureBytes(szText.begin(), szText.end())) std::abort();
  // Arbitrary escaped text, into a buffer that may be too small.
  SecureBytes small(szText.size() / 2);
  SharpUnescape(szText.data(), szText.size(), small.data(), small.size());
}

void Maskers(const std::string& szText) {
  std::string szMasked = MaskedText(szText);
  if (szMasked.size() != szText.size()) std::abort();
  std::size_t nRun = 0;
  for (char c : szMasked) {
    if (c < '0' || c > '9')
      nRun = 0;
    else if (++nRun > 6)
      std::abort();
  }
  MaskCardData(szMasked.data(), szMasked.size());
}

void DecimalReader(const std::string& szText) {
  std::int64_t iValue = 0;
  if (!ReadDecimalInRange(szText, -999999, 999999, iValue)) return;
  std::string szCanonical = szText;
  if (!szCanonical.empty() && szCanonical[0] == '+') szCanonical.erase(0, 1);
  const bool bNegative = !szCanonical.empty() && szCanonical[0] == '-';
  szCanonical.erase(0, bNegative ? 1 : 0);
  szCanonical.erase(0, std::min(szCanonical.find_first_not_of('0'), szCanonical.size() - 1));
  if ((bNegative && iValue != 0 ? "-" : "") + szCanonical != std::to_string(iValue)) std::abort();
}

using Reader = void (*)(const std::string&);
constexpr Reader kReaders[] = {HexReader, Base64Reader, SharpReaders, Maskers, DecimalReader};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  kReaders[pData[0] % std::size(kReaders)](fuzz::Text(pData + 1, nSize - 1));
  return 0;
}
