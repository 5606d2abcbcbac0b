// catsim: a card terminal (CAT) on a pseudo-terminal or a serial device, for
// POS developers without a terminal and for the module's own tests. See
// README.md for the options and the scenario format.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Recorder.h"
#include "Scenario.h"
#include "System.h"
#include "Terminal.h"
#include "ZEB_Module.h"
#include "platform/Platform.h"

namespace {

using namespace catsim;

// The longest wait for room in the line per output; Run records a failed write and carries on.
constexpr int kWriteTimeoutMs = 2000;

const char kUsage[] =
    "usage: catsim [--device PATH [--baud N] | --link PATH] [--scenario FILE] [options]\n"
    "  --device PATH        use this serial device instead of a new pseudo-terminal\n"
    "  --baud N             line speed of --device (default 9600)\n"
    "  --link PATH          make PATH a symbolic link to the pseudo-terminal\n"
    "  --scenario FILE      rules \"SELECTOR : ACTION; ...\", one a line (repeatable)\n"
    "  --rule TEXT          one rule (repeatable)\n"
    "  --speed N            answer only while the POS runs the line at N Bd\n"
    "  --once | --count N   end after 1 or N exchanges (default: run until stopped)\n"
    "  -v | --record FILE   record every byte to stdout or FILE\n"
    "  --no-triggers        without the built-in trigger amounts\n"
    "  --frame-timeout MS   request frame time-out (default 5000)\n"
    "  --reply-wait MS      wait for the POS after an answer (default 65000)\n"
    "  --now YYYYMMDDhhmmss fixed date and time in responses\n"
    "  --version            the version, as the module's\n"
    "actions for every exchange: --code XXXX, --set KEY=VALUE, --respond, --ack, --nak,\n"
    "  --eot, --dle, --dle-message TEXT, --silence, --bad-lrc N, --noise HEX, --etx-inside,\n"
    "  --trickle MS, --hangup, --hangup-after N, --no-eot, --delay MS, --enq-nak, --enq-silence\n";

// Ties a command-line option to the scenario action it stands for; bArgument tells whether the
// next argument is its value.
struct ActionOption {
  const char* szOption;
  const char* szAction;
  bool bArgument;
};

// Searched from the top for an exact match. Two options may share an action: --hangup and
// --hangup-after both give "hangup", the second with a value. A new row also needs its entry in
// kUsage.
constexpr ActionOption kActionOptions[] = {
    {"--code", "code", true},
    {"--set", "set", true},
    {"--respond", "respond", false},
    {"--ack", "ack", false},
    {"--nak", "nak", false},
    {"--eot", "eot", false},
    {"--dle", "dle", false},
    {"--dle-message", "dle-message", true},
    {"--silence", "silence", false},
    {"--bad-lrc", "bad-lrc", true},
    {"--noise", "noise", true},
    {"--etx-inside", "etx-inside", false},
    {"--trickle", "trickle", true},
    {"--hangup", "hangup", false},
    {"--hangup-after", "hangup", true},
    {"--no-eot", "no-eot", false},
    {"--delay", "delay", true},
    {"--enq-nak", "enq-nak", false},
    {"--enq-silence", "enq-silence", false},
};

struct Options {
  std::string szDevice;
  int iBaudrate = 9600;
  std::string szLink;
  bool bVerbose = false;
  std::string szRecordFile;
  bool bTriggers = true;
  TerminalSettings settings;
  // One list for all three kinds keeps the command-line order, in which BuildScenario applies
  // them.
  std::vector<std::vector<std::string>>
      scenarioSteps; // {"--scenario", FILE}, {"--rule", TEXT}, {action, ARG}
};

// Exits with 2, where failures to open the line or the record file give 1, so a script can tell
// them apart.
[[noreturn]] void UsageError(const std::string& szMessage) {
  std::fprintf(stderr, "catsim: %s\n%s", szMessage.c_str(), kUsage);
  std::exit(2);
}

int NumberArgument(const std::string& szOption, const char* szValue) {
  char* pEnd = nullptr;
  long iValue = std::strtol(szValue, &pEnd, 10);
  // Text with a tail such as "12x" stops before its end and is refused. An overflowing number
  // comes back as a limit of long and fails the range check, so the cast below keeps the value.
  if (*szValue == '\0' || *pEnd != '\0' || iValue < 0 || iValue > 86400000)
    UsageError(szOption + " needs a number");
  return static_cast<int>(iValue);
}

// Takes i by reference so that the caller's loop skips a consumed value; when no row matches, i is
// unchanged and the caller reports the option.
bool ParseActionOption(const std::string& szOption, int argc, char** argv, int& i, Options& options) {
  for (const ActionOption& row : kActionOptions) {
    if (szOption != row.szOption) continue;
    std::vector<std::string> step{row.szAction};
    if (row.bArgument) {
      // The next argument is taken as it is, even when it looks like an option itself.
      if (++i >= argc) UsageError(szOption + " needs a value");
      step.push_back(argv[i]);
    }
    options.scenarioSteps.push_back(step);
    return true;
  }
  return false;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string szOption = argv[i];
    // Moves the loop's own i on to the value, so the for loop does not read it again as an option.
    // Call it just once per option.
    auto value = [&]() -> const char* {
      if (++i >= argc) UsageError(szOption + " needs a value");
      return argv[i];
    };
    // --help and --version exit at once, so arguments after them are not looked at, while a
    // mistake before them is still reported.
    if (szOption == "--help" || szOption == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (szOption == "--version") {
      std::printf("catsim %s\n", ZEB_VERSION_STRING);
      std::exit(0);
    } else if (szOption == "--device")
      options.szDevice = value();
    else if (szOption == "--baud")
      options.iBaudrate = NumberArgument(szOption, value());
    else if (szOption == "--link")
      options.szLink = value();
    else if (szOption == "--scenario" || szOption == "--rule")
      options.scenarioSteps.push_back({szOption, value()});
    else if (szOption == "--speed")
      options.settings.iAnswerSpeed = NumberArgument(szOption, value());
    else if (szOption == "--once")
      options.settings.iCount = 1;
    else if (szOption == "--count")
      options.settings.iCount = NumberArgument(szOption, value());
    else if (szOption == "-v" || szOption == "--verbose")
      options.bVerbose = true;
    else if (szOption == "--record")
      options.szRecordFile = value();
    else if (szOption == "--no-triggers")
      options.bTriggers = false;
    else if (szOption == "--frame-timeout")
      options.settings.iFrameTimeoutMs = NumberArgument(szOption, value());
    else if (szOption == "--reply-wait")
      options.settings.iReplyWaitMs = NumberArgument(szOption, value());
    else if (szOption == "--now")
      options.settings.szFixedNow = value();
    else if (!ParseActionOption(szOption, argc, argv, i, options))
      UsageError("unknown option " + szOption);
  }
  // Checked after the loop, so the order of the options does not matter.
  if (!options.szDevice.empty() && !options.szLink.empty())
    UsageError("--device and --link exclude each other");
  // Checks length and digits only; month 13 would pass and be used in responses as given.
  if (!options.settings.szFixedNow.empty() &&
      (options.settings.szFixedNow.size() != 14 ||
       options.settings.szFixedNow.find_first_not_of("0123456789") != std::string::npos))
    UsageError("--now needs 14 digits");
  return options;
}

Scenario BuildScenario(const Options& options) {
  Scenario scenario;
  // The built-in triggers go in ahead of the user's steps.
  if (options.bTriggers) scenario.AddBuiltInTriggers();
  for (const std::vector<std::string>& step : options.scenarioSteps) {
    std::string szError;
    bool bOk = true;
    if (step[0] == "--scenario") {
      bOk = scenario.LoadFile(step[1], szError);
    } else if (step[0] == "--rule") {
      bOk = scenario.AddRuleLine(step[1], szError);
    } else {
      // Anything but a file or a rule is an action name that ParseActionOption took from its
      // table, with one argument at most.
      std::vector<Word> args;
      if (step.size() > 1) {
        // Only action arguments are converted here; files and rules are handed to Scenario as
        // given.
        std::string szArg = ToLineCharset(step[1]);
        // Only "set" is split, and at the first '=': "A=B=C" gives the key "A" and the value
        // "B=C". Other actions keep an '=' as part of their text.
        std::size_t nEquals = step[0] == "set" ? szArg.find('=') : std::string::npos;
        args.push_back(nEquals == std::string::npos
                           ? Word{szArg, "", false}
                           : Word{szArg.substr(0, nEquals), szArg.substr(nEquals + 1), true});
      }
      bOk = scenario.AddAction(step[0], args, szError);
    }
    // A bad file, rule or action thus ends the program with the usage text and exit code 2.
    if (!bOk) UsageError(szError);
  }
  return scenario;
}

// Moves bytes between the line and the machine until the machine is done,
// the line is gone or a stop signal came.
int Run(SerialLine& line, Terminal& terminal, Recorder& recorder, const Options& options) {
  std::uint8_t buffer[4096];
  for (;;) {
    std::uint64_t uNow = zeb::platform::MonotonicMs();
    // Sends whatever is due before the checks below, so that a last answer leaves before Finished
    // can end the loop.
    while (std::optional<Output> output = terminal.TakeDue(uNow)) {
      if (!output->bytes.empty()) {
        recorder.Traffic(uNow, "TX", output->bytes.data(), output->bytes.size(), output->szMeaning);
        // A failed write does not stop the run; the machine treats the output as sent, and its own
        // deadlines end the exchange.
        if (!line.Write(output->bytes.data(), output->bytes.size(), kWriteTimeoutMs))
          recorder.Event(uNow, "write failed: nobody reads the line");
      }
      // Comes after the write, so the bytes of an output leave before its line drops.
      if (output->bHangUp) {
        recorder.Event(uNow, output->szMeaning);
        line.HangUp();
        // Removed at once rather than at exit, so the path stops leading to the dropped line.
        if (!options.szLink.empty()) RemoveLink(options.szLink, line.Name());
        // Makes Finished true, so the loop ends with 0: a planned hang-up is a success, unlike
        // LineGone below.
        terminal.LineDropped();
      }
    }
    if (terminal.Finished()) return 0;
    // With no deadline pending this blocks until bytes arrive, the line goes or a stop signal
    // comes.
    switch (line.Wait(terminal.NextDeadline())) {
    case WaitResult::Stopped:
      recorder.Event(zeb::platform::MonotonicMs(), "stopped");
      return 0;
    case WaitResult::LineGone:
      std::fprintf(stderr, "catsim: the line %s is gone\n", line.Name().c_str());
      return 1;
    case WaitResult::Readable: {
      std::size_t n = line.Read(buffer, sizeof buffer);
      // The clock is read again because Wait may have blocked for long; uNow would put the
      // deadlines set from these bytes too early.
      terminal.OnBytes(zeb::platform::MonotonicMs(), buffer, n, line.Speed());
      // The raw bytes may hold unmasked card numbers, so they are not left in the buffer.
      WipeBytes(buffer, n);
      break;
    }
    case WaitResult::Deadline:
      break;
    }
    // Runs after received bytes too, so a steady stream of input cannot hold off a time-out. As
    // the bytes are handled first, a frame completed in this round still counts.
    terminal.OnClock(zeb::platform::MonotonicMs());
  }
}

} // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  // Options and scenario are checked before the line is opened, so a usage mistake exits without
  // leaving a link behind.
  Scenario scenario = BuildScenario(options);
  // Installed ahead of the line, so that a stop signal ends Run through Wait and the clean-up at
  // the end of main is reached.
  InstallStopSignals();

  std::string szError;
  std::unique_ptr<SerialLine> line =
      options.szDevice.empty() ? SerialLine::OpenPseudoTerminal(szError)
                               : SerialLine::OpenDevice(options.szDevice, options.iBaudrate, szError);
  if (!line) {
    std::fprintf(stderr, "catsim: %s\n", szError.c_str());
    return 1;
  }
  if (!options.szLink.empty() && !MakeLink(line->Name(), options.szLink, szError)) {
    std::fprintf(stderr, "catsim: %s\n", szError.c_str());
    return 1;
  }
  // The first line on stdout is the path the POS has to open. The flush matters when stdout is a
  // pipe or file, where the text would otherwise sit in the buffer while the reader waits for it.
  std::printf("%s\n", line->Name().c_str());
  std::fflush(stdout);

  Recorder recorder(zeb::platform::MonotonicMs());
  std::FILE* pRecord = nullptr;
  // Uses stdout after the path line, and can be combined with a record file, each being its own
  // sink.
  if (options.bVerbose) recorder.AddSink(stdout);
  if (!options.szRecordFile.empty()) {
    pRecord = std::fopen(options.szRecordFile.c_str(), "w");
    if (pRecord == nullptr) {
      std::fprintf(stderr, "catsim: %s: %s\n", options.szRecordFile.c_str(), std::strerror(errno));
      // This return skips the clean-up at the end, so the link made above has to be removed here.
      if (!options.szLink.empty()) RemoveLink(options.szLink, line->Name());
      return 1;
    }
    recorder.AddSink(pRecord);
  }

  // The machine holds references to scenario and recorder, so both must outlive it; the settings
  // are its own copy.
  Terminal terminal(scenario, options.settings, recorder);
  int iResult = Run(*line, terminal, recorder, options);
  // Reached after success, stop and line loss alike, since Run returns in each case.
  if (!options.szLink.empty()) RemoveLink(options.szLink, line->Name());
  if (pRecord != nullptr) std::fclose(pRecord);
  return iResult;
}
