#include "support/Encoders.h"

#include <array>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 0;
}

char* PutHexByte(std::uint8_t by, char* p) {
  *p++ = kHexDigits[by >> 4];
  *p++ = kHexDigits[by & 0x0F];
  return p;
}

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint16_t uRegister = static_cast<std::uint16_t>(i << 8);
    for (int iBit = 0; iBit < 8; ++iBit)
      uRegister =
          static_cast<std::uint16_t>((uRegister & 0x8000) ? (uRegister << 1) ^ 0x8005 : uRegister << 1);
    table[i] = uRegister;
  }
  return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();

constexpr std::array<std::uint8_t, 256> MakeBase64Values() {
  std::array<std::uint8_t, 256> values{};
  for (int i = 0; i < 64; ++i)
    values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}

constexpr auto kBase64Values = MakeBase64Values();

bool NeedsEscape(std::uint8_t by) { return by < 0x20 || by == '#'; }

} // namespace

int Ascii2Hex(const char* szHex, int iLength, void* pOut) {
  if (iLength < 0 || iLength % 2 != 0) return ASCII2HEX_ERROR_LENGTH;
  auto* p = static_cast<std::uint8_t*>(pOut);
  for (int i = 0; i < iLength; i += 2)
    *p++ = static_cast<std::uint8_t>(HexDigitValue(szHex[i]) << 4 | HexDigitValue(szHex[i + 1]));
  return iLength / 2;
}

int Ascii2Hex(const char* szHex, int iLength, SecureBytes& outBytes) {
  if (iLength < 0 || iLength % 2 != 0) return ASCII2HEX_ERROR_LENGTH;
  outBytes.assign(static_cast<std::size_t>(iLength / 2), 0);
  return Ascii2Hex(szHex, iLength, outBytes.data());
}

std::size_t HexText(const void* pData, std::size_t nSize, char* pOut) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  for (std::size_t i = 0; i < nSize; ++i) pOut = PutHexByte(p[i], pOut);
  return 2 * nSize;
}

SecureBytes HexText(const void* pData, std::size_t nSize) {
  SecureBytes text(2 * nSize);
  HexText(pData, nSize, reinterpret_cast<char*>(text.data()));
  return text;
}

std::size_t HexLogText(const void* pData, std::size_t nSize, char* pOut) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  for (std::size_t i = 0; i < nSize; ++i) {
    pOut = PutHexByte(p[i], pOut);
    *pOut++ = ';';
  }
  return 3 * nSize;
}

SecureBytes HexLogText(const void* pData, std::size_t nSize) {
  SecureBytes text(3 * nSize);
  HexLogText(pData, nSize, reinterpret_cast<char*>(text.data()));
  return text;
}

std::uint8_t XorCheck(const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  std::uint8_t byCheck = 0;
  for (std::size_t i = 0; i < nSize; ++i) byCheck ^= p[i];
  return byCheck | 0x20;
}

std::uint16_t Crc16(const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  std::uint16_t uRegister = 0;
  for (std::size_t i = 0; i < nSize; ++i)
    uRegister = static_cast<std::uint16_t>((uRegister << 8) ^ kCrc16Table[(p[i] ^ (uRegister >> 8)) & 0xFF]);
  return uRegister;
}

void StoreCrc16(const void* pData, std::size_t nSize, std::uint8_t* pOut) {
  const std::uint16_t uCrc = Crc16(pData, nSize);
  pOut[0] = static_cast<std::uint8_t>(uCrc >> 8);
  pOut[1] = static_cast<std::uint8_t>(uCrc);
}

SecureBytes Base64Encode(const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  SecureBytes text((nSize + 2) / 3 * 4);
  std::uint8_t* pOut = text.data();
  for (std::size_t i = 0; i < nSize; i += 3) {
    const std::size_t nGroup = nSize - i < 3 ? nSize - i : 3;
    std::uint32_t uBits = static_cast<std::uint32_t>(p[i]) << 16;
    if (nGroup > 1) uBits |= static_cast<std::uint32_t>(p[i + 1]) << 8;
    if (nGroup > 2) uBits |= p[i + 2];
    for (std::size_t j = 0; j < 4; ++j)
      *pOut++ = j <= nGroup ? kBase64Alphabet[(uBits >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return text;
}

SecureBytes Base64Decode(const void* pText, std::size_t nLength) {
  const auto* p = static_cast<const std::uint8_t*>(pText);
  const std::size_t nGroups = (nLength + 3) / 4;
  SecureBytes bytes(3 * nGroups);
  std::size_t nMissing = 0;
  for (std::size_t g = 0; g < nGroups; ++g) {
    std::uint32_t uBits = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t i = 4 * g + j;
      const bool bPresent = i < nLength && p[i] != '=';
      if (!bPresent && j >= 2) ++nMissing;
      uBits = (uBits << 6) | (bPresent ? kBase64Values[p[i]] : 0);
    }
    bytes[3 * g] = static_cast<std::uint8_t>(uBits >> 16);
    bytes[3 * g + 1] = static_cast<std::uint8_t>(uBits >> 8);
    bytes[3 * g + 2] = static_cast<std::uint8_t>(uBits);
  }
  bytes.resize(bytes.size() - nMissing);
  return bytes;
}

std::size_t SharpEscape(const void* pIn, std::size_t nIn, void* pOut, std::size_t nCapacity) {
  const auto* p = static_cast<const std::uint8_t*>(pIn);
  auto* pWrite = static_cast<std::uint8_t*>(pOut);
  std::size_t nOut = 0;
  for (std::size_t i = 0; i < nIn && nOut + 1 < nCapacity; ++i) {
    if (NeedsEscape(p[i])) {
      pWrite[nOut++] = '#';
      pWrite[nOut++] = p[i] | 0x40;
    } else {
      pWrite[nOut++] = p[i];
    }
  }
  return nOut;
}

std::size_t SharpUnescape(const void* pIn, std::size_t nIn, void* pOut, std::size_t nCapacity) {
  const auto* p = static_cast<const std::uint8_t*>(pIn);
  auto* pWrite = static_cast<std::uint8_t*>(pOut);
  std::size_t nOut = 0;
  for (std::size_t i = 0; i < nIn && nOut < nCapacity; ++i) {
    if (p[i] != '#') {
      pWrite[nOut++] = p[i];
    } else if (i + 1 < nIn) {
      pWrite[nOut++] = p[++i] & 0x3F;
    }
  }
  return nOut;
}

void MaskCardData(void* pText, std::size_t nLength) {
  auto* p = static_cast<char*>(pText);
  // Every masked position lies inside the text, so a track that ends the
  // text is masked too.
  for (std::size_t i = 14; i + 20 < nLength; ++i) {
    if (p[i] != '=') continue;
    for (std::size_t j = i - 14; j <= i - 5; ++j) p[j] = '*';
    for (std::size_t j = i + 1; j <= i + 20; ++j) p[j] = '*';
  }
}

void MaskDigitRuns(void* pText, std::size_t nLength, std::size_t& nDigitRun) {
  static constexpr std::size_t kShownDigits = 6;
  auto* p = static_cast<char*>(pText);
  for (std::size_t i = 0; i < nLength; ++i) {
    if (p[i] < '0' || p[i] > '9') {
      nDigitRun = 0;
    } else if (++nDigitRun > kShownDigits) {
      p[i] = '*';
    }
  }
}

std::string MaskedText(const std::string& szText) {
  std::string szMasked = szText;
  std::size_t nDigitRun = 0;
  MaskDigitRuns(szMasked.data(), szMasked.size(), nDigitRun);
  return szMasked;
}

bool ReadDecimalInRange(const std::string& szText, std::int64_t iMin, std::int64_t iMax,
                        std::int64_t& iValue) {
  std::size_t i = 0;
  const bool bNegative = !szText.empty() && szText[0] == '-';
  if (!szText.empty() && (szText[0] == '-' || szText[0] == '+')) ++i;
  if (i == szText.size()) return false;
  // Numbers of more than 18 digits lie outside every range the module uses.
  constexpr std::int64_t kLargest = 999999999999999999;
  std::int64_t iMagnitude = 0;
  for (; i < szText.size(); ++i) {
    if (szText[i] < '0' || szText[i] > '9' || iMagnitude > kLargest / 10) return false;
    iMagnitude = iMagnitude * 10 + (szText[i] - '0');
  }
  const std::int64_t iNumber = bNegative ? -iMagnitude : iMagnitude;
  if (iNumber < iMin || iNumber > iMax) return false;
  iValue = iNumber;
  return true;
}

std::string ToForwardSlashes(std::string szPath) {
  for (char& c : szPath)
    if (c == '\\') c = '/';
  return szPath;
}

int DigitCount(std::int32_t iValue) {
  std::int64_t iMagnitude = iValue < 0 ? -static_cast<std::int64_t>(iValue) : iValue;
  int iDigits = 1;
  while (iMagnitude >= 10) {
    iMagnitude /= 10;
    ++iDigits;
  }
  return iDigits;
}
