// The module through its public interface on a machine with a screen (Xvfb)
// and without one: the status window's cancel button and ESC end a real
// credit approval against the terminal simulator at once; a press that is
// released elsewhere cancels nothing; no display, or one that is not there,
// leaves the module working headless.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>

#include "CatsimFixture.h"
#include "XvfbFixture.h"
#include "ZEB_Module.h"

namespace {

constexpr const char* kCredit = "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6";
const zebtest::Inputs kInputs = {{"@/PaymentTerminal/Port", "\\\\.\\COM3"},
                                 {"Business Number", "1234567890"},
                                 {"Transaction Amount", "12000"}};
// The status window of 333 x 192 pixels centred on the 1024 x 768 screen,
// and its cancel button: right half, 10 pixels in, at least 36 pixels high
// above the bottom inset.
constexpr int kWindowLeft = (1024 - 333) / 2;
constexpr int kWindowTop = (768 - 192) / 2;
constexpr int kCancelX = kWindowLeft + (333 / 2 + 10 + 333 - 10) / 2;
constexpr int kCancelY = kWindowTop + 192 - 10 - 8;
constexpr std::uint32_t kGrey = 0xDEDEDE;

// A credit approval on a thread of its own, as a POS runs it.
class CApproval {
public:
  CApproval() : m_iProcID(zebtest::NewInstance(kInputs)) {
    m_thread = std::thread([this] {
      m_iResult = ZEB_Execute(m_iProcID, kCredit);
      m_llEnded = zebtest::NowMs();
    });
  }
  ~CApproval() {
    if (m_thread.joinable()) m_thread.join();
    ZEB_Destroy(m_iProcID);
  }
  CApproval(const CApproval&) = delete;
  CApproval& operator=(const CApproval&) = delete;

  int Result() {
    m_thread.join();
    return m_iResult;
  }
  long long EndedAt() const { return m_llEnded; }

private:
  int m_iProcID;
  int m_iResult = 1;
  long long m_llEnded = 0;
  std::thread m_thread;
};

class ScreenApprovalTest : public zebtest::CatsimTest {
protected:
  void SetUp() override {
    CatsimTest::SetUp();
    m_pSession = std::make_unique<zebtest::CXvfbSession>();
    ASSERT_TRUE(m_pSession->Started()) << "Xvfb did not start";
  }
  void TearDown() override {
    CatsimTest::TearDown();
    m_pSession.reset();
  }

  zebtest::CScreen& Screen() { return m_pSession->Screen(); }

  // The terminal has the request and takes its time to answer; the window
  // is on screen.
  void WaitForTheWindow(zebtest::CCatsim& terminal) {
    ASSERT_TRUE(terminal.WaitForRecord("LRC ok"));
    const auto pixels = Screen().GrabWhen(
        [](const auto& shot) { return zebtest::PixelAt(shot, kWindowLeft + 2, kWindowTop + 2) == kGrey; });
    ASSERT_EQ(zebtest::PixelAt(pixels, kWindowLeft + 2, kWindowTop + 2), kGrey);
  }

  std::unique_ptr<zebtest::CXvfbSession> m_pSession;
};

} // namespace

TEST_F(ScreenApprovalTest, TheCancelButtonEndsTheApprovalAtOnce) {
  zebtest::CCatsim& terminal = StartCatsim(3, {"--delay", "20000"});
  CApproval approval;
  WaitForTheWindow(terminal);
  Screen().MoveTo(kCancelX, kCancelY);
  Screen().Button(true);
  Screen().Button(false);
  const long long llReleased = zebtest::NowMs();
  // The wait wakes at the click: the terminal is told at once; the call
  // returns after the port's fixed settling times of its close.
  EXPECT_TRUE(terminal.WaitForRecord("DLE DLE DLE: the POS cancels"));
  EXPECT_LT(zebtest::NowMs() - llReleased, 100) << "woken by the click, not by a later look";
  EXPECT_EQ(approval.Result(), -7004);
  EXPECT_LT(approval.EndedAt() - llReleased, 100 + 300 + 100);
  EXPECT_NE(Logs().find("Serial POS Cancel"), std::string::npos);
}

TEST_F(ScreenApprovalTest, APressReleasedElsewhereCancelsNothing) {
  zebtest::CCatsim& terminal = StartCatsim(3, {"--delay", "1500"});
  CApproval approval;
  WaitForTheWindow(terminal);
  Screen().MoveTo(kCancelX, kCancelY);
  Screen().Button(true);
  Screen().MoveTo(100, 100);
  Screen().Button(false);
  EXPECT_EQ(approval.Result(), 0);
  EXPECT_EQ(zebtest::Count(terminal.Record(), "DLE DLE DLE"), 0u);
}

TEST_F(ScreenApprovalTest, EscapeInTheWindowCancels) {
  zebtest::CCatsim& terminal = StartCatsim(3, {"--delay", "20000"});
  CApproval approval;
  WaitForTheWindow(terminal);
  // Without a window manager the keyboard goes to the window under the
  // pointer.
  Screen().MoveTo(kWindowLeft + 50, kWindowTop + 50);
  Screen().Key(XK_Escape);
  EXPECT_EQ(approval.Result(), -7004);
  EXPECT_TRUE(terminal.WaitForRecord("DLE DLE DLE: the POS cancels"));
}

class HeadlessApprovalTest : public zebtest::CatsimTest {};

// A display number with no server behind it.
std::string AbsentDisplay() {
  for (int n = 900;; ++n) {
    struct stat st {};
    if (::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0) return ":" + std::to_string(n);
  }
}

TEST_F(HeadlessApprovalTest, WithoutAReachableDisplayTheWorkRunsHeadless) {
  for (const std::string& szDisplay : {std::string(), AbsentDisplay()}) {
    if (szDisplay.empty()) {
      ::unsetenv("DISPLAY");
    } else {
      ::setenv("DISPLAY", szDisplay.c_str(), 1);
    }
    StartCatsim(3);
    CApproval approval;
    EXPECT_EQ(approval.Result(), 0) << "DISPLAY=" << szDisplay;
    m_catsims.clear();
  }
  ::unsetenv("DISPLAY");
}
