// zeb guide: the processes, the works of a process, the fields of a work.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"

namespace {

constexpr const char* kGuideSeparator = "#GuideSeparator#";

// Without a separator find gives npos and substr takes the whole text. "A#GuideSeparator#B" gives
// "A" here and "B" from NotesOf.
std::string TitleOf(const std::string& szDescription) {
  return szDescription.substr(0, szDescription.find(kGuideSeparator));
}

// A description without a separator is all title, so it has no notes and ShowLayout does not print
// the same text twice.
std::string NotesOf(const std::string& szDescription) {
  const auto pos = szDescription.find(kGuideSeparator);
  return pos == std::string::npos ? "" : szDescription.substr(pos + std::string(kGuideSeparator).size());
}

// Expects a guide run without a ProcessName, whose "Size" and "Name_0", "Name_1" and so on are
// then processes. Names are printed as they are read, while JSON is collected and printed once as
// a whole.
void ShowProcesses(const CInstance& guide, bool bJson) {
  CJson list = CJson::Array();
  for (int i = 0, n = guide.Number("Size"); i < n; ++i) {
    const std::string szName = guide.Text("Name_" + std::to_string(i));
    if (bJson)
      list.Push(CJson::Text(szName));
    else
      std::printf("%s\n", szName.c_str());
  }
  if (bJson) PrintJson(CJson::Object().Set("processes", std::move(list)));
}

// Reads the same "Size" and "Name_" keys as ShowProcesses, but after a run with a ProcessName,
// when they stand for works.
void ShowWorks(const CInstance& guide, const std::string& szProcess, bool bJson) {
  CJson list = CJson::Array();
  for (int i = 0, n = guide.Number("Size"); i < n; ++i) {
    const std::string szIndex = std::to_string(i);
    const std::string szName = guide.Text("Name_" + szIndex);
    const std::string szDescription = guide.Text("Description_" + szIndex);
    if (!bJson) {
      std::printf("%s %s\n", PadRight(szName, 40).c_str(), ForTerminal(TitleOf(szDescription)).c_str());
      continue;
    }
    // JSON keeps the full description, separator and notes included, besides the title cut from
    // it; the terminal line has room for the title only.
    list.Push(CJson::Object()
                  .Set("name", CJson::Text(szName))
                  .Set("title", CJson::Text(TitleOf(szDescription)))
                  .Set("description", CJson::Text(szDescription)));
  }
  if (bJson) PrintJson(CJson::Object().Set("process", CJson::Text(szProcess)).Set("works", std::move(list)));
}

// The guide's seven keys of a field, in its order; numbers stay numbers in JSON.
struct SFieldColumn {
  // Serves twice: as the middle of the guide's key, as in "SendF_Length_0", and as the member name
  // in the JSON. Changing it changes both the lookup and the output.
  const char* szKey;
  bool bNumber;
};
const SFieldColumn kFieldColumns[] = {{"Index", true},       {"Name", false},       {"Type", false},
                                      {"Length", true},      {"TotalLength", true}, {"Default", false},
                                      {"Description", false}};

// The guide says "required" only in its default text, which begins so.
constexpr const char* kRequiredDefault = "필수값";

CJson FieldsAsJson(const CInstance& guide, const std::string& szDirection) {
  CJson fields = CJson::Array();
  for (int i = 0, n = guide.Number(szDirection + "_Size"); i < n; ++i) {
    CJson field = CJson::Object();
    for (const SFieldColumn& column : kFieldColumns) {
      const std::string szValue = guide.Text(szDirection + "_" + column.szKey + "_" + std::to_string(i));
      // atol turns empty text into 0, so a number column stays a number in JSON even when the
      // guide gave no value.
      field.Set(column.szKey,
                column.bNumber ? CJson::Number(std::atol(szValue.c_str())) : CJson::Text(szValue));
    }
    const std::string szDefault = guide.Text(szDirection + "_Default_" + std::to_string(i));
    // Only the beginning is compared, so a default that goes on after the marker still counts as
    // required.
    field.Set("required", CJson::Flag(szDefault.starts_with(kRequiredDefault)));
    fields.Push(std::move(field));
  }
  return fields;
}

void PrintFields(const CInstance& guide, const std::string& szDirection, const char* szHeading) {
  const int iCount = guide.Number(szDirection + "_Size");
  std::printf("\n%s: %d fields\n", szHeading, iCount);
  // The heading with its count of 0 has been printed by now; only the column titles are left out.
  if (iCount == 0) return;
  std::printf("%s %s %s %s  %s %s\n", PadRight("index", 6).c_str(), PadRight("name", 34).c_str(),
              PadLeft("length", 6).c_str(), PadLeft("total", 6).c_str(), PadRight("type", 30).c_str(),
              "default");
  for (int i = 0; i < iCount; ++i) {
    // Builds the key for the current row: column "Name" of the third request field is
    // "SendF_Name_2".
    auto column = [&](const char* szColumn) {
      return guide.Text(szDirection + "_" + szColumn + "_" + std::to_string(i));
    };
    // Type and default are converted for the terminal before any padding, so the width applies to
    // the text as shown. The widths must stay equal to those of the title row above.
    std::printf("%s %s %s %s  %s %s\n", PadRight(column("Index"), 6).c_str(),
                PadRight(column("Name"), 34).c_str(), PadLeft(column("Length"), 6).c_str(),
                PadLeft(column("TotalLength"), 6).c_str(), PadRight(ForTerminal(column("Type")), 30).c_str(),
                ForTerminal(column("Default")).c_str());
    // Seven columns are the index's six and one space, which puts the description under the name.
    PrintIndented(column("Description"), 7);
  }
}

// Needs a guide run with both ProcessName and SpecName; the description and both directions are
// read from that single run.
void ShowLayout(const CInstance& guide, bool bJson) {
  const std::string szName = guide.Text("Name");
  const std::string szDescription = guide.Text("Description");
  if (bJson) {
    PrintJson(CJson::Object()
                  .Set("name", CJson::Text(szName))
                  .Set("title", CJson::Text(TitleOf(szDescription)))
                  .Set("description", CJson::Text(szDescription))
                  .Set("request", FieldsAsJson(guide, "SendF"))
                  .Set("response", FieldsAsJson(guide, "RecvF")));
    return;
  }
  std::printf("%s  %s\n", szName.c_str(), ForTerminal(TitleOf(szDescription)).c_str());
  PrintIndented(NotesOf(szDescription), 2);
  PrintFields(guide, "SendF", "request");
  PrintFields(guide, "RecvF", "response");
}

} // namespace

int ShowGuide(const SArguments& args) {
  const std::vector<std::string>& words = args.words;
  if (words.size() > 2) return UsageError("guide takes a process and a work at most", "guide");
  // PROCESS/WORK in one word, or the two words.
  SWorkKey named;
  // A word that SplitWorkKey does not split is taken as a process with no work, which leads to the
  // list of its works.
  if (words.size() == 1) named = SplitWorkKey(words[0]).value_or(SWorkKey{words[0], ""});
  if (words.size() == 2) named = {words[0], words[1]};
  CInstance guide;
  if (guide.Id() < 0) return ReportFailure(guide, "ZEB_Creat", guide.Id(), args.bJson);
  // What is sent here decides what the guide writes: nothing gives the processes, a process its
  // works, a process and a work the layout. An input is left out rather than sent empty.
  if (!words.empty()) guide.Input("ProcessName", named.szProcess);
  if (!named.szWork.empty()) guide.Input("SpecName", named.szWork);
  // Without words there is no name to compare, so nullopt keeps ReportFailure from looking for
  // similar ones.
  if (int iResult = guide.Execute("Guide"))
    return ReportFailure(guide, "Guide", iResult, args.bJson,
                         words.empty() ? std::nullopt : std::optional<SWorkKey>(named));
  // These branches must mirror the inputs above, since the keys alone do not tell a list of
  // processes from a list of works.
  if (words.empty())
    ShowProcesses(guide, args.bJson);
  else if (named.szWork.empty())
    ShowWorks(guide, named.szProcess, args.bJson);
  else
    ShowLayout(guide, args.bJson);
  return 0;
}
