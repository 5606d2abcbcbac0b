// No window system: the model keeps its state, layout and buttons, and
// every change is "painted" at once, on a canvas that draws nothing, so that
// button areas are where a window would draw them.
#include "ui/StateView.h"

namespace {

constexpr SSize kScreen{1024, 768};
// A 16-pixel font of half-width characters.
constexpr int kCharWidth = 8;
constexpr int kFontHeight = 16;

class CNullCanvas final : public CStateCanvas {
public:
  void SelectFont(int) override {}
  SSize TextExtent(const std::string& szText) override {
    return {static_cast<int>(szText.size()) * kCharWidth, kFontHeight};
  }
  void DrawText(int, int, const std::string&, std::uint32_t) override {}
  void FillRect(const SRect&, std::uint32_t) override {}
  void FrameRect(const SRect&, std::uint32_t) override {}
  void DrawLine(int, int, int, int, int, std::uint32_t) override {}
  void DrawDot(int, int, int, std::uint32_t) override {}
};

class CStateViewHeadless final : public CStateViewBackend {
public:
  explicit CStateViewHeadless(CStateViewEvents& events) : m_events(events) {}

  bool Create() override { return true; }
  void Destroy() override { m_bShown = false; }
  SSize ScreenSize() const override { return kScreen; }
  void Place(const SRect& window) override { m_events.OnSize(window.Width(), window.Height()); }
  void Show(bool bShow) override {
    m_bShown = bShow;
    if (bShow) Paint();
  }
  void Invalidate() override {
    if (m_bShown) Paint();
  }
  void Pump(int, const std::atomic<bool>&) override {}

private:
  void Paint() {
    CNullCanvas canvas;
    m_events.OnPaint(canvas);
  }

  CStateViewEvents& m_events;
  bool m_bShown = false;
};

} // namespace

std::unique_ptr<CStateViewBackend> CreateHeadlessStateView(CStateViewEvents& events) {
  return std::make_unique<CStateViewHeadless>(events);
}
