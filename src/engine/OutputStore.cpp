#include "engine/OutputStore.h"

#include "ZEB_Module.h"
#include "engine/FieldValue.h"
#include "support/Utility.h"

namespace {

bool Inside(const SecureBytes& bytes, const void* pData) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  return !bytes.empty() && p >= bytes.data() && p < bytes.data() + bytes.size();
}

// The value's buffer is reused: a guide or an analysis sets the same keys
// again and again. Bytes beyond the new content are zeroed when the buffer
// is released.
void Assign(SecureBytes& value, const void* pData, int iLength) {
  if (Inside(value, pData)) { // a part of the old value: copied first
    value = StoredBytes(pData, iLength);
    return;
  }
  const auto* p = static_cast<const std::uint8_t*>(pData);
  value.assign(p, p + (iLength > 0 ? iLength : 0));
  value.push_back(0);
}

} // namespace

int COutputStore::Set(int iIndex, const char* szKey, const void* pData, int iLength) {
  if (iLength < 0) iLength = STRLEN(kMaxTextLength, static_cast<const char*>(pData));
  auto itName = byName.try_emplace(szKey).first;
  if (!itName->second) itName->second = std::make_shared<SecureBytes>();
  Assign(*itName->second, pData, iLength);
  if (OutputValue& indexed = byIndex[iIndex]; indexed != itName->second) indexed = itName->second;
  return ZEB_OK;
}

const SecureBytes* COutputStore::Find(const char* szKey) const {
  if (auto itName = byName.find(szKey); itName != byName.end()) return itName->second.get();
  if (auto itIndex = byIndex.find(ReadDecimal32(szKey)); itIndex != byIndex.end())
    return itIndex->second.get();
  return nullptr;
}
