/*
 * Reads decimal text as a 32-bit number, builds values that end in a zero byte, and wipes a buffer
 * before refilling it.
 */
#include "engine/FieldValue.h"

#include <algorithm>
#include <cstring>

std::int32_t ReadDecimal32(const std::string& szText) {
  std::size_t i = 0;
  const bool bNegative = i < szText.size() && szText[i] == '-';
  if (i < szText.size() && (szText[i] == '-' || szText[i] == '+')) ++i;
  std::uint32_t iNumber = 0;
  for (; i < szText.size() && szText[i] >= '0' && szText[i] <= '9'; ++i)
    iNumber = iNumber * 10u + static_cast<std::uint32_t>(szText[i] - '0');
  // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" comes out exact, and
  // "4294967295" gives -1.
  return static_cast<std::int32_t>(bNegative ? 0u - iNumber : iNumber);
}

SecureBytes StoredValue(const std::string& szContent) {
  return StoredBytes(szContent.data(), static_cast<int>(szContent.size()));
}

SecureBytes StoredBytes(const void* pData, int iLength) {
  SecureBytes value(static_cast<std::size_t>(std::max(iLength, 0)) + 1, 0);
  if (iLength > 0) std::memcpy(value.data(), pData, static_cast<std::size_t>(iLength));
  return value;
}

void ReplaceBytes(SecureBytes& out, const std::uint8_t* pData, std::size_t nSize) {
  // Growing to the capacity first lets the wipe reach old bytes beyond the current size; pData
  // must not point into out.
  out.resize(out.capacity());
  WipeBytes(out);
  out.assign(pData, pData + nSize);
}
