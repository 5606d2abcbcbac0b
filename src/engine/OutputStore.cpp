#include "engine/OutputStore.h"

#include "ZEB_Module.h"
#include "engine/FieldValue.h"
#include "support/Utility.h"

int COutputStore::Set(int iIndex, const char* szKey, const void* pData, int iLength) {
  if (iLength < 0) iLength = STRLEN(kMaxTextLength, static_cast<const char*>(pData));
  SecureBytes fresh = StoredBytes(pData, iLength); // copied first: pData may be the old value
  OutputValue& value = byName[szKey];
  if (!value) value = std::make_shared<SecureBytes>();
  *value = std::move(fresh); // the old bytes are zeroed as their memory is released
  byIndex[iIndex] = value;
  return ZEB_OK;
}

const SecureBytes* COutputStore::Find(const char* szKey) const {
  if (auto itName = byName.find(szKey); itName != byName.end()) return itName->second.get();
  if (auto itIndex = byIndex.find(ReadDecimal32(szKey)); itIndex != byIndex.end())
    return itIndex->second.get();
  return nullptr;
}
