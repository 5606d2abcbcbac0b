// The works-file reader over fuzzed files: read, then verified against the
// built-in works as at the first call. Neither may crash, leak or hang,
// whatever the file holds; a file is only ever refused.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "catalogue/CAT_Catalogue.h"
#include "catalogue/DB_Run_Make.h"

namespace {

const CDBRunCheck& Registry() {
  static const CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  return registry;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  Registry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  SWorksFile file = DBRun_ReadWorksFile("fuzz.json", std::span<const std::uint8_t>(pData, nSize));
  Registry().DBRun_VerifyWorksFile(file);
  return 0;
}
