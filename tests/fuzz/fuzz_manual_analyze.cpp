// "Manual_Analyze" over fuzzed inputs: byte 0 chooses the process, byte 1
// which of "SpecName", "SpecMode" and "SpecOffset" are given (bit 0 the
// name, bit 1 "Send" rather than "Recv", bit 2 no mode, bit 3 no offset),
// byte 2 is the offset as a signed number; then the work name up to a line
// feed and the frame text ("AnalyzeData": hexadecimal, or raw for
// "ZEB_Server").
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Run_InputOutput.h"
#include "guide/Run_Guide.h"

namespace {

// Real processes, one without works, and names the analysis must refuse.
constexpr const char* kProcesses[] = {"PaymentTerminal", "ZEB_Server",       "Equipment",
                                      "Option",          "PaymentTerminalX", ""};
constexpr std::size_t kHeaderSize = 3;

void Input(CRun_ProcInfo& info, const char* szKey, const std::string& szValue) {
  Run_InputAdd(info, szKey, szValue.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  fuzz::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < kHeaderSize) return 0;
  const char* szProcess = kProcesses[pData[0] % std::size(kProcesses)];
  const std::uint8_t cGiven = pData[1];
  const int iOffset = static_cast<std::int8_t>(pData[2]);
  const std::string szRest = fuzz::Text(pData + kHeaderSize, nSize - kHeaderSize);
  const std::size_t nNameEnd = szRest.find('\n');
  const bool bName = (cGiven & 0x01) != 0 && nNameEnd != std::string::npos;

  CRun_ProcInfo& info = fuzz::Instance();
  Input(info, "ProcessName", szProcess);
  Input(info, "AnalyzeData", bName ? szRest.substr(nNameEnd + 1) : szRest);
  if (bName) {
    Input(info, "SpecName", szRest.substr(0, nNameEnd));
    if ((cGiven & 0x04) == 0) Input(info, "SpecMode", (cGiven & 0x02) != 0 ? "Send" : "Recv");
    if ((cGiven & 0x08) == 0) Input(info, "SpecOffset", std::to_string(iOffset));
  }
  Run_ManualAnalyze(info);
  fuzz::Reset(info);
  return 0;
}
