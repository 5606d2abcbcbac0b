// catsim as a POS sees it: the simulator runs as a child process, the test
// opens its pseudo-terminal with plain termios and speaks the terminal's link
// protocol with frames built here by hand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace {

// Plays the POS against a simulator process and checks both the bytes on the line and the text
// record the simulator writes. Catsim starts the process and learns the pseudo-terminal's path
// from its first output line; PosLine opens that path and moves raw bytes. A usual exchange is ENQ
// answered by ACK, a request frame, a response frame, then ACK answered by EOT. Command line
// options bend single steps of it. Tests wait for the process to end before judging a finished
// record, and the reads have deadlines so that a silent simulator fails a test instead of hanging
// it.
constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, DLE = 0x10, NAK = 0x15, FS = 0x1C;
constexpr int kAnswerMs = 3000; // generous bound for an answer that must come
constexpr int kSilenceMs = 300; // how long an answer that must not come is looked for
const char kNow[] = "20240102030405";

using zebtest::MonotonicNowMs;
using zebtest::RemainingMs;

// XOR over the text and its ETX, with bit 5 then set, so the result cannot be a control code below
// 0x20. For "MO" and ETX: 4D ^ 4F ^ 03 = 01, which becomes 21.
char Lrc(const std::string& szTextAndEtx) {
  unsigned char uLrc = 0;
  for (unsigned char c : szTextAndEtx) uLrc ^= c;
  return static_cast<char>(uLrc | 0x20);
}

// STX stays outside the check while ETX is inside it: "MO" becomes 02 4D 4F 03 21.
std::string Frame(const std::string& szText) {
  std::string szBody = szText + ETX;
  return STX + szBody + Lrc(szBody);
}

std::string Join(const std::vector<std::string>& fields) {
  std::string szText;
  for (const std::string& szField : fields) szText += szField;
  return szText;
}

// The separator as a string, so that it can stand among the fields given to Join.
const std::string F(1, FS);

// Credit approval: 12000 = 1000 service + 1000 tax + 10000 taxable + 0.
std::string CreditRequest(const std::string& szWorkType, const std::string& szAmount) {
  // The partial amounts are fixed, so they add up for szAmount 12000 alone. The other amount used
  // below, 1004, serves to trigger a decline.
  return Join({szWorkType, F,           "1234567890", F,           "00", F,  szAmount, F,  "1000",
               F,          "000001000", "000010000",  "000000000", F,    "", F,        "", F,
               "1",        F,           "",           F,           "",   F,  "",       F});
}

// Gives one part more than there are separators, empty ones included: a trailing FS yields an
// empty last part, and an empty text yields one empty part.
std::vector<std::string> SplitFs(const std::string& szText) {
  std::vector<std::string> parts(1);
  for (char c : szText) {
    if (c == FS)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The simulator process; its first stdout line is the slave path.
class Catsim {
public:
  explicit Catsim(std::vector<std::string> args) {
    char szFolder[] = "/tmp/catsim-test-XXXXXX";
    m_szFolder = mkdtemp(szFolder);
    m_szRecord = m_szFolder + "/record.txt";
    // The common options go in front of the test's own. The fixed --now makes the authorization
    // date in a response predictable.
    args.insert(args.begin(), {CATSIM_PATH, "--record", m_szRecord, "--now", kNow});
    m_pid = zebtest::SpawnWithStdout(args, m_fdOut);
    EXPECT_GT(m_pid, 0) << "catsim did not start";
    // Waits until the simulator has its terminal ready. The path stays empty when the process ends
    // without printing a line, which the bad scenario test relies on.
    m_szSlave = ReadFirstLine();
  }

  ~Catsim() {
    // A process already collected by WaitExit is not signalled again. The record is removed before
    // its folder because rmdir takes only an empty one.
    if (m_pid > 0) Stop();
    if (m_fdOut >= 0) close(m_fdOut);
    unlink(m_szRecord.c_str());
    rmdir(m_szFolder.c_str());
  }

  const std::string& Slave() const { return m_szSlave; }
  const std::string& Folder() const { return m_szFolder; }
  std::string Record() const { return zebtest::ReadText(m_szRecord); }

  // SIGTERM and the exit status; -1 when it did not end in time.
  int Stop() {
    if (m_pid > 0) kill(m_pid, SIGTERM);
    return WaitExit(kAnswerMs);
  }

  // Waits for the process to end on its own: its stdout closes then.
  int WaitExit(int iTimeoutMs) {
    // Once the process has been collected, its id may belong to another one, so later calls return
    // the stored status.
    if (m_pid <= 0) return m_iStatus;
    long long llDeadline = MonotonicNowMs() + iTimeoutMs;
    char buffer[256];
    for (;;) {
      pollfd fd{m_fdOut, POLLIN, 0};
      if (poll(&fd, 1, RemainingMs(llDeadline)) <= 0) return -1;
      // Output still in the pipe is read and dropped, which keeps the child from blocking on a
      // full pipe. End of file means that it has closed its stdout.
      if (read(m_fdOut, buffer, sizeof buffer) <= 0) break;
    }
    int iStatus = 0;
    waitpid(m_pid, &iStatus, 0);
    m_pid = -1;
    // A death by signal is reported as the shell does it: 143 for an unhandled SIGTERM. A Stop()
    // that returns 0 therefore shows that the simulator caught the signal and ended in order.
    m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    return m_iStatus;
  }

private:
  std::string ReadFirstLine() {
    std::string szLine;
    long long llDeadline = MonotonicNowMs() + kAnswerMs;
    char c = 0;
    // A timeout or end of file leaves the loop with what has come so far, so a partial line is
    // returned as it is.
    while (szLine.empty() || szLine.back() != '\n') {
      pollfd fd{m_fdOut, POLLIN, 0};
      if (poll(&fd, 1, RemainingMs(llDeadline)) <= 0 || read(m_fdOut, &c, 1) != 1) break;
      szLine += c;
    }
    if (!szLine.empty() && szLine.back() == '\n') szLine.pop_back();
    return szLine;
  }

  pid_t m_pid = -1;
  int m_fdOut = -1;
  int m_iStatus = -1;
  std::string m_szFolder, m_szRecord, m_szSlave;
};

speed_t SpeedCode(int iBaudrate) {
  switch (iBaudrate) {
  case 19200:
    return B19200;
  case 57600:
    return B57600;
  case 115200:
    return B115200;
  // Any speed not listed above falls back to 9600; a test with another speed needs its own case
  // here.
  default:
    return B9600;
  }
}

// The POS end of the line, as a serial driver would set it up.
class PosLine {
public:
  explicit PosLine(const std::string& szPath, int iBaudrate = 9600) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. O_NONBLOCK
    // keeps reads and writes from hanging; waiting is done by poll with a time limit.
    m_fd = open(szPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(m_fd, 0) << szPath;
    SetSpeed(iBaudrate);
  }
  ~PosLine() {
    if (m_fd >= 0) close(m_fd);
  }

  void SetSpeed(int iBaudrate) {
    termios tio{};
    ASSERT_EQ(tcgetattr(m_fd, &tio), 0);
    // Raw mode matters for this protocol: in the usual line mode 03 and 04 would act as interrupt
    // and end of file, and echo would send the simulator's bytes back to it.
    cfmakeraw(&tio);
    cfsetispeed(&tio, SpeedCode(iBaudrate));
    cfsetospeed(&tio, SpeedCode(iBaudrate));
    ASSERT_EQ(tcsetattr(m_fd, TCSANOW, &tio), 0);
  }

  void Send(const std::string& szBytes) {
    ASSERT_EQ(write(m_fd, szBytes.data(), szBytes.size()), static_cast<ssize_t>(szBytes.size()));
  }

  // One byte, or nothing when the deadline passes or the line is gone.
  std::optional<char> ReadByte(int iTimeoutMs) {
    pollfd fd{m_fd, POLLIN, 0};
    char c = 0;
    // A closed line makes poll return, and the read then yields no byte, so a hang-up ends the
    // callers' loops without waiting for the deadline.
    if (poll(&fd, 1, iTimeoutMs) <= 0 || read(m_fd, &c, 1) != 1) return std::nullopt;
    return c;
  }

  // Bytes up to and including the LRC after the first ETX.
  std::string ReadFrame(int iTimeoutMs = kAnswerMs) {
    std::string szFrame;
    // One deadline covers the whole frame; it does not start afresh with each byte.
    long long llDeadline = MonotonicNowMs() + iTimeoutMs;
    while (std::optional<char> c = ReadByte(RemainingMs(llDeadline))) {
      szFrame += *c;
      // The byte after the first ETX is taken as the LRC. A response with ETX inside its text
      // would be cut short here, so such a test must use ReadFor.
      if (szFrame.size() >= 2 && szFrame[szFrame.size() - 2] == ETX) break;
    }
    return szFrame;
  }

  // Everything that arrives within the time.
  std::string ReadFor(int iMs) {
    std::string szBytes;
    long long llDeadline = MonotonicNowMs() + iMs;
    while (std::optional<char> c = ReadByte(RemainingMs(llDeadline))) szBytes += *c;
    return szBytes;
  }

  bool Readable(int iTimeoutMs) {
    // Takes nothing from the line, so a byte found here is still there for the next read. A
    // hang-up also counts as readable.
    pollfd fd{m_fd, POLLIN, 0};
    return poll(&fd, 1, iTimeoutMs) > 0;
  }

  int Fd() const { return m_fd; }

private:
  int m_fd = -1;
};

// The text of a frame after checking its envelope and LRC.
std::string CheckedText(const std::string& szFrame) {
  EXPECT_GE(szFrame.size(), 4u);
  // EXPECT_GE does not stop the function, and the size arithmetic below would wrap around on a
  // shorter frame.
  if (szFrame.size() < 4) return "";
  EXPECT_EQ(szFrame.front(), STX);
  EXPECT_EQ(szFrame[szFrame.size() - 2], ETX);
  // For the five bytes 02 4D 4F 03 21, size - 2 covers 4D 4F 03, the part under the LRC, and size
  // - 3 below leaves the text "MO".
  EXPECT_EQ(szFrame.back(), Lrc(szFrame.substr(1, szFrame.size() - 2))) << "LRC";
  return szFrame.substr(1, szFrame.size() - 3);
}

void Enquire(PosLine& line) {
  line.Send(std::string(1, ENQ));
  EXPECT_EQ(line.ReadByte(kAnswerMs), ACK);
}

TEST(Catsim, CreditApprovalRoundTrip) {
  Catsim catsim({"--once"});
  PosLine line(catsim.Slave());
  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "12000")));
  std::string szText = CheckedText(line.ReadFrame());
  ASSERT_EQ(szText.substr(0, 2), "D6");
  // The two characters of the work type are cut off first, so index 1 is the field after the first
  // separator.
  std::vector<std::string> fields = SplitFs(szText.substr(2));
  ASSERT_EQ(fields.size(), 32u) << "61 fields: 31 separators";
  EXPECT_EQ(fields[1], "1234567890") << "Business Number";
  EXPECT_EQ(fields[2], "0000") << "Response Code";
  EXPECT_EQ(fields[3], "940915******1234") << "Card Data";
  EXPECT_EQ(fields[4], "00") << "Installment Period";
  EXPECT_EQ(fields[5], kNow) << "Authorization Date";
  EXPECT_EQ(fields[7], "12000") << "Transaction Amount";
  EXPECT_EQ(fields[8], "30000001") << "Authorization Number";
  EXPECT_EQ(fields[25], "국민카드") << "Issuer Name, CP949 on the line";
  EXPECT_EQ(fields[27], "") << "no signature by default";
  line.Send(std::string(1, ACK));
  EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);
  // The process has to be gone before the record is read, or its last lines might still be
  // missing.
  EXPECT_EQ(catsim.WaitExit(kAnswerMs), 0) << "--once ends after the exchange";
  std::string szRecord = catsim.Record();
  EXPECT_NE(szRecord.find("RX 05 | ENQ"), std::string::npos);
  EXPECT_NE(szRecord.find("TX 06 | ACK"), std::string::npos);
  EXPECT_NE(szRecord.find("frame D6 (RurezaruRizi_Tell/CreditAuth_D6), LRC ok"), std::string::npos);
  EXPECT_NE(szRecord.find(". Transaction Amount = \"12000\""), std::string::npos);
  EXPECT_NE(szRecord.find(". Taxable Amount = \"000010000\""), std::string::npos);
  EXPECT_NE(szRecord.find("RX 06 | ACK"), std::string::npos);
  EXPECT_NE(szRecord.find("TX 04 | EOT"), std::string::npos);
}

TEST(Catsim, RecordIsUtf8TextWithTheWireBytesInHex) {
  Catsim catsim({"--once"});
  PosLine line(catsim.Slave());
  Enquire(line);
  // A CP949 value on the wire: the bytes B0 A1 are the letter U+AC00.
  std::string szRequest = CreditRequest("D6", "12000");
  // Two digits give way to the two bytes of one CP949 letter, so the field keeps its length and
  // "34567890" follows the letter.
  szRequest.replace(szRequest.find("1234567890"), 2, "\xB0\xA1");
  line.Send(Frame(szRequest));
  CheckedText(line.ReadFrame());
  line.Send(std::string(1, ACK));
  EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);
  EXPECT_EQ(catsim.WaitExit(kAnswerMs), 0);
  const std::string szRecord = catsim.Record();
  // The literal is split because a hex escape takes every hex digit that follows; joined, the
  // digits of the number would be read into \x80.
  EXPECT_NE(szRecord.find(". Business Number = \"\xEA\xB0\x80"
                          "34567890\""),
            std::string::npos)
      << szRecord;
  EXPECT_EQ(szRecord.find("\xB0\xA1"), std::string::npos) << "no CP949 left in the record";
  EXPECT_NE(szRecord.find("RX 02 44 36 1C B0 A1 33 34"), std::string::npos) << "the wire's bytes in hex";
}

TEST(Catsim, EveryWorkFamilyGetsItsAnswer) {
  struct Case {
    const char* szName;
    std::string szRequest;
    size_t nSeparators; // 0: the answer is EOT
    size_t nCodeField;  // index of "Response Code" after splitting at FS, 0 for none
  };
  // The print and image requests carry a four-digit length before their data. The image data holds
  // ETX bytes, so a simulator that ended the frame at the first ETX would fail this case.
  const Case cases[] = {
      {"cash receipt",
       Join({"K6", F, "1234567890", F, "00", F, "5000", F, F, "000000000000000000000000000", F, F, F, "1", F,
             F, F, F}),
       27, 2},
      {"point", Join({"MQ", F, "1234567890", F, "", F, "", F, F, F, "01", F, F, "1", F, F, F}), 27, 2},
      {"cash IC", Join({"A1", F, "1234567890", F, "00", F, F, F, "5000", F, "1", F, F}), 19, 2},
      {"download", Join({"DL", F, "1234567890", F, "0000012345", F}), 9, 1},
      {"sign", Join({"UE", F, "90012345", "000001", "9409151234561234", F, "sign", F, F, F, F}), 4, 0},
      {"PIN", Join({"UP", F, "90012345", F, F, F, "9409151234561234", F, "0", F, F, F}), 3, 0},
      {"print", Join({"F3", "0003", "AB\x0A"}), 0, 0},
      {"image with ETX in its data", Join({"IU", "0008", std::string("\x02\x00\x03\x00\x03\x03\x00\x03", 8)}),
       0, 0},
      {"cash box", "MO", 0, 0},
  };
  // One simulator without --once serves all the cases in turn, so each must leave the link ready
  // for the next ENQ.
  Catsim catsim({});
  PosLine line(catsim.Slave());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    Enquire(line);
    line.Send(Frame(c.szRequest));
    if (c.nSeparators == 0) {
      EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);
      // These works get a bare EOT, which already closes the exchange; there is no frame to
      // acknowledge.
      continue;
    }
    std::string szText = CheckedText(line.ReadFrame());
    EXPECT_EQ(szText.substr(0, 2), c.szRequest.substr(0, 2));
    std::vector<std::string> fields = SplitFs(szText.substr(2));
    ASSERT_EQ(fields.size(), c.nSeparators + 1);
    if (c.nCodeField != 0) {
      EXPECT_EQ(fields[c.nCodeField], "0000");
    }
    line.Send(std::string(1, ACK));
    EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);
  }
  EXPECT_EQ(catsim.Stop(), 0);
  std::string szRecord = catsim.Record();
  // The mask keeps the first six and last four digits. The two checks after this one make sure the
  // full number appears neither as text nor in the hex dump of the wire.
  EXPECT_NE(szRecord.find(". Card Data = \"940915******1234\""), std::string::npos) << "masked in the record";
  EXPECT_EQ(szRecord.find("9409151234561234"), std::string::npos);
  EXPECT_EQ(szRecord.find("39 34 30 39 31 35 31 32 33 34 35 36 31 32 33 34"), std::string::npos);
  // Four of the eight data bytes count as the image: the last four, 03 03 00 03.
  EXPECT_NE(szRecord.find(". ImageData = \"4 bytes: 03 03 00 03\""), std::string::npos);
}

TEST(Catsim, WrongLrcUntilTheThirdSend) {
  Catsim catsim({"--bad-lrc", "2"});
  PosLine line(catsim.Slave());
  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "12000")));
  // Two sends carry a wrong LRC. Each NAK asks for the frame again, and the ACK for the third lets
  // the exchange end with EOT.
  for (int iSend = 1; iSend <= 3; ++iSend) {
    std::string szFrame = line.ReadFrame();
    ASSERT_GE(szFrame.size(), 4u);
    bool bLrcOk = szFrame.back() == Lrc(szFrame.substr(1, szFrame.size() - 2));
    EXPECT_EQ(bLrcOk, iSend == 3) << "send " << iSend;
    EXPECT_EQ(szFrame.back() & 0x20, 0x20) << "even a wrong LRC has bit 5 set";
    line.Send(std::string(1, bLrcOk ? ACK : NAK));
  }
  EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);
  EXPECT_EQ(catsim.Stop(), 0);
  std::string szRecord = catsim.Record();
  // Repeats are counted from the second send, so send 2 is repeat 1, still wrong, and send 3 is
  // repeat 2.
  EXPECT_NE(szRecord.find("frame D6 response, LRC wrong, repeat 1"), std::string::npos);
  EXPECT_NE(szRecord.find("frame D6 response, repeat 2"), std::string::npos);
}

TEST(Catsim, TerminalCancelWithAndWithoutReason) {
  {
    // The inner block ends the first simulator and its line before the second starts. Reading for
    // the whole period proves that nothing follows the DLE.
    Catsim catsim({"--dle"});
    PosLine line(catsim.Slave());
    Enquire(line);
    line.Send(Frame(CreditRequest("D6", "12000")));
    EXPECT_EQ(line.ReadFor(kSilenceMs), std::string(1, DLE));
  }
  Catsim catsim({"--dle-message", "카드 읽기 실패"});
  PosLine line(catsim.Slave());
  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "12000")));
  // With a message, the DLE comes first and a frame of type EE carries the text.
  EXPECT_EQ(line.ReadByte(kAnswerMs), DLE);
  EXPECT_EQ(CheckedText(line.ReadFrame()), Join({"EE", F, "카드 읽기 실패", F}));
}

TEST(Catsim, SilenceUntilThePosCancels) {
  Catsim catsim({"--silence", "--once"});
  PosLine line(catsim.Slave());
  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "12000")));
  EXPECT_FALSE(line.Readable(kSilenceMs));
  line.Send(std::string(3, DLE));
  EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);
  // A cancelled exchange counts as the one that --once waits for.
  EXPECT_EQ(catsim.WaitExit(kAnswerMs), 0);
  EXPECT_NE(catsim.Record().find("RX 10 10 10 | DLE DLE DLE: the POS cancels"), std::string::npos);
}

TEST(Catsim, TrickledResponseIsSpreadOverTime) {
  constexpr int kGapMs = 5;
  Catsim catsim({"--trickle", std::to_string(kGapMs)});
  PosLine line(catsim.Slave());
  Enquire(line);
  // The clock starts before the request is sent, so the measured time cannot come out shorter than
  // the pauses.
  long long llSent = MonotonicNowMs();
  line.Send(Frame(CreditRequest("D6", "12000")));
  // At 5 ms a byte, the default limit of 3000 ms would run out after about 600 bytes.
  std::string szFrame = line.ReadFrame(30000);
  long long llElapsed = MonotonicNowMs() - llSent;
  CheckedText(szFrame);
  // The last byte cannot leave before the pauses have passed (2 ms for the
  // millisecond clocks on both sides).
  EXPECT_GE(llElapsed, static_cast<long long>(szFrame.size() - 1) * kGapMs - 2);
  EXPECT_NE(catsim.Record().find("frame D6 response, trickled"), std::string::npos);
}

TEST(Catsim, AnswersOnlyAtItsLineSpeed) {
  Catsim catsim({"--speed", "57600"});
  PosLine line(catsim.Slave());
  // The line stays open while its speed changes, so the last step shows that ignored enquiries do
  // not stop the simulator from answering at its own speed.
  for (int iBaudrate : {9600, 19200}) {
    line.SetSpeed(iBaudrate);
    line.Send(std::string(1, ENQ));
    EXPECT_FALSE(line.Readable(kSilenceMs)) << iBaudrate;
  }
  line.SetSpeed(57600);
  Enquire(line);
  EXPECT_EQ(catsim.Stop(), 0);
  EXPECT_NE(catsim.Record().find("the POS runs the line at 19200 Bd, the terminal at 57600 Bd; ignored"),
            std::string::npos);
}

TEST(Catsim, HangUpMidFrameDropsTheLineAndTheLink) {
  // The link gets a folder of its own, because its path must be known before the Catsim object
  // creates its folder.
  char szFolder[] = "/tmp/catsim-ports-XXXXXX";
  ASSERT_NE(mkdtemp(szFolder), nullptr);
  const std::string szLink = std::string(szFolder) + "/COM3";
  Catsim catsim({"--link", szLink, "--hangup-after", "10"});
  struct stat st {};
  ASSERT_EQ(lstat(szLink.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  {
    PosLine line(szLink);
    Enquire(line);
    line.Send(Frame(CreditRequest("D6", "12000")));
    std::string szPart;
    while (std::optional<char> c = line.ReadByte(kAnswerMs)) szPart += *c;
    // STX, "D6", FS and six digits make 1 + 2 + 1 + 6 = 10 bytes.
    EXPECT_EQ(szPart, STX + std::string("D6") + F + "123456") << "the first 10 bytes, then the line is gone";
  }
  EXPECT_EQ(catsim.WaitExit(kAnswerMs), 0);
  // lstat looks at the link itself, so a link left dangling would still be found and fail the
  // check.
  EXPECT_NE(lstat(szLink.c_str(), &st), 0) << "the link goes with the line";
  rmdir(szFolder);
}

TEST(Catsim, AnswerShapes) {
  struct Case {
    std::vector<std::string> args;
    std::string szExpected; // prefix of what follows the request
  };
  // The noise is given with its length of 3 because it contains a zero byte, at which a plain
  // literal would end.
  const Case cases[] = {
      {{"--eot"}, std::string(1, EOT)},
      {{"--nak"}, std::string(1, NAK)},
      {{"--ack"}, std::string(1, ACK)},
      {{"--noise", "FF0005"}, std::string("\xFF\x00\x05", 3) + STX + "D6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Catsim catsim(c.args);
    PosLine line(catsim.Slave());
    Enquire(line);
    line.Send(Frame(CreditRequest("D6", "12000")));
    // Read by time and not by frame, since three of the answers are single bytes and the fourth
    // has noise before its STX. Just the expected prefix is compared.
    std::string szAnswer = line.ReadFor(kSilenceMs);
    EXPECT_EQ(szAnswer.substr(0, c.szExpected.size()), c.szExpected);
    EXPECT_EQ(catsim.Stop(), 0);
  }
}

TEST(Catsim, EtxInsideTheResponseText) {
  Catsim catsim({"--etx-inside"});
  PosLine line(catsim.Slave());
  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "12000")));
  // ReadFrame would stop at the inner ETX, so everything that arrives within the time is taken as
  // the frame.
  std::string szAll = line.ReadFor(kSilenceMs * 2);
  size_t nFirstEtx = szAll.find(ETX);
  ASSERT_NE(nFirstEtx, std::string::npos);
  // The closing ETX stands at size - 2; a first ETX before that place must belong to the text.
  EXPECT_LT(nFirstEtx, szAll.size() - 2) << "an ETX stands inside the text";
  EXPECT_EQ(szAll[szAll.size() - 2], ETX);
  EXPECT_EQ(szAll.back(), Lrc(szAll.substr(1, szAll.size() - 2))) << "the LRC covers the whole text";
}

TEST(Catsim, EnquiryRefused) {
  Catsim catsim({"--enq-nak"});
  PosLine line(catsim.Slave());
  line.Send(std::string(1, ENQ));
  EXPECT_EQ(line.ReadByte(kAnswerMs), NAK);
}

TEST(Catsim, ScenarioFileAndTriggersChooseByExchangeWorkAndValue) {
  char szPath[] = "/tmp/catsim-scenario-XXXXXX";
  int fd = mkstemp(szPath);
  ASSERT_GE(fd, 0);
  // The first rule applies by position and the second by work type. The third exchange, a D6,
  // matches neither and so shows the built-in behaviour.
  const std::string szScenario = "# first approval gets its own code\n"
                                 "exchange=1 : code 1234; set Display=\"첫 거래\"\n"
                                 "\n"
                                 "work=D7 : nak\n";
  ASSERT_EQ(write(fd, szScenario.data(), szScenario.size()), static_cast<ssize_t>(szScenario.size()));
  close(fd);
  Catsim catsim({"--scenario", szPath, "--count", "3"});
  PosLine line(catsim.Slave());

  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "12000")));
  std::vector<std::string> fields = SplitFs(CheckedText(line.ReadFrame()));
  ASSERT_GT(fields.size(), 14u);
  EXPECT_EQ(fields[2], "1234");
  EXPECT_EQ(fields[14], "첫 거래") << "Display, a UTF-8 scenario text sent as CP949";
  line.Send(std::string(1, ACK));
  EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);

  Enquire(line);
  line.Send(Frame(CreditRequest("D7", "12000")));
  EXPECT_EQ(line.ReadByte(kAnswerMs), NAK);

  Enquire(line);
  line.Send(Frame(CreditRequest("D6", "1004")));
  fields = SplitFs(CheckedText(line.ReadFrame()));
  ASSERT_GT(fields.size(), 2u);
  EXPECT_EQ(fields[2], "8035") << "the built-in decline amount";
  line.Send(std::string(1, ACK));
  EXPECT_EQ(line.ReadByte(kAnswerMs), EOT);

  // The refused D7 had no response frame and no EOT, yet it counts: the process ends after three
  // exchanges only if it is one of them.
  EXPECT_EQ(catsim.WaitExit(kAnswerMs), 0) << "--count 3";
  unlink(szPath);
}

TEST(Catsim, BadScenarioLineIsRefusedWithItsPlace) {
  char szPath[] = "/tmp/catsim-scenario-XXXXXX";
  int fd = mkstemp(szPath);
  ASSERT_GE(fd, 0);
  // The first line is valid and the second names an unknown action, so one bad line is enough to
  // refuse the whole file.
  const std::string szScenario = "* : bad-lrc 1\nwork=D6 : explode\n";
  ASSERT_EQ(write(fd, szScenario.data(), szScenario.size()), static_cast<ssize_t>(szScenario.size()));
  close(fd);
  Catsim catsim({"--scenario", szPath});
  // The process starts but ends with status 2 before it prints a path, so there is no line to
  // open.
  EXPECT_EQ(catsim.Slave(), "");
  EXPECT_EQ(catsim.WaitExit(kAnswerMs), 2);
  unlink(szPath);
}

} // namespace
