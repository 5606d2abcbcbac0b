// What every backend of the store offers in the same way, built on its
// own calls.
#include "platform/Registry.h"

#include <cstring>

namespace zeb::platform {

long RegistrySetString(const std::string& szKeyPath, const std::string& szName, const char* szText) {
  if (szText == nullptr) return kRegInvalidData;
  return RegistrySetValue(szKeyPath, szName, kRegString, szText,
                          static_cast<std::uint32_t>(std::strlen(szText) + 1));
}

} // namespace zeb::platform
