// zeb analyze: a captured frame decoded by a work's layout, or the works
// whose key fields it matches.
#include <cstdio>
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
int ShowDecoded(const CInstance& instance, const std::string& szMode, bool bJson) {
  if (int iResult = instance.Execute("Guide")) return ReportFailure(instance, "Guide", iResult, bJson);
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

int Analyze(const SArguments& args) {
  const std::vector<std::string>& words = args.words;
  if (words.size() != 2 && words.size() != 4 && words.size() != 5)
    return UsageError("analyze needs PROCESS FRAME [WORK Send|Recv [OFFSET]]", "analyze");
  CInstance instance;
  if (instance.Id() < 0) return ReportFailure(instance, "ZEB_Creat", instance.Id(), args.bJson);
  instance.Input("ProcessName", words[0]);
  instance.Input("AnalyzeData", zeb::platform::TerminalToCp949(words[1]));
  const bool bNamed = words.size() > 2;
  if (bNamed) {
    instance.Input("SpecName", words[2]);
    instance.Input("SpecMode", words[3]);
    instance.Input("SpecOffset", words.size() == 5 ? words[4] : "0");
  }
  if (int iResult = instance.Execute("Manual_Analyze"))
    return ReportFailure(instance, "Manual_Analyze", iResult, args.bJson);
  if (bNamed) return ShowDecoded(instance, words[3], args.bJson);
  ShowCandidates(instance, args.bJson);
  return 0;
}
