/*
 * Holds the texts, layout, button state and signature strokes of the status window, while a
 * backend puts them on screen. Setters store the new state and invalidate the window; the backend
 * then calls OnPaint, which places heading, body and buttons in that order, since the heading
 * decides where the body starts. Painting also stores the button rectangles that the mouse
 * handlers test, so m_buttonLock guards them together with the button texts. Clicks, Escape and
 * Enter reach the waiting exchange through the owner's exchangeSignal.
 */
#include "ui/Dlg_State.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/TextLayout.h"
#include "support/DB_Parameter.h"
#include "ui/StateViewConsole.h"

namespace {

constexpr int kInset = 10;
constexpr std::size_t kHeadingMax = 98;
constexpr int kPumpMs = 10;
constexpr const char* kGuideSeparator = "#GuideSeparator#";
constexpr const char* kLineHeightText = "Msg1LineHeigth";
constexpr int kFontHeight = 16;
constexpr std::uint32_t kRgbBody = 0xDEDEDE;

// Dialog template 101: 222 by 118 dialog units in "MS Shell Dlg" 8 pt, whose
// base units are 6 by 13 pixels at 96 dpi.
constexpr int kTemplateUnitsX = 222;
constexpr int kTemplateUnitsY = 118;
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Sign points span 128 by 64 steps of the signature area.
constexpr double kSignStepsX = 128.0;
constexpr double kSignStepsY = 64.0;
// 0xEA is 234, beyond the 128 by 64 steps, so it cannot be mistaken for a position.
constexpr int kPenLift = 0xEA;
constexpr int kStrokeReach = 2;

// The high byte is x and the low byte y: 0x4020 is x 64, y 32.
int PointX(std::uint16_t point) { return point >> 8; }
int PointY(std::uint16_t point) { return point & 0xFF; }
bool IsPenLift(std::uint16_t point) { return PointX(point) == kPenLift || PointY(point) == kPenLift; }

} // namespace

// The factories get this object while it is still being built: members declared after m_backend
// are not set yet. A backend may keep the reference but must not read the model during its
// construction.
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

SSize CDlg_State::TemplateClientSize() {
  return {DialogUnitsToPixelsX(kTemplateUnitsX, kBaseUnitX),
          DialogUnitsToPixelsY(kTemplateUnitsY, kBaseUnitY)};
}

void CDlg_State::OnInitDialog() {
  const SSize templateSize = TemplateClientSize();
  // The size is settled before the position, because centring needs it: a width of 333 on a screen
  // 1920 wide gives x = 793. The results replace the negative values, so WindowRect returns real
  // coordinates.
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
  // Set before the backend is called, so that a backend asking IsShown during Show gets the new
  // state.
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
    // An empty rectangle holds no point, so a click before the next paint cannot hit a button of
    // the old texts.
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
  // A click counts only when press and release fall on the same button; a release elsewhere takes
  // the press back.
  const int iPressed = m_iButtonState;
  if (iPressed == BUTTON1_DOWN && m_button1Area.Contains(x, y)) {
    m_iButtonState = BUTTON1_CLICKED;
  } else if (iPressed == BUTTON2_DOWN && m_button2Area.Contains(x, y)) {
    m_iButtonState = BUTTON2_CLICKED;
  } else {
    m_iButtonState = BUTTON_NONE;
  }
  // Unlocked before the signal, so that a thread it wakes need not wait for this lock.
  lock.unlock();
  // A waiting exchange reads the state.
  m_owner.exchangeSignal.Notify();
}

void CDlg_State::SetSignPoints(const std::vector<std::uint16_t>* pPoints) {
  // Only the pointer is kept: the caller's vector must live until it is detached here with null or
  // by SetStateMessage.
  m_pSignPoints = pPoints;
  if (m_bExists) m_backend->Invalidate();
}

void CDlg_State::SetWait(std::optional<SWaitSpan> wait) {
  m_wait = wait;
  // The console backend reads Wait() during Invalidate, and starts or stops its ticker by it.
  if (m_bExists) m_backend->Invalidate();
}

void CDlg_State::OnEscape() { m_owner.exchangeSignal.RequestCancel(); }

void CDlg_State::OnEnter() { m_owner.exchangeSignal.RequestConfirm(); }

void CDlg_State::OnSize(int cx, int cy) { m_clientArea = {0, 0, cx, cy}; }

void CDlg_State::OnPaint(CStateCanvas& canvas) {
  canvas.SelectFont(kFontHeight);
  const int iPoints = m_pSignPoints ? static_cast<int>(m_pSignPoints->size()) : 0;
  // Strokes stay on the back buffer; everything else is painted anew.
  if (m_iPointsDrawn <= 0 || iPoints < m_iPointsDrawn) {
    canvas.FillRect(m_clientArea, kRgbBody);
    m_iPointsDrawn = 0;
  }
  const int iLineHeight = canvas.TextExtent(kLineHeightText).cy;
  const int iBodyTop = PaintHeading(canvas);
  m_bodyArea = {kInset, iBodyTop, m_clientArea.right - kInset, m_clientArea.bottom - kInset};
  if (m_pSignPoints) {
    PaintSignPoints(canvas);
  } else {
    PaintMainText(canvas);
  }
  PaintButtons(canvas, iLineHeight);
}

// The underlined heading; where the body starts.
int CDlg_State::PaintHeading(CStateCanvas& canvas) {
  // Kept apart from m_szHeading, so that DrawnHeading tells what fitted within the limit while
  // Heading stays whole.
  m_szDrawnHeading = m_szHeading.substr(0, kHeadingMax);
  if (m_szDrawnHeading.empty()) return kInset;
  canvas.DrawText(kInset, kInset, m_szDrawnHeading, kRgbBlack);
  const int iLineY = kInset + canvas.TextExtent(m_szDrawnHeading).cy;
  canvas.DrawLine(kInset, iLineY, m_clientArea.right - kInset, iLineY, 1, kRgbBlack);
  return iLineY + kInset;
}

void CDlg_State::PaintSignPoints(CStateCanvas& canvas) {
  const std::vector<std::uint16_t>& points = *m_pSignPoints;
  const int iAreaTop = m_bodyArea.top;
  // An area of 640 by 320 pixels gives 5 pixels per step both ways and a pen 10 wide; step x 64, y
  // 32 then lands at 320 across and 160 below the body's top.
  const double sx = m_clientArea.Width() / kSignStepsX;
  const double sy = (m_clientArea.bottom - iAreaTop) / kSignStepsY;
  const int iPen = static_cast<int>(2 * std::max(sx, sy));
  const auto pixelX = [&](std::uint16_t point) { return static_cast<int>(PointX(point) * sx); };
  const auto pixelY = [&](std::uint16_t point) { return iAreaTop + static_cast<int>(PointY(point) * sy); };
  for (std::size_t i = static_cast<std::size_t>(m_iPointsDrawn); i < points.size(); ++i) {
    const std::uint16_t point = points[i];
    const std::uint16_t previous = i == 0 ? point : points[i - 1];
    // The point right after a lift is skipped too. It only serves as the start of the next line,
    // so strokes do not join across a lift.
    if (IsPenLift(point) || IsPenLift(previous)) continue;
    // Steps (10,10) and (12,11) are joined by a line; (10,10) and (13,10) lie too far apart, and
    // the second gets just its dot.
    if (std::abs(PointX(point) - PointX(previous)) <= kStrokeReach &&
        std::abs(PointY(point) - PointY(previous)) <= kStrokeReach)
      canvas.DrawLine(pixelX(previous), pixelY(previous), pixelX(point), pixelY(point), iPen, kRgbBlack);
    canvas.DrawDot(pixelX(point), pixelY(point), iPen, kRgbBlack);
  }
  m_iPointsDrawn = static_cast<int>(points.size());
}

void CDlg_State::PaintMainText(CStateCanvas& canvas) {
  const int iLineHeight = canvas.TextExtent(kLineHeightText).cy;
  const auto width = [&canvas](const std::string& szLine) { return canvas.TextExtent(szLine).cx; };
  int y = m_bodyArea.top;
  for (const std::string& szLine : WrapText(m_szMainText, m_bodyArea.Width(), width)) {
    // A line that starts above the bottom edge is still drawn; the first one starting at or below
    // it ends the text.
    if (y >= m_bodyArea.bottom) break;
    canvas.DrawText(m_bodyArea.left, y, szLine, kRgbBlack);
    y += iLineHeight;
  }
}

void CDlg_State::PaintButtons(CStateCanvas& canvas, int iLineHeight) {
  const int cx = m_clientArea.Width();
  const int iButtonBottom = m_clientArea.Height() - kInset;
  const int iButtonTop = iButtonBottom - (iLineHeight + 20);
  // Held while drawing as well, because the loop below reads the texts through pointers and
  // SetStateMessage changes them under this lock.
  std::lock_guard lock(m_buttonLock);
  // A client width of 340 puts the buttons at 10 to 160 and 180 to 330. A button without text gets
  // an empty area, and the other keeps its half.
  m_button1Area = m_szButton1.empty() ? SRect{} : SRect{kInset, iButtonTop, cx / 2 - kInset, iButtonBottom};
  m_button2Area =
      m_szButton2.empty() ? SRect{} : SRect{cx / 2 + kInset, iButtonTop, cx - kInset, iButtonBottom};
  for (const auto& [szText, area] :
       {std::pair{&m_szButton1, m_button1Area}, std::pair{&m_szButton2, m_button2Area}}) {
    if (szText->empty()) continue;
    canvas.FrameRect(area, kRgbBlack);
    const SSize text = canvas.TextExtent(*szText);
    canvas.DrawText(area.left + (area.Width() - text.cx) / 2, area.top + (area.Height() - text.cy) / 2,
                    *szText, kRgbBlack);
  }
}
