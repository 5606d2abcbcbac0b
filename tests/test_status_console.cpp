// The status window's console echo (ZEB_STATEVIEW=console): what a person at
// a terminal reads on stderr while the module waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "ui/Dlg_State.h"

namespace {

// This file is compiled to CP949; the echo is in the terminal's set (UTF-8).
std::string Utf8(const char8_t* szText) { return reinterpret_cast<const char*>(szText); }

// Sends stderr into a file for the life of the object.
class CStderrCapture {
public:
  explicit CStderrCapture(const std::string& szPath) : m_szPath(szPath) {
    // Flushed before the switch, so text already buffered goes to the old stderr. The duplicate in
    // m_iSaved keeps that target open for the destructor.
    std::fflush(stderr);
    m_iSaved = ::dup(2);
    const int fd = ::open(szPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~CStderrCapture() {
    // Must come before the descriptor is put back, or text still buffered would land on the real
    // stderr.
    std::fflush(stderr);
    ::dup2(m_iSaved, 2);
    ::close(m_iSaved);
  }
  // Returns everything since the capture began, not just what is new, so tests compare against the
  // whole output so far.
  std::string Text() const {
    std::fflush(stderr);
    return zebtest::ReadText(m_szPath);
  }

private:
  std::string m_szPath;
  int m_iSaved = -1;
};

class StatusConsoleTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("ZEB_STATEVIEW", "console", 1);
    // The capture starts last, so nothing written while the fixture is being built counts as echo.
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
    m_pCapture = std::make_unique<CStderrCapture>(m_szFolder + "stderr.txt");
  }
  void TearDown() override {
    m_pCapture.reset();
    m_pInfo.reset();
    ::unsetenv("ZEB_STATEVIEW");
    ModuleFolderTest::TearDown();
  }

  // The window is given *m_pInfo by reference; each test holds it in a local variable, so it is
  // gone before TearDown releases m_pInfo.
  std::unique_ptr<CDlg_State> Window() {
    auto pDlg = std::make_unique<CDlg_State>(*m_pInfo, -1, -1, -1, -1);
    pDlg->Create(IDD_DLG_STATE);
    return pDlg;
  }
  std::string Echo() const { return m_pCapture->Text(); }

  std::unique_ptr<CRun_ProcInfo> m_pInfo;
  std::unique_ptr<CStderrCapture> m_pCapture;
};

} // namespace

TEST_F(StatusConsoleTest, ShownTextsGoToStderrOnceEach) {
  auto pDlg = Window();
  pDlg->SetStateMessage("신용 승인\r\n카드를 넣어 주세요#GuideSeparator#notes",
                        "RurezaruRizi_Tell/CreditAuth_D6", "", "취소[ESC]");
  EXPECT_EQ(Echo(), "") << "not shown yet";
  pDlg->ShowWindow(true);
  // The line break became a space, and the text from #GuideSeparator# on is left out.
  const std::string szFirst =
      Utf8(u8"[status] RurezaruRizi_Tell/CreditAuth_D6: 신용 승인 카드를 넣어 주세요\n");
  EXPECT_EQ(Echo(), szFirst);

  // Every step of an exchange sets the same texts again.
  pDlg->SetStateMessage("신용 승인\r\n카드를 넣어 주세요", "RurezaruRizi_Tell/CreditAuth_D6", "",
                        "취소[ESC]");
  // This text lacks the notes part of the first one, yet it shows the same words, so no second
  // line appears.
  pDlg->ShowWindow(true);
  EXPECT_EQ(Echo(), szFirst);

  // The window is already visible, so a changed text is echoed at once, without another
  // ShowWindow.
  pDlg->SetStateMessage("서명해 주세요", "Read/Sign_UE", "", "취소[ESC]");
  EXPECT_EQ(Echo(), szFirst + Utf8(u8"[status] Read/Sign_UE: 서명해 주세요\n"));
}

TEST_F(StatusConsoleTest, HiddenWindowStaysSilent) {
  auto pDlg = Window();
  pDlg->SetStateMessage("금전함 열기", "Util/CashBoxOpen", "", "취소[ESC]");
  pDlg->ShowWindow(false); // StateView_Show "false"
  pDlg->SetStateMessage("금전함 열기", "Util/CashBoxOpen", "", "취소[ESC]");
  EXPECT_EQ(Echo(), "");
}

TEST_F(StatusConsoleTest, StateViewMessageIsTheWholeLine) {
  // Replaces the screen name as well as the text: no "Util/CashBoxOpen:" stands before the
  // message.
  m_pInfo->Para().SetPara(PARA_StateView_Message, "계산대에서 기다려 주세요", 1);
  auto pDlg = Window();
  pDlg->SetStateMessage("금전함 열기", "Util/CashBoxOpen", "", "취소[ESC]");
  pDlg->ShowWindow(true);
  EXPECT_EQ(Echo(), Utf8(u8"[status] 계산대에서 기다려 주세요\n"));
}

TEST_F(StatusConsoleTest, OnlyConsoleTurnsTheEchoOn) {
  // The match is exact and case-sensitive. An unset variable is tried separately after the loop,
  // since it is not the same as an empty one.
  for (const char* szValue : {"", "Console", "headless"}) {
    ::setenv("ZEB_STATEVIEW", szValue, 1);
    auto pDlg = Window();
    pDlg->SetStateMessage("금전함 열기", "Util/CashBoxOpen", "", "취소[ESC]");
    pDlg->ShowWindow(true);
  }
  ::unsetenv("ZEB_STATEVIEW");
  auto pDlg = Window();
  pDlg->SetStateMessage("금전함 열기", "Util/CashBoxOpen", "", "취소[ESC]");
  pDlg->ShowWindow(true);
  // One check covers all four windows, because the capture accumulates.
  EXPECT_EQ(Echo(), "");
}
