// The outputs of an instance: values by key and the same values by field
// index. Every value is its content followed by one zero byte.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "support/SecureBuffer.h"

using OutputValue = std::shared_ptr<SecureBytes>;

class COutputStore {
public:
  // Stores iLength bytes (a negative length: the text up to its first zero
  // byte, at most kMaxTextLength) plus a zero byte under the key, and enters
  // the same value under iIndex in the index. Always 0.
  int Set(int iIndex, const char* szKey, const void* pData, int iLength);

  // The stored value by name, else by the key read as a decimal index;
  // nothing when neither exists.
  const SecureBytes* Find(const char* szKey) const;

  std::map<std::string, OutputValue> byName;
  std::map<int, OutputValue> byIndex;
};
