// The sign pad's receive machine over fuzzed line bytes.
#include "EquipmentRecvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  return fuzz::FeedEquipmentMachine<CSignPad_RecvMachine>(pData, nSize, fuzz::CheckSignPad);
}
