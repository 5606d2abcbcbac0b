// Stored settings read back: byte 0 chooses the setting, byte 1 the value's
// type (string, expandable string, binary, number, or an unknown type); the
// rest is stored as the setting's value, as a damaged store or another
// program might leave it. A new instance reads its snapshot of every setting
// and the value again; neither may read past what was stored, and a value
// that is no string is taken as missing (the default).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/Registry.h"
#include "support/DB_Parameter.h"

namespace {

constexpr std::uint32_t kTypes[] = {zeb::platform::kRegString, zeb::platform::kRegExpandString,
                                    zeb::platform::kRegBinary, zeb::platform::kRegDword, 77};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  fuzz::Instance(); // the store with every setting's key
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < 2) return 0;
  // The serial number counter stays out: creations depend on it.
  const int iID = PARA_LogOption + pData[0] % (PARA_LAST_SETTING - PARA_LogOption + 1);
  const SParaEntry& entry = *CParameter::FindByID(iID);
  const auto dwType = static_cast<zeb::platform::RegType>(kTypes[pData[1] % std::size(kTypes)]);
  if (zeb::platform::RegistrySetValue(entry.szRegistryPath, "DATA", dwType, pData + 2,
                                      static_cast<std::uint32_t>(nSize - 2)) != zeb::platform::kRegSuccess)
    return 0;
  char buffer[64];
  std::uint32_t nChars = sizeof buffer;
  if (zeb::platform::RegistryQueryString(entry.szRegistryPath, "DATA", buffer, nChars) ==
          zeb::platform::kRegSuccess &&
      (nChars == 0 || nChars > sizeof buffer || buffer[nChars - 1] != '\0'))
    std::abort();
  CParameter para;
  para.GetPara(iID);
  return 0;
}
