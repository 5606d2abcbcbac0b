// The exchange's wait on Windows: it sleeps on its event and the thread's
// message queue, dispatches the thread's messages, and ESC in a window of
// the thread is a cancel, as a cancel asked from another thread is.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/Platform.h"
#include "platform/Wakeup.h"
#include "support/ExchangeSignal.h"

namespace {

using zeb::platform::CWakeup;
using zeb::platform::Deadline;

constexpr std::uint64_t kGenerous = 20000; // only to catch a hang

// A window of the test's thread, standing for the POS's window.
class CPosWindow {
public:
  // Registering the class again for a second window in the same process fails, and the result is
  // ignored: the class from the first window is still registered and CreateWindowExA finds it by
  // name.
  CPosWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Proc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ZebTestPos";
    ::RegisterClassA(&windowClass);
    // Without WS_VISIBLE the window stays hidden. It belongs to the thread that creates it, so
    // messages posted to it land in the queue of the thread that later waits.
    m_hWnd = ::CreateWindowExA(0, "ZebTestPos", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
  }
  ~CPosWindow() { ::DestroyWindow(m_hWnd); }
  HWND Handle() const { return m_hWnd; }
  static int Dispatched() { return s_iDispatched; }

private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_APP) ++s_iDispatched;
    return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }
  // Shared by all windows and not reset, so a test has to compare two readings.
  static inline int s_iDispatched = 0;
  HWND m_hWnd;
};

} // namespace

TEST(Win32Wait, SetFromAnotherThreadWakesTheWait) {
  CWakeup wakeup;
  std::thread setter([&] { wakeup.Set(); });
  // The setter may run before or after the wait begins; either order has to give Set.
  EXPECT_EQ(wakeup.WaitUntil(Deadline(kGenerous)), CWakeup::EWoken::Set);
  setter.join();
  // The first wait used up the one Set, so this one runs out its 50 ms.
  EXPECT_EQ(wakeup.WaitUntil(Deadline(50)), CWakeup::EWoken::Deadline);
}

TEST(Win32Wait, DispatchesTheThreadsMessagesWhileWaiting) {
  CPosWindow pos;
  ASSERT_NE(pos.Handle(), nullptr);
  const int iBefore = CPosWindow::Dispatched();
  ::PostMessageA(pos.Handle(), WM_APP, 0, 0);
  ::PostMessageA(pos.Handle(), WM_APP, 0, 0);
  CWakeup wakeup;
  EXPECT_EQ(wakeup.WaitUntil(Deadline(300)), CWakeup::EWoken::Deadline);
  EXPECT_EQ(CPosWindow::Dispatched() - iBefore, 2);
}

TEST(Win32Wait, EscapeInAWindowOfTheThreadEndsTheWait) {
  CPosWindow pos;
  // VK_ESCAPE equals the ESC character code, 27, so it serves for WM_CHAR as well as WM_KEYDOWN.
  // The last two cases show that other keys leave the wait running to its deadline.
  const struct {
    UINT uMsg;
    WPARAM wParam;
    CWakeup::EWoken woken;
  } cases[] = {{WM_CHAR, VK_ESCAPE, CWakeup::EWoken::Escape},
               {WM_KEYDOWN, VK_ESCAPE, CWakeup::EWoken::Escape},
               {WM_CHAR, 'a', CWakeup::EWoken::Deadline},
               {WM_KEYDOWN, VK_RETURN, CWakeup::EWoken::Deadline}};
  for (const auto& c : cases) {
    ::PostMessageA(pos.Handle(), c.uMsg, c.wParam, 0);
    CWakeup wakeup;
    EXPECT_EQ(wakeup.WaitUntil(Deadline(200)), c.woken) << c.uMsg << " " << c.wParam;
    MSG msg{};
    // Empties the queue, so that a message left by one case cannot end the wait of the next.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

TEST(Win32Wait, EscapeCancelsTheRunningExchangeOnly) {
  CPosWindow pos;
  CExchangeSignal signal;
  ::PostMessageA(pos.Handle(), WM_CHAR, VK_ESCAPE, 0);
  signal.WaitUntil(Deadline(kGenerous));
  // ESC without a CExchangeScope must leave no cancel behind for a later exchange.
  EXPECT_FALSE(signal.TakeCancel()) << "no exchange ran";

  CExchangeScope exchange(signal);
  ::PostMessageA(pos.Handle(), WM_CHAR, VK_ESCAPE, 0);
  signal.WaitUntil(Deadline(kGenerous));
  EXPECT_TRUE(signal.TakeCancel());
  // Taking the cancel clears it, so one ESC cancels once.
  EXPECT_FALSE(signal.TakeCancel());
}
