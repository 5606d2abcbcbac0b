// The send builder's input-to-field conversion over fuzzed values: byte 0
// chooses the work (bit 7: a request that stays in the module, whose text
// takes any bytes), the rest are "KEY=VALUE" lines filed straight under the
// request's field keys, past the input analysis. The build must refuse or
// encode every value within the frame it makes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  fuzz::Instance();
  fuzz::TerminalWorks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const auto& works = fuzz::TerminalWorks();
  CRun_ProcInfo& info = fuzz::Instance();
  info.pCurrentRunSpec = works[(pData[0] & 0x7F) % works.size()];
  const ETextBytes eText = (pData[0] & 0x80) != 0 ? ETextBytes::Any : ETextBytes::Printable;
  for (const auto& [szKey, szValue] : fuzz::Pairs(fuzz::Text(pData + 1, nSize - 1)))
    StoreFiledInput(info, szKey, szValue);
  Run_MakeSendMsgGroups(info, info.pCurrentRunSpec->SendGroups, info.send, eText);
  fuzz::Reset(info);
  return 0;
}
