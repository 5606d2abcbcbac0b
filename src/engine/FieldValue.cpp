#include "engine/FieldValue.h"

#include <cstring>

#include "engine/Run_ProcInfo.h"

std::int32_t ReadDecimal32(const std::string& szText) {
  std::size_t i = 0;
  const bool bNegative = i < szText.size() && szText[i] == '-';
  if (i < szText.size() && (szText[i] == '-' || szText[i] == '+')) ++i;
  std::uint32_t iNumber = 0;
  for (; i < szText.size() && szText[i] >= '0' && szText[i] <= '9'; ++i)
    iNumber = iNumber * 10u + static_cast<std::uint32_t>(szText[i] - '0');
  return static_cast<std::int32_t>(bNegative ? 0u - iNumber : iNumber);
}

SecureBytes StoredValue(const std::string& szContent) {
  SecureBytes value(szContent.size() + 1, 0);
  std::memcpy(value.data(), szContent.data(), szContent.size());
  return value;
}

void ReplaceBytes(SecureBytes& out, const std::uint8_t* pData, std::size_t nSize) {
  out.resize(out.capacity());
  WipeBytes(out);
  out.assign(pData, pData + nSize);
}

void FileInputIfAbsent(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent) {
  if (!info.inputStorage.contains(szKey)) info.inputStorage.emplace(szKey, StoredValue(szContent));
}

void StoreFiledInput(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent) {
  SecureBytes value = StoredValue(szContent);
  SecureBytes& stored = info.inputStorage[szKey];
  ReplaceBytes(stored, value.data(), value.size());
}
