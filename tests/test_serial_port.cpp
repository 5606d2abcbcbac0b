/*
 * Exercises CRunExecute_Serial and the port-name helpers over a pseudo-terminal, so that opens,
 * line settings, transfers and hang-ups run through the system without hardware. A test opens a
 * port on the slave path and plays the remote device through the peer object. Received bytes reach
 * the port's ring from its watch thread, so tests wait on the instance's signal for a condition
 * before they look at the queue. Outcomes are then read from three places: the port's state, the
 * error text in the run record, and the log. Ports are locals of the tests, built on a record that
 * outlives them.
 */
#include <gtest/gtest.h>

#include <sys/file.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "PtyPeer.h"
#include "TestSupport.h"
#include "ZEB_Module.h"
#include "cat/RunExecute_Serial.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "support/Utility.h"

using ptytest::CPty;

namespace {

constexpr int kQueueSize = CRunExecute_Serial::RECV_QUEUE_SIZE;

// Gives each test a fresh run record inside the module folder that the base class sets up. The
// base must be set up first and torn down last, because the record is created and destroyed
// between the two.
class SerialPortTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
    // After the record, whose parameters set the log option.
    SetLogOptionText("SY.COM.");
  }
  void TearDown() override {
    m_pInfo.reset();
    ModuleFolderTest::TearDown();
  }

  CRun_ProcInfo& Info() { return *m_pInfo; }

  // Sleeps on the instance's signal, which the port raises whenever it
  // received bytes or changed state, until the condition holds.
  bool WaitFor(const std::function<bool()>& condition) {
    // One deadline covers the whole wait, so repeated wake-ups that leave the condition false
    // cannot extend it. The condition is tested before the deadline, which lets a condition that
    // already holds succeed without sleeping.
    const zeb::platform::Deadline patience(ptytest::kPatienceMs);
    while (!condition()) {
      if (patience.Passed()) return false;
      Info().exchangeSignal.WaitUntil(patience);
    }
    return true;
  }

  // The hexadecimal text of every "[READ]" line, joined.
  std::string ReadTrace() {
    // Joining the pieces makes the result independent of how the system split the bytes over
    // reads: "06;" and "00;02;" give the same text as one read of three bytes.
    std::string szTrace;
    const std::string szLogs = Logs();
    for (std::size_t i = szLogs.find("[READ] ["); i != std::string::npos;
         i = szLogs.find("[READ] [", i + 1)) {
      // Searching from i + 7, the bracket that opens the count, skips the "] " of the tag itself.
      // In "[READ] [3] 06;00;02;|" the match is then the end of "[3]", and the text runs from
      // there to the bar. A "[0] |" line adds nothing.
      const std::size_t iStart = szLogs.find("] ", i + 7) + 2;
      szTrace += szLogs.substr(iStart, szLogs.find('|', iStart) - iStart);
    }
    return szTrace;
  }

  // Held by pointer so that its lifetime can start after the base SetUp and end before the base
  // TearDown.
  std::unique_ptr<CRun_ProcInfo> m_pInfo;
};

std::size_t Count(const std::string& szText, const std::string& szPart) {
  std::size_t n = 0;
  for (std::size_t i = szText.find(szPart); i != std::string::npos; i = szText.find(szPart, i + 1)) ++n;
  return n;
}

} // namespace

TEST_F(SerialPortTest, OpensWritesReceivesAndCloses) {
  CPty pty;
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.PortName(), pty.SlavePath());
  EXPECT_EQ(port.BaudRate(), 9600u);

  EXPECT_EQ(port.WriteComm("\x05", 1), 1);
  EXPECT_EQ(pty.Receive(1), "\x05");

  // The explicit length is needed because of the zero byte; without it the string would end after
  // 0x06. The zero must also arrive in the queue as ordinary data.
  pty.Send(std::string("\x06\x00\x02", 3));
  ASSERT_TRUE(WaitFor([&] { return port.QueueGetSize() == 3; }));
  std::uint8_t c = 0xFF;
  for (std::uint8_t expected : {0x06, 0x00, 0x02}) {
    ASSERT_TRUE(port.QueueGetByte(c));
    EXPECT_EQ(c, expected);
  }
  EXPECT_FALSE(port.QueueGetByte(c));

  port.CommPortClose();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(Info().szError, "");
  // Taken after the close, so that the one copy holds the lines of the opening, the transfer and
  // the closing.
  const std::string szLogs = Logs();
  const std::string szPort = pty.SlavePath();
  EXPECT_NE(szLogs.find("CommPortOpen() Port[" + szPort + "], Baudrate[9600] 시도"), std::string::npos);
  EXPECT_NE(szLogs.find("[Serial Controller] :: 포트 체크! [닫힘]"), std::string::npos);
  EXPECT_NE(szLogs.find("CommPortOpen() Port[" + szPort + "], Baudrate[9600] 성공"), std::string::npos);
  EXPECT_NE(szLogs.find("[COM.]\t[WRITE] [1] 05;|"), std::string::npos);
  EXPECT_NE(szLogs.find("[COM.]\t[READ] [0] |"), std::string::npos) << "the read that ends a drain";
  EXPECT_EQ(ReadTrace(), "06;00;02;");
  EXPECT_NE(szLogs.find("CommPortClose() Port[" + szPort + "], Baudrate[9600] 시도"), std::string::npos);
  EXPECT_NE(szLogs.find("[Serial Controller] :: 포트 닫음! [" + szPort + "]"), std::string::npos);
  EXPECT_NE(szLogs.find("CommPortClose() Port[" + szPort + "], Baudrate[9600] 성공"), std::string::npos);
}

TEST_F(SerialPortTest, SetsRawEightNOneAtEveryListedSpeed) {
  const struct {
    std::uint32_t dwRate;
    speed_t speed;
  } rates[] = {{9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  CPty pty;
  for (const auto& rate : rates) {
    // The port is destroyed at the end of each round without an explicit close, so the next
    // round's open also depends on the destructor having released the device.
    CRunExecute_Serial port(Info());
    ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), rate.dwRate), ZEB_OK) << rate.dwRate;
    EXPECT_EQ(pty.Speed(), rate.speed) << rate.dwRate;
    const termios line = pty.Line();
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // With these flags set, the line would swallow the bytes 0x11 and 0x13 as flow control, turn a
    // carriage return into a newline, or cut off the eighth bit. Binary data needs them off.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    // Canonical mode would hold bytes back until a line end, echo would send them back to the
    // device, and ISIG would turn bytes such as 0x03 into signals.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
  }
  EXPECT_EQ(Info().szError, "");
}

TEST_F(SerialPortTest, RefusesRatesOutsideTheList) {
  CPty pty;
  // 4800 is a rate that termios knows, so its refusal shows that the port's own list decides and
  // not what the system supports.
  for (std::uint32_t dwRate : {0u, 4800u, 12345u}) {
    // The record is shared by all rounds, and the comparison below is for the whole text, so the
    // message of the previous round has to go first.
    Info().szError.clear();
    CRunExecute_Serial port(Info());
    EXPECT_EQ(port.CommPortOpen(pty.SlavePath(), dwRate), ZEB_ERR_PORT_OPEN) << dwRate;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Info().szError, "[Serial Controller] :: DCB 설정을 저장하는 중에 오류... \r\n") << dwRate;
    port.CommPortClose(); // the half-open port
  }
  // Nothing of the refused opens holds the device any more.
  CRunExecute_Serial port(Info());
  EXPECT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
}

TEST_F(SerialPortTest, OpeningAnOpenPortKeepsPortAndRate) {
  CPty pty;
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
  // The second open reports success but ignores both arguments: name, rate and the line's actual
  // speed stay those of the first open. Changing the rate therefore takes a close first.
  EXPECT_EQ(port.CommPortOpen("/dev/zeb-elsewhere", 115200), ZEB_OK);
  EXPECT_EQ(port.PortName(), pty.SlavePath());
  EXPECT_EQ(port.BaudRate(), 9600u);
  EXPECT_EQ(pty.Speed(), static_cast<speed_t>(B9600));
  EXPECT_NE(Logs().find("[Serial Controller] :: 포트 체크! [열림]"), std::string::npos);
  EXPECT_NE(Logs().find("CommPortCheck() == true"), std::string::npos);
}

TEST_F(SerialPortTest, APortHeldElsewhereIsRefusedTwice) {
  CPty pty;
  const std::string szExpectedStart =
      "[Serial Controller] :: CreateFile(), GetLastError() == ACCESS_DENIED\r\n"
      "[Serial Controller] :: COM Port Open 중에 오류... [" +
      pty.SlavePath() + "][";
  // Uses its own record, so the refusal's text stays apart from the holder's record. The error
  // number is checked separately because it depends on which guard stops the open.
  const auto expectRefused = [&](const char* szHolder) {
    CRun_ProcInfo other(2);
    CRunExecute_Serial port(other);
    EXPECT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_ERR_PORT_OPEN) << szHolder;
    // A failed ASSERT leaves only this lambda, which is enough to keep substr() from being called
    // with a start beyond a shorter text.
    ASSERT_TRUE(other.szError.starts_with(szExpectedStart)) << szHolder << ": " << other.szError;
    const std::string szNumber = other.szError.substr(szExpectedStart.size());
    // On Linux 11 is EAGAIN, the answer of a non-blocking flock() on a locked file, and 16 is
    // EBUSY, the answer of open() on a terminal in exclusive mode.
    EXPECT_TRUE(szNumber == "11]\r\n" || szNumber == "16]\r\n") << szHolder << ": " << szNumber;
  };
  {
    CRunExecute_Serial holder(Info());
    ASSERT_EQ(holder.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
    expectRefused("another instance");
  }
  {
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // A flock() lock belongs to the open file description, not to the process. The port's own
    // descriptor therefore conflicts with this one just as if another program held it.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    expectRefused("another program");
    ::close(fd);
  }
  // Both holders are gone by now, so this open shows that the refused attempts left no lock behind
  // either.
  CRun_ProcInfo later(3);
  CRunExecute_Serial port(later);
  EXPECT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK) << later.szError;
}

TEST_F(SerialPortTest, AMissingDeviceNamesThePortAndTheSystemError) {
  // The second name maps to /dev/ttyS249. The message must still show the name as the caller gave
  // it, followed by 2, which is ENOENT.
  const struct { const char* szName; } cases[] = {{"/dev/zeb-no-such-port"}, {"\\\\.\\COM250"}};
  for (const auto& c : cases) {
    Info().szError.clear();
    CRunExecute_Serial port(Info());
    EXPECT_EQ(port.CommPortOpen(c.szName, 9600), ZEB_ERR_PORT_OPEN);
    EXPECT_EQ(Info().szError,
              std::string("[Serial Controller] :: COM Port Open 중에 오류... [") + c.szName + "][2]\r\n");
  }
}

// COMn stands for /dev/ttyS(n-1), so COM12 gives ttyS11, unless the module folder has a link
// ports/COMn, which takes precedence. Lower-case "com3" finds the upper-case link. Names that fit
// no rule, such as COM0 with no number below it, come back unchanged.
TEST_F(SerialPortTest, PortNamesResolveToDevicePaths) {
  std::filesystem::create_directories(m_szFolder + "ports");
  std::filesystem::create_symlink("/dev/null", m_szFolder + "ports/COM3");
  const struct {
    const char* szName;
    std::string szDevice;
  } cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"\\\\.\\COM1", "/dev/ttyS0"},
      {"\\\\.\\COM12", "/dev/ttyS11"},
      {"COM2", "/dev/ttyS1"},
      {"\\\\.\\com3", m_szFolder + "ports/COM3"},
      {"\\\\.\\COM3", m_szFolder + "ports/COM3"},
      {"\\\\.\\COM0", "\\\\.\\COM0"},
      {"\\\\.\\COM", "\\\\.\\COM"},
      {"\\\\.\\COM1x", "\\\\.\\COM1x"},
      {"ttyS0", "ttyS0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zeb::platform::ResolveSerialPortName(c.szName), c.szDevice) << c.szName;
}

TEST_F(SerialPortTest, OpensAComPortThroughItsLinkInTheModuleFolder) {
  CPty pty;
  std::filesystem::create_directories(m_szFolder + "ports");
  std::filesystem::create_symlink(pty.SlavePath(), m_szFolder + "ports/COM4");
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen("\\\\.\\COM4", 19200), ZEB_OK) << Info().szError;
  // The port keeps reporting the requested name, while the speed and the byte below show that the
  // link's target was really opened.
  EXPECT_EQ(port.PortName(), "\\\\.\\COM4");
  EXPECT_EQ(pty.Speed(), static_cast<speed_t>(B19200));
  EXPECT_EQ(port.WriteComm("\x05", 1), 1);
  EXPECT_EQ(pty.Receive(1), "\x05");
}

TEST_F(SerialPortTest, RingHoldsOneByteLessThanItsSize) {
  CRunExecute_Serial port(Info());
  std::uint8_t c = 0;
  EXPECT_FALSE(port.QueueGetByte(c));
  EXPECT_EQ(port.QueueGetSize(), 0);
  // Move the indices near the end so that the ring wraps.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(port.QueuePutByte(0));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(port.QueueGetByte(c));
  // The values repeat after 255, so a byte that lands in the wrong slot shows up as a mismatch in
  // the loop that reads them back.
  for (int i = 0; i < kQueueSize - 1; ++i) ASSERT_TRUE(port.QueuePutByte(static_cast<std::uint8_t>(i))) << i;
  EXPECT_EQ(port.QueueGetSize(), kQueueSize - 1);
  // A put into a full ring is refused and must not overwrite anything; the loop below finds the
  // earlier bytes intact and no 0xAA after them.
  EXPECT_FALSE(port.QueuePutByte(0xAA));
  for (int i = 0; i < kQueueSize - 1; ++i) {
    ASSERT_TRUE(port.QueueGetByte(c));
    ASSERT_EQ(c, static_cast<std::uint8_t>(i)) << i;
  }
  EXPECT_FALSE(port.QueueGetByte(c));
  EXPECT_EQ(port.QueueGetSize(), 0);
  port.QueuePutByte(1);
  port.QueueClear();
  EXPECT_EQ(port.QueueGetSize(), 0);
}

// Runs one putting thread against one getting thread, the division of work between watch thread
// and owner. The reader often finds the ring empty, which is the moment when a careless reset of
// the indices would lose a byte just queued.
TEST_F(SerialPortTest, BytesQueuedWhileTheReaderEmptiesTheRingAreKept) {
  CRunExecute_Serial port(Info());
  constexpr int kBytes = 1500000;
  std::atomic<bool> bWriterDone{false};
  // The watch thread's side: every byte in order, waiting when the ring is full.
  std::thread writer([&] {
    for (int i = 0; i < kBytes;)
      if (port.QueuePutByte(static_cast<std::uint8_t>(i)))
        ++i;
      else
        std::this_thread::yield();
    bWriterDone = true;
  });
  int iRead = 0;
  bool bInOrder = true;
  std::uint8_t c = 0;
  for (;;) {
    // If the flag were read after a failed get, the writer could queue its last bytes and finish
    // between the two steps, and the loop would end with bytes still in the ring.
    const bool bDone = bWriterDone; // read before the queue: the last bytes are in
    if (port.QueueGetByte(c)) {
      // The result is collected instead of asserted here, because a failing ASSERT would return
      // while the writer is still joinable, and destroying such a thread ends the program.
      bInOrder = bInOrder && c == static_cast<std::uint8_t>(iRead);
      ++iRead;
    } else if (bDone) {
      break;
    }
  }
  writer.join();
  // The order check compares modulo 256, so a gap of exactly 256 bytes would pass it. The total
  // catches that case.
  EXPECT_EQ(iRead, kBytes);
  EXPECT_TRUE(bInOrder);
}

TEST_F(SerialPortTest, AChunkThatDoesNotFitIsDroppedWhole) {
  CPty pty;
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
  // Filling the ring from this thread does not collide with the watch thread, since the peer has
  // sent nothing yet. Ten slots stay free, of which one can never be used, so nine more bytes fit.
  for (int i = 0; i < kQueueSize - 10; ++i) port.QueuePutByte('q');
  pty.Send("123456789"); // 9 < 10 free
  ASSERT_TRUE(WaitFor([&] { return port.QueueGetSize() == kQueueSize - 1; }));
  pty.Send("X"); // 1 byte, 1 free
  // A dropped chunk leaves the queue size as it was, so the log line is the only thing here to
  // wait for.
  ASSERT_TRUE(WaitFor([&] { return Logs().find("수신 큐가 가득 참!!") != std::string::npos; }));
  EXPECT_EQ(port.QueueGetSize(), kQueueSize - 1);
  std::uint8_t c = 0;
  for (int i = 0; i < kQueueSize - 10; ++i) port.QueueGetByte(c);
  std::string szKept;
  while (port.QueueGetByte(c)) szKept += static_cast<char>(c);
  EXPECT_EQ(szKept, "123456789");
  EXPECT_EQ(Info().szError, "[Serial Controller] :: 수신 큐가 가득 참!!\r\n");
  EXPECT_NE(Logs().find("[Serial Controller] :: 수신 큐가 가득 참!!\t\t\t[file:RunExecute_Serial, "
                        "func:CRunExecute_Serial::ThreadWatchComm, line:"),
            std::string::npos);
}

TEST_F(SerialPortTest, AHangUpEndsTheWatchAndClosesThePort) {
  CPty pty;
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
  pty.CloseMaster();
  // Nobody calls CommPortClose() here; the watch thread notices the hang-up and the port stops
  // being open by itself.
  ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
  std::uint8_t c = 0;
  EXPECT_FALSE(port.QueueGetByte(c));
  // The owner finds the port gone while it needs it, as a receive does.
  port.TakeLossReport();
  // The 5 is EIO, the error a terminal gives once its other side has gone.
  EXPECT_EQ(Info().szError,
            "[Serial Controller] :: 이벤트를 기다리는 중에 오류가 발생. WaitCommEvent LastErr[5]\r\n");
  EXPECT_NE(Logs().find("RAD4ARORIRA_GLOBAL_MESSAGE wParam[0xFF90]"), std::string::npos);
  // The closer finishes the close; a reopen of the vanished device fails.
  EXPECT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_ERR_PORT_OPEN);
  EXPECT_EQ(Count(Logs(), "CommPortClose() Port["), 2u) << "one close, begun and done";
}

TEST_F(SerialPortTest, APortLostAfterItsLastUseIsLoggedButNotReported) {
  CPty pty;
  {
    // The inner scope destroys the port before the checks. Unlike the test above, nothing calls
    // TakeLossReport(), so the loss must appear in the log alone and leave the record's error text
    // empty. Reading the empty queue does not count as needing the port.
    CRunExecute_Serial port(Info());
    ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
    std::uint8_t c = 0;
    EXPECT_FALSE(port.QueueGetByte(c));
  }
  EXPECT_EQ(Info().szError, "");
  const std::string szLogs = Logs();
  EXPECT_NE(szLogs.find("WaitCommEvent LastErr[5]\t\t\t[file:RunExecute_Serial"), std::string::npos)
      << szLogs;
  EXPECT_NE(szLogs.find("lost after its exchange had ended: logged, not counted"), std::string::npos)
      << szLogs;
}

TEST_F(SerialPortTest, AReopenAfterAHangUpGoesToTheDeviceOfTheFirstOpen) {
  std::filesystem::create_directories(m_szFolder + "ports");
  const std::string szLink = m_szFolder + "ports/COM7";
  CPty first;
  std::filesystem::create_symlink(first.SlavePath(), szLink);
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen("\\\\.\\COM7", 9600), ZEB_OK) << Info().szError;
  // The device path is the link itself, not the pseudo-terminal it points to.
  EXPECT_EQ(port.DevicePath(), szLink);
  // The hang-up has to come before the second open, because opening a port that is still open
  // would just return ZEB_OK.
  first.CloseMaster();
  std::filesystem::remove(szLink);
  ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
  // Without its link the name would now mean /dev/ttyS6, whatever that is
  // on this machine; the re-open stays with the link and finds it gone.
  Info().szError.clear();
  EXPECT_EQ(port.CommPortOpen("\\\\.\\COM7", 9600), ZEB_ERR_PORT_OPEN);
  EXPECT_EQ(port.DevicePath(), szLink);
  // The 2, ENOENT, belongs to the removed link, and the message again carries the requested name.
  EXPECT_EQ(Info().szError, "[Serial Controller] :: COM Port Open 중에 오류... [\\\\.\\COM7][2]\r\n");
  port.CommPortClose();
  // Another name resolves afresh.
  CPty second;
  EXPECT_EQ(port.CommPortOpen(second.SlavePath(), 9600), ZEB_OK) << Info().szError;
  EXPECT_EQ(port.DevicePath(), second.SlavePath());
}

// A device path must lie below /dev and contain no "." or ".." component, which is why
// "/dev/../etc/passwd" fails despite its start. Resolution passes names like "ttyS0" through
// unchanged, so it is this check that stops them.
TEST_F(SerialPortTest, OnlyDevicePathsAndComNamesAreOpened) {
  const struct {
    const char* szName;
    bool bAccepted;
  } cases[] = {
      {"/dev/ttyUSB0", true},
      {"\\\\.\\COM1", true},
      {"COM12", true},
      {"com3", true},
      {"../../etc/passwd", false},
      {"ttyS0", false},
      {"dev/ttyS0", false},
      {"/dev/../etc/passwd", false},
      {"/dev/./ttyS0", false},
      {"/dev/serial/..", false},
      {"", false},
      {"/", false},
      {"\\\\.\\COM0", false},
      {"\\\\.\\COM1x", false},
      {"\\\\.\\../COM1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zeb::platform::IsSerialPortName(c.szName), c.bAccepted) << c.szName;
  CRunExecute_Serial port(Info());
  // The refusal has its own message without a system error number, unlike the failed opens of
  // acceptable names.
  EXPECT_EQ(port.CommPortOpen("../../etc/passwd", 9600), ZEB_ERR_PORT_OPEN);
  EXPECT_EQ(
      Info().szError,
      "[Serial Controller] :: Port name refused, neither a device path nor COMn: [../../etc/passwd]\r\n");
}

TEST_F(SerialPortTest, CloseDoesNothingWhenClosedAndEndsPromptly) {
  CPty pty;
  CRunExecute_Serial port(Info());
  port.CommPortClose();
  EXPECT_EQ(Logs().find("CommPortClose()"), std::string::npos);
  ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 115200), ZEB_OK);
  const std::uint64_t iStart = zeb::platform::MonotonicMs();
  port.CommPortClose();
  EXPECT_LT(zeb::platform::MonotonicMs() - iStart, 3000u);
  port.CommPortClose();
  // A completed close logs this text twice, once for the attempt and once for the success. Two
  // lines after three calls mean that only the middle call did anything.
  EXPECT_EQ(Count(Logs(), "CommPortClose() Port["), 2u);
  EXPECT_EQ(Logs().find("EVENT_CLOSE_WAITTIME"), std::string::npos);
}

TEST_F(SerialPortTest, TheTraceHidesCardNumbers) {
  CPty pty;
  CRunExecute_Serial port(Info());
  ASSERT_EQ(port.CommPortOpen(pty.SlavePath(), 9600), ZEB_OK);
  const std::string szTrack = "4111111111111111=2512";
  EXPECT_EQ(port.WriteComm(szTrack.data(), static_cast<int>(szTrack.size())), 21);
  EXPECT_EQ(pty.Receive(szTrack.size()), szTrack) << "the line carries the real bytes";
  // The first six digits of a run stay readable and the rest become 2A, an asterisk: 16 digits
  // give six plain and ten masked. The 3D, "=", ends the run, so the four digits after it count
  // afresh and stay plain.
  EXPECT_NE(Logs().find("[WRITE] [21] 34;31;31;31;31;31;2A;2A;2A;2A;2A;2A;2A;2A;2A;2A;3D;32;35;31;32;|"),
            std::string::npos);

  // A run of digits continues across the pieces the port delivers.
  pty.Send("123");
  // Waiting for the first three bytes before sending more forces two separate deliveries. The
  // digit count must carry over: 4, 5 and 6 complete the six plain digits, and 7, 8, 9 and 0 are
  // masked.
  ASSERT_TRUE(WaitFor([&] { return port.QueueGetSize() == 3; }));
  pty.Send("4567890");
  ASSERT_TRUE(WaitFor([&] { return port.QueueGetSize() == 10; }));
  EXPECT_EQ(ReadTrace(), "31;32;33;34;35;36;2A;2A;2A;2A;");
  std::string szQueued;
  std::uint8_t c = 0;
  while (port.QueueGetByte(c)) szQueued += static_cast<char>(c);
  // Masking applies to the trace only; the queue hands out the bytes as received.
  EXPECT_EQ(szQueued, "1234567890");
}
