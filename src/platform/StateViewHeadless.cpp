#include "platform/StateView.h"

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
  explicit CStateViewHeadless(CStateViewModel& model) : m_model(model) {}

  bool Create() override { return true; }
  void Destroy() override {}
  SSize ScreenSize() const override { return kScreen; }
  SSize TemplateClientSize() const override {
    return {DialogUnitsToPixels(kTemplateUnitsX, kBaseUnitX, 4),
            DialogUnitsToPixels(kTemplateUnitsY, kBaseUnitY, 8)};
  }
  int LineHeight() const override { return kFontHeight; }
  void Place(const SRect& window) override { m_model.OnSize(window.Width(), window.Height()); }
  void Show(bool bShow) override {
    if (bShow) m_model.OnPaint();
  }
  void Invalidate() override {
    if (m_model.IsShown()) m_model.OnPaint();
  }
  void Pump(int, const std::atomic<bool>&) override {}

private:
  CStateViewModel& m_model;
};

} // namespace

std::unique_ptr<CStateViewBackend> CreateHeadlessStateView(CStateViewModel& model) {
  return std::make_unique<CStateViewHeadless>(model);
}
