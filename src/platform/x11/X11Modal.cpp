/*
 * Runs a modal window and blocks the caller until the model asks to close or the X connection
 * fails. RunWindow opens the display, centres and maps the surface, then hands it to CModalLoop,
 * which turns clicks, close requests and due timers into CNoticeEvents calls and repaints.
 * CMessageBox is one such model, so the message box and the notices share a single loop. The XLock
 * mutex is held from before the surface is made until it is gone, except during poll.
 */
#include "platform/x11/X11Modal.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/TextLayout.h"
#include "platform/x11/X11Surface.h"

namespace zeb::x11 {

namespace {

// The monotonic clock keeps due times steady when the wall clock is changed.
std::int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct STimerState {
  SNoticeTimer timer;
  std::int64_t llDueMs;
};

// The window's events and timers on the caller's thread; the lock is let go
// only while waiting.
class CModalLoop {
public:
  CModalLoop(CX11Surface& surface, CNoticeEvents& events, const std::vector<SNoticeTimer>& timers,
             bool bCloseBoxCloses, std::unique_lock<std::mutex>& lock)
      : m_surface(surface), m_events(events), m_bCloseBoxCloses(bCloseBoxCloses), m_lock(lock) {
    const std::int64_t llNow = NowMs();
    for (const SNoticeTimer& timer : timers) m_timers.push_back({timer, llNow + timer.iPeriodMs});
  }

  void Run() {
    Paint();
    while (!m_bClosed) {
      // Xlib may already have read events into its own queue, where poll on the socket would not
      // see them, so the loop sleeps only when that queue is empty.
      if (XPending(m_surface.Connection()) == 0 && !Wait()) return;
      TakeEvents();
      if (!m_bClosed) FireTimers();
    }
  }

private:
  // False when the server went away.
  bool Wait() {
    pollfd server{ConnectionNumber(m_surface.Connection()), POLLIN, 0};
    const int iTimeout = TimeToNextTimer();
    // Releasing the lock here lets the status window's threads use Xlib meanwhile. Model callbacks
    // run with it held, and the mutex is not recursive, so they must not take it again.
    m_lock.unlock();
    const int iReady = ::poll(&server, 1, iTimeout);
    m_lock.lock();
    return iReady <= 0 || (server.revents & (POLLERR | POLLHUP)) == 0;
  }

  int TimeToNextTimer() const {
    // A negative timeout makes poll wait for the server alone. For the same reason an overdue
    // timer is clamped to 0 below.
    if (m_timers.empty()) return -1;
    std::int64_t llDue = m_timers.front().llDueMs;
    for (const STimerState& state : m_timers) llDue = std::min(llDue, state.llDueMs);
    return static_cast<int>(std::max<std::int64_t>(0, llDue - NowMs()));
  }

  void FireTimers() {
    const std::int64_t llNow = NowMs();
    for (STimerState& state : m_timers) {
      if (state.llDueMs > llNow) continue;
      // Advances from the due time, not from now, so late ticks are made up one per pass: with a
      // period of 500, due at 1000 and now 1700, it fires, becomes due at 1500 and fires again on
      // the next pass.
      state.llDueMs += state.timer.iPeriodMs;
      if (m_events.OnTimer(state.timer.iTimer)) {
        m_bClosed = true;
        return;
      }
      Paint();
    }
  }

  void TakeEvents() {
    Display* pDisplay = m_surface.Connection();
    while (!m_bClosed && XPending(pDisplay) > 0) {
      XEvent event{};
      XNextEvent(pDisplay, &event);
      // The count is 0 on the last of a run of exposures, so one copy serves them all and the
      // model need not draw again.
      if (event.type == Expose && event.xexpose.count == 0) {
        m_surface.CopyToWindow();
      } else if (event.type == ButtonPress && event.xbutton.button == Button1) {
        m_events.OnLButtonDown(event.xbutton.x, event.xbutton.y);
        Paint();
      } else if (event.type == ButtonRelease && event.xbutton.button == Button1) {
        m_bClosed = m_events.OnLButtonUp(event.xbutton.x, event.xbutton.y);
        if (!m_bClosed) Paint();
      } else if (event.type == ClientMessage) {
        // When the close box does not close, the window is only unmapped and the loop runs on
        // until a button release or a timer ends it.
        m_bClosed = m_bCloseBoxCloses;
        if (!m_bClosed) m_surface.Unmap();
      }
    }
    XFlush(pDisplay);
  }

  void Paint() {
    m_surface.Paint([this](CStateCanvas& canvas) { m_events.OnPaint(canvas); });
    XFlush(m_surface.Connection());
  }

  CX11Surface& m_surface;
  CNoticeEvents& m_events;
  const bool m_bCloseBoxCloses;
  std::unique_lock<std::mutex>& m_lock;
  std::vector<STimerState> m_timers;
  bool m_bClosed = false;
};

// False only if the display cannot be opened; a connection lost later still gives true.
bool RunWindow(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers, const char* szTitle,
               bool bCloseBoxCloses) {
  Display* pDisplay = OpenDisplay();
  if (pDisplay == nullptr) return false;
  std::unique_lock lock(XLock());
  auto pSurface = std::make_unique<CX11Surface>(pDisplay, EWindowKind::Dialog, szTitle);
  const SSize client = events.ClientSize();
  const SSize screen = pSurface->ScreenSize();
  const int x = (screen.cx - client.cx) / 2;
  const int y = (screen.cy - client.cy) / 2;
  pSurface->Place({x, y, x + client.cx, y + client.cy});
  pSurface->Map();
  CModalLoop(*pSurface, events, timers, bCloseBoxCloses, lock).Run();
  pSurface.reset();
  return true;
}

// The message, wrapped, above an OK button.
class CMessageBox final : public CNoticeEvents {
public:
  explicit CMessageBox(const char* szMessage) : m_szMessage(szMessage) {}

  SSize ClientSize() const override { return {kWidth, kHeight}; }

  void OnPaint(CStateCanvas& canvas) override {
    canvas.FillRect({0, 0, kWidth, kHeight}, kRgbFace);
    canvas.SelectFont(kFont);
    const int iLineHeight = canvas.TextExtent("M").cy;
    int y = kInset;
    for (const std::string& szLine : Lines(canvas)) {
      // Lines that would come nearer than kInset to the button are dropped. The limit is 158 - 12
      // = 146, so a line height of 16 leaves room for eight lines, the last at y = 124.
      if (y + iLineHeight > kOk.top - kInset) break;
      canvas.DrawText(kInset, y, szLine, kRgbBlack);
      y += iLineHeight;
    }
    canvas.FrameRect(kOk, kRgbBlack);
    const SSize ok = canvas.TextExtent(kOkText);
    canvas.DrawText(kOk.left + (kOk.Width() - ok.cx) / 2, kOk.top + (kOk.Height() - ok.cy) / 2, kOkText,
                    kRgbBlack);
  }

  void OnLButtonDown(int x, int y) override { m_bPressed = kOk.Contains(x, y); }
  // The press must begin and end on the button; any release clears the pressed state, even one
  // outside.
  bool OnLButtonUp(int x, int y) override { return std::exchange(m_bPressed, false) && kOk.Contains(x, y); }
  bool OnTimer(int) override { return false; }

private:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 200;
  static constexpr int kInset = 12;
  static constexpr int kFont = 16;
  static constexpr std::uint32_t kRgbFace = 0xF0F0F0;
  // Works out to 195, 158, 285, 188: a 90 x 30 button, centred, 12 pixels above the bottom edge.
  static constexpr SRect kOk{kWidth / 2 - 45, kHeight - kInset - 30, kWidth / 2 + 45, kHeight - kInset};
  static constexpr const char* kOkText = "OK";

  std::vector<std::string> Lines(CStateCanvas& canvas) const {
    return WrapText(m_szMessage, kWidth - 2 * kInset,
                    [&canvas](const std::string& szLine) { return canvas.TextExtent(szLine).cx; });
  }

  std::string m_szMessage;
  bool m_bPressed = false;
};

} // namespace

bool RunModal(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers, const char* szTitle) {
  return RunWindow(events, timers, szTitle, false);
}

bool RunMessageBox(const char* szCaption, const char* szMessage) {
  CMessageBox box(szMessage);
  return RunWindow(box, {}, szCaption, true);
}

} // namespace zeb::x11
