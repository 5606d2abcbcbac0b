// One window's connection to the X server and its back buffer: every paint
// draws into the buffer (a pixmap, texts through Xft in a Korean font found
// by fontconfig) and copies it to the window in one piece.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/StateView.h"

namespace zeb::x11 {

// Every call into Xlib and Xft of this object holds it: Xft keeps
// process-wide tables, and a window's connection is used by its event
// thread and by the caller's thread.
std::mutex& XLock();

// Connects to the display the environment names; nothing when it cannot.
Display* OpenDisplay();

// How the window behaves towards the window manager.
enum class EWindowKind {
  Plain,  // no caption, above all others, never taking the focus on its own
  Dialog, // a captioned dialog above all others
};

class CX11Surface final : public CStateCanvas {
public:
  // Takes the connection over; the window is made at once, hidden.
  CX11Surface(Display* pDisplay, EWindowKind kind, const std::string& szTitle);
  ~CX11Surface();
  CX11Surface(const CX11Surface&) = delete;
  CX11Surface& operator=(const CX11Surface&) = delete;

  Display* Connection() const { return m_pDisplay; }
  Window Handle() const { return m_window; }
  SSize ScreenSize() const;

  void Place(const SRect& window);
  void Map();
  void Unmap();
  // The buffer to the window (when it has been painted).
  void CopyToWindow();
  // Runs fnPaint on the buffer (made at the first paint with the client
  // size, filled white), then copies it.
  template <typename Fn> void Paint(Fn&& fnPaint) {
    EnsureBuffer();
    fnPaint(static_cast<CStateCanvas&>(*this));
    CopyToWindow();
  }

  void SelectFont(int iPixelHeight) override;
  SSize TextExtent(const std::string& szText) override;
  void DrawText(int x, int y, const std::string& szText, std::uint32_t rgb) override;
  void FillRect(const SRect& rect, std::uint32_t rgb) override;
  void FrameRect(const SRect& rect, std::uint32_t rgb) override;
  void DrawLine(int x0, int y0, int x1, int y1, int iPenWidth, std::uint32_t rgb) override;
  void DrawDot(int x, int y, int iPenWidth, std::uint32_t rgb) override;

private:
  void SetWindowManagerHints(EWindowKind kind, const std::string& szTitle);
  void EnsureBuffer();
  void FreeBuffer();
  unsigned long Pixel(std::uint32_t rgb) const;
  XftFont* Font(int iPixelHeight);

  Display* m_pDisplay;
  int m_iScreen;
  Visual* m_pVisual;
  Colormap m_colormap;
  int m_iDepth;
  Window m_window = 0;
  GC m_gc = nullptr;
  SSize m_client;
  Pixmap m_buffer = 0;
  XftDraw* m_pDraw = nullptr;
  std::map<int, XftFont*> m_fonts;
  XftFont* m_pFont = nullptr;
};

} // namespace zeb::x11
