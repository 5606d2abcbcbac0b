// The processor time the module spends while it waits for a pad that stays
// silent: a PIN request to the pad simulator, which never answers. The
// device works come from an installation's works file; this one is written
// here as such a file would define it, and runs through its interface on one
// instance record.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSystem.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"

namespace {

constexpr const char* kPortName = "\\\\.\\COM8";
constexpr const char* kSilentTimeOutMs = "10000";
constexpr int kSimulatorStartMs = 10000;

FieldGroup Group(int iGroup, std::initializer_list<RunField> fields) {
  FieldGroup group;
  int iPosition = 0;
  for (RunField field : fields) {
    field.iIndex = iGroup + ++iPosition;
    field.iOffset = group.iTotalLength;
    group.fields.push_back(field);
    group.iTotalLength += field.iLength;
  }
  return group;
}

RunField Field(const char* szKey, int iOption, int iLength, const char* szDefault = nullptr) {
  RunField field;
  field.szKey = szKey;
  field.iOption = iOption;
  field.iLength = iLength;
  field.szDefault = szDefault;
  return field;
}

// The PIN pad's PIN request: STX, length, F7 00, the PIN kind, ETX, LRC.
RunSpec PINRequestWork() {
  RunSpec work;
  work.szName = "SYS/Read/PINRequest_F700";
  work.iRun_Interface = RUN_INTERFACE_EQUIPMENT_PIN_SINGLE;
  work.bRecv = true;
  work.SendGroups = {
      {GROUP_HEADER, Group(GROUP_HEADER, {Field("STX", 1, 1, "02"), Field("Length", 55, 2, "5"),
                                          Field("Command", 57, 1, "F7")})},
      {GROUP_BODY, Group(GROUP_BODY, {Field("Sub", 57, 1, "00"), Field("PIN Kind", 58, 2, "00")})},
      {GROUP_TAIL, Group(GROUP_TAIL, {Field("ETX", 2, 1, "03"), Field("LRC", 44, 1)})},
  };
  work.RecvGroups = {{GROUP_BODY, Group(GROUP_BODY, {Field("Answer", 68, 64)})}};
  return work;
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
  const RunSpec work = PINRequestWork();
  double dWall = 0, dCpu = 0;
  for (auto _ : state) {
    CRun_ProcInfo info(1);
    info.InitProcInfo();
    info.bBinaryFrame = true;
    info.Para().SetPara(PARA_Equipment_Port, kPortName, 1);
    info.Para().SetPara(PARA_Equipment_TimeOut, kSilentTimeOutMs, 1);
    info.pCurrentRunSpec = &work;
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
