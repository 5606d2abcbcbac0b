// The windows of the module with plain Win32 and GDI: the status window
// from dialog template 101 and the notice window from template 104, both
// built in memory, drawn by their models through a back buffer, and the
// message box of the fatal stop. The windows live on the caller's thread and
// get their messages when that thread pumps (the exchange's wait, the status
// window's short pump, the notice's own modal loop).
#include "platform/WindowSystem.h"

#include <windows.h>
// The canvas's DrawText, not the system's text macro.
#undef DrawText

#include <cstring>
#include <vector>

namespace zeb::platform {

namespace {

constexpr const wchar_t* kFaceName = L"\uAD74\uB9BC\uCCB4"; // 굴림체
constexpr UINT kCp949 = 949;

// The module's texts are CP949 whatever the system's code page is.
std::wstring Wide(const std::string& szText) {
  const int nText = static_cast<int>(szText.size());
  const int nWide = ::MultiByteToWideChar(kCp949, 0, szText.data(), nText, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(nWide > 0 ? nWide : 0), L'\0');
  if (nWide > 0) ::MultiByteToWideChar(kCp949, 0, szText.data(), nText, wide.data(), nWide);
  return wide;
}

COLORREF ToColor(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A dialog template without controls, in memory.
class CDialogTemplate {
public:
  CDialogTemplate(DWORD dwStyle, short cx, short cy, WORD wPointSize, const wchar_t* szFont) {
    DLGTEMPLATE head{};
    head.style = dwStyle | DS_SETFONT;
    head.cx = cx;
    head.cy = cy;
    const std::size_t nHead = sizeof head / sizeof(WORD);
    m_words.resize(nHead);
    std::memcpy(m_words.data(), &head, sizeof head);
    m_words.push_back(0); // no menu
    m_words.push_back(0); // the standard dialog class
    m_words.push_back(0); // no title
    m_words.push_back(wPointSize);
    for (const wchar_t* p = szFont; *p; ++p) m_words.push_back(static_cast<WORD>(*p));
    m_words.push_back(0);
    m_words.resize((m_words.size() + 1) & ~std::size_t{1}); // DWORD aligned end
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
  std::vector<WORD> m_words;
};

// Template 101: popup, modal frame, no caption, system-modal, centred,
// hidden, 222 x 118 units, "MS Shell Dlg" 8 pt.
const CDialogTemplate& StateTemplate() {
  static const CDialogTemplate dialog(WS_POPUP | DS_MODALFRAME | DS_SYSMODAL | DS_CENTER, 222, 118, 8,
                                      L"MS Shell Dlg");
  return dialog;
}

// Template 104: popup with an (empty) caption and a modal frame, 560 x 167
// units, "굴림체" 9 pt; the model draws its message box and button.
const CDialogTemplate& NoticeTemplate() {
  static const CDialogTemplate dialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER, 560, 167, 9,
                                      L"\uAD74\uB9BC\uCCB4");
  return dialog;
}

// Brings the window to the front even when another program owns the
// foreground: for a moment this thread shares the input state of the
// foreground thread.
void BringToFront(HWND hWnd) {
  HWND hForeground = ::GetForegroundWindow();
  const DWORD dwMine = ::GetCurrentThreadId();
  const DWORD dwTheirs = hForeground != nullptr ? ::GetWindowThreadProcessId(hForeground, nullptr) : 0;
  if (hForeground != hWnd && dwTheirs != 0 && dwTheirs != dwMine) {
    ::AttachThreadInput(dwMine, dwTheirs, TRUE);
    ::BringWindowToTop(hWnd);
    ::SetForegroundWindow(hWnd);
    ::AttachThreadInput(dwMine, dwTheirs, FALSE);
  }
  ::BringWindowToTop(hWnd);
}

// The models' drawing calls on a device context; fonts by face name.
class CGdiCanvas final : public CStateCanvas {
public:
  explicit CGdiCanvas(HDC hdc) : m_hdc(hdc) {
    ::SetBkMode(m_hdc, TRANSPARENT);
    m_hOldFont = ::GetCurrentObject(m_hdc, OBJ_FONT);
  }
  ~CGdiCanvas() {
    ::SelectObject(m_hdc, m_hOldFont);
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  }
  CGdiCanvas(const CGdiCanvas&) = delete;
  CGdiCanvas& operator=(const CGdiCanvas&) = delete;

  void SelectFont(int iPixelHeight) override {
    HFONT hFont = ::CreateFontW(iPixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_SWISS, kFaceName);
    ::SelectObject(m_hdc, hFont);
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
    m_hFont = hFont;
  }
  SSize TextExtent(const std::string& szText) override {
    const std::wstring wide = Wide(szText);
    SIZE size{};
    ::GetTextExtentPoint32W(m_hdc, wide.data(), static_cast<int>(wide.size()), &size);
    return {size.cx, size.cy};
  }
  void DrawText(int x, int y, const std::string& szText, std::uint32_t rgb) override {
    const std::wstring wide = Wide(szText);
    ::SetTextColor(m_hdc, ToColor(rgb));
    ::TextOutW(m_hdc, x, y, wide.data(), static_cast<int>(wide.size()));
  }
  void FillRect(const SRect& rect, std::uint32_t rgb) override {
    HBRUSH hBrush = ::CreateSolidBrush(ToColor(rgb));
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    ::FillRect(m_hdc, &r, hBrush);
    ::DeleteObject(hBrush);
  }
  void FrameRect(const SRect& rect, std::uint32_t rgb) override {
    HBRUSH hBrush = ::CreateSolidBrush(ToColor(rgb));
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    ::FrameRect(m_hdc, &r, hBrush);
    ::DeleteObject(hBrush);
  }
  void DrawLine(int x0, int y0, int x1, int y1, int iPenWidth, std::uint32_t rgb) override {
    HPEN hPen = ::CreatePen(PS_SOLID, iPenWidth, ToColor(rgb)); // round ends
    HGDIOBJ hOld = ::SelectObject(m_hdc, hPen);
    ::MoveToEx(m_hdc, x0, y0, nullptr);
    ::LineTo(m_hdc, x1, y1);
    ::SelectObject(m_hdc, hOld);
    ::DeleteObject(hPen);
  }
  void DrawDot(int x, int y, int iPenWidth, std::uint32_t rgb) override {
    DrawLine(x, y, x, y, iPenWidth, rgb);
  }

private:
  HDC m_hdc;
  HGDIOBJ m_hOldFont;
  HFONT m_hFont = nullptr;
};

// A bitmap of the client area kept between paints, copied to the screen in
// one piece.
class CBackBuffer {
public:
  ~CBackBuffer() { Release(); }
  HDC Get(HDC hdc, int cx, int cy) {
    if (m_hdc != nullptr && (cx != m_cx || cy != m_cy)) Release();
    if (m_hdc == nullptr) {
      m_hdc = ::CreateCompatibleDC(hdc);
      m_hBitmap = ::CreateCompatibleBitmap(hdc, cx, cy);
      m_hOld = ::SelectObject(m_hdc, m_hBitmap);
      const RECT all{0, 0, cx, cy};
      ::FillRect(m_hdc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      m_cx = cx;
      m_cy = cy;
    }
    return m_hdc;
  }
  void Release() {
    if (m_hdc != nullptr) {
      ::SelectObject(m_hdc, m_hOld);
      ::DeleteDC(m_hdc);
      ::DeleteObject(m_hBitmap);
    }
    m_hdc = nullptr;
    m_hBitmap = nullptr;
  }

private:
  HDC m_hdc = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hOld = nullptr;
  int m_cx = 0;
  int m_cy = 0;
};

// Paints through the back buffer with fnDraw.
template <class Fn> void PaintBuffered(HWND hWnd, CBackBuffer& buffer, Fn&& fnDraw) {
  PAINTSTRUCT ps{};
  HDC hdc = ::BeginPaint(hWnd, &ps);
  RECT client{};
  ::GetClientRect(hWnd, &client);
  HDC back = buffer.Get(hdc, client.right, client.bottom);
  {
    CGdiCanvas canvas(back);
    fnDraw(canvas);
  }
  ::BitBlt(hdc, 0, 0, client.right, client.bottom, back, 0, 0, SRCCOPY);
  ::EndPaint(hWnd, &ps);
}

int LowX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int HighY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

class CStateViewWin32 final : public CStateViewBackend {
public:
  explicit CStateViewWin32(CStateViewModel& model) : m_model(model) {}
  ~CStateViewWin32() override { Destroy(); }

  bool Create() override {
    if (m_hWnd != nullptr) return true;
    m_hWnd = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), StateTemplate().Get(), nullptr,
                                          &DialogProc, reinterpret_cast<LPARAM>(this));
    return m_hWnd != nullptr;
  }
  void Destroy() override {
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    m_buffer.Release();
  }
  SSize ScreenSize() const override {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  void Place(const SRect& window) override {
    ::SetWindowPos(m_hWnd, HWND_TOP, window.left, window.top, window.Width(), window.Height(), 0);
    BringToFront(m_hWnd);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_model.OnSize(client.right, client.bottom);
  }
  void Show(bool bShow) override {
    ::ShowWindow(m_hWnd, bShow ? SW_SHOWNORMAL : SW_HIDE);
    if (bShow) ::UpdateWindow(m_hWnd);
  }
  void Invalidate() override {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (m_model.IsShown()) ::UpdateWindow(m_hWnd);
  }
  // Whatever is queued for the thread, for at most iMs.
  void Pump(int iMs, const std::atomic<bool>& bStop) override {
    const ULONGLONG iStart = ::GetTickCount64();
    MSG msg{};
    while (!bStop && ::GetTickCount64() - iStart < static_cast<ULONGLONG>(iMs) &&
           ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }

private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
      ::SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
      return TRUE;
    }
    auto* self = reinterpret_cast<CStateViewWin32*>(::GetWindowLongPtrA(hWnd, DWLP_USER));
    return self != nullptr ? self->OnMessage(hWnd, uMsg, wParam, lParam) : FALSE;
  }

  INT_PTR OnMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_LBUTTONDOWN:
      m_model.OnLButtonDown(LowX(lParam), HighY(lParam));
      return TRUE;
    case WM_LBUTTONUP:
      m_model.OnLButtonUp(LowX(lParam), HighY(lParam));
      return TRUE;
    case WM_KEYDOWN:
      if (wParam != VK_ESCAPE) return FALSE;
      m_model.OnEscape();
      return TRUE;
    case WM_SIZE:
      m_model.OnSize(LowX(lParam), HighY(lParam));
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE; // the paint covers the whole client area
    case WM_PAINT:
      PaintBuffered(hWnd, m_buffer, [this](CStateCanvas& canvas) { m_model.OnPaint(canvas); });
      return TRUE;
    default:
      return FALSE;
    }
  }

  CStateViewModel& m_model;
  HWND m_hWnd = nullptr;
  CBackBuffer m_buffer;
};

// The notice window's run: its own modal loop on the caller's thread.
class CNoticeRun {
public:
  CNoticeRun(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers)
      : m_events(events), m_timers(timers) {}

  bool Run() {
    HWND hWnd = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), NoticeTemplate().Get(), nullptr,
                                             &DialogProc, reinterpret_cast<LPARAM>(this));
    if (hWnd == nullptr) return false;
    FitClient(hWnd);
    for (const SNoticeTimer& timer : m_timers)
      ::SetTimer(hWnd, static_cast<UINT_PTR>(timer.iTimer), static_cast<UINT>(timer.iPeriodMs), nullptr);
    ::ShowWindow(hWnd, SW_SHOWNORMAL);
    BringToFront(hWnd);
    MSG msg{};
    while (!m_bClosed && ::GetMessageA(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::DestroyWindow(hWnd);
    return true;
  }

private:
  // The model's client size, centred on the screen.
  void FitClient(HWND hWnd) {
    const SSize client = m_events.ClientSize();
    RECT frame{0, 0, client.cx, client.cy};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_EXSTYLE)));
    const int cx = frame.right - frame.left;
    const int cy = frame.bottom - frame.top;
    ::SetWindowPos(hWnd, HWND_TOP, (::GetSystemMetrics(SM_CXSCREEN) - cx) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - cy) / 2, cx, cy, 0);
  }

  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
      ::SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
      return TRUE;
    }
    auto* self = reinterpret_cast<CNoticeRun*>(::GetWindowLongPtrA(hWnd, DWLP_USER));
    return self != nullptr ? self->OnMessage(hWnd, uMsg, wParam, lParam) : FALSE;
  }

  INT_PTR OnMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_LBUTTONDOWN:
      m_events.OnLButtonDown(LowX(lParam), HighY(lParam));
      return TRUE;
    case WM_LBUTTONUP:
      m_bClosed = m_bClosed || m_events.OnLButtonUp(LowX(lParam), HighY(lParam));
      return TRUE;
    case WM_TIMER:
      m_bClosed = m_bClosed || m_events.OnTimer(static_cast<int>(wParam));
      // Each period repaints the window (the message blinks).
      ::InvalidateRect(hWnd, nullptr, FALSE);
      return TRUE;
    case WM_CLOSE:
      ::ShowWindow(hWnd, SW_HIDE); // the close box only hides it
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      PaintBuffered(hWnd, m_buffer, [this](CStateCanvas& canvas) { m_events.OnPaint(canvas); });
      return TRUE;
    default:
      return FALSE;
    }
  }

  CNoticeEvents& m_events;
  const std::vector<SNoticeTimer>& m_timers;
  CBackBuffer m_buffer;
  bool m_bClosed = false;
};

class CWin32WindowSystem final : public CWindowSystem {
public:
  std::unique_ptr<CStateViewBackend> CreateStateView(CStateViewModel& model) override {
    return std::make_unique<CStateViewWin32>(model);
  }
  bool RunNotice(CNoticeEvents& events, const std::vector<SNoticeTimer>& timers) override {
    return CNoticeRun(events, timers).Run();
  }
  bool ShowMessageBox(const char* szCaption, const char* szMessage) override {
    return ::MessageBoxW(nullptr, Wide(szMessage).c_str(), Wide(szCaption).c_str(),
                         MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND) != 0;
  }
};

} // namespace

// Windows always has its window system.
CWindowSystem* ScreenWindowSystem() {
  static CWin32WindowSystem system;
  return &system;
}

} // namespace zeb::platform
