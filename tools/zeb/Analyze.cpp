// zeb analyze: a captured frame decoded by a work's layout, or the works
// whose key fields it matches.
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "platform/TextCodec.h"

namespace {

// The analysis's keys of a candidate, as the table shows them.
struct SCandidateColumn {
  const char* szKey;
  const char* szHeading;
  int iColumns;
};
const SCandidateColumn kCandidateColumns[] = {
    {"MatchLevel", "match level", 11}, {"Mode", "mode", 4}, {"Offset", "offset", 6}, {"Name", "work", 0}};

void ShowCandidates(const CInstance& instance, bool bJson) {
  CJson list = CJson::Array();
  const int iCount = instance.Number("Size");
  std::string szHeading;
  for (const SCandidateColumn& column : kCandidateColumns)
    szHeading += (szHeading.empty() ? "" : "  ") + PadRight(column.szHeading, column.iColumns);
  if (!bJson) std::printf("%d candidates\n%s\n", iCount, iCount ? szHeading.c_str() : "");
  for (int i = 0; i < iCount; ++i) {
    CJson candidate = CJson::Object();
    std::string szLine;
    for (const SCandidateColumn& column : kCandidateColumns) {
      const std::string szValue = instance.Text(std::string(column.szKey) + "_" + std::to_string(i));
      candidate.Set(column.szKey, CJson::Text(szValue));
      szLine += (szLine.empty() ? "" : "  ") + PadRight(szValue, column.iColumns);
    }
    list.Push(std::move(candidate));
    if (!bJson) std::printf("%s\n", szLine.c_str());
  }
  if (bJson) PrintJson(CJson::Object().Set("candidates", std::move(list)));
}

// The analysis filed "ProcessName" and "SpecName", so the guide run on the
// same instance describes the named work.
int ShowDecoded(const CInstance& instance, const std::string& szMode, const SWorkKey& key, bool bJson) {
  if (int iResult = instance.Execute("Guide")) return ReportFailure(instance, "Guide", iResult, bJson, key);
  COutputPrinter fields(bJson);
  std::set<std::string> added;
  AddFieldOutputs(instance, GuideFields(instance, szMode == "Send" ? "SendF" : "RecvF"), bJson, fields,
                  added);
  if (bJson)
    PrintJson(CJson::Object().Set("fields", fields.Json()));
  else
    fields.Print();
  return 0;
}

} // namespace

namespace {

// What the command line names: the process, the frame and, to decode it
// with a layout, the work, the direction and the offset.
struct SAnalysis {
  SWorkKey key;
  std::string szFrame;
  std::string szMode;
  std::string szOffset = "0";
};

constexpr const char* kAnalyzeUsage =
    "analyze needs PROCESS FRAME [WORK Send|Recv [OFFSET]] or PROCESS/WORK FRAME "
    "Send|Recv [OFFSET]";
// The host's frames are given as raw text, every other process's as hexadecimal text.
constexpr const char* kRawTextProcess = "ZEB_Server";

std::optional<SAnalysis> ParseAnalysis(const std::vector<std::string>& words) {
  if (words.size() < 2) return std::nullopt;
  SAnalysis analysis;
  analysis.szFrame = words[1];
  std::vector<std::string> layout; // MODE [OFFSET]
  if (const auto key = SplitWorkKey(words[0])) {
    analysis.key = *key;
    layout.assign(words.begin() + 2, words.end());
    if (layout.empty()) return std::nullopt;
  } else {
    analysis.key.szProcess = words[0];
    if (words.size() == 3) return std::nullopt;
    if (words.size() > 3) {
      analysis.key.szWork = words[2];
      layout.assign(words.begin() + 3, words.end());
    }
  }
  if (layout.size() > 2) return std::nullopt;
  if (!layout.empty()) analysis.szMode = layout[0];
  if (layout.size() == 2) analysis.szOffset = layout[1];
  return analysis;
}

// A fault of the command line that the module would not name as clearly;
// empty when there is none. An odd number of digits is left to the module,
// which names the length.
std::string FaultOf(const SAnalysis& analysis) {
  if (!analysis.key.szWork.empty() && analysis.szMode != "Send" && analysis.szMode != "Recv")
    return "the layout is Send or Recv, not \"" + analysis.szMode + "\"";
  if (analysis.szOffset.empty() || analysis.szOffset.find_first_not_of("0123456789") != std::string::npos)
    return "OFFSET is a number of bytes, not \"" + analysis.szOffset + "\"";
  if (analysis.key.szProcess == kRawTextProcess) return "";
  const auto bad = analysis.szFrame.find_first_not_of("0123456789ABCDEFabcdef");
  if (bad == std::string::npos) return "";
  return "FRAME is hexadecimal text; \"" + analysis.szFrame.substr(bad, 1) + "\" at position " +
         std::to_string(bad + 1) + " is not a hexadecimal digit";
}

} // namespace

int Analyze(const SArguments& args) {
  const auto analysis = ParseAnalysis(args.words);
  if (!analysis) return UsageError(kAnalyzeUsage, "analyze");
  if (const std::string szFault = FaultOf(*analysis); !szFault.empty()) return UsageError(szFault, "analyze");
  const bool bNamed = !analysis->key.szWork.empty();
  CInstance instance;
  if (instance.Id() < 0) return ReportFailure(instance, "ZEB_Creat", instance.Id(), args.bJson);
  instance.Input("ProcessName", analysis->key.szProcess);
  instance.Input("AnalyzeData", zeb::platform::TerminalToCp949(analysis->szFrame));
  if (bNamed) {
    instance.Input("SpecName", analysis->key.szWork);
    instance.Input("SpecMode", analysis->szMode);
    instance.Input("SpecOffset", analysis->szOffset);
  }
  if (int iResult = instance.Execute("Manual_Analyze"))
    return ReportFailure(instance, "Manual_Analyze", iResult, args.bJson, analysis->key);
  if (bNamed) return ShowDecoded(instance, analysis->szMode, analysis->key, args.bJson);
  ShowCandidates(instance, args.bJson);
  return 0;
}
