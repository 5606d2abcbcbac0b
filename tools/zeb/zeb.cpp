// zeb: the payment module at a terminal. Runs works with KEY=VALUE inputs,
// shows the guide, analyses captured frames, reads and sets parameters and
// lists the serial ports the module can see.
//
// Works, the guide and the analysis go through the public C interface only.
// Parameters and port names are not reachable through it (the Option works
// do nothing by design), so `param` uses the module's parameter store and
// `ports` its port naming directly.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Output.h"
#include "ResultCodes.h"
#include "ZEB_Module.h"
#include "platform/Interrupt.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/TextCodec.h"
#include "support/DB_Parameter.h"

namespace {

constexpr const char* kStateViewSwitch = "ZEB_STATEVIEW";
// Divides a guide description into the title before it and the notes after it; see TitleOf and
// NotesOf.
constexpr const char* kGuideSeparator = "#GuideSeparator#";
// Upper end of the names Ports tries, COM1 to COM256.
constexpr int kHighestComPort = 256;

// One module instance for the life of the object.
class CInstance {
public:
  // Creation can fail without an exception; callers test Id() for a negative number before they go
  // on.
  CInstance() : m_iProcID(ZEB_Creat()) {}
  ~CInstance() {
    // Only a positive number is given back to the module, so a failed creation destroys nothing.
    if (m_iProcID > 0) ZEB_Destroy(m_iProcID);
  }
  // Two copies would hold the same number and destroy the instance twice.
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  int Id() const { return m_iProcID; }
  int Input(const std::string& szKey, const std::string& szValue) const {
    return ZEB_Input(m_iProcID, szKey.c_str(), szValue.c_str());
  }
  int Execute(const std::string& szWork) const { return ZEB_Execute(m_iProcID, szWork.c_str()); }
  // The usual native sequence: size query, buffer, read.
  std::optional<std::string> Output(const std::string& szKey) const {
    // With no buffer the call only gives the size. That size includes one closing byte: a value of
    // 4 characters gives 5, is read into 5 bytes and cut back to 4.
    const int iSize = ZEB_Output(m_iProcID, szKey.c_str(), nullptr, 0);
    // No size means no such output. An output that exists but is empty has size 1 and comes back
    // as an empty text, so the two stay distinct.
    if (iSize <= 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(iSize), '\0');
    if (ZEB_Output(m_iProcID, szKey.c_str(), value.data(), iSize) != 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(iSize) - 1);
    return value;
  }
  // Here a missing output and an empty one look the same; use Output where the difference matters.
  std::string Text(const std::string& szKey) const { return Output(szKey).value_or(""); }
  // A missing or non-numeric output counts as 0, so loops that take their count from here simply
  // do not run.
  int Number(const std::string& szKey) const { return std::atoi(Text(szKey).c_str()); }

private:
  int m_iProcID;
};

// The command line after ParseArguments: the options as flags, and in words everything else that
// follows the name of the command.
struct SArguments {
  bool bJson = false;
  bool bQuiet = false;
  std::vector<std::string> words;
};

struct SCommand {
  const char* szName;
  const char* szUsage;
  const char* szHelp;
  std::function<int(const SArguments&)> fnRun;
};

int UsageError(const std::string& szMessage, const char* szCommand) {
  // With the command "run" the hint reads "see zeb run --help"; with an empty one, "see zeb
  // --help". szCommand must not be null, since its first character is read.
  std::fprintf(stderr, "zeb: %s (see zeb %s%s--help)\n", szMessage.c_str(), szCommand, *szCommand ? " " : "");
  return kExitUsage;
}

// ---- results --------------------------------------------------------------

CJson ResultJson(const std::string& szWhat, int iResult) {
  // Callers extend the returned object with "ErrorInfo" or "outputs" before they print it, so that
  // stdout carries a single object.
  return CJson::Object()
      .Set("what", CJson::Text(szWhat))
      .Set("result", CJson::Number(iResult))
      .Set("meaning", CJson::Text(ResultMeaning(iResult)));
}

void PrintFailure(const std::string& szWhat, int iResult, const std::string& szErrorInfo) {
  std::fprintf(stderr, "%s: result %d (%s)\n", szWhat.c_str(), iResult, ResultMeaning(iResult).c_str());
  // The error text can have several lines; each is indented below the result, and blank ones are
  // dropped.
  for (const std::string& szLine : LinesForTerminal(szErrorInfo))
    if (!szLine.empty()) std::fprintf(stderr, "  %s\n", szLine.c_str());
}

// A failed module call with the instance's error text: on stdout as JSON,
// else on stderr. Gives the exit status.
int ReportFailure(const CInstance& instance, const std::string& szWhat, int iResult, bool bJson) {
  // Asked from the instance that failed, so the report has to be made while that instance still
  // exists.
  const std::string szErrorInfo = instance.Text("ErrorInfo");
  if (bJson)
    PrintJson(ResultJson(szWhat, iResult).Set("ErrorInfo", CJson::Text(szErrorInfo)));
  else
    PrintFailure(szWhat, iResult, szErrorInfo);
  return ExitStatusOf(iResult);
}

// ---- the guide on an instance ----------------------------------------------

struct SWorkKey {
  std::string szProcess;
  std::string szWork;
};

// "RealPaymentTerminal/Util/SearchCAT" names process PaymentTerminal and
// work Util/SearchCAT.
std::optional<SWorkKey> SplitWorkKey(std::string szWorkKey) {
  // Removed before the slash is looked for, so "Real/X" is left as "/X" and gives no key.
  if (szWorkKey.rfind("Real", 0) == 0) szWorkKey.erase(0, 4);
  const auto slash = szWorkKey.find('/');
  // Both parts must have at least one character: "X", "/X" and "X/" all give none.
  if (slash == std::string::npos || slash == 0 || slash + 1 == szWorkKey.size()) return std::nullopt;
  // Split at the first slash only, so the work may contain slashes of its own.
  return SWorkKey{szWorkKey.substr(0, slash), szWorkKey.substr(slash + 1)};
}

struct SGuideField {
  std::string szKey;
  bool bFraming; // a control byte of the frame (STX, FS, ETX ...): always the same value
};

// The guide's type text of the frame's control bytes.
constexpr const char* kFramingType = "HEX 고정";

// Fields of a layout the guide wrote, "SendF" (request) or "RecvF"
// (response).
std::vector<SGuideField> GuideFields(const CInstance& instance, const std::string& szDirection) {
  std::vector<SGuideField> fields;
  // The count is read once, and the fields are numbered from 0: the first request field is
  // "SendF_Name_0" with "SendF_Type_0".
  for (int i = 0, n = instance.Number(szDirection + "_Size"); i < n; ++i) {
    const std::string szIndex = std::to_string(i);
    fields.push_back({instance.Text(szDirection + "_Name_" + szIndex),
                      instance.Text(szDirection + "_Type_" + szIndex) == kFramingType});
  }
  return fields;
}

// The response fields of a work that just ran, asked from the guide on the
// same instance: another instance would take a transaction serial number.
// None when the guide cannot say.
std::vector<SGuideField> ResponseFields(const CInstance& instance, const std::string& szWorkKey) {
  const auto key = SplitWorkKey(szWorkKey);
  // These inputs replace whatever the instance held under the two names, so this belongs after the
  // work has run. A key that does not split, or an input that is refused, gives no fields.
  if (!key || instance.Input("ProcessName", key->szProcess) != 0 ||
      instance.Input("SpecName", key->szWork) != 0)
    return {};
  instance.Execute("Guide");
  return GuideFields(instance, "RecvF");
}

// Output values of the fields; people are spared the framing bytes, JSON
// has every field.
void AddFieldOutputs(const CInstance& instance, const std::vector<SGuideField>& fields, bool bJson,
                     COutputPrinter& printer, std::set<std::string>& added) {
  for (const SGuideField& field : fields) {
    if (field.bFraming && !bJson) continue;
    // A field without an output is skipped and not recorded in added. The set is shared between
    // calls, so a name already printed is not printed again: the first call wins.
    if (auto value = instance.Output(field.szKey); value && added.insert(field.szKey).second)
      printer.Add(field.szKey, *value);
  }
}

// ---- run ------------------------------------------------------------------

std::atomic<int> g_iRunningInstance{0};
// Counts only interrupts that arrive while a work runs, and is not reset, so one process gets one
// cancellation. Both numbers are atomic because OnInterrupt can read them in the middle of
// ExecuteCancellable.
std::atomic<int> g_iInterrupts{0};

// The first Ctrl-C during a work cancels it as the cashier's ESC does; a
// second one, or one at any other time, ends zeb at once.
void OnInterrupt() {
  // 0 means that no work is running.
  const int iProcID = g_iRunningInstance.load();
  // The first interrupt finds the counter at 0, raises it to 1 and cancels; the second finds 1 and
  // goes on to the exit below. With no work running the counter is not touched.
  if (iProcID != 0 && g_iInterrupts++ == 0) {
    std::fprintf(stderr, "zeb: cancelling (Ctrl-C again ends zeb at once)\n");
    ZEB_Cancel(iProcID);
    return;
  }
  // Ends the process without running destructors or atexit functions, so the CInstance is not
  // destroyed on this path.
  std::_Exit(kExitInterrupted);
}

int ExecuteCancellable(const CInstance& instance, const std::string& szWork) {
  // Published just before the call and withdrawn right after it, so an interrupt while inputs are
  // filed or results are printed ends zeb instead of cancelling.
  g_iRunningInstance = instance.Id();
  const int iResult = instance.Execute(szWork);
  g_iRunningInstance = 0;
  return iResult;
}

struct SInput {
  std::string szKey;
  std::string szValue;
};

// Reads the words after the work key as KEY=VALUE. One malformed word refuses the whole list,
// while no words at all give an empty list, which is valid.
std::optional<std::vector<SInput>> ParseInputs(const std::vector<std::string>& words) {
  std::vector<SInput> inputs;
  // words[0] is the work key.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    // Only the first "=" separates: "A=B=C" is key A with value "B=C". "KEY=" passes an empty
    // value, but "=VALUE" has no key and is refused.
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    // Only the value is converted; the key is handed over as typed.
    inputs.push_back({words[i].substr(0, eq), zeb::platform::TerminalToCp949(words[i].substr(eq + 1))});
  }
  return inputs;
}

// Outputs the module writes besides the response fields.
const std::vector<SGuideField> kEngineOutputs = {
    {"Transaction Serial Number", false}, {"DLE Message", false}, {"_Send", false}, {"_Recv", false}};

int RunWork(const SArguments& args) {
  if (args.words.empty()) return UsageError("run needs a work key", "run");
  const std::string& szWorkKey = args.words[0];
  // These two names have commands of their own, which also file the inputs they need and show the
  // outcome.
  if (szWorkKey == "Guide" || szWorkKey == "Manual_Analyze")
    return UsageError("use zeb guide or zeb analyze for " + szWorkKey, "run");
  // Checked before the instance is made, since every instance takes a transaction serial number
  // and a typing error should not cost one.
  const auto inputs = ParseInputs(args.words);
  if (!inputs) return UsageError("inputs are KEY=VALUE", "run");

  // The status window writes its texts to stderr while the module waits.
  zeb::platform::SetEnv(kStateViewSwitch, args.bQuiet ? "" : "console");
  CInstance instance;
  if (instance.Id() < 0) return ReportFailure(instance, "ZEB_Creat", instance.Id(), args.bJson);
  // The first refused input ends the command before anything is executed.
  for (const SInput& input : *inputs)
    if (int iResult = instance.Input(input.szKey, input.szValue))
      return ReportFailure(instance, "input \"" + input.szKey + "\"", iResult, args.bJson);

  // Goes to stderr, which leaves stdout to the result even when it is read by another program.
  if (!args.bQuiet) std::fprintf(stderr, "zeb: running %s (Ctrl-C cancels)\n", szWorkKey.c_str());
  const int iResult = ExecuteCancellable(instance, szWorkKey);
  const std::string szErrorInfo = instance.Text("ErrorInfo"); // before the guide is asked

  COutputPrinter outputs(args.bJson);
  std::set<std::string> added;
  // With -2001 the guide is not asked for response fields, and only the engine outputs below are
  // shown.
  if (iResult != -2001)
    AddFieldOutputs(instance, ResponseFields(instance, szWorkKey), args.bJson, outputs, added);
  // Shares added with the call above, so a response field that bears one of these names appears
  // once.
  AddFieldOutputs(instance, kEngineOutputs, args.bJson, outputs, added);
  if (args.bJson) {
    // In JSON the error text is one more entry of "outputs", present only when it is not empty;
    // otherwise PrintFailure sends it to stderr.
    if (!szErrorInfo.empty()) outputs.Add("ErrorInfo", szErrorInfo);
    PrintJson(ResultJson(szWorkKey, iResult).Set("outputs", outputs.Json()));
  } else {
    std::printf("%s %d\n", PadRight("Result", 34).c_str(), iResult);
    outputs.Print();
    if (iResult != 0) PrintFailure(szWorkKey, iResult, szErrorInfo);
  }
  // The status follows the result of the work alone; outputs that are missing do not change it.
  return ExitStatusOf(iResult);
}

// ---- guide ----------------------------------------------------------------

std::string TitleOf(const std::string& szDescription) {
  // Without a separator find gives npos, and substr then returns the whole description as the
  // title.
  return szDescription.substr(0, szDescription.find(kGuideSeparator));
}

std::string NotesOf(const std::string& szDescription) {
  const auto pos = szDescription.find(kGuideSeparator);
  // Skips the separator itself: in "Title#GuideSeparator#Notes" it begins at 5 and is 16 long, so
  // the notes start at 21.
  return pos == std::string::npos ? "" : szDescription.substr(pos + std::string(kGuideSeparator).size());
}

void PrintIndented(const std::string& szCp949, int iIndent) {
  // The width argument pads the empty text, which prints iIndent spaces before each line.
  for (const std::string& szLine : LinesForTerminal(szCp949))
    if (!szLine.empty()) std::printf("%*s%s\n", iIndent, "", szLine.c_str());
}

// Expects that "Guide" has just run on this instance without a process, so that "Size" and
// "Name_0" onwards describe the processes.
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

// Reads the same "Size" and "Name_" keys as ShowProcesses; they mean works here because ShowGuide
// filed a process before it ran the guide.
void ShowWorks(const CInstance& guide, const std::string& szProcess, bool bJson) {
  CJson list = CJson::Array();
  for (int i = 0, n = guide.Number("Size"); i < n; ++i) {
    const std::string szIndex = std::to_string(i);
    const std::string szName = guide.Text("Name_" + szIndex);
    const std::string szDescription = guide.Text("Description_" + szIndex);
    if (!bJson) {
      // People get the title only; JSON carries the full description beside it, separator
      // included.
      std::printf("%s %s\n", PadRight(szName, 40).c_str(), ForTerminal(TitleOf(szDescription)).c_str());
      continue;
    }
    list.Push(CJson::Object()
                  .Set("name", CJson::Text(szName))
                  .Set("title", CJson::Text(TitleOf(szDescription)))
                  .Set("description", CJson::Text(szDescription)));
  }
  if (bJson) PrintJson(CJson::Object().Set("process", CJson::Text(szProcess)).Set("works", std::move(list)));
}

// The guide's seven keys of a field, in its order; numbers stay numbers in JSON.
struct SFieldColumn {
  const char* szKey;
  bool bNumber;
};
// The names are both parts of the guide's keys and the keys of the JSON object. PrintFields names
// its columns itself, so a change here reaches only the JSON output.
const SFieldColumn kFieldColumns[] = {{"Index", true},       {"Name", false},       {"Type", false},
                                      {"Length", true},      {"TotalLength", true}, {"Default", false},
                                      {"Description", false}};

CJson FieldsAsJson(const CInstance& guide, const std::string& szDirection) {
  CJson fields = CJson::Array();
  for (int i = 0, n = guide.Number(szDirection + "_Size"); i < n; ++i) {
    CJson field = CJson::Object();
    for (const SFieldColumn& column : kFieldColumns) {
      // Builds keys such as "SendF_Length_0" for the first field of the request.
      const std::string szValue = guide.Text(szDirection + "_" + column.szKey + "_" + std::to_string(i));
      // A number that is missing or empty becomes 0 in JSON.
      field.Set(column.szKey,
                column.bNumber ? CJson::Number(std::atol(szValue.c_str())) : CJson::Text(szValue));
    }
    fields.Push(std::move(field));
  }
  return fields;
}

void PrintFields(const CInstance& guide, const std::string& szDirection, const char* szHeading) {
  const int iCount = guide.Number(szDirection + "_Size");
  std::printf("\n%s: %d fields\n", szHeading, iCount);
  // An empty layout keeps its "0 fields" line but gets no table head.
  if (iCount == 0) return;
  std::printf("%s %s %s %s  %s %s\n", PadRight("index", 6).c_str(), PadRight("name", 34).c_str(),
              PadLeft("length", 6).c_str(), PadLeft("total", 6).c_str(), PadRight("type", 30).c_str(),
              "default");
  for (int i = 0; i < iCount; ++i) {
    // Reads one column of the current field; i is captured by reference and the lambda is made
    // anew for each row.
    auto column = [&](const char* szColumn) {
      return guide.Text(szDirection + "_" + szColumn + "_" + std::to_string(i));
    };
    std::printf("%s %s %s %s  %s %s\n", PadRight(column("Index"), 6).c_str(),
                PadRight(column("Name"), 34).c_str(), PadLeft(column("Length"), 6).c_str(),
                PadLeft(column("TotalLength"), 6).c_str(), PadRight(ForTerminal(column("Type")), 30).c_str(),
                ForTerminal(column("Default")).c_str());
    // 7 is the index column of 6 and the space after it, so the description starts below the name.
    PrintIndented(column("Description"), 7);
  }
}

// Reads "Name" and "Description" without an index, which ShowGuide relies on only after naming
// both a process and a work.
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

int ShowGuide(const SArguments& args) {
  const std::vector<std::string>& words = args.words;
  // Refused before an instance is created.
  if (words.size() > 2) return UsageError("guide takes a process and a work at most", "guide");
  CInstance guide;
  if (guide.Id() < 0) return ReportFailure(guide, "ZEB_Creat", guide.Id(), args.bJson);
  if (!words.empty()) guide.Input("ProcessName", words[0]);
  if (words.size() > 1) guide.Input("SpecName", words[1]);
  if (int iResult = guide.Execute("Guide")) return ReportFailure(guide, "Guide", iResult, args.bJson);
  // The view must match the inputs filed above, because the same keys hold different things: none
  // filed shows processes, a process its works, and both the layout. An empty second word counts
  // as not given.
  if (words.empty())
    ShowProcesses(guide, args.bJson);
  else if (words.size() == 1 || words[1].empty())
    ShowWorks(guide, words[0], args.bJson);
  else
    ShowLayout(guide, args.bJson);
  return 0;
}

// ---- analyze --------------------------------------------------------------

// The analysis's keys of a candidate, as the table shows them.
struct SCandidateColumn {
  // iColumns is the width used for the heading and the values alike. The last column has 0, as
  // nothing after it needs aligning.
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
  // Without candidates the count is followed by an empty line instead of the heading.
  if (!bJson) std::printf("%d candidates\n%s\n", iCount, iCount ? szHeading.c_str() : "");
  for (int i = 0; i < iCount; ++i) {
    CJson candidate = CJson::Object();
    std::string szLine;
    for (const SCandidateColumn& column : kCandidateColumns) {
      const std::string szValue = instance.Text(std::string(column.szKey) + "_" + std::to_string(i));
      // Every value stays text in JSON, the match level and the offset included.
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
  // The guide supplies only the names of the fields; their values are outputs the analysis left on
  // this instance, so a fresh instance would have nothing to show.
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

int Analyze(const SArguments& args) {
  const std::vector<std::string>& words = args.words;
  // Two words ask for candidates; four or five decode with a named work. Three are refused,
  // because a work without Send or Recv does not say which layout to use.
  if (words.size() != 2 && words.size() != 4 && words.size() != 5)
    return UsageError("analyze needs PROCESS FRAME [WORK Send|Recv [OFFSET]]", "analyze");
  CInstance instance;
  if (instance.Id() < 0) return ReportFailure(instance, "ZEB_Creat", instance.Id(), args.bJson);
  instance.Input("ProcessName", words[0]);
  // The frame is converted like any other typed value, which matters for processes that take raw
  // text.
  instance.Input("AnalyzeData", zeb::platform::TerminalToCp949(words[1]));
  const bool bNamed = words.size() > 2;
  if (bNamed) {
    instance.Input("SpecName", words[2]);
    instance.Input("SpecMode", words[3]);
    // The offset is always filed for a named work, "0" when it was not typed.
    instance.Input("SpecOffset", words.size() == 5 ? words[4] : "0");
  }
  if (int iResult = instance.Execute("Manual_Analyze"))
    return ReportFailure(instance, "Manual_Analyze", iResult, args.bJson);
  // A named work has one decoding to show; without a name the analysis leaves a list of
  // candidates.
  if (bNamed) return ShowDecoded(instance, words[3], args.bJson);
  ShowCandidates(instance, args.bJson);
  return 0;
}

// ---- param ----------------------------------------------------------------

constexpr const char* kSecretShown = "********";

const SParaEntry* SettingOf(const std::string& szOptionPath) {
  const SParaEntry* entry = CParameter::FindByOptionPath(szOptionPath);
  // The message is printed here, so callers only have to return their status on nullptr.
  if (entry == nullptr)
    std::fprintf(stderr, "zeb: no setting %s (see zeb param list)\n", szOptionPath.c_str());
  return entry;
}

// Key material is never shown, as in the log.
std::string Shown(const SParaEntry& entry, const std::string& szValue) {
  // An empty secret is shown as empty, so one can tell that a key is not set without seeing any
  // that is.
  return entry.bSecret && !szValue.empty() ? kSecretShown : szValue;
}

int ParamList(CParameter& store, bool bJson) {
  COutputPrinter printer(bJson);
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) {
    // Every ID from PARA_FIRST_SETTING to PARA_LAST_SETTING needs an entry in the table, because
    // the result is dereferenced without a test.
    const SParaEntry& entry = *CParameter::FindByID(iID);
    printer.Add(entry.szOptionPath, Shown(entry, store.GetPara(iID, 1)));
  }
  printer.Print();
  return 0;
}

int ParamGet(CParameter& store, const std::string& szOptionPath, bool bJson) {
  const SParaEntry* entry = SettingOf(szOptionPath);
  if (entry == nullptr) return kExitUsage;
  COutputPrinter printer(bJson);
  printer.Add(entry->szOptionPath, Shown(*entry, store.GetPara(entry->iID, 1)));
  printer.Print();
  // The description is for people only; JSON output holds the setting and nothing else.
  if (!bJson) PrintIndented(entry->szDescription, 2);
  return 0;
}

// While the store is not in real mode it sends the production host's
// settings to their test twins; an option path names one key, so the
// switch is set for this store alone (nothing is written).
void AddressKeysAsNamed(CParameter& store) { store.SetPara(PARA_RealMode, "true", 1); }

int ParamSet(CParameter& store, const std::string& szOptionPath, const std::string& szTerminalValue,
             bool bJson) {
  const SParaEntry* entry = SettingOf(szOptionPath);
  if (entry == nullptr) return kExitUsage;
  const std::string szValue = zeb::platform::TerminalToCp949(szTerminalValue);
  // Must come before the write, or a production setting could end up in its test twin. For
  // PARA_RealMode itself the switch is the very value being written, so it is left alone.
  if (entry->iID != PARA_RealMode) AddressKeysAsNamed(store);
  // The write counts as done only when SetPara gives back exactly the value it was handed;
  // anything else is reported as a failure with status 1.
  if (store.SetPara(entry->iID, szValue, 0) != szValue) {
    std::fprintf(stderr, "zeb: could not write %s\n", entry->szOptionPath.c_str());
    return 1;
  }
  COutputPrinter printer(bJson);
  // The confirmation masks key material too, although the user has just typed it.
  printer.Add(entry->szOptionPath, Shown(*entry, szValue));
  printer.Print();
  return 0;
}

int Param(const SArguments& args) {
  const std::vector<std::string>& words = args.words;
  const std::string szVerb = words.empty() ? "" : words[0];
  // Each verb needs its exact number of words, so "list X" or "set PATH" matches none of the three
  // and ends in the usage error.
  const bool bList = szVerb == "list" && words.size() == 1;
  const bool bGet = szVerb == "get" && words.size() == 2;
  const bool bSet = szVerb == "set" && words.size() == 3;
  if (!bList && !bGet && !bSet) return UsageError("param needs list, get PATH or set PATH VALUE", "param");
  CParameter store; // the module's settings, as a new instance sees them
  if (bList) return ParamList(store, args.bJson);
  if (bGet) return ParamGet(store, words[1], args.bJson);
  // Only set is left here, so words[1] and words[2] exist.
  return ParamSet(store, words[1], words[2], args.bJson);
}

// ---- ports ----------------------------------------------------------------

struct SPortSeen {
  std::string szName;
  std::string szDevice;
  // Points to a string literal, so there is nothing to free and copies are harmless.
  const char* szState;
};

// A port the module could open now ("free"), or one another program holds
// ("in use"); nothing for names without a device behind them.
std::optional<SPortSeen> ProbePort(const std::string& szName) {
  const std::string szDevice = zeb::platform::ResolveSerialPortName(szName);
  // Names without a device are dropped before any attempt to open them.
  if (!zeb::platform::PathExists(szDevice)) return std::nullopt;
  zeb::platform::SerialDevice device;
  const int iError = device.Open(szDevice);
  // Closed before the result is judged, so the probe holds no port on any of the paths below.
  device.Close();
  if (iError == 0) return SPortSeen{szName, szDevice, "free"};
  if (zeb::platform::IsSerialAccessDenied(iError)) return SPortSeen{szName, szDevice, "in use"};
  // Any other error means that the path exists but does not open as a serial port; it is left out
  // of the list.
  return std::nullopt;
}

int Ports(const SArguments& args) {
  if (!args.words.empty()) return UsageError("ports takes no arguments", "ports");
  CJson list = CJson::Array();
  std::set<std::string> devices;
  for (int n = 1; n <= kHighestComPort; ++n) {
    // The escaped text is \\.\COM followed by the number, the form in which settings name a port.
    const auto port = ProbePort("\\\\.\\COM" + std::to_string(n));
    // Several names can resolve to one device, for example through links; it is listed once, under
    // its lowest number.
    if (!port || !devices.insert(port->szDevice).second) continue;
    if (!args.bJson) {
      std::printf("%s %s %s\n", PadRight(port->szName, 12).c_str(), PadRight(port->szState, 7).c_str(),
                  port->szDevice.c_str());
      continue;
    }
    list.Push(CJson::Object()
                  .Set("name", CJson::Text(port->szName))
                  .Set("state", CJson::Text(port->szState))
                  .Set("device", CJson::Text(port->szDevice)));
  }
  if (args.bJson) PrintJson(CJson::Object().Set("ports", std::move(list)));
  return 0;
}

// ---- dispatch -------------------------------------------------------------

const SCommand kCommands[] = {
    {"run", "zeb run [--json] [--quiet] WORKKEY [KEY=VALUE ...]",
     "Runs a work, for example PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6 (a \"Real\" prefix\n"
     "addresses the production host), with the given inputs. Values are taken in the terminal's\n"
     "character set and handed over as CP949; an input \"@/Option/Path=VALUE\" overrides that setting\n"
     "for this run only.\n"
     "Prints the result, every response field of the work (the frame's control bytes STX, FS, ETX only\n"
     "with --json), \"Transaction Serial Number\", \"DLE Message\", \"_Send\" and \"_Recv\"; on failure\n"
     "the result's meaning and \"ErrorInfo\" go to stderr (into the JSON object with --json).\n"
     "While the module waits for the terminal, its status window writes \"[status] WORK: TITLE\" lines\n"
     "to stderr (ZEB_STATEVIEW=console); --quiet turns them and the running line off. Ctrl-C cancels\n"
     "the exchange as the cashier's ESC does (result -7004); a second Ctrl-C ends zeb at once.",
     RunWork},
    {"guide", "zeb guide [--json] [PROCESS [WORK]]",
     "Without arguments lists the processes; with a process lists its works and their titles; with a\n"
     "work shows its request and response fields: index, key, length, running total, type, default and\n"
     "description.",
     ShowGuide},
    {"analyze", "zeb analyze [--json] PROCESS FRAME [WORK Send|Recv [OFFSET]]",
     "Decodes a captured frame (hexadecimal text; raw text for ZEB_Server) field by field with the\n"
     "request (Send) or response (Recv) layout of a work, starting OFFSET bytes in (default 0), or,\n"
     "without a work, lists the works whose key fields it matches best.",
     Analyze},
    {"param", "zeb param [--json] list | get PATH | set PATH VALUE",
     "Lists, reads or sets a setting by its option path, for example /PaymentTerminal/Port or\n"
     "/Common/LogPeriod. Works directly on the module's settings store (the public interface does not\n"
     "reach it); a value set here is seen by every instance created afterwards. Key material is shown\n"
     "as ********.",
     Param},
    {"ports", "zeb ports [--json]",
     "Lists the serial ports the module can see, by the names the settings use (\\\\.\\COM1 ...), with\n"
     "the device each resolves to (a link <module folder>/ports/COMn, else /dev/ttyS<n-1>) and whether\n"
     "it is free or held by another program. Each port is opened and closed once to find out. Uses the\n"
     "module's port naming directly (the public interface does not reach it).",
     Ports},
};

void PrintCommandHelp(const SCommand& command) {
  std::printf("usage: %s\n\n%s\n\nExit status:\n%s", command.szUsage, command.szHelp,
              ExitStatusHelp().c_str());
}

void PrintHelp() {
  std::printf("zeb: the payment module from the command line\n\n");
  for (const SCommand& c : kCommands) std::printf("  %s\n", c.szUsage);
  std::printf("\n  --json   machine-readable output (one JSON object on stdout, UTF-8)\n"
              "  --       ends the options; later words are arguments\n"
              "\nzeb COMMAND --help explains a command. Korean texts are shown in the terminal's character\n"
              "set (from the locale). Each command that asks the module creates one instance, which takes a\n"
              "transaction serial number as a POS instance does.\n"
              "\nEnvironment:\n"
              "  ZEB_MODULE_HOME  module folder: settings (registry.db), logs, ports/COMn links\n"
              "  ZEB_STATEVIEW    console: the status window writes its texts to stderr (zeb run sets it)\n"
              "\nExit status:\n%s",
              ExitStatusHelp().c_str());
}

const SCommand* FindCommand(const std::string& szName) {
  // A linear search by exact name; nullptr lets main choose between the usage error and the
  // general help.
  for (const SCommand& c : kCommands)
    if (szName == c.szName) return &c;
  return nullptr;
}

// Options may stand anywhere before "--". Fills args; a non-zero result is
// the exit status to end with.
int ParseArguments(const SCommand& command, int argc, char** argv, SArguments& args, bool& bHelp) {
  bool bOptions = true;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (bOptions && word == "--") {
      // Switches off every option test below, so a later "--json" is taken as an argument.
      bOptions = false;
    } else if (bOptions && (word == "--help" || word == "-h")) {
      bHelp = true;
    } else if (bOptions && word == "--json") {
      args.bJson = true;
    } else if (bOptions && word == "--quiet" && std::string(command.szName) == "run") {
      // Accepted for run alone; after any other command the word reaches the unknown option
      // branch.
      args.bQuiet = true;
    } else if (bOptions && word.size() > 1 && word[0] == '-' &&
               (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])))) {
      // A dash followed by a digit does not get here, so "-1" stays an argument, as does a lone
      // "-".
      return UsageError("unknown option " + word, command.szName);
    } else {
      args.words.push_back(word);
    }
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string szFirst = argc > 1 ? argv[1] : "";
  if (szFirst.empty() || szFirst == "--help" || szFirst == "-h" || szFirst == "help") {
    // "zeb help guide" explains guide; an unknown name after help brings the general help.
    const SCommand* command = argc > 2 ? FindCommand(argv[2]) : nullptr;
    command ? PrintCommandHelp(*command) : PrintHelp();
    // Help that was asked for ends with 0; a call without a command prints the same text but ends
    // with the usage status.
    return szFirst.empty() ? kExitUsage : 0;
  }
  const SCommand* command = FindCommand(szFirst);
  if (command == nullptr) return UsageError("unknown command " + szFirst, "");
  SArguments args;
  bool bHelp = false;
  if (int iStatus = ParseArguments(*command, argc, argv, args, bHelp)) return iStatus;
  // Tested after the parsing and before fnRun, so a help request creates no instance and takes no
  // serial number.
  if (bHelp) {
    PrintCommandHelp(*command);
    return 0;
  }
  // Covers the command from its first step; until ExecuteCancellable names a running instance, an
  // interrupt ends zeb at once.
  zeb::platform::HandleInterrupts(OnInterrupt);
  return command->fnRun(args);
}
