/*
 * Checks the serial exchange with a terminal by playing the terminal's part on a pseudo-terminal.
 * A test hands Terminal() a script, which runs on a thread of its own while the test's thread
 * blocks in Set(), with its ENQ and EOT handshake, or in Single(), which sends the request and
 * waits for one answer. The result, the received bytes and the error text are compared next. What
 * the terminal heard may be read only after Finish() or Join(), because the script's thread writes
 * it without a lock. Tests of time-outs move a clock by hand instead of waiting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PtyPeer.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "ZEB_Module.h"
#include "cat/RunExecute_CAT.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

using namespace std::string_literals;
using ptytest::CPty;
using ptytest::Frame;

namespace {

const std::string kENQ = "\x05", kACK = "\x06", kNAK = "\x15", kEOT = "\x04", kDLE = "\x10";
// Three DLE bytes tell the terminal that the POS gives up; a single DLE from the terminal is its
// own cancel.
const std::string kPOSCancel = "\x10\x10\x10";
const std::string kRequest = Frame("D1" + "1000\x1C"s);
// The text is joined from pieces because the A of APPROVED would otherwise count as a further hex
// digit of \x1C.
const std::string kResponse = Frame("D6" + "0000\x1C"s + "APPROVED\x1C");

// A terminal on the other end of a pseudo-terminal, playing a script on
// a thread of its own; everything it hears is kept.
class CTerminal {
public:
  using Script = std::function<void(CTerminal&)>;

  // The script is copied into the thread. The new thread starts before the assignment joins an old
  // one, so call Join() before starting a second script, or both would use the line at once.
  void Start(Script script) {
    m_thread = std::jthread([this, script] { script(*this); });
  }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

  std::string Hear(std::size_t n) { return Keep(m_pty.Receive(n)); }
  std::string HearFrame() { return Keep(m_pty.ReceiveFrame()); }
  std::string HearFor(int iMs) { return Keep(m_pty.ReceiveFor(iMs)); }
  void Say(const std::string& bytes) { m_pty.Send(bytes); }

  CPty& Pty() { return m_pty; }
  const std::string& Heard() const { return m_szHeard; }

private:
  // Appends without a lock, which is why Heard() has to wait until the script is over.
  std::string Keep(const std::string& bytes) {
    m_szHeard += bytes;
    return bytes;
  }

  CPty m_pty;
  std::string m_szHeard;
  // Declared last so that it is destroyed, and thereby joined, first, while the line and the text
  // it uses still exist.
  std::jthread m_thread;
};

// One exchange: the instance record working a terminal work, its link
// object and the terminal.
struct SLink {
  // The instance record stores the address of work and the link object refers to the record, so
  // they are set up in that order.
  SLink() {
    work.szName = "RurezaruRizi_Tell/CreditAuth_D6";
    work.szDescription = "신용 승인";
    work.iRun_Interface = RUN_INTERFACE_CAT_SET;
    work.bRecv = true;
    pInfo = std::make_unique<CRun_ProcInfo>(1);
    pInfo->pCurrentRunSpec = &work;
    pCAT = std::make_unique<CRunExecute_CAT>(*pInfo);
  }
  // The script may still use the record or the link object, so it has to end first. The link
  // object then goes before the record it refers to.
  ~SLink() {
    terminal.Join();
    pCAT.reset();
    pInfo.reset();
  }

  RunSpec work;
  std::unique_ptr<CRun_ProcInfo> pInfo;
  std::unique_ptr<CRunExecute_CAT> pCAT;
  CTerminal terminal;
};

class CATLinkTest : public zebtest::ModuleFolderTest {
protected:
  // The module folder is prepared before the link objects exist and cleared away after they are
  // gone.
  void SetUp() override {
    ModuleFolderTest::SetUp();
    m_pLink = std::make_unique<SLink>();
  }
  void TearDown() override {
    m_pLink.reset();
    ModuleFolderTest::TearDown();
  }

  // The exchange timed by the test's clock: time-outs pass when the test
  // says so.
  zebtest::CTestClock& UseTestClock() {
    // The link object is taken down before the clock is exchanged and built anew afterwards, so no
    // exchange begins on one clock and ends on the other. Call this before starting a script.
    m_pLink->pCAT.reset();
    Info().exchangeSignal.UseClock(m_clock);
    m_pLink->pCAT = std::make_unique<CRunExecute_CAT>(Info());
    return m_clock;
  }

  // A fresh exchange for the next case of a table.
  void Renew() {
    // Reset first, so that the old script has ended and its port is closed before the next
    // exchange is built.
    m_pLink.reset();
    m_pLink = std::make_unique<SLink>();
  }

  CRun_ProcInfo& Info() { return *m_pLink->pInfo; }
  CRunExecute_CAT& CAT() { return *m_pLink->pCAT; }
  RunSpec& Work() { return m_pLink->work; }
  CTerminal& Terminal() { return m_pLink->terminal; }
  const std::string& Errors() { return Info().szError; }
  std::string Received() { return std::string(Info().recv.begin(), Info().recv.end()); }

  // The default of ten seconds is only a bound for tests in which the terminal answers at once.
  int Set(bool bRecv, int iTimeOut = 10000) {
    return CAT().CAT_TransactionSet(Terminal().Pty().SlavePath(), Bytes(kRequest), Size(kRequest), 9600,
                                    iTimeOut, Info().recv, bRecv);
  }
  int Single(const std::string& szPort, bool bRecv, int iTimeOut) {
    return CAT().CAT_TransactionSingle(szPort, Bytes(kRequest), Size(kRequest), 9600, iTimeOut, Info().recv,
                                       bRecv);
  }
  int Single(bool bRecv, int iTimeOut) { return Single(Terminal().Pty().SlavePath(), bRecv, iTimeOut); }
  // Ends the exchange: the terminal done, the port closed, the window gone.
  void Finish() {
    // Joining comes first: the script may still be reading the module's last bytes, such as a
    // cancel, which closing the port could cut short.
    Terminal().Join();
    m_pLink->pCAT.reset();
  }

  static const std::uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
  }
  static int Size(const std::string& text) { return static_cast<int>(text.size()); }

  // The terminal's part before its answer to the request.
  static void AcceptRequest(CTerminal& t) {
    // ACK is given only for ENQ; after any other byte the script goes on without it, and the
    // exchange then fails visibly in the test.
    if (t.Hear(1) == kENQ) t.Say(kACK);
    t.HearFrame();
  }

  // Declared before the link so that it outlives the exchange that waits on it.
  zebtest::CTestClock m_clock;
  std::unique_ptr<SLink> m_pLink;
};

std::size_t Count(const std::string& szText, const std::string& szPart) {
  std::size_t n = 0;
  for (std::size_t i = szText.find(szPart); i != std::string::npos; i = szText.find(szPart, i + 1)) ++n;
  return n;
}

} // namespace

TEST_F(CATLinkTest, ACompleteTransaction) {
  Terminal().Start([](CTerminal& t) {
    AcceptRequest(t);
    // The stray ENQ and letters must not show up in what is received.
    t.Say("\x05junk" + kResponse); // bytes before STX are ignored
    if (t.Hear(1) == kACK) t.Say(kEOT);
  });
  EXPECT_EQ(Set(true), ZEB_OK);
  EXPECT_EQ(Received(), kResponse);
  EXPECT_EQ(Errors(), "");
  Finish();
  EXPECT_EQ(Terminal().Heard(), kENQ + kRequest + kACK);
}

TEST_F(CATLinkTest, AWorkWithoutResponseEndsWithEOT) {
  Work().bRecv = false;
  Terminal().Start([](CTerminal& t) {
    AcceptRequest(t);
    t.Say(kEOT);
    // Listens on after EOT, so that an ACK sent by mistake would be recorded and fail the
    // comparison below.
    t.HearFor(300);
  });
  EXPECT_EQ(Set(false), ZEB_OK);
  Finish();
  EXPECT_EQ(Terminal().Heard(), kENQ + kRequest) << "no ACK after EOT";
  EXPECT_EQ(Errors(), "");
}

TEST_F(CATLinkTest, InterfaceTypeFiveSendsNoENQ) {
  Work().iRun_Interface = RUN_INTERFACE_CAT_SET_WITHOUT_ENQ;
  Terminal().Start([](CTerminal& t) {
    t.HearFrame();
    t.Say(kResponse);
    if (t.Hear(1) == kACK) t.Say(kEOT);
  });
  EXPECT_EQ(Set(true), ZEB_OK);
  Finish();
  EXPECT_EQ(Terminal().Heard(), kRequest + kACK);
}

TEST_F(CATLinkTest, BadFramesAreAskedForAgainThreeTimes) {
  const struct {
    int iBadFrames;
    int iResult;
    std::string szErrors;
  } cases[] = {
      {3, ZEB_OK, ""}, // recovered: the mismatches are logged only
      {4, ZEB_ERR_CAT_NAK, "LRC 불일치\r\nLRC 불일치\r\nLRC 불일치\r\nLRC 불일치\r\nSerial Recv NAK\r\n"},
  };
  for (const auto& c : cases) {
    Renew();
    Terminal().Start([&c](CTerminal& t) {
      AcceptRequest(t);
      for (int i = 0; i < c.iBadFrames; ++i) {
        t.Say(Frame("D6" + "0000\x1C"s + "APPROVED\x1C", false));
        // Takes in the NAK before the next frame is sent, so that two frames never run together on
        // the line.
        t.Hear(1);
      }
      if (c.iBadFrames < 4) {
        t.Say(kResponse);
        if (t.Hear(1) == kACK) t.Say(kEOT);
      }
    });
    EXPECT_EQ(Set(true), c.iResult) << c.iBadFrames;
    EXPECT_EQ(Errors(), c.szErrors) << c.iBadFrames;
    Finish();
    EXPECT_EQ(Count(Terminal().Heard(), kNAK), static_cast<std::size_t>(c.iBadFrames));
  }
}

TEST_F(CATLinkTest, TheTerminalsAnswersThatEndTheWork) {
  const struct {
    const char* szName;
    bool bRecv;
    std::string szAnswer;
    int iResult;
    std::string szErrors;
  } cases[] = {
      {"NAK", true, kNAK, ZEB_ERR_CAT_NAK, "Serial Recv NAK\r\n"},
      {"EOT where a response is due", true, kEOT, ZEB_ERR_EARLY_EOT,
       "Serial Recv CAT EOT, Received the wrong end signal.\r\n"},
      {"a frame where only EOT is due", false, kResponse, ZEB_ERR_UNEXPECTED_FRAME,
       "Serial Recv Type[LRC] Error\r\n"},
      {"ACK where only EOT is due", false, kACK, ZEB_ERR_UNEXPECTED_FRAME, "Serial Recv Type[ACK] Error\r\n"},
  };
  for (const auto& c : cases) {
    Renew();
    // Set after Renew(), which has just replaced the work with one that expects a response.
    Work().bRecv = c.bRecv;
    Terminal().Start([&c](CTerminal& t) {
      AcceptRequest(t);
      t.Say(c.szAnswer);
    });
    EXPECT_EQ(Set(c.bRecv), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szErrors) << c.szName;
    // The answer that ended the work stays available to the caller, although the exchange failed.
    EXPECT_EQ(Received(), c.szAnswer) << c.szName;
  }
}

TEST_F(CATLinkTest, AnACKAnswersARequestThatExpectsAResponse) {
  // A lone ACK counts as the whole response: the module acknowledges it like a frame and then
  // waits for EOT.
  Terminal().Start([](CTerminal& t) {
    AcceptRequest(t);
    t.Say(kACK);
    if (t.Hear(1) == kACK) t.Say(kEOT);
  });
  EXPECT_EQ(Set(true), ZEB_OK);
  EXPECT_EQ(Received(), kACK);
}

TEST_F(CATLinkTest, ADLEWithTheTerminalsReason) {
  Terminal().Start([](CTerminal& t) {
    AcceptRequest(t);
    // The reason follows the DLE as a frame with two fields, which become the outputs "Work Type"
    // and "DLE Message". The receive buffer keeps only the DLE.
    t.Say(kDLE + Frame("EE\x1C"
                       "카드 한도 초과\x1C"));
  });
  EXPECT_EQ(Set(true), ZEB_ERR_CAT_CANCEL);
  EXPECT_EQ(Errors(), "Serial Recv CAT Cancel\r\n[CAT DLE Msg] Work[EE], Msg[카드 한도 초과]\r\n");
  EXPECT_EQ(TextOf(*Info().outputs.Find("Work Type")), "EE");
  EXPECT_EQ(TextOf(*Info().outputs.Find("DLE Message")), "카드 한도 초과");
  EXPECT_EQ(Received(), kDLE);
  Finish();
  EXPECT_EQ(Terminal().Heard(), kENQ + kRequest) << "a terminal cancel is not answered";
}

TEST_F(CATLinkTest, ADLEWithoutReason) {
  // Shortens the wait for the reason to the 200 ms that the script lets pass on the test's clock.
  Info().Para().SetPara(PARA_CAT_TimeOut_RecvDLEMsg, "200", 1);
  zebtest::CTestClock& clock = UseTestClock();
  Terminal().Start([&clock](CTerminal& t) {
    AcceptRequest(t);
    t.Say(kDLE);
    EXPECT_TRUE(clock.Pass(200)) << "the wait for the reason";
  });
  EXPECT_EQ(Set(true), ZEB_ERR_CAT_CANCEL);
  // -7003 and 0xFFFFE4A5 are the same int, written once as a signed number and once as its 32
  // bits.
  EXPECT_EQ(Errors(), "Serial Recv CAT Cancel\r\n"
                      "[Fail] CAT DLE MSG Recv :: Ret[-7003, 0xFFFFE4A5], Reason[RecvTimeOut].\r\n");
  EXPECT_EQ(Info().outputs.Find("DLE Message"), nullptr);
}

TEST_F(CATLinkTest, SilenceEndsWithATimeOutAndACancelOnTheTerminal) {
  zebtest::CTestClock& clock = UseTestClock();
  Terminal().Start([&clock](CTerminal& t) {
    t.HearFrame();
    // The whole time-out passes on the test's clock, so the test does not really wait 300 ms; the
    // three bytes read next are the cancel.
    EXPECT_TRUE(clock.Pass(300));
    t.Hear(3);
  });
  EXPECT_EQ(Single(true, 300), ZEB_ERR_TIMEOUT);
  EXPECT_EQ(Errors(), "Serial Recv TimeOut\r\n");
  Finish();
  EXPECT_EQ(Terminal().Heard(), kRequest + kPOSCancel);
}

TEST_F(CATLinkTest, AFrameSlowerThanTheFrameTimeOutIsDropped) {
  // The frame time-out of 200 ms is far below the 3000 ms allowed for the answer. Dropping the
  // frame does not start the answer's time again, so 3000 - 200 = 2800 ms are left.
  Info().Para().SetPara(PARA_CAT_TimeOut_RecvComplete, "200", 1);
  zebtest::CTestClock& clock = UseTestClock();
  Terminal().Start([&clock](CTerminal& t) {
    t.HearFrame();
    // STX and the two work type characters, which are the three bytes that the log line reports.
    t.Say(kResponse.substr(0, 3));
    // The frame time-out passes; the rest is noise without its STX.
    EXPECT_TRUE(clock.Pass(200)) << "the wait for the rest of the frame";
    // Only once the frame is dropped and the wait for an answer goes on:
    // bytes that arrive before the module sees its clock moved still count.
    EXPECT_TRUE(clock.AwaitWaiterFor(2800)) << "the wait after the dropped frame";
    t.Say(kResponse.substr(3));
    EXPECT_TRUE(clock.Pass(2800));
    t.Hear(3);
  });
  EXPECT_EQ(Single(true, 3000), ZEB_ERR_TIMEOUT);
  EXPECT_EQ(Errors(), "Serial Recv TimeOut\r\n");
  EXPECT_EQ(Received(), "");
  // The drop is logged with what had come of the frame.
  EXPECT_NE(
      Logs().find("[SY.]\tCAT_RecvWait() TimeOut_RecvComplete[200] : frame dropped, Step[1], DataSize[3]|"),
      std::string::npos)
      << Logs();
}

TEST_F(CATLinkTest, ThePOSCancelsDuringTheWait) {
  Terminal().Start([this](CTerminal& t) {
    t.HearFrame();
    // The request has been heard, so the exchange is alive and the cancel is accepted.
    EXPECT_TRUE(Info().exchangeSignal.RequestCancel());
    t.Hear(3);
  });
  EXPECT_EQ(Single(true, 10000), ZEB_ERR_POS_CANCEL);
  EXPECT_EQ(Errors(), "Serial POS Cancel\r\n");
  Finish();
  EXPECT_EQ(Terminal().Heard(), kRequest + kPOSCancel);
}

TEST_F(CATLinkTest, TheCashierClicksCancel) {
  Terminal().Start([this](CTerminal& t) {
    t.HearFrame();
    // The script's thread plays the cashier while the test's thread waits for the answer. The
    // press and the release both fall one pixel inside the button's corner.
    CDlg_State& dlg = CAT().StateView();
    const SRect cancel = dlg.Button2Area();
    dlg.OnLButtonDown(cancel.left + 1, cancel.top + 1);
    dlg.OnLButtonUp(cancel.left + 1, cancel.top + 1);
    t.Hear(3);
  });
  EXPECT_EQ(Single(true, 10000), ZEB_ERR_POS_CANCEL);
  EXPECT_EQ(Errors(), "Serial POS Cancel\r\n");
  EXPECT_EQ(CAT().StateView().GetButtonState(), CDlg_State::BUTTON_NONE) << "the click is taken";
  Finish();
  EXPECT_EQ(Terminal().Heard(), kRequest + kPOSCancel);
}

TEST_F(CATLinkTest, ACancelCountsOnlyWhileTheExchangeLives) {
  // Asked before: forgotten.
  m_pLink->pCAT.reset();
  // No link object exists, so the request is refused and must not affect the exchange created
  // next.
  EXPECT_FALSE(Info().exchangeSignal.RequestCancel());
  m_pLink->pCAT = std::make_unique<CRunExecute_CAT>(Info());
  Terminal().Start([](CTerminal& t) {
    t.HearFrame();
    t.Say(kResponse);
  });
  EXPECT_EQ(Single(true, 10000), ZEB_OK);
  // Ends the first script but keeps the link object, so the exchange is still alive when the
  // cancel is asked for.
  Terminal().Join();

  // Asked between two frames of the exchange: the next wait takes it.
  EXPECT_TRUE(Info().exchangeSignal.RequestCancel());
  Terminal().Start([](CTerminal& t) {
    t.HearFrame();
    t.Hear(3);
  });
  EXPECT_EQ(Single(true, 10000), ZEB_ERR_POS_CANCEL);
  Finish();
  // The second request is still sent, because the pending cancel is noticed only by the wait that
  // follows it.
  EXPECT_EQ(Terminal().Heard(), kRequest + kRequest + kPOSCancel);
}

TEST_F(CATLinkTest, TheStopFlagEndsTheWait) {
  Terminal().Start([this](CTerminal& t) {
    t.HearFrame();
    Info().RequestStop();
    t.Hear(3);
  });
  // The stop flag has no result code of its own here; it ends the wait of a minute early and is
  // reported as a time-out.
  EXPECT_EQ(Single(true, 60000), ZEB_ERR_TIMEOUT);
  EXPECT_EQ(Errors(), "Serial Recv TimeOut\r\n");
  Finish();
  EXPECT_EQ(Terminal().Heard(), kRequest + kPOSCancel);
}

TEST_F(CATLinkTest, APortThatGoesAwayAndStaysAway) {
  Terminal().Start([](CTerminal& t) {
    t.HearFrame();
    t.Pty().CloseMaster();
  });
  EXPECT_EQ(Single(true, 10000), ZEB_ERR_PORT_CLOSED);
  // Only the beginning is compared, as the text goes on with the name of the pseudo-terminal,
  // which differs from run to run.
  EXPECT_NE(
      Errors().find("[Serial Controller] :: 이벤트를 기다리는 중에 오류가 발생. WaitCommEvent LastErr[5]\r\n"
                    "[Serial Controller] Comm Port Close : Step[0], DataSize[0].\r\n"
                    "[Serial Controller] :: COM Port Open 중에 오류... ["),
      std::string::npos)
      << Errors();
}

TEST_F(CATLinkTest, APortThatComesBackIsWaitedOnAgain) {
  std::filesystem::create_directories(m_szFolder + "ports");
  // The port name COM1 is looked up as a link in the module folder, so the test can change what
  // stands behind it.
  const std::string szLink = m_szFolder + "ports/COM1";
  std::filesystem::create_symlink(Terminal().Pty().SlavePath(), szLink);
  CPty replugged;
  replugged.UsePacketMode();
  Terminal().Start([&](CTerminal& t) {
    t.HearFrame();
    // The adapter comes back under the same port name.
    std::filesystem::create_symlink(replugged.SlavePath(), szLink + ".new");
    // Renaming replaces the link in one step, so the name always resolves, and it is done before
    // the old line closes, so the module's next open finds the new one.
    std::filesystem::rename(szLink + ".new", szLink);
    t.Pty().CloseMaster();
    // Raw mode shows that the module has opened and configured the new line. Bytes sent earlier
    // could be echoed or altered by the terminal driver.
    ASSERT_TRUE(replugged.WaitForRawMode());
    // The request is not sent a second time; the module simply goes on waiting for its answer.
    replugged.Send(kResponse);
  });
  EXPECT_EQ(Single("\\\\.\\COM1", true, 10000), ZEB_OK);
  EXPECT_EQ(Received(), kResponse);
  EXPECT_EQ(Errors(),
            "[Serial Controller] :: 이벤트를 기다리는 중에 오류가 발생. WaitCommEvent LastErr[5]\r\n"
            "[Serial Controller] Comm Port Close : Step[0], DataSize[0].\r\n");
  // One success for the first open and one for the port that came back.
  EXPECT_EQ(Count(Logs(), "CommPortOpen() Port[\\\\.\\COM1], Baudrate[9600] 성공"), 2u);
  Finish();
}

TEST_F(CATLinkTest, APortThatCannotBeOpened) {
  EXPECT_EQ(Single("/dev/zeb-no-such-port", true, 1000), ZEB_ERR_PORT_OPEN);
  // The 2 at the end is the system's error code for a file that does not exist.
  EXPECT_EQ(Errors(), "[Serial Controller] :: COM Port Open 중에 오류... [/dev/zeb-no-such-port][2]\r\n");
}
