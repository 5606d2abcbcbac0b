// The window system behind the status window and the notice window: the
// models (CDlg_State, CDlg_Log) decide texts, layout and the buttons' state
// and draw through a canvas; a backend of this platform puts that on screen
// and reports the window system's events to them. The headless backend
// shows nothing and keeps the model's geometry; a screen backend is loaded
// when a screen is reachable (WindowSystem.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const SSize&) const = default;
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

// A wait of the module for an answer, in monotonic milliseconds
// (MonotonicMs): when it began and when it gives up.
struct SWaitSpan {
  std::uint64_t iBeginMs = 0;
  std::uint64_t iEndMs = 0;
};

// Colours as 0xRRGGBB.
constexpr std::uint32_t kRgbBlack = 0x000000;
constexpr std::uint32_t kRgbWhite = 0xFFFFFF;

// The back buffer of a window during a paint. Texts are CP949, drawn on one
// line with a transparent background, (x, y) their top left corner.
class CStateCanvas {
public:
  // Selects the window's font of the given pixel height for what follows.
  virtual void SelectFont(int iPixelHeight) = 0;
  virtual SSize TextExtent(const std::string& szText) = 0;
  virtual void DrawText(int x, int y, const std::string& szText, std::uint32_t rgb) = 0;
  virtual void FillRect(const SRect& rect, std::uint32_t rgb) = 0;
  // A one-pixel outline just inside the rectangle.
  virtual void FrameRect(const SRect& rect, std::uint32_t rgb) = 0;
  // A solid pen of the given width with round ends.
  virtual void DrawLine(int x0, int y0, int x1, int y1, int iPenWidth, std::uint32_t rgb) = 0;
  virtual void DrawDot(int x, int y, int iPenWidth, std::uint32_t rgb) = 0;

protected:
  ~CStateCanvas() = default;
};

// What a backend reads from the status window's model and tells it. Texts
// are CP949; areas are client coordinates, valid after OnPaint. OnSize and
// OnPaint come on the thread that calls the backend; the mouse and ESC may
// come on a thread of the window system.
class CStateViewModel {
public:
  virtual bool IsShown() const = 0;
  // The heading as the work gives it, and as drawn (cut to its room).
  virtual const std::string& Heading() const = 0;
  virtual const std::string& DrawnHeading() const = 0;
  virtual const std::string& MainText() const = 0;
  // While the module waits for an answer; none otherwise.
  virtual std::optional<SWaitSpan> Wait() const { return std::nullopt; }
  // An empty text: that button is not shown.
  virtual const std::string& Button1Text() const = 0;
  virtual const std::string& Button2Text() const = 0;
  virtual SRect Button1Area() const = 0;
  virtual SRect Button2Area() const = 0;
  virtual SRect BodyArea() const = 0;

  virtual void OnLButtonDown(int x, int y) = 0;
  virtual void OnLButtonUp(int x, int y) = 0;
  // ESC pressed in the window.
  virtual void OnEscape() = 0;
  // Enter pressed in the window.
  virtual void OnEnter() = 0;
  // The client area's new size.
  virtual void OnSize(int cx, int cy) = 0;
  // Lays the window out and draws it onto its back buffer.
  virtual void OnPaint(CStateCanvas& canvas) = 0;

protected:
  ~CStateViewModel() = default;
};

class CStateViewBackend {
public:
  virtual ~CStateViewBackend() = default;

  // Makes the window, hidden; false when it cannot.
  virtual bool Create() = 0;
  virtual void Destroy() = 0;

  virtual SSize ScreenSize() const = 0;

  // Moves and sizes the window (screen coordinates), above all others and
  // in front even when another program owns the foreground; reports the
  // new client size to the model.
  virtual void Place(const SRect& window) = 0;
  // Shown windows are painted at once.
  virtual void Show(bool bShow) = 0;
  // The model changed: paint it again when it is shown.
  virtual void Invalidate() = 0;
  // Lets the window paint and react for at most iMs, and not at all once
  // bStop is set.
  virtual void Pump(int iMs, const std::atomic<bool>& bStop) = 0;
};

// What the modal notice window tells its model, all on the caller's thread.
class CNoticeEvents {
public:
  virtual SSize ClientSize() const = 0;
  virtual void OnPaint(CStateCanvas& canvas) = 0;
  virtual void OnLButtonDown(int x, int y) = 0;
  // True: close the window.
  virtual bool OnLButtonUp(int x, int y) = 0;
  virtual bool OnTimer(int iTimer) = 0;

protected:
  ~CNoticeEvents() = default;
};

struct SNoticeTimer {
  int iTimer = 0;
  int iPeriodMs = 0;
};

// The backend of this platform, for the given model: a window on screen
// when one is reachable, the headless backend otherwise; one definition in
// each system's folder.
std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CStateViewModel& model);

// No window system: the model keeps its state, layout and buttons, and
// every change is "painted" at once, on a canvas that draws nothing, so that
// button areas are where a window would draw them. Any platform may fall
// back to it.
std::unique_ptr<CStateViewBackend> CreateHeadlessStateView(CStateViewModel& model);
