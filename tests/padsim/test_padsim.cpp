// padsim as a POS sees it: the simulator runs as a child process, the test
// opens its pseudo-terminal with plain termios and speaks each pad's frames,
// built here by hand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SimulatorProcess.h"

namespace {

using namespace std::string_literals;

constexpr int kAnswerMs = 3000; // generous bound for an answer that must come
constexpr int kSilenceMs = 300; // how long an answer that must not come is looked for

// Returns the check byte as a one-character string so that it can be appended to a frame even when
// it is zero.
std::string Xor(const std::string& szBytes) {
  unsigned char c = 0;
  for (unsigned char b : szBytes) c ^= b;
  return std::string(1, static_cast<char>(c));
}

// Builds STX, a two-byte length with the high byte first, the command, the data, ETX and the XOR
// of everything after STX. The length counts the command and ETX besides the data, hence the 2.
// With command A2 and no data this gives 02 00 02 A2 03 A3, the same bytes as kSignConfirm.
std::string LengthFrame(char cCommand, const std::string& data) {
  const std::size_t n = data.size() + 2;
  const std::string body =
      std::string{static_cast<char>(n >> 8), static_cast<char>(n)} + cCommand + data + "\x03";
  return "\x02" + body + Xor(body);
}

// A point message has no length field. For Point(10, 10) the two coordinates cancel out in the
// XOR, leaving B1 ^ 03 = B2 as the check byte.
std::string Point(char x, char y) {
  const std::string body = "\xB1"s + x + y + "\x03";
  return "\x02" + body + Xor(body);
}

// CRC with polynomial 0x8005, start value 0, highest bit first and no final inversion. For the
// single byte 01 the register starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth
// shift drops that bit and leaves 0x8005.
std::uint16_t Crc16(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= static_cast<std::uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

// The caller passes exactly the six bytes that precede the data size. The CRC covers those, the
// two size bytes and the data, but neither STX nor ETX, and goes out high byte first.
std::string MultiPADFrame(const std::string& head6, const std::string& data) {
  const std::string covered =
      head6 + static_cast<char>(data.size() >> 8) + static_cast<char>(data.size()) + data;
  const std::uint16_t crc = Crc16(covered);
  return "\x02" + covered + static_cast<char>(crc >> 8) + static_cast<char>(crc) + "\x03";
}

// padsim with the POS's end of its line, raw, at 38400 Bd or the given speed.
class CPad {
public:
  // The simulator is started by the member initialiser, so its device name is known when the body
  // opens it. A failed open leaves m_fd negative for Opened() to report, since a fatal assertion
  // cannot be used in a constructor. O_NOCTTY keeps the pseudo-terminal from becoming the test's
  // controlling terminal.
  explicit CPad(std::vector<std::string> args, speed_t speed = B38400)
      : m_process(WithPath(std::move(args))) {
    m_fd = ::open(m_process.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios line{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &line) != 0) return;
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, speed);
    ::cfsetospeed(&line, speed);
    ::tcsetattr(m_fd, TCSANOW, &line);
  }
  ~CPad() {
    if (m_fd >= 0) ::close(m_fd);
  }

  bool Opened() const { return m_fd >= 0; }
  // A failed assertion leaves only this function; the calling test runs on and fails at its next
  // comparison.
  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // What arrives within iMs, or as soon as n bytes are there.
  std::string Receive(std::size_t n, int iMs = kAnswerMs) {
    // One deadline covers the whole answer, so bytes that trickle in do not extend the wait.
    const long long llDeadline = zebtest::MonotonicNowMs() + iMs;
    std::string bytes;
    while (bytes.size() < n) {
      pollfd readable{m_fd, POLLIN, 0};
      if (::poll(&readable, 1, zebtest::RemainingMs(llDeadline)) <= 0) break;
      char chunk[512];
      const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
      if (got <= 0) break;
      // A read may bring more than the n bytes asked for. They are kept, so that comparing with
      // the expected answer also fails on surplus bytes that came along with it.
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  // Returns at the first byte, so a passing check for silence costs the full 300 ms.
  std::string Nothing() { return Receive(1, kSilenceMs); }

  zebtest::CSimulatorProcess& Process() { return m_process; }

private:
  static std::vector<std::string> WithPath(std::vector<std::string> args) {
    args.insert(args.begin(), {PADSIM_PATH, "-v"});
    return args;
  }

  zebtest::CSimulatorProcess m_process;
  int m_fd = -1;
};

// The s suffix keeps the embedded zero byte; without it the string would end after STX.
const std::string kInitialise = "\x02\x00\x04\xA0\x31\x32\x03\xA4"s;
const std::string kSignConfirm = "\x02\x00\x02\xA2\x03\xA3"s;

struct SInitialiseCase {
  const char* szName;
  std::vector<std::string> args;
  std::string answer;
};

// Each case starts a simulator of its own, compares the complete answer and then demands silence.
// In the torn case an X stands where ETX belongs and the intact identification follows. The wrong
// LRC differs from the right one for sure, as XOR with a nonzero value changes any byte.
TEST(PadsimTest, TheSignPadAnswersTheInitialiseFrame) {
  const std::string id = "\x02SIGNPAD001\x03"s + Xor("SIGNPAD001\x03");
  const SInitialiseCase cases[] = {
      {"identification", {}, id},
      {"its own identification", {"--id", "PAD0000042"}, "\x02PAD0000042\x03"s + Xor("PAD0000042\x03")},
      {"acknowledgement", {"--init-ack"}, "\x02\x00\x02\x06\x03\x07"s},
      {"a point message", {"--point-for-ack"}, Point(10, 10)},
      {"a torn identification first", {"--torn-id"}, "\x02SIGNPAD001X"s + Xor("SIGNPAD001\x03") + id},
      {"a wrong LRC",
       {"--bad-check", "1"},
       "\x02SIGNPAD001\x03"s + static_cast<char>(Xor("SIGNPAD001\x03")[0] ^ 0x5A)},
  };
  for (const SInitialiseCase& c : cases) {
    std::vector<std::string> args = {"--pad", "sign"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CPad pad(args);
    ASSERT_TRUE(pad.Opened()) << c.szName;
    pad.Send(kInitialise);
    EXPECT_EQ(pad.Receive(c.answer.size()), c.answer) << c.szName;
    EXPECT_EQ(pad.Nothing(), "") << c.szName;
  }
}

// The stroke file mixes points, comments and the words lift and restart, which are expected as the
// special points EA EA and EE 00. The six hex digits given as sign data are expected back as three
// raw bytes.
TEST(PadsimTest, TheSignPadStreamsTheStrokesAndSendsTheSignatureOnConfirm) {
  const std::string szStrokes = ::testing::TempDir() + "padsim_strokes.txt";
  std::ofstream(szStrokes) << "# a stroke\n10 30\n11 31 # next\nlift\nrestart\n127 63\n";
  CPad pad({"--pad", "sign", "--strokes", szStrokes, "--sign-data", "A1B2C3", "--set", "Model No=X9"});
  pad.Send(LengthFrame('\xA1', "request"));
  const std::string points =
      Point(10, 30) + Point(11, 31) + Point('\xEA', '\xEA') + Point('\xEE', 0) + Point(127, 63);
  EXPECT_EQ(pad.Receive(points.size()), points);
  EXPECT_EQ(pad.Nothing(), "") << "the signature waits for the confirm frame";
  pad.Send(kSignConfirm);
  const std::string signature = LengthFrame('\xA1', "101X9 1001"s + "0123456789ABCDEF" + "0003\xA1\xB2\xC3");
  EXPECT_EQ(pad.Receive(signature.size()), signature);
}

TEST(PadsimTest, ThePINPadAnswersByCommand) {
  const std::string block = LengthFrame('\xF7', "\x00"s + "1234FFFFFFFFFFFF");
  const std::string ack = "\x02\x00\x02\x06\x03\x07"s;
  {
    CPad pad({"--pad", "pin"});
    pad.Send(LengthFrame('\xF7', "\x00"s + "00"));
    EXPECT_EQ(pad.Receive(block.size()), block);
    pad.Send(LengthFrame('\xF8', "\x00"s + "Message"));
    EXPECT_EQ(pad.Receive(ack.size()), ack);
  }
  {
    CPad pad({"--pad", "pin", "--nak"});
    pad.Send(LengthFrame('\xF7', "\x00"s + "00"));
    EXPECT_EQ(pad.Receive(6), "\x02\x00\x02\x15\x03\x14"s);
  }
  {
    CPad pad({"--pad", "pin", "--wait-confirm"});
    pad.Send(LengthFrame('\xF7', "\x00"s + "00"));
    EXPECT_EQ(pad.Nothing(), "");
    // The same command with 0C as its one data byte releases the block held back until now.
    pad.Send("\x02\x00\x03\xF7\x0C\x03\xFB"s);
    EXPECT_EQ(pad.Receive(block.size()), block);
  }
}

TEST(PadsimTest, TheMultiPADAnswersWithItsCRCAndIgnoresTheCancel) {
  const std::string head = "\x00\xE1\x41\x0E\x01\x31"s;
  {
    CPad pad({"--pad", "multipad", "--answer", "0123"});
    pad.Send(MultiPADFrame(head, "Q"));
    const std::string answer = MultiPADFrame(head, "0123");
    EXPECT_EQ(pad.Receive(answer.size()), answer);
    pad.Send("\x02\x00\x0B\x01\x0E\x01\x31\x00\x00\xE6\xB7\x03"s);
    EXPECT_EQ(pad.Nothing(), "");
    // Silence alone could also mean that the cancel was lost on the line; the record shows that
    // the simulator took it in.
    EXPECT_TRUE(pad.Process().WaitForRecord("-- cancel"));
  }
  {
    CPad pad({"--pad", "multipad", "--empty-answer"});
    pad.Send(MultiPADFrame(head, "Q"));
    const std::string answer = MultiPADFrame(head, "");
    EXPECT_EQ(pad.Receive(answer.size()), answer);
  }
}

// The simulator expects 115200 Bd while the test's end is set to 9600, so even a well-formed frame
// must stay unanswered.
TEST(PadsimTest, AtAnotherLineSpeedThePadHearsNoise) {
  CPad pad({"--pad", "sign", "--speed", "115200"}, B9600);
  pad.Send(kInitialise);
  EXPECT_EQ(pad.Nothing(), "");
  EXPECT_TRUE(pad.Process().WaitForRecord("line noise at 9600 Bd"));
}

TEST(PadsimTest, ABadStrokeFileIsRefused) {
  const std::string szStrokes = ::testing::TempDir() + "padsim_bad_strokes.txt";
  // The first line is valid; 128 is one past the 127 that the stroke test uses successfully.
  std::ofstream(szStrokes) << "10 30\n128 0\n";
  EXPECT_EQ(zebtest::RunProgram({PADSIM_PATH, "--pad", "sign", "--strokes", szStrokes}), 2);
  EXPECT_EQ(zebtest::RunProgram({PADSIM_PATH, "--strokes", szStrokes}), 2) << "no --pad";
}

} // namespace
