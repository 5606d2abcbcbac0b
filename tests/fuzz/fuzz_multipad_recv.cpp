// The MultiPAD's receive machine over fuzzed line bytes.
#include "EquipmentRecvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  return fuzz::FeedEquipmentMachine<CMultiPAD_RecvMachine>(pData, nSize, fuzz::CheckMultiPAD);
}
