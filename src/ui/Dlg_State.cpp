#include "ui/Dlg_State.h"

#include "support/DB_Parameter.h"
#include "ui/StateViewConsole.h"

namespace {

constexpr int kInset = 10;
constexpr std::size_t kHeadingMax = 98;
constexpr int kPumpMs = 10;
constexpr const char* kGuideSeparator = "#GuideSeparator#";

} // namespace

CDlg_State::CDlg_State(CRun_ProcInfo& owner, int iX, int iY, int iSizeX, int iSizeY)
    : m_owner(owner), m_ownerHold(owner), m_backend(WithConsoleEcho(CreateStateViewBackend(*this), *this)),
      m_iX(iX), m_iY(iY), m_iSizeX(iSizeX), m_iSizeY(iSizeY) {}

CDlg_State::~CDlg_State() { DestroyWindow(); }

bool CDlg_State::Create(int /*iTemplate*/) {
  if (m_bExists) return true;
  if (!m_backend->Create()) return false;
  m_bExists = true;
  OnInitDialog();
  return true;
}

void CDlg_State::OnInitDialog() {
  const SSize templateSize = m_backend->TemplateClientSize();
  if (m_iSizeX < 0) m_iSizeX = templateSize.cx;
  if (m_iSizeY < 0) m_iSizeY = templateSize.cy;
  const SSize screen = m_backend->ScreenSize();
  if (m_iX < 0) m_iX = (screen.cx - m_iSizeX) / 2;
  if (m_iY < 0) m_iY = (screen.cy - m_iSizeY) / 2;
  m_backend->Place(WindowRect());
  m_backend->Invalidate();
}

void CDlg_State::ShowWindow(bool bShow) {
  if (!m_bExists) return;
  m_bShown = bShow;
  m_backend->Show(bShow);
}

void CDlg_State::DestroyWindow() {
  if (!m_bExists) return;
  m_backend->Destroy();
  m_bExists = false;
  m_bShown = false;
}

void CDlg_State::SetStateMessage(const std::string& szMain, const std::string& szHeading,
                                 const std::string& szButton1, const std::string& szButton2) {
  m_szMainText.clear();
  m_szHeading.clear();
  const std::string szReplacement = m_owner.Para().GetPara(PARA_StateView_Message);
  if (szReplacement.empty()) {
    // The guide shows the whole description; the window only its first part.
    m_szMainText = szMain.substr(0, szMain.find(kGuideSeparator));
    m_szHeading = szHeading;
  } else {
    m_szMainText = szReplacement;
  }
  {
    std::lock_guard lock(m_buttonLock);
    m_szButton1 = szButton1;
    m_szButton2 = szButton2;
    m_button1Area = {};
    m_button2Area = {};
    m_iButtonState = BUTTON_NONE;
  }
  if (!m_bExists) return;
  m_backend->Invalidate();
  m_backend->Pump(kPumpMs, m_owner.bStop);
}

SRect CDlg_State::Button1Area() const {
  std::lock_guard lock(m_buttonLock);
  return m_button1Area;
}

SRect CDlg_State::Button2Area() const {
  std::lock_guard lock(m_buttonLock);
  return m_button2Area;
}

void CDlg_State::OnLButtonDown(int x, int y) {
  std::lock_guard lock(m_buttonLock);
  if (m_button1Area.Contains(x, y)) {
    m_iButtonState = BUTTON1_DOWN;
  } else if (m_button2Area.Contains(x, y)) {
    m_iButtonState = BUTTON2_DOWN;
  } else {
    m_iButtonState = BUTTON_NONE;
  }
}

void CDlg_State::OnLButtonUp(int x, int y) {
  std::unique_lock lock(m_buttonLock);
  const int iPressed = m_iButtonState;
  if (iPressed == BUTTON1_DOWN && m_button1Area.Contains(x, y)) {
    m_iButtonState = BUTTON1_CLICKED;
  } else if (iPressed == BUTTON2_DOWN && m_button2Area.Contains(x, y)) {
    m_iButtonState = BUTTON2_CLICKED;
  } else {
    m_iButtonState = BUTTON_NONE;
  }
  lock.unlock();
  // A waiting exchange reads the state.
  m_owner.exchangeSignal.Notify();
}

void CDlg_State::OnSize(int cx, int cy) { m_clientArea = {0, 0, cx, cy}; }

void CDlg_State::OnPaint() {
  const int cx = m_clientArea.Width();
  const int cy = m_clientArea.Height();
  const int iLineHeight = m_backend->LineHeight();
  int iBodyTop = kInset;
  m_szDrawnHeading = m_szHeading.substr(0, kHeadingMax);
  // The heading is underlined; the body starts below the line.
  if (!m_szDrawnHeading.empty()) iBodyTop = kInset + iLineHeight + kInset;
  m_bodyArea = {kInset, iBodyTop, cx - kInset, cy - kInset};
  const int iButtonBottom = cy - kInset;
  const int iButtonTop = iButtonBottom - (iLineHeight + 20);
  std::lock_guard lock(m_buttonLock);
  m_button1Area = m_szButton1.empty() ? SRect{} : SRect{kInset, iButtonTop, cx / 2 - kInset, iButtonBottom};
  m_button2Area =
      m_szButton2.empty() ? SRect{} : SRect{cx / 2 + kInset, iButtonTop, cx - kInset, iButtonBottom};
}
