// The sign pad's link against padsim: live strokes and the buttons they
// bring, Enter and ESC from the POS and from the status window, the
// answers to the initialise frame, a line lost in the middle of a
// signature.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "DeviceFixture.h"
#include "devices/RunExecute_Equipment_Sign.h"

namespace {

using namespace std::string_literals;
using devicetest::CPadsim;
using zebtest::ComPort;

// The captions carry the key names, and the tests compare them whole with what the status window
// shows, so a change to either text in the link must be made here too.
const std::string kConfirmButton = "확인[Enter]";
const std::string kCancelButton = "취소[ESC]";
// The hex is written as padsim records what it receives. The last byte is the XOR of everything
// after STX, so 00^02^A2^03 gives A3 here and 00^02^AC^03 gives AD for the cancel frame.
const std::string kConfirmFrame = "RX 02 00 02 A2 03 A3";
const std::string kCancelFrame = "RX 02 00 02 AC 03 AD";

// The signature request of the tests, a length frame with command A1.
const std::vector<std::uint8_t> kRequest = {0x02, 0x00, 0x03, 0xA1, 0x41, 0x03, 0xE0};

// Runs one exchange of the link on a second thread while the test thread plays the POS or the
// user. Start and Finish bracket an exchange, and the link, its answer buffer and its result are
// members because that thread works on them after Start has returned.
class SignLinkTest : public devicetest::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    m_work = devicetest::SignRequestWork();
    // Info() gets the address of m_work, not a copy made here, so the work has to be a member that
    // lives as long as the test. It is set before the link is built from Info().
    Info().pCurrentRunSpec = &m_work;
    m_pLink = std::make_unique<CRunExecute_Equipment_Sign>(Info());
  }
  void TearDown() override {
    // The link is destroyed before the base fixture tears down, the reverse of the order in SetUp.
    m_pLink.reset();
    DeviceTest::TearDown();
  }

  std::string StrokeFile(const std::string& szLines) {
    const std::string szPath = m_szFolder + "strokes.txt";
    // The stream is a temporary that closes at the end of this statement, so the strokes are on
    // disk before the path is handed to padsim. A second call overwrites the same file.
    std::ofstream(szPath) << szLines;
    return szPath;
  }

  // The request written, the link waiting on another thread; the result
  // once it returns.
  void Start(std::function<int(CRunExecute_Equipment_Sign&)> fnExchange) {
    // The function is captured by value because Start returns while the thread still needs it.
    // Finish must run before the next Start, since assigning to a thread that is still joinable
    // terminates the program.
    m_thread = std::thread([this, fnExchange] { m_iResult = fnExchange(*m_pLink); });
  }
  int Finish() {
    // The join comes before the read, and that alone orders the other thread's write to m_iResult;
    // there is no lock.
    m_thread.join();
    return m_iResult;
  }
  int Single(CRunExecute_Equipment_Sign& link, int iTimeOut = 20000) {
    return link.Equipment_TransactionSingle(ComPort(1), kRequest.data(), static_cast<int>(kRequest.size()),
                                            38400, iTimeOut, m_recv, true);
  }
  int Set(CRunExecute_Equipment_Sign& link, int iTimeOut = 20000) {
    return link.Equipment_Sign_TransactionSet(ComPort(1), kRequest.data(), static_cast<int>(kRequest.size()),
                                              38400, iTimeOut, m_recv, true);
  }

  // Presses and releases at the middle of the button's area, so both events hit the same button
  // wherever the window places it. Any number but 1 means the second button.
  void ClickButton(int iButton) {
    CDlg_State& view = m_pLink->StateView();
    const SRect area = iButton == 1 ? view.Button1Area() : view.Button2Area();
    const int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
    view.OnLButtonDown(x, y);
    view.OnLButtonUp(x, y);
  }

  RunSpec m_work;
  std::unique_ptr<CRunExecute_Equipment_Sign> m_pLink;
  SecureBytes m_recv;
  std::thread m_thread;
  int m_iResult = 0;
};

struct SStrokeCase {
  const char* szName;
  const char* szStrokes;
  // One word per point with a byte for each coordinate: the stroke "30 30" is expected as 0x1E1E.
  // A pen lift takes a place in the list as 0xEAEA, while a restart leaves no word and empties
  // what came before.
  std::vector<std::uint16_t> points;
  const char* szButton1;
};

TEST_F(SignLinkTest, StrokesAreShownAsTheyComeAndEnterAsksForTheSignature) {
  const SStrokeCase cases[] = {
      {"three points", "10 10\n11 11\n30 30\n", {0x0A0A, 0x0B0B, 0x1E1E}, "확인[Enter]"},
      {"a restart at the end", "10 10\n11 11\nrestart\n", {}, ""},
      {"a restart, then a pen lift",
       "10 10\nrestart\n20 20\nlift\n21 21\n",
       {0x1414, 0xEAEA, 0x1515},
       "확인[Enter]"},
  };
  for (const SStrokeCase& c : cases) {
    // A new link for each case, so that points and button captions from the case before cannot
    // satisfy the checks.
    m_pLink = std::make_unique<CRunExecute_Equipment_Sign>(Info());
    CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--strokes", StrokeFile(c.szStrokes)});
    Start([this](CRunExecute_Equipment_Sign& link) { return Single(link); });
    ASSERT_TRUE(pad.WaitForRecord("waiting for confirm")) << c.szName;
    // Enter is requested only after the pad has reported that it waits for it; an earlier request
    // could overtake the strokes.
    Info().exchangeSignal.RequestConfirm();
    EXPECT_EQ(Finish(), CSignPad_RecvMachine::RECV_LENGTH_FRAME) << c.szName << Errors();
    EXPECT_TRUE(pad.WaitForRecord(kConfirmFrame)) << c.szName;
    EXPECT_EQ(m_pLink->SignPoints(), c.points) << c.szName;
    const CDlg_State& view = m_pLink->StateView();
    // The confirm button goes with the points: after a closing restart its caption is empty again,
    // while the cancel button stays.
    EXPECT_EQ(view.Button1Text(), c.szButton1) << c.szName;
    EXPECT_EQ(view.Button2Text(), kCancelButton) << c.szName;
    EXPECT_EQ(m_recv.size(), 36u) << c.szName; // the signature frame
    m_padsims.clear();
  }
}

TEST_F(SignLinkTest, TheStatusWindowsButtonsConfirmAndCancel) {
  // The first point brings the confirm button; once the second is taken the
  // first is shown.
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--strokes", StrokeFile("10 10\n30 30\n")});
  Start([this](CRunExecute_Equipment_Sign& link) { return Single(link); });
  // 5 is the receive machine's result for a point message. Two points make two such log lines, and
  // the second run below waits for four because the log still holds the first two.
  ASSERT_TRUE(WaitForLog("Comm chk Rcv. iRet : 5", 2));
  ClickButton(1);
  EXPECT_EQ(Finish(), CSignPad_RecvMachine::RECV_LENGTH_FRAME) << Errors();
  EXPECT_TRUE(pad.WaitForRecord(kConfirmFrame));

  m_pLink = std::make_unique<CRunExecute_Equipment_Sign>(Info());
  Start([this](CRunExecute_Equipment_Sign& link) { return Single(link); });
  ASSERT_TRUE(WaitForLog("Comm chk Rcv. iRet : 5", 4));
  ClickButton(2);
  // The second button ends the wait with the same code as ESC from the POS, and the pad is told
  // with the cancel frame.
  EXPECT_EQ(Finish(), ZEB_ERR_POS_CANCEL);
  EXPECT_TRUE(pad.WaitForRecord(kCancelFrame));
  EXPECT_NE(Errors().find("Serial POS Cancel\r\n"), std::string::npos);
}

TEST_F(SignLinkTest, ACancelFromThePOSTellsThePadAndEndsTheWait) {
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--strokes", StrokeFile("10 10\n11 11\n")});
  Start([this](CRunExecute_Equipment_Sign& link) { return Set(link); });
  ASSERT_TRUE(pad.WaitForRecord("waiting for confirm"));
  Info().exchangeSignal.RequestCancel();
  EXPECT_EQ(Finish(), ZEB_ERR_POS_CANCEL);
  EXPECT_TRUE(pad.WaitForRecord(kCancelFrame));
  // The whole error text is compared, so a cancel may leave this one line and no timeout or NAK
  // line beside it.
  EXPECT_EQ(Errors(), "Serial POS Cancel\r\n");
}

struct SSetCase {
  const char* szName;
  std::vector<std::string> args;
  int iResult;
  std::string szErrors;
  std::string szLog;        // a log line the case leaves
  std::string szPadRecords; // what the pad received besides the initialise frame
};

// A torn identification does not end the wait: it is logged and dropped, and the good one after it
// gives 0. A point message in place of the answer is refused at once, while a wrong LRC and
// silence both end with the cancel frame sent to the pad.
TEST_F(SignLinkTest, TheInitialiseFramesAnswersAreJudged) {
  const SSetCase cases[] = {
      {"identification", {}, 0, "", "", "RX 02 00 02 04 03 05"},
      {"acknowledgement", {"--init-ack"}, 0, "", "", "RX 02 00 02 04 03 05"},
      {"a torn identification is dropped",
       {"--torn-id"},
       0,
       "",
       "Recv Data ETX Error : Step[7], DataSize[12].",
       "RX 02 00 02 04 03 05"},
      {"a point message",
       {"--point-for-ack"},
       ZEB_ERR_UNEXPECTED_ANSWER,
       "Unknown iCommandID : CommandID[B1], Recv Size[6]\r\n",
       "",
       ""},
      {"a wrong LRC",
       {"--bad-check", "1"},
       ZEB_ERR_RECV_LRC,
       "LRC 불일치\r\nSerial Recv NAK\r\n",
       "",
       kCancelFrame},
      {"silence", {"--silence"}, ZEB_ERR_TIMEOUT, "Serial Recv TimeOut\r\n", "", kCancelFrame},
  };
  for (const SSetCase& c : cases) {
    // The cases share Info(), and the error text is compared whole, so the last case's errors have
    // to go first.
    Info().szError.clear();
    m_pLink = std::make_unique<CRunExecute_Equipment_Sign>(Info());
    std::vector<std::string> args = {"--pad", "sign", "--pad-confirms"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CPadsim& pad = StartPadsim(1, args);
    Start([this](CRunExecute_Equipment_Sign& link) { return Set(link); });
    EXPECT_EQ(Finish(), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szErrors) << c.szName;
    EXPECT_NE(Logs().find(c.szLog), std::string::npos) << c.szName;
    EXPECT_TRUE(pad.WaitForRecord("RX 02 00 04 A0 31 32 03 A4")) << c.szName;
    EXPECT_TRUE(pad.WaitForRecord(c.szPadRecords)) << c.szName;
    m_pLink.reset();
    m_padsims.clear();
  }
}

TEST_F(SignLinkTest, ALineLostDuringTheSignatureComesBackAndTheSignatureGoesOn) {
  CPadsim& pad = StartPadsim(
      1, {"--pad", "sign", "--strokes", StrokeFile("10 10\n11 11\n12 12\n"), "--hangup-after", "3"});
  Start([this](CRunExecute_Equipment_Sign& link) { return Single(link); });
  ASSERT_TRUE(pad.WaitForRecord("waiting for confirm"));
  // Enter has to wait until the link has noticed the lost line. Otherwise it could be handled on
  // the old connection and the test would not show that the exchange survives.
  ASSERT_TRUE(WaitForLog("[Serial Controller] Comm Port Close"));
  Info().exchangeSignal.RequestConfirm();
  EXPECT_EQ(Finish(), CSignPad_RecvMachine::RECV_LENGTH_FRAME) << Errors();
  EXPECT_TRUE(pad.WaitForRecord(kConfirmFrame));
  // The three points are still there after the line came back, so reopening the port does not
  // start the signature over.
  EXPECT_EQ(m_pLink->SignPoints(), (std::vector<std::uint16_t>{0x0A0A, 0x0B0B, 0x0C0C}));
}

} // namespace
