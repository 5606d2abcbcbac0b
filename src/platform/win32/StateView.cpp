// The status window as a Win32 dialog built from dialog template 101 in
// memory, drawn with GDI through a back buffer. It lives on the caller's
// thread and gets its messages when that thread pumps (the exchange's wait
// and SetStateMessage).
#include <windows.h>

#include <cstring>
#include <vector>

#include "ui/Dlg_State.h"
#include "ui/StateView.h"

namespace {

constexpr int kTemplateUnitsX = 222;
constexpr int kTemplateUnitsY = 118;
constexpr int kFontHeight = 16;
constexpr COLORREF kBackground = RGB(222, 222, 222);
constexpr int kInset = 10;

// Dialog template 101: popup, modal frame, no caption, system-modal,
// centred, hidden, 222 x 118 units, "MS Shell Dlg" 8 pt, no controls.
class CDialogTemplate {
public:
  CDialogTemplate() {
    DLGTEMPLATE head{};
    head.style = WS_POPUP | DS_MODALFRAME | DS_SYSMODAL | DS_CENTER | DS_SETFONT;
    head.cx = kTemplateUnitsX;
    head.cy = kTemplateUnitsY;
    Append(&head, sizeof head);
    AppendWord(0); // no menu
    AppendWord(0); // the standard dialog class
    AppendWord(0); // no title
    AppendWord(8); // point size
    for (const char* p = "MS Shell Dlg"; *p; ++p) AppendWord(static_cast<WORD>(*p));
    AppendWord(0);
    m_words.resize((m_words.size() + 1) & ~std::size_t{1}); // DWORD aligned end
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
  void Append(const void* pData, std::size_t nBytes) {
    const std::size_t nAt = m_words.size();
    m_words.resize(nAt + nBytes / sizeof(WORD));
    std::memcpy(m_words.data() + nAt, pData, nBytes);
  }
  void AppendWord(WORD w) { m_words.push_back(w); }

  std::vector<WORD> m_words;
};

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

class CStateViewWin32 final : public CStateViewBackend {
public:
  explicit CStateViewWin32(CDlg_State& dlg) : m_dlg(dlg) {}
  ~CStateViewWin32() override { Destroy(); }

  bool Create() override {
    if (m_hWnd != nullptr) return true;
    static const CDialogTemplate dialog;
    m_hWnd = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), dialog.Get(), nullptr, &DialogProc,
                                          reinterpret_cast<LPARAM>(this));
    if (m_hWnd == nullptr) return false;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_templateClient = {client.right, client.bottom};
    return true;
  }

  void Destroy() override {
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    ReleaseBackBuffer();
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
    m_hFont = nullptr;
  }

  SSize ScreenSize() const override {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  SSize TemplateClientSize() const override { return m_templateClient; }

  int LineHeight() const override {
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ hOld = ::SelectObject(hdc, Font());
    SIZE size{};
    ::GetTextExtentPoint32A(hdc, "Msg1LineHeigth", 14, &size);
    ::SelectObject(hdc, hOld);
    ::ReleaseDC(m_hWnd, hdc);
    return size.cy;
  }

  void Place(const SRect& window) override {
    ::SetWindowPos(m_hWnd, HWND_TOP, window.left, window.top, window.Width(), window.Height(), 0);
    BringToFront(m_hWnd);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_dlg.OnSize(client.right, client.bottom);
  }

  void Show(bool bShow) override {
    ::ShowWindow(m_hWnd, bShow ? SW_SHOWNORMAL : SW_HIDE);
    if (bShow) ::UpdateWindow(m_hWnd);
  }

  void Invalidate() override { ::InvalidateRect(m_hWnd, nullptr, FALSE); }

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

  INT_PTR OnMessage(HWND hWnd, UINT uMsg, WPARAM, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    switch (uMsg) {
    case WM_LBUTTONDOWN:
      m_dlg.OnLButtonDown(x, y);
      return TRUE;
    case WM_LBUTTONUP:
      m_dlg.OnLButtonUp(x, y);
      return TRUE;
    case WM_SIZE:
      m_dlg.OnSize(x, y);
      ReleaseBackBuffer();
      return TRUE;
    case WM_ERASEBKGND:
      return TRUE; // the paint covers the whole client area
    case WM_PAINT:
      Paint(hWnd);
      return TRUE;
    default:
      return FALSE;
    }
  }

  HFONT Font() const {
    if (m_hFont == nullptr)
      m_hFont = ::CreateFontA(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, "굴림체");
    return m_hFont;
  }

  void ReleaseBackBuffer() {
    if (m_hBackDC != nullptr) {
      ::SelectObject(m_hBackDC, m_hOldBitmap);
      ::DeleteDC(m_hBackDC);
    }
    if (m_hBackBitmap != nullptr) ::DeleteObject(m_hBackBitmap);
    m_hBackDC = nullptr;
    m_hBackBitmap = nullptr;
    m_hOldBitmap = nullptr;
  }

  void MakeBackBuffer(HDC hdc, int cx, int cy) {
    if (m_hBackDC != nullptr) return;
    m_hBackDC = ::CreateCompatibleDC(hdc);
    m_hBackBitmap = ::CreateCompatibleBitmap(hdc, cx, cy);
    m_hOldBitmap = ::SelectObject(m_hBackDC, m_hBackBitmap);
    RECT all{0, 0, cx, cy};
    ::FillRect(m_hBackDC, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  }

  static RECT ToRect(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

  void DrawButton(HDC hdc, const SRect& area, const std::string& szText) {
    if (szText.empty()) return;
    HGDIOBJ hOldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    HGDIOBJ hOldPen = ::SelectObject(hdc, ::GetStockObject(BLACK_PEN));
    ::Rectangle(hdc, area.left, area.top, area.right, area.bottom);
    ::SelectObject(hdc, hOldPen);
    ::SelectObject(hdc, hOldBrush);
    RECT text = ToRect(area);
    ::DrawTextA(hdc, szText.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }

  // The model lays the window out; this draws what it decided.
  void Paint(HWND hWnd) {
    PAINTSTRUCT ps{};
    HDC hdc = ::BeginPaint(hWnd, &ps);
    m_dlg.OnPaint();
    const SRect client = m_dlg.ClientArea();
    MakeBackBuffer(hdc, client.Width(), client.Height());
    HDC back = m_hBackDC;
    ::SetBkMode(back, TRANSPARENT);
    HGDIOBJ hOldFont = ::SelectObject(back, Font());
    RECT all = ToRect(client);
    HBRUSH hGrey = ::CreateSolidBrush(kBackground);
    ::FillRect(back, &all, hGrey);
    ::DeleteObject(hGrey);

    const std::string& szHeading = m_dlg.DrawnHeading();
    if (!szHeading.empty()) {
      RECT heading{kInset, kInset, client.Width() - kInset, client.Height() - kInset};
      const int iHeight =
          ::DrawTextA(back, szHeading.c_str(), -1, &heading, DT_LEFT | DT_TOP | DT_SINGLELINE);
      const int iLineY = kInset + iHeight;
      ::MoveToEx(back, kInset, iLineY, nullptr);
      ::LineTo(back, client.Width() - kInset, iLineY);
    }
    RECT body = ToRect(m_dlg.BodyArea());
    ::DrawTextA(back, m_dlg.MainText().c_str(), -1, &body, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EXPANDTABS);
    DrawButton(back, m_dlg.Button1Area(), m_dlg.Button1Text());
    DrawButton(back, m_dlg.Button2Area(), m_dlg.Button2Text());
    ::SelectObject(back, hOldFont);

    ::BitBlt(hdc, 0, 0, client.Width(), client.Height(), back, 0, 0, SRCCOPY);
    ::EndPaint(hWnd, &ps);
  }

  CDlg_State& m_dlg;
  HWND m_hWnd = nullptr;
  SSize m_templateClient;
  mutable HFONT m_hFont = nullptr;
  HDC m_hBackDC = nullptr;
  HBITMAP m_hBackBitmap = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
};

} // namespace

std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CDlg_State& dlg) {
  return std::make_unique<CStateViewWin32>(dlg);
}
