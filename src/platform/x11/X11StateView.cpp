// The status window on an X display. The caller's thread paints (the model
// is only touched there); an event thread per window waits in poll() on
// the window's connection and a wake-up pipe, copies the back buffer on
// exposure and hands the mouse and ESC to the model.
#include "platform/x11/X11StateView.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/x11/X11Surface.h"

namespace zeb::x11 {

namespace {

struct SInput {
  enum class EKind { Press, Release, Escape, Enter } kind;
  int x = 0;
  int y = 0;
};

class CX11StateView final : public CStateViewBackend {
public:
  CX11StateView(Display* pDisplay, CStateViewModel& model) : m_pDisplay(pDisplay), m_model(model) {}
  ~CX11StateView() override {
    Destroy();
    if (m_pDisplay) {
      std::lock_guard lock(XLock());
      XCloseDisplay(m_pDisplay);
    }
  }

  bool Create() override {
    if (m_pSurface) return true;
    // The first window uses the connection that proved the display
    // reachable; one made again after Destroy connects anew.
    Display* pDisplay = m_pDisplay ? m_pDisplay : OpenDisplay();
    m_pDisplay = nullptr;
    if (pDisplay == nullptr) return false;
    if (::pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::lock_guard lock(XLock());
      XCloseDisplay(pDisplay);
      return false;
    }
    {
      std::lock_guard lock(XLock());
      m_pSurface = std::make_unique<CX11Surface>(pDisplay, EWindowKind::Plain, "");
      XFlush(pDisplay);
    }
    m_bQuit = false;
    m_thread = std::thread([this] { RunEvents(); });
    return true;
  }

  void Destroy() override {
    if (!m_pSurface) return;
    {
      std::lock_guard lock(XLock());
      m_bQuit = true;
    }
    Wake();
    m_thread.join();
    {
      std::lock_guard lock(XLock());
      m_pSurface.reset();
    }
    ::close(m_wakeFds[0]);
    ::close(m_wakeFds[1]);
    m_bShown = false;
  }

  SSize ScreenSize() const override {
    std::lock_guard lock(XLock());
    return m_pSurface ? m_pSurface->ScreenSize() : SSize{};
  }

  void Place(const SRect& window) override {
    if (!m_pSurface) return;
    {
      std::lock_guard lock(XLock());
      m_pSurface->Place(window);
      XFlush(m_pSurface->Connection());
    }
    m_model.OnSize(window.Width(), window.Height());
  }

  void Show(bool bShow) override {
    if (!m_pSurface) return;
    m_bShown = bShow;
    std::lock_guard lock(XLock());
    if (bShow) {
      m_pSurface->Map();
      PaintLocked();
    } else {
      m_pSurface->Unmap();
      Sync();
    }
  }

  void Invalidate() override {
    if (!m_pSurface || !m_bShown) return;
    std::lock_guard lock(XLock());
    PaintLocked();
  }

  // The window painted when it was invalidated; what the server has sent
  // meanwhile is for the event thread.
  void Pump(int, const std::atomic<bool>& bStop) override {
    if (!m_pSurface || bStop) return;
    {
      std::lock_guard lock(XLock());
      XFlush(m_pSurface->Connection());
    }
    Wake();
  }

private:
  void PaintLocked() {
    m_pSurface->Paint([this](CStateCanvas& canvas) { m_model.OnPaint(canvas); });
    Sync();
  }

  // Waits until the server has drawn; events it sent meanwhile may now sit
  // in the connection's queue, so the event thread is woken to take them.
  void Sync() {
    XSync(m_pSurface->Connection(), False);
    Wake();
  }

  void Wake() {
    const char cByte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFds[1], &cByte, 1);
  }

  void RunEvents() {
    for (;;) {
      std::vector<SInput> inputs;
      int fdServer = -1;
      {
        std::lock_guard lock(XLock());
        if (m_bQuit) return;
        TakeEvents(inputs);
        fdServer = ConnectionNumber(m_pSurface->Connection());
      }
      for (const SInput& input : inputs) Dispatch(input);
      pollfd fds[2] = {{fdServer, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents & (POLLERR | POLLHUP)) WaitForQuit(fds[1]);
      char drain[64];
      while (::read(m_wakeFds[0], drain, sizeof drain) > 0) {
      }
    }
  }

  // The server went away: nothing comes from it any more.
  void WaitForQuit(pollfd& wake) {
    wake.revents = 0;
    ::poll(&wake, 1, -1);
  }

  void TakeEvents(std::vector<SInput>& inputs) {
    Display* pDisplay = m_pSurface->Connection();
    while (XPending(pDisplay) > 0) {
      XEvent event{};
      XNextEvent(pDisplay, &event);
      if (event.type == Expose && event.xexpose.count == 0) {
        m_pSurface->CopyToWindow();
        XFlush(pDisplay);
      } else if (event.type == ButtonPress && event.xbutton.button == Button1) {
        inputs.push_back({SInput::EKind::Press, event.xbutton.x, event.xbutton.y});
      } else if (event.type == ButtonRelease && event.xbutton.button == Button1) {
        inputs.push_back({SInput::EKind::Release, event.xbutton.x, event.xbutton.y});
      } else if (event.type == KeyPress) {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Escape) inputs.push_back({SInput::EKind::Escape});
        if (key == XK_Return || key == XK_KP_Enter) inputs.push_back({SInput::EKind::Enter});
      }
    }
  }

  void Dispatch(const SInput& input) {
    switch (input.kind) {
    case SInput::EKind::Press:
      m_model.OnLButtonDown(input.x, input.y);
      break;
    case SInput::EKind::Release:
      m_model.OnLButtonUp(input.x, input.y);
      break;
    case SInput::EKind::Escape:
      m_model.OnEscape();
      break;
    case SInput::EKind::Enter:
      m_model.OnEnter();
      break;
    }
  }

  Display* m_pDisplay;
  CStateViewModel& m_model;
  std::unique_ptr<CX11Surface> m_pSurface;
  std::thread m_thread;
  int m_wakeFds[2] = {-1, -1};
  bool m_bQuit = false;
  bool m_bShown = false;
};

} // namespace

std::unique_ptr<CStateViewBackend> CreateX11StateView(CStateViewModel& model) {
  Display* pDisplay = OpenDisplay();
  if (pDisplay == nullptr) return nullptr;
  return std::make_unique<CX11StateView>(pDisplay, model);
}

} // namespace zeb::x11
