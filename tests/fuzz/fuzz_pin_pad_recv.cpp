// The PIN pad's receive machine over fuzzed line bytes.
#include "EquipmentRecvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  return fuzz::FeedEquipmentMachine<CPINPad_RecvMachine>(pData, nSize, fuzz::CheckPINPad);
}
