// No window system: the model keeps its state, layout and buttons, and
// every change is "painted" at once so that button areas are where a
// window would draw them.
#include "ui/Dlg_State.h"
#include "ui/StateView.h"

namespace {

// Dialog template 101 is 222 by 118 dialog units in an 8 pt dialog font,
// whose base units are 6 by 13 pixels at 96 dpi.
constexpr int kTemplateUnitsX = 222;
constexpr int kTemplateUnitsY = 118;
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr SSize kScreen{1024, 768};
constexpr int kFontHeight = 16;

int DialogUnitsToPixels(int iUnits, int iBase, int iDivisor) {
  return (iUnits * iBase + iDivisor / 2) / iDivisor;
}

class CStateViewHeadless final : public CStateViewBackend {
public:
  explicit CStateViewHeadless(CDlg_State& dlg) : m_dlg(dlg) {}

  bool Create() override { return true; }
  void Destroy() override {}
  SSize ScreenSize() const override { return kScreen; }
  SSize TemplateClientSize() const override {
    return {DialogUnitsToPixels(kTemplateUnitsX, kBaseUnitX, 4),
            DialogUnitsToPixels(kTemplateUnitsY, kBaseUnitY, 8)};
  }
  int LineHeight() const override { return kFontHeight; }
  void Place(const SRect& window) override { m_dlg.OnSize(window.Width(), window.Height()); }
  void Show(bool bShow) override {
    if (bShow) m_dlg.OnPaint();
  }
  void Invalidate() override {
    if (m_dlg.IsShown()) m_dlg.OnPaint();
  }
  void Pump(int, const std::atomic<bool>&) override {}

private:
  CDlg_State& m_dlg;
};

} // namespace

std::unique_ptr<CStateViewBackend> CreateStateViewBackend(CDlg_State& dlg) {
  return std::make_unique<CStateViewHeadless>(dlg);
}
