// padsim: a sign pad, a PIN pad or a MultiPAD on a pseudo-terminal or a
// serial device, for POS developers without a pad and for the module's own
// tests. See README.md for the options and the stroke file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../catsim/System.h"
#include "Pad.h"
#include "platform/Platform.h"

namespace {

using namespace padsim;
using catsim::SerialLine;
using catsim::WaitResult;

// Limits how long one answer may block the loop when the other end is not reading.
constexpr int kWriteTimeoutMs = 2000;

const char kUsage[] =
    "usage: padsim --pad sign|pin|multipad [--device PATH [--baud N] | --link PATH] [options]\n"
    "  --device PATH       use this serial device instead of a new pseudo-terminal\n"
    "  --baud N            line speed of --device (default 38400)\n"
    "  --link PATH         make PATH a symbolic link to the pseudo-terminal\n"
    "  --speed N           answer only while the POS runs the line at N Bd\n"
    "  -v | --record FILE  record every byte to stdout or FILE\n"
    "sign pad:  --id TEXT, --init-ack, --point-for-ack, --torn-id, --strokes FILE,\n"
    "           --pad-confirms, --sign-data HEX, --set KEY=VALUE\n"
    "PIN pad:   --pin-block TEXT, --nak, --ack-only, --wait-confirm, --etx-missing\n"
    "MultiPAD:  --answer TEXT, --empty-answer\n"
    "every pad: --bad-check N, --silence, --hangup-after N\n";

struct Options {
  std::string szDevice;
  int iBaudrate = 38400;
  std::string szLink;
  bool bVerbose = false;
  std::string szRecordFile;
  Settings settings;
};

// Ends with status 2, while failures to open or keep the line end with 1. Being noreturn, it lets
// callers such as ParseKind finish without a return value.
[[noreturn]] void UsageError(const std::string& szMessage) {
  std::fprintf(stderr, "padsim: %s\n%s", szMessage.c_str(), kUsage);
  std::exit(2);
}

int NumberArgument(const std::string& szOption, const char* szValue) {
  char* pEnd = nullptr;
  long iValue = std::strtol(szValue, &pEnd, 10);
  // An empty text, trailing characters as in "12x" and negative numbers are refused. A number too
  // large for long comes back from strtol as its limit and fails the range test as well, so the
  // cast to int cannot overflow.
  if (*szValue == '\0' || *pEnd != '\0' || iValue < 0 || iValue > 86400000)
    UsageError(szOption + " needs a number");
  return static_cast<int>(iValue);
}

// "x y" a point (decimal), "lift" a pen lift, "restart" the customer
// starting again; "#" starts a comment.
std::vector<StrokePoint> ReadStrokes(const std::string& szPath) {
  std::ifstream file(szPath);
  if (!file) UsageError("cannot read " + szPath);
  std::vector<StrokePoint> points;
  std::string szLine;
  for (int iLine = 1; std::getline(file, szLine); ++iLine) {
    // Without a "#" find gives npos and the whole line is kept. Lines left blank are skipped but
    // still counted, so the line number in an error message matches the file.
    szLine = szLine.substr(0, szLine.find('#'));
    std::istringstream words(szLine);
    std::string szFirst;
    if (!(words >> szFirst)) continue;
    int x = 0, y = 0;
    if (szFirst == "lift") {
      // The pad tells lifts and restarts from points by x alone. Real points stay below 128, so
      // they cannot be taken for 0xEA or 0xEE.
      points.push_back({0xEA, 0xEA});
    } else if (szFirst == "restart") {
      points.push_back({0xEE, 0x00});
    } else if (std::istringstream(szFirst) >> x && words >> y && x >= 0 && x < 128 && y >= 0 && y < 64) {
      points.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
    } else {
      UsageError(szPath + ":" + std::to_string(iLine) + ": not a point (x 0-127, y 0-63), lift or restart");
    }
  }
  return points;
}

PadKind ParseKind(const std::string& szKind) {
  if (szKind == "sign") return PadKind::Sign;
  if (szKind == "pin") return PadKind::PIN;
  if (szKind == "multipad") return PadKind::MultiPAD;
  UsageError("--pad is sign, pin or multipad");
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  Settings& s = options.settings;
  bool bKind = false;
  for (int i = 1; i < argc; ++i) {
    const std::string szOption = argv[i];
    // Moves the loop's own index on, so the value is not read as the next option. It must
    // therefore be called exactly once for an option with a value, and a value may itself begin
    // with a dash.
    auto value = [&]() -> const char* {
      if (++i >= argc) UsageError(szOption + " needs a value");
      return argv[i];
    };
    // Options without a value need only a row here; the pointers lead into the options being
    // filled.
    const std::pair<const char*, bool*> flags[] = {
        {"--init-ack", &s.bInitAck},
        {"--point-for-ack", &s.bPointForAck},
        {"--torn-id", &s.bTornId},
        {"--pad-confirms", &s.bPadConfirms},
        {"--nak", &s.bNak},
        {"--ack-only", &s.bAckOnly},
        {"--wait-confirm", &s.bWaitConfirm},
        {"--etx-missing", &s.bEtxMissing},
        {"--empty-answer", &s.bEmptyAnswer},
        {"--silence", &s.bSilence},
        {"-v", &options.bVerbose},
    };
    bool bFlag = false;
    for (const auto& [szFlag, pFlag] : flags)
      if (szOption == szFlag) bFlag = *pFlag = true;
    if (bFlag) continue;
    if (szOption == "--help" || szOption == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (szOption == "--pad") {
      s.eKind = ParseKind(value());
      bKind = true;
    } else if (szOption == "--device") {
      options.szDevice = value();
    } else if (szOption == "--baud") {
      options.iBaudrate = NumberArgument(szOption, value());
    } else if (szOption == "--link") {
      options.szLink = value();
    } else if (szOption == "--record") {
      options.szRecordFile = value();
    } else if (szOption == "--speed") {
      s.iAnswerSpeed = NumberArgument(szOption, value());
    } else if (szOption == "--id") {
      s.szIdentification = value();
      // AnswerInitialise overwrites the ETX at index 11 for a torn identification, which is its
      // place only after ten characters.
      if (s.szIdentification.size() != 10) UsageError("--id needs ten characters");
    } else if (szOption == "--strokes") {
      s.strokes = ReadStrokes(value());
    } else if (szOption == "--sign-data") {
      auto bytes = FromHex(value());
      if (!bytes) UsageError("--sign-data needs hexadecimal digits");
      s.signData = *bytes;
    } else if (szOption == "--set") {
      const std::string szSet = value();
      // Splits at the first "=", so a value may contain more of them: "Model No=A=B" sets "A=B".
      // An empty value is accepted and later filled with spaces.
      const std::size_t nEquals = szSet.find('=');
      if (nEquals == std::string::npos) UsageError("--set needs KEY=VALUE");
      s.fields.emplace_back(szSet.substr(0, nEquals), szSet.substr(nEquals + 1));
    } else if (szOption == "--pin-block") {
      s.szPINBlock = value();
    } else if (szOption == "--answer") {
      const std::string szAnswer = value();
      s.multiAnswer.assign(szAnswer.begin(), szAnswer.end());
    } else if (szOption == "--bad-check") {
      s.iBadCheck = NumberArgument(szOption, value());
    } else if (szOption == "--hangup-after") {
      s.iHangUpAfter = NumberArgument(szOption, value());
    } else {
      UsageError("unknown option " + szOption);
    }
  }
  // Checked after the loop because options may come in any order.
  if (!bKind) UsageError("--pad is needed");
  if (!options.szDevice.empty() && !options.szLink.empty())
    UsageError("--device and --link exclude each other");
  return options;
}

// Record lines: "[    1.234] RX 02 00 04 ...", "[    1.240] TX ... | identification",
// "[    1.240] -- initialise".
class Record {
public:
  // Times in the record count from this start value, in milliseconds of the monotonic clock, so
  // changes of the wall clock do not disturb them.
  explicit Record(std::uint64_t uStartMs) : m_uStartMs(uStartMs) {}
  // The file is borrowed: whoever opened it closes it, and not before the last call of Line.
  void AddSink(std::FILE* pFile) { m_sinks.push_back(pFile); }
  void Line(const std::string& szText) {
    const std::uint64_t uMs = zeb::platform::MonotonicMs() - m_uStartMs;
    for (std::FILE* pFile : m_sinks) {
      std::fprintf(pFile, "[%5llu.%03llu] %s\n", static_cast<unsigned long long>(uMs / 1000),
                   static_cast<unsigned long long>(uMs % 1000), szText.c_str());
      // Flushed line by line so that the record can be followed while the simulator runs and is
      // complete up to the last event if the process is killed.
      std::fflush(pFile);
    }
  }

private:
  std::uint64_t m_uStartMs;
  std::vector<std::FILE*> m_sinks;
};

// What the PIN pad receives may hold digits of a card number: its data is
// recorded as a count only.
std::string ReceivedText(const Bytes& bytes, PadKind eKind) {
  // Seven bytes is the size of a PIN pad confirm or cancel frame, which is shown in full. A longer
  // read of 30 bytes shows its first four in hexadecimal, followed by "[26 bytes]".
  if (eKind != PadKind::PIN || bytes.size() <= 7) return Hex(bytes);
  return Hex(Bytes(bytes.begin(), bytes.begin() + 4)) + " [" + std::to_string(bytes.size() - 4) + " bytes]";
}

// Connects the line to the pad: Run waits and reads, the pad decides, Perform carries out the
// actions. Options and record are held by reference and must outlive the object, while the line is
// owned and replaced after a hang-up.
class Simulator {
public:
  Simulator(const Options& options, std::unique_ptr<SerialLine> line, Record& record)
      : m_options(options), m_line(std::move(line)), m_record(record), m_pad(options.settings) {}

  int Run() {
    std::uint8_t buffer[4096];
    for (;;) {
      // Without a deadline the wait ends only through data, a stop or the loss of the line. A
      // break below leaves just the switch, so the loop waits again.
      switch (m_line->Wait(std::nullopt)) {
      case WaitResult::Stopped:
        m_record.Line("-- stopped");
        return 0;
      case WaitResult::LineGone:
        std::fprintf(stderr, "padsim: the line %s is gone\n", m_line->Name().c_str());
        return 1;
      case WaitResult::Readable: {
        const std::size_t n = m_line->Read(buffer, sizeof buffer);
        if (n == 0) break;
        m_record.Line("RX " + ReceivedText(Bytes(buffer, buffer + n), m_options.settings.eKind));
        // The speed is asked for with each read because the POS may change it while running; the
        // pad compares it with --speed.
        if (!Perform(m_pad.OnBytes(buffer, n, m_line->Speed()))) return 1;
        break;
      }
      case WaitResult::Deadline:
        break;
      }
    }
  }

  const std::string& Name() const { return m_line->Name(); }

private:
  // Carries out the actions in order. False means that no line is left, and Run then ends with 1.
  // A failed write is only recorded, so the pad stays ready for the next request.
  bool Perform(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
      switch (action.eKind) {
      case Action::Note:
        m_record.Line("-- " + action.szMeaning);
        break;
      case Action::Write:
        m_record.Line("TX " + Hex(action.bytes) + " | " + action.szMeaning);
        if (!m_line->Write(action.bytes.data(), action.bytes.size(), kWriteTimeoutMs))
          m_record.Line("-- write failed: nobody reads the line");
        break;
      case Action::HangUp:
        if (!HangUpAndReturn()) return false;
        // What the pad does on the new line replaces the rest of this list. The recursion goes one
        // level deep, since a pad hangs up only once.
        return Perform(m_pad.OnLineReturned());
      }
    }
    return true;
  }

  // A new line is linked before the old one drops, so that the POS finds
  // the pad again when it reopens the port.
  bool HangUpAndReturn() {
    std::string szError;
    std::unique_ptr<SerialLine> next =
        m_options.szLink.empty() ? nullptr : SerialLine::OpenPseudoTerminal(szError);
    // A new terminal that the link does not lead to is of no use to the POS, so it is given up and
    // handled like a failed open.
    if (next && !catsim::MakeLink(next->Name(), m_options.szLink, szError)) next.reset();
    m_line->HangUp();
    m_record.Line("-- hang-up");
    if (!next) {
      // The reason is empty when no new line was tried, and then the colon is left out too.
      std::fprintf(stderr, "padsim: no line after the hang-up%s%s\n", szError.empty() ? "" : ": ",
                   szError.c_str());
      return false;
    }
    m_line = std::move(next);
    m_record.Line("-- back on " + m_line->Name());
    return true;
  }

  const Options& m_options;
  std::unique_ptr<SerialLine> m_line;
  Record& m_record;
  Pad m_pad;
};

} // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // Done before the line is opened and the link made, so that a stop during the run comes back
  // through Wait and the cleanup at the end is reached.
  catsim::InstallStopSignals();

  std::string szError;
  std::unique_ptr<SerialLine> line =
      options.szDevice.empty() ? SerialLine::OpenPseudoTerminal(szError)
                               : SerialLine::OpenDevice(options.szDevice, options.iBaudrate, szError);
  if (!line) {
    std::fprintf(stderr, "padsim: %s\n", szError.c_str());
    return 1;
  }
  if (!options.szLink.empty() && !catsim::MakeLink(line->Name(), options.szLink, szError)) {
    std::fprintf(stderr, "padsim: %s\n", szError.c_str());
    return 1;
  }
  // The first line on stdout is the name of the line, for a script that starts the simulator. It
  // is printed once the link exists, and flushed because output to a pipe would otherwise stay in
  // the buffer.
  std::printf("%s\n", line->Name().c_str());
  std::fflush(stdout);

  Record record(zeb::platform::MonotonicMs());
  std::FILE* pRecord = nullptr;
  if (options.bVerbose) record.AddSink(stdout);
  if (!options.szRecordFile.empty()) {
    pRecord = std::fopen(options.szRecordFile.c_str(), "w");
    if (pRecord == nullptr) {
      // errno is read before the link is removed, as that call could change it. The link goes
      // because this early exit does not reach the cleanup below.
      std::fprintf(stderr, "padsim: %s: %s\n", options.szRecordFile.c_str(), std::strerror(errno));
      if (!options.szLink.empty()) catsim::RemoveLink(options.szLink, line->Name());
      return 1;
    }
    record.AddSink(pRecord);
  }

  // From here on the simulator owns the line, and the local pointer is empty.
  Simulator simulator(options, std::move(line), record);
  const int iResult = simulator.Run();
  // After a hang-up the link leads to a newer terminal than the one opened above, so the name is
  // taken from the simulator.
  if (!options.szLink.empty()) catsim::RemoveLink(options.szLink, simulator.Name());
  if (pRecord != nullptr) std::fclose(pRecord);
  return iResult;
}
