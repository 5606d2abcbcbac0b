// The processor time the module spends while it waits for a pad that stays
// silent: the PIN request of the example works file to the pad simulator,
// which never answers, run through its interface on one instance record.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "BenchSystem.h"
#include "catalogue/DB_Run_Make.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"

namespace {

constexpr const char* kPortName = "\\\\.\\COM8";
constexpr const char* kSilentTimeOutMs = "10000";
constexpr int kSimulatorStartMs = 10000;

// The PIN pad's PIN request of the example works file, as an installation
// reads it; nothing when the file cannot be read.
std::optional<RunSpec> PINRequestWork(SWorksFile& file) {
  std::ifstream in(EXAMPLES_WORKS_DIR "/20-devices.json", std::ios::binary);
  const std::string szText{std::istreambuf_iterator<char>(in), {}};
  file = DBRun_ReadWorksFile("20-devices.json",
                             {reinterpret_cast<const std::uint8_t*>(szText.data()), szText.size()});
  for (const auto& [szProcess, work] : file.works)
    if (szProcess == "Equipment" && std::string(work.szName) == "SYS/Read/PINRequest_F700") return work;
  return std::nullopt;
}

// Processor time of one PIN request whose answer never comes: the module
// waits out a 10-second TimeOut, cancels on the pad and closes. The share
// of one core must stay far below 1 %: the wait blocks, it does not poll.
void BM_SilentPadWait(benchmark::State& state) {
  const std::string szPorts = bench::ModuleFolder() + "ports";
  std::string szDevice;
  std::unique_ptr<bench::CChildProcess> pSimulator;
  if (bench::MakeFolder(szPorts))
    pSimulator = bench::CChildProcess::Start(
        {PADSIM_PATH, "--pad", "pin", "--silence", "--link", szPorts + "/COM8"}, kSimulatorStartMs, szDevice);
  if (!pSimulator) {
    state.SkipWithError("the pad simulator did not start");
    return;
  }
  SWorksFile file;
  const std::optional<RunSpec> pinRequest = PINRequestWork(file);
  if (!pinRequest) {
    state.SkipWithError("the example works file has no PIN request");
    return;
  }
  const RunSpec& work = *pinRequest;
  double dWall = 0, dCpu = 0;
  for (auto _ : state) {
    CRun_ProcInfo info(1);
    info.InitProcInfo();
    info.bBinaryFrame = true;
    info.Para().SetPara(PARA_Equipment_Port, kPortName, 1);
    info.Para().SetPara(PARA_Equipment_TimeOut, kSilentTimeOutMs, 1);
    info.pCurrentRunSpec = &work;
    info.inputs["PIN Kind"] = SecureBytes{'0', '0', 0};
    const double dCpuStart = bench::CpuSeconds();
    const double dStart = bench::WallSeconds();
    const int iResult = CreateRunInterface(work.iRun_Interface)->Run_Unit(info);
    const double dElapsed = bench::WallSeconds() - dStart;
    dCpu += bench::CpuSeconds() - dCpuStart;
    dWall += dElapsed;
    if (iResult != -7003) {
      state.SkipWithError(("result " + std::to_string(iResult) + ": " + info.szError).c_str());
      break;
    }
    state.SetIterationTime(dElapsed);
  }
  if (dWall <= 0) return;
  const double dShare = 100 * dCpu / dWall;
  state.counters["cpu_ms"] = benchmark::Counter(dCpu * 1000, benchmark::Counter::kAvgIterations);
  state.counters["cpu_pct_of_core"] = dShare;
  state.SetLabel(dShare < 1 ? "under the 1% target" : "ABOVE the 1% target");
}
BENCHMARK(BM_SilentPadWait)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
