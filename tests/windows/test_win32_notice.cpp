// The notice window as a real Win32 window: modal on the caller's thread,
// template 104's client size, centred, closed by its "Check" button or by
// itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/Dlg_Log.h"

namespace {

struct SSeen {
  HWND hWnd = nullptr;
  RECT client{};
  RECT window{};
};

SSeen g_seen;

BOOL CALLBACK FindNotice(HWND hWnd, LPARAM) {
  char szClass[16] = {};
  ::GetClassNameA(hWnd, szClass, sizeof szClass);
  if (std::string(szClass) != "#32770" || !::IsWindowVisible(hWnd)) return TRUE;
  ::GetClientRect(hWnd, &g_seen.client);
  ::GetWindowRect(hWnd, &g_seen.window);
  g_seen.hWnd = hWnd;
  return FALSE;
}

// A timer of the thread, run by the notice's own message loop: once the
// notice shows, it clicks the "Check" button.
void CALLBACK ClickCheck(HWND, UINT, UINT_PTR idTimer, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindNotice, 0);
  if (g_seen.hWnd == nullptr) return;
  ::KillTimer(nullptr, idTimer);
  const SRect check = CDlg_Log::CheckArea();
  const LPARAM at = MAKELPARAM((check.left + check.right) / 2, (check.top + check.bottom) / 2);
  ::PostMessageA(g_seen.hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageA(g_seen.hWnd, WM_LBUTTONUP, 0, at);
}

} // namespace

TEST(Win32Notice, CheckClosesTheCentredWindowOfTheTemplatesSize) {
  CDlg_Log notice("테스트 서버[198.51.100.10]로 전송합니다.");
  ::SetTimer(nullptr, 0, 100, &ClickCheck);
  EXPECT_TRUE(notice.DoModal());
  const SSeen& seen = g_seen;
  ASSERT_NE(seen.hWnd, nullptr);
  const SSize client = notice.ClientSize();
  EXPECT_EQ(seen.client.right, client.cx);
  EXPECT_EQ(seen.client.bottom, client.cy);
  const int cx = seen.window.right - seen.window.left;
  EXPECT_EQ(seen.window.left, (::GetSystemMetrics(SM_CXSCREEN) - cx) / 2);
  EXPECT_FALSE(::IsWindow(seen.hWnd));
}

TEST(Win32Notice, ClosesByItselfWithoutAClick) {
  CDlg_Log notice("message");
  EXPECT_TRUE(notice.DoModal());
}
