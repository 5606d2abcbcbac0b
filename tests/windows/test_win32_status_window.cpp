// The status window as a real Win32 window on the display: template 101's
// frame, centred, drawn grey through the back buffer, and the cancel button
// working by mouse messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Platform.h"
#include "ui/Dlg_State.h"

namespace {

// Passed as the last text of SetStateMessage; the tests press this button through Button2Area.
constexpr const char* kCancel = "취소[ESC]";

class Win32StatusWindow : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
    // The dialog gets a reference to m_pInfo, which must therefore exist first. The first test
    // expects a window built with these four values to be centred.
    m_pDlg = std::make_unique<CDlg_State>(*m_pInfo, -1, -1, -1, -1);
    ASSERT_TRUE(m_pDlg->Create(IDD_DLG_STATE));
    m_pDlg->SetStateMessage("guide text", "RurezaruRizi_Tell/CreditAuth_D6", "", kCancel);
    m_pDlg->ShowWindow(true);
    // Handles the messages that creating and showing the window have queued, so each test starts
    // with a settled window.
    Pump();
  }
  void TearDown() override {
    // The reverse order of SetUp: the dialog goes before the object it was given.
    m_pDlg.reset();
    m_pInfo.reset();
    ModuleFolderTest::TearDown();
  }

  // Returning TRUE continues the enumeration and FALSE ends it at the first match. "#32770" is the
  // window class Windows uses for dialogs; hidden dialogs are passed over.
  static BOOL CALLBACK FindShownDialog(HWND hWnd, LPARAM lParam) {
    char szClass[16] = {};
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    if (std::string(szClass) != "#32770" || !::IsWindowVisible(hWnd)) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
  }

  // The dialog of this thread that is on screen.
  static HWND Shown() {
    // Stays null when no visible dialog is found, which the last test uses to check hiding and
    // destroying.
    HWND hFound = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindShownDialog, reinterpret_cast<LPARAM>(&hFound));
    return hFound;
  }

  // PeekMessage does not wait, so this returns once the queue is empty. Posted mouse messages have
  // no effect until it has run.
  static void Pump() {
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }

  std::unique_ptr<CRun_ProcInfo> m_pInfo;
  std::unique_ptr<CDlg_State> m_pDlg;
};

} // namespace

TEST_F(Win32StatusWindow, ShowsTheTemplatesPopupCentredOnTheScreen) {
  HWND hWnd = Shown();
  ASSERT_NE(hWnd, nullptr);
  const LONG style = ::GetWindowLongA(hWnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  // WS_CAPTION consists of two bits, one of which is WS_BORDER. The comparison with the full mask
  // keeps a plain border from counting as a caption.
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
  RECT window{};
  ::GetWindowRect(hWnd, &window);
  const SRect placed = m_pDlg->WindowRect();
  EXPECT_EQ(window.left, placed.left);
  EXPECT_EQ(window.top, placed.top);
  // On a screen 1024 wide, a window 400 wide would have to start at (1024 - 400) / 2 = 312.
  EXPECT_EQ(placed.left, (::GetSystemMetrics(SM_CXSCREEN) - placed.Width()) / 2);
  EXPECT_EQ(placed.top, (::GetSystemMetrics(SM_CYSCREEN) - placed.Height()) / 2);
  RECT client{};
  ::GetClientRect(hWnd, &client);
  EXPECT_EQ(m_pDlg->ClientArea(), (SRect{0, 0, client.right, client.bottom}));
}

TEST_F(Win32StatusWindow, PaintsTheBodyGreyAndTheButtonFrameBlack) {
  HWND hWnd = Shown();
  ASSERT_NE(hWnd, nullptr);
  ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The redraw before this paints at once, without waiting for the message loop, so the pixels are
  // there to be read.
  HDC hdc = ::GetDC(hWnd);
  const SRect button = m_pDlg->Button2Area();
  ASSERT_GT(button.Width(), 0);
  EXPECT_EQ(::GetPixel(hdc, 3, 3), RGB(222, 222, 222));
  // A point on the button's left edge at half its height, where its frame runs.
  EXPECT_EQ(::GetPixel(hdc, button.left, (button.top + button.bottom) / 2), RGB(0, 0, 0));
  ::ReleaseDC(hWnd, hdc);
}

TEST_F(Win32StatusWindow, ClickOnCancelSetsTheButtonState) {
  HWND hWnd = Shown();
  ASSERT_NE(hWnd, nullptr);
  const SRect button = m_pDlg->Button2Area();
  const LPARAM inside = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  // A point near the window's corner, away from the button.
  const LPARAM outside = MAKELPARAM(2, 2);

  ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  ::PostMessageA(hWnd, WM_LBUTTONUP, 0, outside);
  Pump();
  // A click needs both the press and the release on the button, so a user can still back out by
  // moving off it.
  EXPECT_EQ(m_pDlg->GetButtonState(), CDlg_State::BUTTON_NONE) << "released off the button";

  ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, inside);
  ::PostMessageA(hWnd, WM_LBUTTONUP, 0, inside);
  Pump();
  EXPECT_EQ(m_pDlg->GetButtonState(), CDlg_State::BUTTON2_CLICKED);
}

TEST_F(Win32StatusWindow, HidesAndGoesAway) {
  m_pDlg->ShowWindow(false);
  // The window still exists here; Shown skips it because it is not visible.
  EXPECT_EQ(Shown(), nullptr);
  m_pDlg->ShowWindow(true);
  EXPECT_NE(Shown(), nullptr);
  m_pDlg->DestroyWindow();
  EXPECT_EQ(Shown(), nullptr);
}
