/*
 * Draws one window over its own X connection, using a pixmap as back buffer. OpenDisplay yields
 * the connection, the constructor makes an unmapped window on it, and Place sets the client size
 * that the buffer is later made with, so it has to come before the first paint. Drawing calls
 * change only the pixmap, and CopyToWindow brings the result to the screen. All of them share one
 * graphics context and the selected font, and apart from OpenDisplay nothing here takes XLock, so
 * callers hold it.
 */
#include "platform/x11/X11Surface.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/TextCodec.h"

namespace zeb::x11 {

namespace {

// The window's font is asked for as "굴림체" (or its Latin name) in a
// sans-serif family; where neither is installed fontconfig gives the
// nearest Korean gothic: NanumGothicCoding (fixed pitch, as 굴림체 is),
// then NanumGothic, then any sans-serif face that covers Korean.
constexpr const char* kFamilies[] = {"굴림체", "GulimChe", "NanumGothicCoding", "NanumGothic", "sans-serif"};

// An X server that goes away must not end the POS: the connection is then
// only dead, and the window's calls do nothing.
void KeepRunningOnLostServer(Display*, void*) {}

// The channel of one 8-bit colour component in a TrueColor pixel.
unsigned long Channel(unsigned long ulMask, unsigned int uValue) {
  // A zero mask has no lowest set bit: countr_zero would give the full width of the type, and
  // shifting by that much is undefined.
  if (ulMask == 0) return 0;
  const int iShift = std::countr_zero(ulMask);
  const int iBits = std::popcount(ulMask);
  // The component is scaled to the mask's width, keeping its high bits. With the 5-bit mask
  // 0xF800, 0xFF becomes 0xFF >> 3 = 31, and shifted by 11 it fills the mask; a 10-bit mask shifts
  // left by 2 instead.
  const unsigned long ulValue =
      iBits >= 8 ? static_cast<unsigned long>(uValue) << (iBits - 8) : uValue >> (8 - iBits);
  return (ulValue << iShift) & ulMask;
}

XRenderColor RenderColor(std::uint32_t rgb) {
  // XRender components have 16 bits. Multiplying by 0x101 repeats the byte, so 0xFF becomes 0xFFFF
  // and 0x80 becomes 0x8080, and full intensity stays full.
  const auto wide = [](std::uint32_t v) { return static_cast<unsigned short>((v & 0xFF) * 0x101); };
  return {wide(rgb >> 16), wide(rgb >> 8), wide(rgb), 0xFFFF};
}

Atom AtomOf(Display* pDisplay, const char* szName) { return XInternAtom(pDisplay, szName, False); }

// Format 32 means an array of C longs to Xlib, even where a long has 64 bits. Atom is an unsigned
// long, so the vector's storage can be passed as it is.
void SetAtoms(Display* pDisplay, Window window, const char* szProperty, const std::vector<Atom>& values) {
  XChangeProperty(pDisplay, window, AtomOf(pDisplay, szProperty), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

} // namespace

std::mutex& XLock() {
  static std::mutex lock;
  return lock;
}

Display* OpenDisplay() {
  // The mutex is not recursive, so a caller already holding XLock would deadlock here.
  std::lock_guard lock(XLock());
  Display* pDisplay = XOpenDisplay(nullptr);
  if (pDisplay == nullptr) return nullptr;
  XSetIOErrorExitHandler(pDisplay, KeepRunningOnLostServer, nullptr);
  // A font is freed when closed, while the connection still knows its
  // drawing extension: Xft freeing cached fonts only when the connection
  // closes leaves stale extension data behind for the next connection.
  XftDefaultSet(pDisplay,
                FcPatternBuild(nullptr, XFT_MAX_UNREF_FONTS, FcTypeInteger, 0, static_cast<char*>(nullptr)));
  return pDisplay;
}

// Takes ownership of the connection, which the destructor closes. The window starts as 1 x 1
// because X refuses a zero size; Place gives the real one. With no background pixmap the server
// doesn't clear exposed areas, which avoids a flash before the buffer is copied.
CX11Surface::CX11Surface(Display* pDisplay, EWindowKind kind, const std::string& szTitle)
    : m_pDisplay(pDisplay), m_iScreen(DefaultScreen(pDisplay)), m_pVisual(DefaultVisual(pDisplay, m_iScreen)),
      m_colormap(DefaultColormap(pDisplay, m_iScreen)), m_iDepth(DefaultDepth(pDisplay, m_iScreen)) {
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
  m_window = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, m_iScreen), 0, 0, 1, 1, 0, m_iDepth,
                           InputOutput, m_pVisual, CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
  m_gc = XCreateGC(m_pDisplay, m_window, 0, nullptr);
  SetWindowManagerHints(kind, szTitle);
}

// The connection goes last, since every other release is a request on it.
CX11Surface::~CX11Surface() {
  FreeBuffer();
  for (const auto& [iHeight, pFont] : m_fonts) XftFontClose(m_pDisplay, pFont);
  XFreeGC(m_pDisplay, m_gc);
  XDestroyWindow(m_pDisplay, m_window);
  XCloseDisplay(m_pDisplay);
}

void CX11Surface::SetWindowManagerHints(EWindowKind kind, const std::string& szTitle) {
  XStoreName(m_pDisplay, m_window, szTitle.c_str());
  XClassHint classHint{const_cast<char*>("ZEB_Module"), const_cast<char*>("ZEB_Module")};
  XSetClassHint(m_pDisplay, m_window, &classHint);
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  XSetWMHints(m_pDisplay, m_window, &wmHints);
  // With this protocol announced, the window manager's close button arrives as a ClientMessage
  // event instead of the connection being cut.
  Atom deleteWindow = AtomOf(m_pDisplay, "WM_DELETE_WINDOW");
  XSetWMProtocols(m_pDisplay, m_window, &deleteWindow, 1);
  // Writing the state property directly works only before the window is mapped; afterwards a
  // window manager expects a message to the root window.
  SetAtoms(m_pDisplay, m_window, "_NET_WM_STATE", {AtomOf(m_pDisplay, "_NET_WM_STATE_ABOVE")});
  SetAtoms(m_pDisplay, m_window, "_NET_WM_WINDOW_TYPE",
           {AtomOf(m_pDisplay,
                   kind == EWindowKind::Plain ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_DIALOG"),
            AtomOf(m_pDisplay, "_NET_WM_WINDOW_TYPE_DIALOG")});
  if (kind != EWindowKind::Plain) return;
  // No caption or frame (Motif hints: decorations, none).
  const long motifHints[5] = {2, 0, 0, 0, 0};
  const Atom motif = AtomOf(m_pDisplay, "_MOTIF_WM_HINTS");
  XChangeProperty(m_pDisplay, m_window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motifHints), 5);
  // A user time of 0 asks the window manager not to give it the focus when
  // it appears: the POS keeps the keyboard.
  const long userTime = 0;
  XChangeProperty(m_pDisplay, m_window, AtomOf(m_pDisplay, "_NET_WM_USER_TIME"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&userTime), 1);
}

SSize CX11Surface::ScreenSize() const {
  return {DisplayWidth(m_pDisplay, m_iScreen), DisplayHeight(m_pDisplay, m_iScreen)};
}

void CX11Surface::Place(const SRect& window) {
  // Only a change of size drops the buffer, so a mere move keeps the painted picture. After a
  // resize CopyToWindow does nothing until the next Paint.
  if (window.Width() != m_client.cx || window.Height() != m_client.cy) FreeBuffer();
  m_client = {std::max(1, window.Width()), std::max(1, window.Height())};
  // The window manager keeps the position and size asked for.
  XSizeHints sizeHints{};
  sizeHints.flags = USPosition | USSize | PMinSize | PMaxSize;
  sizeHints.x = window.left;
  sizeHints.y = window.top;
  // Equal minimum and maximum sizes keep the user from resizing the window.
  sizeHints.width = sizeHints.min_width = sizeHints.max_width = m_client.cx;
  sizeHints.height = sizeHints.min_height = sizeHints.max_height = m_client.cy;
  XSetWMNormalHints(m_pDisplay, m_window, &sizeHints);
  XMoveResizeWindow(m_pDisplay, m_window, window.left, window.top, static_cast<unsigned>(m_client.cx),
                    static_cast<unsigned>(m_client.cy));
  XRaiseWindow(m_pDisplay, m_window);
}

void CX11Surface::Map() { XMapRaised(m_pDisplay, m_window); }

// Withdrawing also sends the root window a synthetic UnmapNotify, so that the window manager lets
// go of the window even if it was iconified.
void CX11Surface::Unmap() { XWithdrawWindow(m_pDisplay, m_window, m_iScreen); }

void CX11Surface::CopyToWindow() {
  if (m_buffer == 0) return;
  XCopyArea(m_pDisplay, m_buffer, m_window, m_gc, 0, 0, static_cast<unsigned>(m_client.cx),
            static_cast<unsigned>(m_client.cy), 0, 0);
}

// The pixmap and its Xft drawable are made and freed together. A new pixmap's contents are
// undefined, hence the white fill, which needs m_buffer to be set already.
void CX11Surface::EnsureBuffer() {
  if (m_buffer != 0) return;
  m_buffer = XCreatePixmap(m_pDisplay, m_window, static_cast<unsigned>(m_client.cx),
                           static_cast<unsigned>(m_client.cy), static_cast<unsigned>(m_iDepth));
  m_pDraw = XftDrawCreate(m_pDisplay, m_buffer, m_pVisual, m_colormap);
  FillRect({0, 0, m_client.cx, m_client.cy}, kRgbWhite);
}

void CX11Surface::FreeBuffer() {
  if (m_pDraw) XftDrawDestroy(m_pDraw);
  if (m_buffer != 0) XFreePixmap(m_pDisplay, m_buffer);
  m_pDraw = nullptr;
  m_buffer = 0;
}

// The colour is 0xRRGGBB. On a 5-6-5 visual 0xFF8000 gives 0xF800 | 0x0400 | 0 = 0xFC00.
unsigned long CX11Surface::Pixel(std::uint32_t rgb) const {
  return Channel(m_pVisual->red_mask, (rgb >> 16) & 0xFF) |
         Channel(m_pVisual->green_mask, (rgb >> 8) & 0xFF) | Channel(m_pVisual->blue_mask, rgb & 0xFF);
}

// Fonts are cached by pixel height and stay open until the destructor, so m_pFont remains valid
// when another height is selected.
XftFont* CX11Surface::Font(int iPixelHeight) {
  if (auto found = m_fonts.find(iPixelHeight); found != m_fonts.end()) return found->second;
  FcPattern* pPattern = FcPatternCreate();
  for (const char* szFamily : kFamilies)
    FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(szFamily));
  FcPatternAddDouble(pPattern, FC_PIXEL_SIZE, iPixelHeight);
  FcPatternAddInteger(pPattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pPattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddString(pPattern, FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
  XftResult result{};
  FcPattern* pMatch = XftFontMatch(m_pDisplay, m_iScreen, pPattern, &result);
  FcPatternDestroy(pPattern);
  XftFont* pFont = pMatch ? XftFontOpenPattern(m_pDisplay, pMatch) : nullptr;
  // An opened font owns the matched pattern; only when opening fails is it still ours to destroy.
  if (pFont == nullptr && pMatch) FcPatternDestroy(pMatch);
  m_fonts[iPixelHeight] = pFont;
  return pFont;
}

void CX11Surface::SelectFont(int iPixelHeight) { m_pFont = Font(iPixelHeight); }

// The width is the advance, so trailing spaces count, and the height is the font's line height
// whatever the text. Without a selected font both are left at their defaults.
SSize CX11Surface::TextExtent(const std::string& szText) {
  if (m_pFont == nullptr) return {};
  const std::string szUtf8 = zeb::platform::Cp949ToUtf8(szText);
  XGlyphInfo glyphs{};
  XftTextExtentsUtf8(m_pDisplay, m_pFont, reinterpret_cast<const FcChar8*>(szUtf8.data()),
                     static_cast<int>(szUtf8.size()), &glyphs);
  return {glyphs.xOff, m_pFont->ascent + m_pFont->descent};
}

void CX11Surface::DrawText(int x, int y, const std::string& szText, std::uint32_t rgb) {
  if (m_pFont == nullptr || m_pDraw == nullptr) return;
  const std::string szUtf8 = zeb::platform::Cp949ToUtf8(szText);
  const XRenderColor render = RenderColor(rgb);
  XftColor colour{};
  XftColorAllocValue(m_pDisplay, m_pVisual, m_colormap, &render, &colour);
  // Xft places text by its baseline while y is the top of the line: with y 20 and ascent 12 the
  // baseline is at 32.
  XftDrawStringUtf8(m_pDraw, &colour, m_pFont, x, y + m_pFont->ascent,
                    reinterpret_cast<const FcChar8*>(szUtf8.data()), static_cast<int>(szUtf8.size()));
  XftColorFree(m_pDisplay, m_pVisual, m_colormap, &colour);
}

void CX11Surface::FillRect(const SRect& rect, std::uint32_t rgb) {
  // Empty or inverted rectangles stop here, because a negative size cast to unsigned would become
  // huge.
  if (m_buffer == 0 || rect.Width() <= 0 || rect.Height() <= 0) return;
  XSetForeground(m_pDisplay, m_gc, Pixel(rgb));
  XFillRectangle(m_pDisplay, m_buffer, m_gc, rect.left, rect.top, static_cast<unsigned>(rect.Width()),
                 static_cast<unsigned>(rect.Height()));
}

void CX11Surface::FrameRect(const SRect& rect, std::uint32_t rgb) {
  if (m_buffer == 0 || rect.Width() <= 0 || rect.Height() <= 0) return;
  XSetForeground(m_pDisplay, m_gc, Pixel(rgb));
  // DrawLine leaves its pen width in the shared context, so the thin line is set again here.
  XSetLineAttributes(m_pDisplay, m_gc, 0, LineSolid, CapButt, JoinMiter);
  // X outlines cover one pixel more than the given size: left 10 and width 5 pass 4, which covers
  // columns 10 to 14 and stays inside the rectangle.
  XDrawRectangle(m_pDisplay, m_buffer, m_gc, rect.left, rect.top, static_cast<unsigned>(rect.Width() - 1),
                 static_cast<unsigned>(rect.Height() - 1));
}

void CX11Surface::DrawLine(int x0, int y0, int x1, int y1, int iPenWidth, std::uint32_t rgb) {
  if (m_buffer == 0) return;
  XSetForeground(m_pDisplay, m_gc, Pixel(rgb));
  // Width 0 selects the server's thin line, and CapNotLast leaves out its end point: 0 to 10
  // covers 0 to 9. Wider pens get round ends reaching half the width beyond both points.
  XSetLineAttributes(m_pDisplay, m_gc, static_cast<unsigned>(iPenWidth > 1 ? iPenWidth : 0), LineSolid,
                     iPenWidth > 1 ? CapRound : CapNotLast, JoinRound);
  XDrawLine(m_pDisplay, m_buffer, m_gc, x0, y0, x1, y1);
}

void CX11Surface::DrawDot(int x, int y, int iPenWidth, std::uint32_t rgb) {
  if (m_buffer == 0) return;
  XSetForeground(m_pDisplay, m_gc, Pixel(rgb));
  if (iPenWidth <= 1) {
    XDrawPoint(m_pDisplay, m_buffer, m_gc, x, y);
    return;
  }
  // The circle is centred by moving its box back half the pen width: x 10 and width 4 start at 8.
  // Arc angles are in 64ths of a degree.
  XFillArc(m_pDisplay, m_buffer, m_gc, x - iPenWidth / 2, y - iPenWidth / 2, static_cast<unsigned>(iPenWidth),
           static_cast<unsigned>(iPenWidth), 0, 360 * 64);
}

} // namespace zeb::x11
