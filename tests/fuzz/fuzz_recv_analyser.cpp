// The receive analyser over fuzzed response frames of real works. The first
// byte chooses the work (low two bits) and the form of the analysis: bit 2
// the text form of a captured frame ("`1c" for a control byte), bit 3 the
// manual analysis' leniency, the high four bits a start offset. The rest is
// the frame as it came from the line. The analyser must reject whatever it
// cannot cut, without reading past the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"

namespace {

constexpr const char* kWorks[] = {
    "RurezaruRizi_Tell/CreditAuth_D6",   // credit approval response, 61 fields
    "RurezaruRizi_Tell/PointInquiry_MQ", // point response
    "SYS/DLE_Message",                   // the terminal's reason for a cancel
    "Util/HexToAscii",                   // a utility's answer, fields up to 81920 bytes
};

const std::vector<const RunSpec*>& Works() {
  static const std::vector<const RunSpec*> works = [] {
    std::vector<const RunSpec*> list;
    for (const char* szName : kWorks) {
      const RunSpec* pSpec =
          CDBRunCheck::Instance().DBRun_FindRunSpec(nullptr, PROCESS_PAYMENT_TERMINAL, szName);
      if (pSpec == nullptr) ::abort();
      list.push_back(pSpec);
    }
    return list;
  }();
  return works;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  Works();
  fuzz::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::uint8_t cChoice = pData[0];
  const RunSpec& runSpec = *Works()[cChoice & 0x03];
  const bool bBinaryFrame = (cChoice & 0x04) == 0;
  const bool bManualAnalysis = (cChoice & 0x08) != 0;
  const int iStartOffset = cChoice >> 4;

  CRun_ProcInfo& info = fuzz::Instance();
  info.pCurrentRunSpec = &runSpec;
  if (Run_AnalyzeRecvMsgGroups(info, runSpec.RecvGroups, pData + 1, static_cast<int>(nSize - 1), iStartOffset,
                               bBinaryFrame, bManualAnalysis) == 0)
    Run_AnalyzeResult(info);
  fuzz::Reset(info);
  return 0;
}
