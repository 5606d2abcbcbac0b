#include "ui/Dlg_State.h"

#include <algorithm>
#include <cstdlib>

#include "support/DB_Parameter.h"
#include "ui/StateViewConsole.h"

namespace {

constexpr int kInset = 10;
constexpr std::size_t kHeadingMax = 98;
constexpr int kPumpMs = 10;
constexpr const char* kGuideSeparator = "#GuideSeparator#";
// The pad's signature area: x 0 to 127, y 0 to 63.
constexpr int kSignWidth = 128;
constexpr int kSignHeight = 64;
constexpr std::uint8_t kPenLift = 0xEA;
// Neighbouring points closer than this in both directions are joined.
constexpr int kJoinDistance = 2;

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
  m_pSignPoints = nullptr;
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

void CDlg_State::Repaint() {
  if (m_bExists) m_backend->Invalidate();
}

void CDlg_State::OnPaint() {
  const int cx = m_clientArea.Width();
  const int cy = m_clientArea.Height();
  const int iLineHeight = m_backend->LineHeight();
  const int iPoints = m_pSignPoints ? static_cast<int>(m_pSignPoints->size()) : 0;
  // Nothing drawn yet, or the signature started again: a clean buffer.
  if (m_iPointsDrawn <= 0 || iPoints < m_iPointsDrawn) {
    m_signMarks.clear();
    m_iPointsDrawn = 0;
  }
  int iBodyTop = kInset;
  m_szDrawnHeading = m_szHeading.substr(0, kHeadingMax);
  // The heading is underlined; the body starts below the line.
  if (!m_szDrawnHeading.empty()) iBodyTop = kInset + iLineHeight + kInset;
  m_bodyArea = {kInset, iBodyTop, cx - kInset, cy - kInset};
  if (m_pSignPoints) DrawNewSignPoints(iBodyTop);
  const int iButtonBottom = cy - kInset;
  const int iButtonTop = iButtonBottom - (iLineHeight + 20);
  std::lock_guard lock(m_buttonLock);
  m_button1Area = m_szButton1.empty() ? SRect{} : SRect{kInset, iButtonTop, cx / 2 - kInset, iButtonBottom};
  m_button2Area =
      m_szButton2.empty() ? SRect{} : SRect{cx / 2 + kInset, iButtonTop, cx - kInset, iButtonBottom};
}

// Only the points not yet on the back buffer; each joins its predecessor
// when they are close and gets a dot.
void CDlg_State::DrawNewSignPoints(int iTop) {
  const std::vector<std::uint16_t>& points = *m_pSignPoints;
  const int iPoints = static_cast<int>(points.size());
  if (m_iPointsDrawn >= iPoints) return;
  const int sx = m_clientArea.Width() / kSignWidth;
  const int sy = (m_clientArea.Height() - iTop) / kSignHeight;
  const int iPen = 2 * std::max(sx, sy);
  const auto x = [](std::uint16_t p) { return p >> 8; };
  const auto y = [](std::uint16_t p) { return p & 0xFF; };
  for (int i = m_iPointsDrawn; i < iPoints; ++i) {
    const std::uint16_t point = points[i];
    const std::uint16_t before = points[i > 0 ? i - 1 : 0];
    if (x(point) == kPenLift || y(point) == kPenLift || x(before) == kPenLift || y(before) == kPenLift)
      continue;
    const int x2 = x(point) * sx, y2 = iTop + y(point) * sy;
    if (std::abs(x(point) - x(before)) <= kJoinDistance && std::abs(y(point) - y(before)) <= kJoinDistance)
      m_signMarks.push_back({x(before) * sx, iTop + y(before) * sy, x2, y2, iPen});
    m_signMarks.push_back({x2, y2, x2, y2, iPen});
  }
  m_iPointsDrawn = iPoints;
}
