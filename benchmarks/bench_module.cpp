// Whole executions through the C entry points, as a POS program makes them:
// creating and destroying instances, the first call of a process, a utility
// that needs no terminal, a credit approval against the terminal simulator on
// a pseudo-terminal at 115200 Bd, and the processor time the module spends
// while it waits for a terminal that stays silent.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BenchSystem.h"
#include "ZEB_Module.h"

namespace {

constexpr const char* kHexToAscii = "PaymentTerminal/Util/HexToAscii";
constexpr const char* kCreditApproval = "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6";

// Receipt lines a POS turns into print data.
constexpr const char* kReceiptText = "VELMORA MART  Store 0012  POS 01\n"
                                     "Coffee beans 1kg         12,000\n"
                                     "TOTAL                    12,000\n";

// The simulator's line, as a port name the module resolves to
// <module folder>/ports/COM9.
constexpr const char* kPortName = "\\\\.\\COM9";
constexpr int kBaudrate = 115200;
// The simulator's built-in trigger for a terminal that never answers.
constexpr const char* kSilentAmount = "1007";
constexpr const char* kSilentTimeOutMs = "10000";
constexpr int kSimulatorStartMs = 10000;

// Closing the port settles the line 100 ms before the watch thread is
// released, 100 ms after, and 100 ms after the device is closed: fixed waits
// of the link, once per terminal work.
constexpr double kCloseWaitSeconds = 0.300;
// ENQ, ACK before the request; ACK, EOT after the response.
constexpr int kControlBytes = 4;
// A start bit, eight data bits and a stop bit per byte.
constexpr int kBitsPerByte = 10;

// One instance from ZEB_Creat to ZEB_Destroy.
class CInstance {
public:
  CInstance() : m_iProcID(ZEB_Creat()) {}
  ~CInstance() {
    if (m_iProcID > 0) ZEB_Destroy(m_iProcID);
  }
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // The first failing result of creation, the inputs and the execution.
  int Run(const char* szWork, const std::vector<std::pair<std::string, std::string>>& inputs) {
    if (m_iProcID <= 0) return m_iProcID;
    for (const auto& [szKey, szValue] : inputs)
      if (int iResult = ZEB_Input(m_iProcID, szKey.c_str(), szValue.c_str()); iResult != 0) return iResult;
    return ZEB_Execute(m_iProcID, szWork);
  }

  // The output's text; empty when there is none.
  std::string Output(const char* szKey) const {
    const int iSize = ZEB_Output(m_iProcID, szKey, nullptr, 0);
    if (iSize <= 0) return {};
    std::string szValue(static_cast<std::size_t>(iSize), '\0');
    if (ZEB_Output(m_iProcID, szKey, szValue.data(), iSize) != 0) return {};
    szValue.resize(static_cast<std::size_t>(iSize) - 1);
    return szValue;
  }

  std::string Failure(int iResult) const {
    return "result " + std::to_string(iResult) + ": " + Output("ErrorInfo");
  }

private:
  int m_iProcID;
};

// The library's first call builds the catalogue and the parameter table;
// that happens once per process and belongs to no execution measured here.
void PassFirstCall() {
  static const bool bDone = [] {
    CInstance instance;
    return true;
  }();
  (void)bDone;
}

void BM_HexToAscii(benchmark::State& state) {
  PassFirstCall();
  for (auto _ : state) {
    CInstance instance;
    const int iResult = instance.Run(kHexToAscii, {{"Hex", kReceiptText}});
    const std::string szAscii = instance.Output("Ascii");
    if (iResult != 0 || szAscii.empty()) {
      state.SkipWithError(instance.Failure(iResult).c_str());
      break;
    }
    benchmark::DoNotOptimize(szAscii.data());
  }
}
BENCHMARK(BM_HexToAscii)->Unit(benchmark::kMicrosecond);

// "Guide" of the credit approval's layout on one instance: every execution
// rebuilds the outputs that describe each field of request and response.
void BM_GuideOfCreditApproval(benchmark::State& state) {
  PassFirstCall();
  CInstance instance;
  const int iResult = instance.Run(
      "Guide", {{"ProcessName", "PaymentTerminal"}, {"SpecName", "RurezaruRizi_Tell/CreditAuth_D6"}});
  if (iResult != 0) {
    state.SkipWithError(instance.Failure(iResult).c_str());
    return;
  }
  for (auto _ : state) {
    if (int iGuide = instance.Run("Guide", {}); iGuide != 0) {
      state.SkipWithError(instance.Failure(iGuide).c_str());
      break;
    }
  }
  state.counters["guides/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GuideOfCreditApproval)->Unit(benchmark::kMicrosecond);

// ZEB_Creat and ZEB_Destroy on one thread, nothing in between: the creation
// path (snapshot of the settings, the serial number) per instance.
void BM_CreateDestroy(benchmark::State& state) {
  PassFirstCall();
  for (auto _ : state) {
    const int iProcID = ZEB_Creat();
    if (iProcID <= 0) {
      state.SkipWithError(("ZEB_Creat gave " + std::to_string(iProcID)).c_str());
      break;
    }
    ZEB_Destroy(iProcID);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateDestroy)->Unit(benchmark::kMicrosecond);

// A folder of its own below the benchmarks' module folder, so that the run
// leaves nothing behind.
std::string MakeFolderOfItsOwn() {
  static int iMade = 0;
  const std::string szFolder = bench::ModuleFolder() + "first-call-" + std::to_string(++iMade) + "/";
  return bench::MakeFolder(szFolder) ? szFolder : std::string();
}

// Seconds the first ZEB_Creat of a new process took in the given module
// folder, timed inside that process (starting it and loading the library are
// not counted); negative when it failed.
double FirstCallSeconds(const std::string& szFolder) {
  if (szFolder.empty()) return -1;
  const std::string szOwn = bench::ModuleFolder();
  bench::SetModuleFolder(szFolder);
  std::string szMicroseconds;
  const bool bRan =
      bench::CChildProcess::Start({FIRST_CALL_PATH}, kSimulatorStartMs, szMicroseconds) != nullptr;
  bench::SetModuleFolder(szOwn);
  return bRan && !szMicroseconds.empty() ? std::stod(szMicroseconds) / 1e6 : -1;
}

void RecordFirstCall(benchmark::State& state, double dSeconds) {
  if (dSeconds < 0)
    state.SkipWithError("the first call failed");
  else
    state.SetIterationTime(dSeconds);
}

// A module folder that an earlier process has set up: the store holds every
// setting already.
void BM_FirstCallExistingFolder(benchmark::State& state) {
  const std::string szFolder = MakeFolderOfItsOwn();
  const bool bSetUp = FirstCallSeconds(szFolder) >= 0;
  for (auto _ : state) {
    if (!bSetUp) {
      state.SkipWithError("the folder could not be set up");
      break;
    }
    RecordFirstCall(state, FirstCallSeconds(szFolder));
  }
}
BENCHMARK(BM_FirstCallExistingFolder)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// An empty module folder each time: the first process of an installation
// creates the store with every key, description and default, and the log.
void BM_FirstCallEmptyFolder(benchmark::State& state) {
  for (auto _ : state) RecordFirstCall(state, FirstCallSeconds(MakeFolderOfItsOwn()));
}
BENCHMARK(BM_FirstCallEmptyFolder)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The simulator on a pseudo-terminal that the module finds as COM9.
std::unique_ptr<bench::CChildProcess> StartSimulator(benchmark::State& state) {
  PassFirstCall();
  const std::string szPorts = bench::ModuleFolder() + "ports";
  std::string szDevice;
  std::unique_ptr<bench::CChildProcess> pSimulator;
  if (bench::MakeFolder(szPorts))
    pSimulator =
        bench::CChildProcess::Start({CATSIM_PATH, "--link", szPorts + "/COM9"}, kSimulatorStartMs, szDevice);
  if (!pSimulator) state.SkipWithError("the terminal simulator did not start");
  return pSimulator;
}

std::vector<std::pair<std::string, std::string>> CreditInputs(const char* szAmount) {
  return {{"@/PaymentTerminal/Port", kPortName}, {"@/PaymentTerminal/Baudrate", std::to_string(kBaudrate)},
          {"Business Number", "1234567890"},     {"Installment Period", "00"},
          {"Transaction Amount", szAmount},      {"Tax Amount", "1091"},
          {"Taxable Amount", "10909"},           {"Non-Taxable Amount", "0"}};
}

// The module's own time of a credit approval. A pseudo-terminal passes bytes
// on at once, whatever speed the line is set to, so the measured time holds
// no line time; what remains besides the module's work is the fixed close
// wait, which is taken off. The time the same bytes would take on a real
// line at 115200 Bd (request, response and the four control bytes, ten bits
// each) is reported beside it: on a real line a transaction takes module
// time + line time + close wait (+ the terminal's own work).
void BM_CreditApprovalOverPty(benchmark::State& state) {
  const std::unique_ptr<bench::CChildProcess> pSimulator = StartSimulator(state);
  double dTotal = 0, dLine = 0;
  for (auto _ : state) {
    const double dStart = bench::WallSeconds();
    CInstance instance;
    const int iResult = instance.Run(kCreditApproval, CreditInputs("12000"));
    const std::string szApproval = instance.Output("Authorization Number");
    const double dElapsed = bench::WallSeconds() - dStart;
    if (iResult != 0 || szApproval.empty()) {
      state.SkipWithError(instance.Failure(iResult).c_str());
      break;
    }
    // "_Send" and "_Recv" hold the frames as hexadecimal text.
    const std::size_t nBytes =
        (instance.Output("_Send").size() + instance.Output("_Recv").size()) / 2 + kControlBytes;
    dTotal += dElapsed;
    dLine += static_cast<double>(nBytes * kBitsPerByte) / kBaudrate;
    state.SetIterationTime(dElapsed - kCloseWaitSeconds);
  }
  if (dTotal <= 0) return;
  const auto Average = [](double dSeconds) {
    return benchmark::Counter(dSeconds * 1000, benchmark::Counter::kAvgIterations);
  };
  state.counters["total_ms"] = Average(dTotal);
  state.counters["close_wait_ms"] = Average(kCloseWaitSeconds * static_cast<double>(state.iterations()));
  state.counters["module_ms"] = Average(dTotal - kCloseWaitSeconds * static_cast<double>(state.iterations()));
  state.counters["line_115200_ms"] = Average(dLine);
}
BENCHMARK(BM_CreditApprovalOverPty)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Processor time of one exchange whose response never comes: the module
// waits out a 10-second TimeOut, cancels on the terminal and closes. The
// share of one core over the whole execution must stay far below 1 %: the
// wait blocks on the port and the clock, it does not poll.
void MeasureSilentWait(benchmark::State& state) {
  const std::unique_ptr<bench::CChildProcess> pSimulator = StartSimulator(state);
  double dWall = 0, dCpu = 0;
  for (auto _ : state) {
    CInstance instance;
    auto inputs = CreditInputs(kSilentAmount);
    inputs.emplace_back("@/PaymentTerminal/TimeOut", kSilentTimeOutMs);
    const double dCpuStart = bench::CpuSeconds();
    const double dStart = bench::WallSeconds();
    const int iResult = instance.Run(kCreditApproval, inputs);
    const double dElapsed = bench::WallSeconds() - dStart;
    dCpu += bench::CpuSeconds() - dCpuStart;
    dWall += dElapsed;
    if (iResult != -7003) {
      state.SkipWithError(instance.Failure(iResult).c_str());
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

// Without a display: the headless status window.
void BM_SilentTerminalWait(benchmark::State& state) {
  const std::optional<std::string> display = bench::GetEnvironment("DISPLAY");
  bench::SetEnvironment("DISPLAY", nullptr);
  MeasureSilentWait(state);
  if (display) bench::SetEnvironment("DISPLAY", display->c_str());
}
BENCHMARK(BM_SilentTerminalWait)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The same wait with the status window shown on a virtual X server (Xvfb):
// the window's event thread sleeps in poll() as the exchange does. The
// server's own time is not the module's and is not counted.
void BM_SilentTerminalWaitShownWindow(benchmark::State& state) {
  std::string szDisplay;
  const std::unique_ptr<bench::CChildProcess> pServer = bench::CChildProcess::Start(
      {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, kSimulatorStartMs,
      szDisplay);
  if (!pServer) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const std::optional<std::string> display = bench::GetEnvironment("DISPLAY");
  bench::SetEnvironment("DISPLAY", (":" + szDisplay).c_str());
  MeasureSilentWait(state);
  bench::SetEnvironment("DISPLAY", display ? display->c_str() : nullptr);
}
BENCHMARK(BM_SilentTerminalWaitShownWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
