// The bitmap reader of "Util/BMP2Data" over fuzzed file contents: whatever
// the headers claim, it reads only inside the file and answers at most the
// terminal's 256 x 128 image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "cat/RunExecute_CAT_Util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::vector<std::uint8_t> file(pData, pData + nSize);
  CRun_ProcInfo& info = fuzz::Instance();
  int iWidth = 0, iHeight = 0;
  SecureBytes image;
  if (CRunExecute_CAT_Util::CAT_BitmapToData(info, "fuzz.bmp", file, iWidth, iHeight, image) == 0 &&
      (iWidth < 1 || iWidth > 256 || iHeight < 1 || iHeight > 128 || image.size() > 4096))
    std::abort();
  info.szError.clear();
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  fuzz::Instance();
  return 0;
}
