// zeb run: one work with the given inputs, its outputs and its result.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "PortHints.h"
#include "ResultCodes.h"
#include "WorkKeys.h"
#include "ZEB_Module.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"

namespace {

constexpr const char* kStateViewSwitch = "ZEB_STATEVIEW";

// The response fields of a work that just ran, asked from the guide on the
// same instance: another instance would take a transaction serial number.
// None when the guide cannot say.
std::vector<SGuideField> ResponseFields(const CInstance& instance, const std::string& szWorkKey) {
  const auto key = SplitRunKey(szWorkKey);
  if (!key || instance.Input("ProcessName", key->szProcess) != 0 ||
      instance.Input("SpecName", key->szWork) != 0)
    return {};
  instance.Execute("Guide");
  return GuideFields(instance, "RecvF");
}

std::atomic<int> g_iRunningInstance{0};
std::atomic<int> g_iInterrupts{0};
// After a request to stop (SIGTERM, SIGHUP) zeb ends with the status a
// shell gives the signal, once the cancelled work is reported.
std::atomic<int> g_iStopStatus{0};

} // namespace

// The first interruption during a work cancels it as the cashier's ESC
// does, so the terminal is told; a second one, or one at any other time,
// ends zeb at once.
void OnInterrupt(const zeb::platform::Interruption& interruption) {
  const int iProcID = g_iRunningInstance.load();
  if (iProcID != 0 && g_iInterrupts++ == 0) {
    if (!interruption.bUserKey) g_iStopStatus = interruption.iExitStatus;
    std::fprintf(stderr, "zeb: %s, cancelling (Ctrl-C again ends zeb at once)\n",
                 interruption.bUserKey ? "Ctrl-C" : interruption.szName);
    ZEB_Cancel(iProcID);
    return;
  }
  std::_Exit(interruption.bUserKey ? kExitInterrupted : interruption.iExitStatus);
}

namespace {

int ExecuteCancellable(const CInstance& instance, const std::string& szWork) {
  g_iRunningInstance = instance.Id();
  const int iResult = instance.Execute(szWork);
  g_iRunningInstance = 0;
  return iResult;
}

struct SInput {
  std::string szKey;
  std::string szValue;
};

std::optional<std::vector<SInput>> ParseInputs(const std::vector<std::string>& words) {
  std::vector<SInput> inputs;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    inputs.push_back({words[i].substr(0, eq), zeb::platform::TerminalToCp949(words[i].substr(eq + 1))});
  }
  return inputs;
}

SettingOverrides OverridesOf(const std::vector<SInput>& inputs) {
  SettingOverrides overrides;
  for (const SInput& input : inputs)
    if (input.szKey.starts_with('@')) overrides[input.szKey.substr(1)] = input.szValue;
  return overrides;
}

std::vector<std::string> Suggestions(const std::string& szWorkKey) {
  const auto key = SplitRunKey(szWorkKey);
  return key ? NearestWorkKeys(*key) : NearestWorkKeys({szWorkKey, ""});
}

// Outputs the module writes besides the response fields.
const std::vector<SGuideField> kEngineOutputs = {
    {"Transaction Serial Number", false}, {"DLE Message", false}, {"_Send", false}, {"_Recv", false}};

} // namespace

int RunWork(const SArguments& args) {
  if (args.words.empty()) return UsageError("run needs a work key", "run");
  const std::string& szWorkKey = args.words[0];
  if (szWorkKey == "Guide" || szWorkKey == "Manual_Analyze")
    return UsageError("use zeb guide or zeb analyze for " + szWorkKey, "run");
  const auto inputs = ParseInputs(args.words);
  if (!inputs) return UsageError("inputs are KEY=VALUE", "run");

  // The status window writes its texts to stderr while the module waits.
  zeb::platform::SetEnv(kStateViewSwitch, args.bQuiet ? "" : "console");
  CInstance instance;
  if (instance.Id() < 0) return ReportFailure(instance, "ZEB_Creat", instance.Id(), args.bJson);
  for (const SInput& input : *inputs)
    if (int iResult = instance.Input(input.szKey, input.szValue))
      return ReportFailure(instance, "input \"" + input.szKey + "\"", iResult, args.bJson);

  if (!args.bQuiet) std::fprintf(stderr, "zeb: running %s (Ctrl-C cancels)\n", szWorkKey.c_str());
  const int iResult = ExecuteCancellable(instance, szWorkKey);
  const std::string szErrorInfo = instance.Text("ErrorInfo"); // before the guide is asked

  COutputPrinter outputs(args.bJson);
  std::set<std::string> added;
  if (iResult != ZEB_ERR_UNKNOWN_WORK)
    AddFieldOutputs(instance, ResponseFields(instance, szWorkKey), args.bJson, outputs, added);
  AddFieldOutputs(instance, kEngineOutputs, args.bJson, outputs, added);
  std::vector<std::string> suggestions;
  if (iResult == ZEB_ERR_UNKNOWN_WORK) suggestions = Suggestions(szWorkKey);
  if (args.bJson) {
    if (!szErrorInfo.empty()) outputs.Add("ErrorInfo", szErrorInfo);
    CJson result = ResultJson(szWorkKey, iResult).Set("outputs", outputs.Json());
    if (!suggestions.empty()) result.Set("suggestions", SuggestionsJson(suggestions));
    PrintJson(result);
  } else {
    std::printf("%s %d\n", PadRight("Result", 34).c_str(), iResult);
    outputs.Print();
    if (iResult != ZEB_OK) PrintFailure(szWorkKey, iResult, szErrorInfo);
    if (iResult == ZEB_ERR_UNKNOWN_WORK) PrintSuggestions(suggestions);
  }
  // On stderr with --json too: the object on stdout stays what the module said.
  PrintPortHint(iResult, OverridesOf(*inputs), !instance.Text("_Recv").empty());
  if (const int iStopStatus = g_iStopStatus) return iStopStatus;
  return ExitStatusOf(iResult);
}
