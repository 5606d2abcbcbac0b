/*
 * Lays out, paints and times a modal notice window. ShowNotice formats the message and, if its
 * flag asks for it, builds a CDlg_Log, whose DoModal hands the object and its timers to the
 * screen's window system. That system calls back into the paint, mouse and timer handlers; true
 * from OnLButtonUp or OnTimer stands for the end of the notice.
 */
#include "ui/Dlg_Log.h"

#include <atomic>

#include "platform/TextLayout.h"
#include "platform/WindowSystem.h"

namespace {

constexpr int kNoticeMax = 1023;
constexpr int kBlinkMs = 1000;
constexpr int kMessageFont = 30;
constexpr int kDialogFont = 12;
constexpr std::uint32_t kRgbFace = 0xF0F0F0;
constexpr std::uint32_t kRgbRed = 0xFF0000;
constexpr const char* kCheck = "Check";

// Dialog template 104: 560 by 167 dialog units in "굴림체" 9 pt, whose base
// units are 6 by 12 pixels at 96 dpi; its message box (control 1006) and
// its "Check" button (control 1004).
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 12;
constexpr SRect kTemplateUnits{0, 0, 560, 167};
constexpr SRect kMessageUnits{7, 7, 7 + 546, 7 + 123};
constexpr SRect kCheckUnits{7, 133, 7 + 546, 133 + 26};

// A dialog unit is a quarter of the base width and an eighth of the base height, so 560 units
// across come to 840 pixels.
SRect ToPixels(const SRect& units) {
  return {DialogUnitsToPixelsX(units.left, kBaseUnitX), DialogUnitsToPixelsY(units.top, kBaseUnitY),
          DialogUnitsToPixelsX(units.right, kBaseUnitX), DialogUnitsToPixelsY(units.bottom, kBaseUnitY)};
}

// Flipped by every paint of the message, in every notice window: the
// message blinks as the window repaints it each second.
std::atomic<int> g_iRed{0};

// Lines centred in the area, the block centred vertically.
void DrawCentred(CStateCanvas& canvas, const SRect& area, const std::string& szText, std::uint32_t rgb) {
  const auto width = [&canvas](const std::string& szLine) { return canvas.TextExtent(szLine).cx; };
  const std::vector<std::string> lines = WrapText(szText, area.Width(), width);
  // Measured in the font selected now, as the wrapping is, so callers select the font first. Two
  // lines of 30 pixels in an area 100 high start 20 below its top.
  const int iLineHeight = canvas.TextExtent(kCheck).cy;
  int y = area.top + (area.Height() - iLineHeight * static_cast<int>(lines.size())) / 2;
  for (const std::string& szLine : lines) {
    canvas.DrawText(area.left + (area.Width() - width(szLine)) / 2, y, szLine, rgb);
    y += iLineHeight;
  }
}

} // namespace

CDlg_Log::CDlg_Log(std::string szMessage) : m_szMessage(std::move(szMessage)) {}

bool CDlg_Log::DoModal() {
  zeb::platform::CWindowSystem* pSystem = zeb::platform::ScreenWindowSystem();
  return pSystem && pSystem->RunNotice(*this, Timers());
}

std::vector<SNoticeTimer> CDlg_Log::Timers() const {
  std::vector<SNoticeTimer> timers{{TIMER_BLINK, kBlinkMs}};
  // Zero or less leaves this timer out, and the notice then stays until the button is clicked.
  if (m_iAutoCloseMs > 0) timers.push_back({TIMER_AUTO_CLOSE, m_iAutoCloseMs});
  return timers;
}

SSize CDlg_Log::ClientSize() const {
  const SRect client = ToPixels(kTemplateUnits);
  return {client.Width(), client.Height()};
}

SRect CDlg_Log::MessageArea() { return ToPixels(kMessageUnits); }

SRect CDlg_Log::CheckArea() { return ToPixels(kCheckUnits); }

void CDlg_Log::OnPaint(CStateCanvas& canvas) {
  const SSize client = ClientSize();
  canvas.FillRect({0, 0, client.cx, client.cy}, kRgbFace);
  const SRect message = MessageArea();
  canvas.FillRect(message, kRgbWhite);
  canvas.FrameRect(message, kRgbBlack);
  // fetch_xor returns the value before the flip: 0 paints red and leaves 1, so the next paint is
  // black.
  const bool bRed = g_iRed.fetch_xor(1) == 0;
  canvas.SelectFont(kMessageFont);
  DrawCentred(canvas, {message.left + 1, message.top + 1, message.right - 1, message.bottom - 1}, m_szMessage,
              bRed ? kRgbRed : kRgbBlack);
  const SRect check = CheckArea();
  canvas.FrameRect(check, kRgbBlack);
  canvas.SelectFont(kDialogFont);
  DrawCentred(canvas, check, kCheck, kRgbBlack);
}

void CDlg_Log::OnLButtonDown(int x, int y) { m_bCheckPressed = CheckArea().Contains(x, y); }

bool CDlg_Log::OnLButtonUp(int x, int y) {
  // A click needs both press and release on the button. The press is forgotten either way, so a
  // later release alone does nothing.
  const bool bClicked = m_bCheckPressed && CheckArea().Contains(x, y);
  m_bCheckPressed = false;
  return bClicked;
}

bool CDlg_Log::OnTimer(int iTimer) { return iTimer == TIMER_AUTO_CLOSE; }

std::string NoticeTextV(const char* szFormat, va_list args) {
  return StringFormatV(szFormat, args, kNoticeMax);
}

void ShowNotice(int iFlag, const char* szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  std::string szMessage = NoticeTextV(szFormat, args);
  va_end(args);
  // Only the low byte counts: 0x100 shows nothing, 0x101 shows the notice.
  if ((iFlag & 0xFF) == 0) return;
  CDlg_Log dlg(std::move(szMessage));
  dlg.DoModal();
}
