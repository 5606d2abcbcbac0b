// The window system behind the status window. The model decides texts,
// layout and the buttons' state; a backend of this platform puts it on
// screen and reports the window system's events to it. The headless backend
// shows nothing and keeps the model's geometry.
#pragma once

#include <atomic>
#include <memory>
#include <string>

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

// What a backend reads from the model and tells it. Texts are CP949;
// areas are client coordinates, valid after OnPaint.
class CStateViewModel {
public:
  virtual bool IsShown() const = 0;
  // The heading as the work gives it, and as drawn (cut to its room).
  virtual const std::string& Heading() const = 0;
  virtual const std::string& DrawnHeading() const = 0;
  virtual const std::string& MainText() const = 0;
  // An empty text: that button is not shown.
  virtual const std::string& Button1Text() const = 0;
  virtual const std::string& Button2Text() const = 0;
  virtual SRect Button1Area() const = 0;
  virtual SRect Button2Area() const = 0;
  virtual SRect BodyArea() const = 0;

  // From the window system; any thread for the mouse.
  virtual void OnLButtonDown(int x, int y) = 0;
  virtual void OnLButtonUp(int x, int y) = 0;
  // The client area's new size.
  virtual void OnSize(int cx, int cy) = 0;
  // Lays the window out before the backend draws it.
  virtual void OnPaint() = 0;

protected:
  ~CStateViewModel() = default;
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

// The backend of this platform, for the given model; one definition in each
// system's folder.
std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CStateViewModel& model);

// No window system: the model keeps its state, layout and buttons, and
// every change is "painted" at once so that button areas are where a
// window would draw them. Any platform may fall back to it.
std::unique_ptr<CStateViewBackend> CreateHeadlessStateView(CStateViewModel& model);
