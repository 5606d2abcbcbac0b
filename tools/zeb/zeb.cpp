// zeb: the payment module at a terminal. Runs works with KEY=VALUE inputs,
// shows the guide, analyses captured frames, reads and sets parameters and
// lists the serial ports the module can see.
#include <atomic>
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

constexpr int kUsageStatus = 2;

// One module instance for the life of the object.
class CInstance {
public:
  CInstance() : m_iProcID(ZEB_Creat()) {}
  ~CInstance() {
    if (m_iProcID > 0) ZEB_Destroy(m_iProcID);
  }
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  int Id() const { return m_iProcID; }
  int Input(const std::string& szKey, const std::string& szValue) const {
    return ZEB_Input(m_iProcID, szKey.c_str(), szValue.c_str());
  }
  int Execute(const std::string& szWork) const { return ZEB_Execute(m_iProcID, szWork.c_str()); }
  std::optional<std::string> Output(const std::string& szKey) const {
    const int iSize = ZEB_Output(m_iProcID, szKey.c_str(), nullptr, 0);
    if (iSize <= 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(iSize), '\0');
    if (ZEB_Output(m_iProcID, szKey.c_str(), value.data(), iSize) != 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(iSize) - 1);
    return value;
  }
  std::string Text(const std::string& szKey) const { return Output(szKey).value_or(""); }
  int Number(const std::string& szKey) const { return std::atoi(Text(szKey).c_str()); }

private:
  int m_iProcID;
};

struct SArguments {
  bool bJson = false;
  std::vector<std::string> words;
};

struct SCommand {
  const char* szName;
  const char* szUsage;
  const char* szHelp;
  std::function<int(const SArguments&)> fnRun;
};

int UsageError(const std::string& szMessage) {
  std::fprintf(stderr, "zeb: %s (see zeb --help)\n", szMessage.c_str());
  return kUsageStatus;
}

void PrintErrorInfo(const CInstance& instance) {
  if (auto error = instance.Output("ErrorInfo"))
    std::fprintf(stderr, "%s", zeb::platform::Cp949ToTerminal(*error).c_str());
}

// Reports a failed module call on stderr and gives the exit status.
int ReportFailure(const CInstance& instance, const std::string& szWhat, int iResult) {
  std::fprintf(stderr, "%s: result %d (%s)\n", szWhat.c_str(), iResult, ResultMeaning(iResult).c_str());
  PrintErrorInfo(instance);
  return ExitStatusOf(iResult);
}

std::pair<std::string, std::string> SplitWorkKey(std::string szWorkKey) {
  if (szWorkKey.rfind("Real", 0) == 0) szWorkKey.erase(0, 4);
  const auto slash = szWorkKey.find('/');
  if (slash == std::string::npos) return {szWorkKey, ""};
  return {szWorkKey.substr(0, slash), szWorkKey.substr(slash + 1)};
}

// The guide's answer for a process (work list) or a work (field layout).
void AskGuide(const CInstance& guide, const std::vector<std::string>& words, int& iResult) {
  if (words.size() > 0) guide.Input("ProcessName", words[0]);
  if (words.size() > 1) guide.Input("SpecName", words[1]);
  iResult = guide.Execute("Guide");
}

// ---- run ------------------------------------------------------------------

std::atomic<int> g_iRunningInstance{0};

std::vector<std::string> ResponseFieldNames(const std::string& szWorkKey) {
  const auto [szProcess, szWork] = SplitWorkKey(szWorkKey);
  CInstance guide;
  int iResult = 0;
  AskGuide(guide, {szProcess, szWork}, iResult);
  std::vector<std::string> names;
  if (iResult != 0) return names;
  for (int i = 0, n = guide.Number("RecvF_Size"); i < n; ++i)
    names.push_back(guide.Text("RecvF_Name_" + std::to_string(i)));
  return names;
}

int GiveInputs(const CInstance& instance, const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) return UsageError("input is not KEY=VALUE: " + words[i]);
    const std::string szKey = words[i].substr(0, eq);
    const int iResult = instance.Input(szKey, zeb::platform::TerminalToCp949(words[i].substr(eq + 1)));
    if (iResult != 0) return ReportFailure(instance, "input \"" + szKey + "\"", iResult);
  }
  return 0;
}

int RunWork(const SArguments& args) {
  if (args.words.empty()) return UsageError("run needs a work key");
  const std::string& szWorkKey = args.words[0];
  CInstance instance;
  if (instance.Id() < 0) return ReportFailure(instance, "ZEB_Creat", instance.Id());
  if (int iStatus = GiveInputs(instance, args.words)) return iStatus;

  std::fprintf(stderr, "zeb: running %s (Ctrl-C cancels)\n", szWorkKey.c_str());
  g_iRunningInstance = instance.Id();
  const int iResult = instance.Execute(szWorkKey);
  g_iRunningInstance = 0;

  COutputPrinter printer(args.bJson);
  printer.AddNumber("Result", iResult);
  for (const std::string& szKey : ResponseFieldNames(szWorkKey))
    if (auto value = instance.Output(szKey)) printer.Add(szKey, *value);
  for (const char* szKey : {"Transaction Serial Number", "_Send", "_Recv"})
    if (auto value = instance.Output(szKey)) printer.Add(szKey, *value);
  if (args.bJson) {
    if (auto error = instance.Output("ErrorInfo")) printer.Add("ErrorInfo", *error);
    printer.Print();
  } else {
    printer.Print();
    if (iResult != 0) ReportFailure(instance, szWorkKey, iResult);
  }
  return ExitStatusOf(iResult);
}

// ---- guide ----------------------------------------------------------------

std::string TitleOf(const std::string& szDescription) {
  return szDescription.substr(0, szDescription.find("#GuideSeparator#"));
}

CJson ListAsJson(const CInstance& guide, bool bWorks) {
  CJson list = CJson::Array();
  for (int i = 0, n = guide.Number("Size"); i < n; ++i) {
    const std::string szIndex = std::to_string(i);
    if (!bWorks) {
      list.Push(CJson::Text(guide.Text("Name_" + szIndex)));
      continue;
    }
    list.Push(CJson::Object()
                  .Set("name", CJson::Text(guide.Text("Name_" + szIndex)))
                  .Set("description", CJson::Text(guide.Text("Description_" + szIndex))));
  }
  return list;
}

void PrintList(const CInstance& guide, bool bWorks) {
  for (int i = 0, n = guide.Number("Size"); i < n; ++i) {
    const std::string szIndex = std::to_string(i);
    const std::string szName = guide.Text("Name_" + szIndex);
    if (!bWorks) {
      std::printf("%s\n", szName.c_str());
      continue;
    }
    std::printf("%-46s %s\n", szName.c_str(), ForTerminal(TitleOf(guide.Text("Description_" + szIndex))).c_str());
  }
}

const char* const kFieldColumns[] = {"Index", "Name", "Type", "Length", "TotalLength", "Default", "Description"};

CJson FieldsAsJson(const CInstance& guide, const std::string& szDirection) {
  CJson fields = CJson::Array();
  for (int i = 0, n = guide.Number(szDirection + "_Size"); i < n; ++i) {
    CJson field = CJson::Object();
    for (const char* szColumn : kFieldColumns)
      field.Set(szColumn, CJson::Text(guide.Text(szDirection + "_" + szColumn + "_" + std::to_string(i))));
    fields.Push(std::move(field));
  }
  return fields;
}

void PrintFields(const CInstance& guide, const std::string& szDirection, const char* szHeading) {
  const int iCount = guide.Number(szDirection + "_Size");
  std::printf("\n%s: %d fields\n%-6s %-34s %6s %6s  %s / %s\n", szHeading, iCount, "index", "name", "length",
              "total", "type", "default");
  for (int i = 0; i < iCount; ++i) {
    auto column = [&](const char* szColumn) {
      return ForTerminal(guide.Text(szDirection + "_" + szColumn + "_" + std::to_string(i)));
    };
    std::printf("%-6s %-34s %6s %6s  %s / %s\n", column("Index").c_str(), column("Name").c_str(),
                column("Length").c_str(), column("TotalLength").c_str(), column("Type").c_str(),
                column("Default").c_str());
  }
}

int ShowGuide(const SArguments& args) {
  CInstance guide;
  int iResult = 0;
  AskGuide(guide, args.words, iResult);
  if (iResult != 0) return ReportFailure(guide, "Guide", iResult);
  const bool bLayout = args.words.size() > 1 && !args.words[1].empty();
  if (args.bJson) {
    CJson answer = CJson::Object();
    if (bLayout) {
      answer.Set("name", CJson::Text(guide.Text("Name")))
          .Set("description", CJson::Text(guide.Text("Description")))
          .Set("request", FieldsAsJson(guide, "SendF"))
          .Set("response", FieldsAsJson(guide, "RecvF"));
    } else {
      answer.Set(args.words.empty() ? "processes" : "works", ListAsJson(guide, !args.words.empty()));
    }
    std::printf("%s\n", answer.Dump().c_str());
  } else if (bLayout) {
    std::printf("%s\n%s\n", guide.Text("Name").c_str(), zeb::platform::Cp949ToTerminal(guide.Text("Description")).c_str());
    PrintFields(guide, "SendF", "request");
    PrintFields(guide, "RecvF", "response");
  } else {
    PrintList(guide, !args.words.empty());
  }
  return 0;
}

// ---- analyze --------------------------------------------------------------

int Analyze(const SArguments& args) {
  if (args.words.size() != 2 && args.words.size() != 5)
    return UsageError("analyze needs PROCESS FRAME, or PROCESS FRAME WORK Send|Recv OFFSET");
  CInstance instance;
  instance.Input("ProcessName", args.words[0]);
  instance.Input("AnalyzeData", args.words[1]);
  if (args.words.size() == 5) {
    instance.Input("SpecName", args.words[2]);
    instance.Input("SpecMode", args.words[3]);
    instance.Input("SpecOffset", args.words[4]);
  }
  const int iResult = instance.Execute("Manual_Analyze");
  if (iResult != 0) return ReportFailure(instance, "Manual_Analyze", iResult);

  COutputPrinter printer(args.bJson);
  if (args.words.size() == 5) {
    const auto [szProcess, szWork] = SplitWorkKey(args.words[0] + "/" + args.words[2]);
    CInstance guide;
    int iGuide = 0;
    AskGuide(guide, {szProcess, szWork}, iGuide);
    const std::string szDirection = args.words[3] == "Send" ? "SendF" : "RecvF";
    for (int i = 0, n = guide.Number(szDirection + "_Size"); i < n; ++i) {
      const std::string szKey = guide.Text(szDirection + "_Name_" + std::to_string(i));
      if (auto value = instance.Output(szKey)) printer.Add(szKey, *value);
    }
  } else {
    const int iCount = instance.Number("Size");
    printer.AddNumber("Size", iCount);
    for (int i = 0; i < iCount; ++i)
      for (const char* szKey : {"MatchLevel_", "Name_", "Mode_", "Offset_"})
        printer.Add(szKey + std::to_string(i), instance.Text(szKey + std::to_string(i)));
  }
  printer.Print();
  return 0;
}

// ---- param ----------------------------------------------------------------

const SParaEntry* SettingOf(const std::string& szOptionPath) {
  const SParaEntry* entry = CParameter::FindByOptionPath(szOptionPath);
  if (entry == nullptr) std::fprintf(stderr, "zeb: no setting %s (see zeb param list)\n", szOptionPath.c_str());
  return entry;
}

int Param(const SArguments& args) {
  if (args.words.empty()) return UsageError("param needs list, get PATH or set PATH VALUE");
  CParameter store; // the module's own settings store, as a new instance sees it
  const std::string& szVerb = args.words[0];
  COutputPrinter printer(args.bJson);
  if (szVerb == "list" && args.words.size() == 1) {
    for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID)
      printer.Add(CParameter::FindByID(iID)->szOptionPath, store.GetPara(iID, 1));
  } else if (szVerb == "get" && args.words.size() == 2) {
    const SParaEntry* entry = SettingOf(args.words[1]);
    if (entry == nullptr) return kUsageStatus;
    printer.Add(entry->szOptionPath, store.GetPara(entry->iID, 1));
  } else if (szVerb == "set" && args.words.size() == 3) {
    const SParaEntry* entry = SettingOf(args.words[1]);
    if (entry == nullptr) return kUsageStatus;
    const std::string szValue = zeb::platform::TerminalToCp949(args.words[2]);
    if (store.SetPara(entry->iID, szValue, 0) != szValue) {
      std::fprintf(stderr, "zeb: could not write %s\n", entry->szOptionPath.c_str());
      return 1;
    }
    printer.Add(entry->szOptionPath, szValue);
  } else {
    return UsageError("param needs list, get PATH or set PATH VALUE");
  }
  printer.Print();
  return 0;
}

// ---- ports ----------------------------------------------------------------

int Ports(const SArguments& args) {
  COutputPrinter printer(args.bJson);
  std::set<std::string> devices;
  for (int n = 1; n <= 256; ++n) {
    const std::string szName = "\\\\.\\COM" + std::to_string(n);
    const std::string szDevice = zeb::platform::ResolveSerialPortName(szName);
    if (zeb::platform::PathExists(szDevice) && devices.insert(szDevice).second) printer.Add(szName, szDevice);
  }
  printer.Print();
  return 0;
}

// ---- dispatch -------------------------------------------------------------

const SCommand kCommands[] = {
    {"run", "zeb run [--json] WORKKEY [KEY=VALUE ...]",
     "Runs a work (for example PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6) with the given inputs and "
     "prints the result and every output of the work's response. Ctrl-C cancels a running exchange.",
     RunWork},
    {"guide", "zeb guide [--json] [PROCESS [WORK]]",
     "Without arguments lists the processes; with a process lists its works; with a work shows its request "
     "and response fields.",
     ShowGuide},
    {"analyze", "zeb analyze [--json] PROCESS FRAME [WORK Send|Recv OFFSET]",
     "Decodes a captured frame (hexadecimal text; raw text for ZEB_Server) with a named work's layout, or "
     "finds the works it matches.",
     Analyze},
    {"param", "zeb param [--json] list | get PATH | set PATH VALUE",
     "Lists, reads or sets a setting by its option path, for example /PaymentTerminal/Port.", Param},
    {"ports", "zeb ports [--json]", "Lists the serial ports the module can see, by the names the settings use.",
     Ports},
};

void PrintHelp(const SCommand* command) {
  if (command != nullptr) {
    std::printf("usage: %s\n\n%s\n", command->szUsage, command->szHelp);
    return;
  }
  std::printf("zeb: the payment module from the command line\n\n");
  for (const SCommand& c : kCommands) std::printf("  %s\n", c.szUsage);
  std::printf("\nzeb COMMAND --help explains a command. Exit status: 0 on success, 2 for a usage error, "
              "otherwise the kind of failure (1 general, 3 result rule, 4 input, 5 output, 6 host, 7 terminal "
              "link, 8 unsupported).\n");
}

const SCommand* FindCommand(const std::string& szName) {
  for (const SCommand& c : kCommands)
    if (szName == c.szName) return &c;
  return nullptr;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    PrintHelp(argc > 2 ? FindCommand(argv[2]) : nullptr);
    return argc < 2 ? kUsageStatus : 0;
  }
  const SCommand* command = FindCommand(argv[1]);
  if (command == nullptr) return UsageError(std::string("unknown command ") + argv[1]);
  SArguments args;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      PrintHelp(command);
      return 0;
    }
    if (word == "--json")
      args.bJson = true;
    else
      args.words.push_back(word);
  }
  zeb::platform::HandleInterrupts([] {
    if (int iProcID = g_iRunningInstance.load()) ZEB_Cancel(iProcID);
    else std::_Exit(130);
  });
  return command->fnRun(args);
}
