// The window system behind the status window: the model (CDlg_State)
// decides texts, layout and the buttons' state, a backend shows it. The
// headless backend shows nothing and keeps the model's geometry.
#pragma once

#include <atomic>
#include <memory>

class CDlg_State;

struct SSize {
  int cx = 0;
  int cy = 0;
};

// Right and bottom are outside, as on screen; an empty rectangle holds no point.
struct SRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const SRect&) const = default;
};

class CStateViewBackend {
public:
  virtual ~CStateViewBackend() = default;

  // Makes the window of the dialog template, hidden; false when it cannot.
  virtual bool Create() = 0;
  virtual void Destroy() = 0;

  virtual SSize ScreenSize() const = 0;
  virtual SSize TemplateClientSize() const = 0;
  // Height of one line of text in the window's font.
  virtual int LineHeight() const = 0;

  // Moves and sizes the window (screen coordinates), above all others and
  // in front even when another program owns the foreground; reports the
  // new client size to the model.
  virtual void Place(const SRect& window) = 0;
  virtual void Show(bool bShow) = 0;
  // The model changed: paint it again when it is shown.
  virtual void Invalidate() = 0;
  // Lets the window paint and react for at most iMs, and not at all once
  // bStop is set.
  virtual void Pump(int iMs, const std::atomic<bool>& bStop) = 0;
};

// The backend of this build, for the given model.
std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CDlg_State& dlg);

// With ZEB_STATEVIEW=console in the environment: the backend, and every
// change of the shown window's heading and main text as one line on the
// standard error stream (terminal character set). Otherwise the backend.
std::unique_ptr<CStateViewBackend> WithConsoleEcho(std::unique_ptr<CStateViewBackend> backend,
                                                   CDlg_State& dlg);
