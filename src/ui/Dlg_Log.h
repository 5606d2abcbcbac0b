// The modal notice window: one message in large text blinking red and
// black on white, a "Check" button that closes it, and closing by itself
// after a few seconds. This is its model; the screen's window system
// (WindowSystem.h) runs it. Without a screen nothing is shown and the call
// returns at once: the caller logs the same message.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/StateView.h"
#include "support/Utility.h"

constexpr int IDD_DLG_LOG = 104;

class CDlg_Log final : public CNoticeEvents {
public:
  enum enumTimer {
    TIMER_BLINK = 0,
    TIMER_AUTO_CLOSE = 1,
  };

  explicit CDlg_Log(std::string szMessage);

  // Shows the window and returns once it is closed; false when there is no
  // screen to show it on.
  bool DoModal();

  const std::string& Message() const { return m_szMessage; }
  std::vector<SNoticeTimer> Timers() const;

  // The client area of dialog template 104, its message box and its button.
  SSize ClientSize() const override;
  static SRect MessageArea();
  static SRect CheckArea();

  void OnPaint(CStateCanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  bool OnLButtonUp(int x, int y) override;
  bool OnTimer(int iTimer) override;

private:
  std::string m_szMessage;
  int m_iAutoCloseMs = 5000;
  bool m_bCheckPressed = false;
};

// Formats at most 1023 characters and, when the low byte of iFlag is not
// zero, shows them in the notice window and waits until it is closed.
void ShowNotice(int iFlag, const char* szFormat, ...) ZEB_PRINTF(2, 3);
// The notice's text: the formatted message, cut at 1023 characters.
std::string NoticeTextV(const char* szFormat, va_list args);
