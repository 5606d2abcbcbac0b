// zeb: the payment module at a terminal. Runs works with KEY=VALUE inputs,
// shows the guide, analyses captured frames, reads and sets parameters and
// lists the serial ports the module can see.
//
// The module is linked in, not loaded: one copy of it in the process. Works,
// the guide and the analysis go through its C entry points only. Parameters
// and port names are not reachable through them (the Option works do
// nothing by design), so `param` uses the module's parameter store and
// `ports` its port naming directly. One file per command.
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "Command.h"
#include "ResultCodes.h"
#include "ZEB_Module.h"
#include "platform/Interrupt.h"

namespace {

// One command of the table. szName is matched exactly against the first argument, and the number
// fnRun returns becomes the exit status of the process.
struct SCommand {
  const char* szName;
  const char* szUsage;
  const char* szHelp;
  std::function<int(const SArguments&)> fnRun;
};

// FindCommand and both help texts read this table, and the general help lists the commands in this
// order. The options that belong to one command are tied to its name in ParseArguments and
// LogValueOption, so renaming a command here must be followed there.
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
     "the exchange as the cashier's ESC does (result -7004); a second Ctrl-C ends zeb at once. SIGTERM\n"
     "and SIGHUP cancel the same way, then zeb exits with 143 or 129.",
     RunWork},
    {"guide", "zeb guide [--json] [PROCESS [WORK] | PROCESS/WORK]",
     "Without arguments lists the processes; with a process lists its works and their titles; with a\n"
     "work (PROCESS/WORK, or the two words) shows its request and response fields: index, key, length,\n"
     "running total, type, default and description.",
     ShowGuide},
    {"analyze",
     "zeb analyze [--json] PROCESS/WORK FRAME Send|Recv [OFFSET] | PROCESS FRAME [WORK Send|Recv [OFFSET]]",
     "Decodes a captured frame (hexadecimal text; raw text for ZEB_Server) field by field with the\n"
     "request (Send) or response (Recv) layout of a work, starting OFFSET bytes in (default 0), or,\n"
     "without a work, lists the works whose key fields it matches best. A frame with a character that\n"
     "is not a hexadecimal digit, or a layout other than Send or Recv, is refused (exit status 2).",
     Analyze},
    {"param", "zeb param [--json] list | get PATH | set [--force] PATH VALUE",
     "Lists, reads or sets a setting by its option path, for example /PaymentTerminal/Port or\n"
     "/Common/LogPeriod. Works directly on the module's settings store (the public interface does not\n"
     "reach it); a value set here is seen by every instance created afterwards. Key material is shown\n"
     "as ********. A value the setting cannot take (a time-out that is not a number, a switch other than\n"
     "true or false, a line speed the port cannot run) is refused with what it expects; --force stores\n"
     "it anyway.",
     Param},
    {"ports", "zeb ports [--json] [-v]",
     "Lists the serial ports the module can see, by the names the settings use (\\\\.\\COM1 ...), with\n"
     "the device each resolves to (a link <module folder>/ports/COMn, else /dev/ttyS<n-1>), then every\n"
     "other serial device (/dev/ttyS* with a UART, /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*), each\n"
     "\"free\", \"in use\" (held by another process) or \"no permission\". Each is opened and closed once\n"
     "to find out. -v adds the driver and, for USB devices, VID:PID and the maker's description. Uses\n"
     "the module's port naming directly (the public interface does not reach it).",
     Ports},
    {"log", "zeb log [--follow] [--category SY.,ERR.] [--date YYYYMMDD]",
     "Shows the module's log of the day (today unless --date names one) in the terminal's character\n"
     "set; --category keeps the records of the named categories only (PR., TR., SY., DEB., COM., ERR.;\n"
     "the dot may be left out); --follow (-f) goes on showing new lines as the module writes them,\n"
     "until Ctrl-C, and without --date moves on to the next day's file at midnight.",
     ShowLog},
    {"keys", "zeb keys works | processes | settings",
     "Lists every work key (PROCESS/WORK), every process or every setting's option path, one a line,\n"
     "from the module's catalogue and settings table themselves (no instance is made); the shell\n"
     "completion of zeb uses it.",
     ListKeys},
    {"works", "zeb works [--json] check FILE...",
     "Checks works files as the module checks the files of <module folder>/works/ at its first call:\n"
     "each against the built-in works and the files named before it, with the same verification.\n"
     "Installs nothing. Lists each file's defects (work, field, message); exit status 1 when a file\n"
     "would be refused.",
     Works},
};

void PrintCommandHelp(const SCommand& command) {
  // The texts go in as arguments and not as the format, so a percent sign in them would print as
  // it stands.
  std::printf("usage: %s\n\n%s\n\nExit status:\n%s", command.szUsage, command.szHelp,
              ExitStatusHelp().c_str());
}

void PrintHelp() {
  std::printf("zeb: the payment module from the command line\n\n");
  for (const SCommand& c : kCommands) std::printf("  %s\n", c.szUsage);
  std::printf(
      "\n  --json     machine-readable output (one JSON object on stdout, UTF-8)\n"
      "  --version  the module's version\n"
      "  --         ends the options; later words are arguments\n"
      "\nA work is named PROCESS/WORK (PaymentTerminal/Util/CashBoxOpen) by every command; guide and\n"
      "analyze also take the two words. A work or process that matches nothing is followed by the\n"
      "nearest known work keys.\n"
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
  // The pointer leads into the constant table and stays valid until the process ends; the
  // comparison is case-sensitive.
  for (const SCommand& c : kCommands)
    if (szName == c.szName) return &c;
  return nullptr;
}

// The options of log that take a value: where the value goes.
std::string* LogValueOption(const SCommand& command, const std::string& szWord, SArguments& args) {
  // For every other command these words yield no target, so ParseArguments goes on to reject them
  // as unknown options.
  if (std::string(command.szName) != "log") return nullptr;
  // The pointer leads into the caller's args, so the value is stored by writing through it; a
  // repeated option overwrites the earlier value.
  if (szWord == "--category") return &args.szCategories;
  if (szWord == "--date") return &args.szDate;
  return nullptr;
}

// Options may stand anywhere before "--". Fills args; a non-zero result is
// the exit status to end with.
int ParseArguments(const SCommand& command, int argc, char** argv, SArguments& args, bool& bHelp) {
  bool bOptions = true;
  // argv[0] is the program and argv[1] the command that main has already looked up.
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (bOptions && word == "--") {
      // From here on every word is an argument, even "--json" or a second "--".
      bOptions = false;
    } else if (bOptions && (word == "--help" || word == "-h")) {
      // Parsing goes on after a help request, so a wrong option further along still ends with a
      // usage error instead of the help.
      bHelp = true;
    } else if (bOptions && word == "--json") {
      args.bJson = true;
    } else if (bOptions && word == "--quiet" && std::string(command.szName) == "run") {
      // The name of the command is part of the condition: "--quiet" after another command falls
      // through to the unknown option below.
      args.bQuiet = true;
    } else if (bOptions && word == "--force" && std::string(command.szName) == "param") {
      args.bForce = true;
    } else if (bOptions && (word == "-v" || word == "--verbose") && std::string(command.szName) == "ports") {
      args.bVerbose = true;
    } else if (bOptions && (word == "-f" || word == "--follow") && std::string(command.szName) == "log") {
      args.bFollow = true;
    } else if (std::string* pValue = bOptions ? LogValueOption(command, word, args) : nullptr) {
      // Takes the next word whatever it looks like: in "log --category ERR." the index moves on to
      // "ERR.", and "log --date --json" would take "--json" as the date. An option in last place
      // has no value and ends the parsing.
      if (++i >= argc) return UsageError(word + " needs a value", command.szName);
      *pValue = argv[i];
    } else if (bOptions && word.size() > 1 && word[0] == '-' &&
               (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])))) {
      // Reached by two dashes or by a dash and a letter. A lone "-" and a negative number such as
      // "-1" are arguments, which lets "param set" take negative positions. The cast above is
      // needed because isalpha is undefined for negative char values.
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
  // No command and an empty first argument are treated alike: the help is printed, but with the
  // usage status, while asking for help ends with 0.
  if (szFirst.empty() || szFirst == "--help" || szFirst == "-h" || szFirst == "help") {
    // "zeb help run" explains run; a name that is no command gets the general help.
    const SCommand* command = argc > 2 ? FindCommand(argv[2]) : nullptr;
    command ? PrintCommandHelp(*command) : PrintHelp();
    return szFirst.empty() ? kExitUsage : 0;
  }
  // Handled before the lookup because it is not in the table of commands.
  if (szFirst == "--version") {
    std::printf("zeb %s\n", ZEB_Version());
    return 0;
  }
  const SCommand* command = FindCommand(szFirst);
  if (command == nullptr) return UsageError("unknown command " + szFirst, "");
  SArguments args;
  bool bHelp = false;
  // Any non-zero status ends zeb here, with the message already printed by UsageError.
  if (int iStatus = ParseArguments(*command, argc, argv, args, bHelp)) return iStatus;
  // Decided before fnRun, so "zeb run KEY --help" explains the command and runs no work.
  if (bHelp) {
    PrintCommandHelp(*command);
    return 0;
  }
  // Installed only now, because the help and usage errors above have no exchange to cancel.
  zeb::platform::HandleInterrupts(OnInterrupt);
  return command->fnRun(args);
}
