// The input analysis over fuzzed inputs of a real work: byte 0 chooses the
// work, the rest are "KEY=VALUE" lines handed in as a POS does (field keys,
// field indexes such as "30006", "@" option paths that override a setting
// for the instance, card data and terminal ID handed to the process
// information). Then the request is built from what the analysis filed.
// Each input gets an instance of its own, as "@" overrides change it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_Interface.h"
#include "engine/Run_MakeSendMsg.h"

namespace {

// The pipeline's analysis and build, without an exchange.
class CAnalysisOnly final : public CRun_Interface {
public:
  using CRun_Interface::Run_AnalyzeInputInfo;
  int Run_MakeSendMsg(CRun_ProcInfo& info) override {
    return Run_MakeSendMsgGroups(info, info.pCurrentRunSpec->SendGroups, info.send);
  }
  int Run_SendRecv(CRun_ProcInfo&) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  fuzz::Instance(); // the module's settings in the store
  fuzz::TerminalWorks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const auto& works = fuzz::TerminalWorks();
  CRun_ProcInfo info(2);
  info.pCurrentRunSpec = works[pData[0] % works.size()];
  for (const auto& [szKey, szValue] : fuzz::Pairs(fuzz::Text(pData + 1, nSize - 1)))
    Run_InputAdd(info, szKey.c_str(), szValue.c_str());
  CAnalysisOnly pipeline;
  if (pipeline.Run_AnalyzeInputInfo(info) == 0) pipeline.Run_MakeSendMsg(info);
  return 0;
}
