// One host transaction against the host simulator on loopback, plain and
// secure, as a host work runs it: the wall time, and the processor time of
// this process, which is the module's own work (the simulator is another
// process; waiting for it costs no processor time here).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "BenchSystem.h"
#include "catalogue/RunSpec.h"
#include "engine/FieldValue.h"
#include "engine/Run_ProcInfo.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"

namespace {

constexpr int kSimulatorStartMs = 10000;

// Lays the fields out one behind the other: each offset is the total length so far, and the
// indexes count up from iGroup + 1. Lengths of 10, 105 and 1 give the offsets 0, 10 and 115 and a
// total of 116.
FieldGroup Group(int iGroup, std::initializer_list<RunField> fields) {
  FieldGroup group;
  int iPosition = 0;
  // Taken by value, because the elements of an initializer list are const and index and offset are
  // filled in here.
  for (RunField field : fields) {
    field.iIndex = iGroup + ++iPosition;
    field.iOffset = group.iTotalLength;
    group.iTotalLength += field.iLength;
    group.fields.push_back(field);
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

// An approval of 120 bytes with a response of about 80.
const RunSpec& Approval() {
  // Built on the first call and kept until the process ends, so the pointer stored in the instance
  // record stays valid across all transactions.
  static const RunSpec work = [] {
    RunSpec w;
    w.szName = "Approval/A5";
    w.iRun_Interface = RUN_INTERFACE_NET_A5;
    w.bRecv = true;
    w.SendGroups[GROUP_MESSAGE_HEAD] = Group(GROUP_MESSAGE_HEAD, {Field("Message Type", 13, 2, "A5")});
    w.SendGroups[GROUP_HEADER] = Group(GROUP_HEADER, {Field("Code", 13, 2, "A1")});
    w.SendGroups[GROUP_BODY] =
        Group(GROUP_BODY, {Field("Amount", 60, 10, "0000012000"), Field("Filler", 13, 105, "~MERCHANT"),
                           Field("CR", 12, 1, "0D")});
    // The simulator's reply starts with A5A10000: the first four characters fill Head, the next
    // four Response Code, and the text after them belongs to Message.
    w.RecvGroups[GROUP_HEADER] = Group(GROUP_HEADER, {Field("Head", 13, 4), Field("Response Code", 13, 4)});
    w.RecvGroups[GROUP_BODY] = Group(GROUP_BODY, {Field("Message", 66, 4096)});
    // Put together without Group, as the entry takes no place in a frame: it names a received
    // field and the value 0000, which the simulator's reply carries there.
    FieldGroup rule;
    RunField entry;
    entry.szKey = "Response Code";
    entry.szDefault = "0000";
    rule.fields.push_back(entry);
    w.RecvGroups[GROUP_RESULT] = rule;
    return w;
  }();
  return work;
}

void Transactions(benchmark::State& state, bool bSecure) {
  bench::UseModuleFolder();
  const std::string szWorks = bench::ModuleFolder() + "hostworks";
  bench::MakeFolder(szWorks);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // simulator starts. A5A1 is the request's message type followed by its code.
  std::ofstream(szWorks + "/approval.host")
      << "match A5A1\nresponse A5A10000APPROVED 3000123456 12,000 VELMORA MART STORE 0012 THANK YOU\\r\n";
  std::string szPort;
  // The simulator's first line is its port, used for the A5 port parameter below. Its mode must
  // agree with the module's security setting, and the object must live until the loop is done,
  // since its end stops the simulator.
  const auto pSimulator = bench::CChildProcess::Start(
      {HOSTSIM_PATH, bSecure ? "--secure" : "--plain", "--quiet", "--works", szWorks}, kSimulatorStartMs,
      szPort);
  if (!pSimulator) {
    state.SkipWithError("the host simulator did not start");
    return;
  }
  CRun_ProcInfo info(1);
  info.InitProcInfo();
  CParameter& para = info.Para();
  para.SetPara(PARA_RealMode, "true", 1);
  para.SetPara(PARA_CommunicationsSecurity, bSecure ? "true" : "false", 1);
  para.SetPara(PARA_Domain, "localhost", 1);
  para.SetPara(PARA_DomainPrevious, "localhost", 1);
  para.SetPara(PARA_A5_Port, szPort, 1);
  double dCpu = 0;
  for (auto _ : state) {
    const double dCpuStart = bench::CpuSeconds();
    info.pCurrentRunSpec = &Approval();
    // The record is shared by all iterations; clearing the storage keeps one transaction's inputs
    // from reaching the next.
    info.inputStorage.clear();
    const int iResult = CreateRunInterface(RUN_INTERFACE_NET_A5)->Run_Unit(info);
    dCpu += bench::CpuSeconds() - dCpuStart;
    if (iResult != 0) {
      state.SkipWithError(("transaction failed: " + std::to_string(iResult) + " " + info.szError).c_str());
      break;
    }
  }
  // The sum is divided by the iterations: 0.1 s over 200 transactions shows as 0.5 ms.
  state.counters["module_cpu_ms"] = benchmark::Counter(dCpu * 1000, benchmark::Counter::kAvgIterations);
}

void BM_HostPlain(benchmark::State& state) { Transactions(state, false); }
void BM_HostSecure(benchmark::State& state) { Transactions(state, true); }

// With a fixed count the library does not call the function repeatedly to find one, which would
// start a new simulator each time.
BENCHMARK(BM_HostPlain)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostSecure)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
