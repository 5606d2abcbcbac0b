/*
 * A window backend for machines without a screen, which runs the model's layout but shows nothing.
 * Placing passes a size to the model, and showing or invalidating makes the model paint onto a
 * canvas that only measures text, so its button areas get computed as they would on screen.
 */
#include "platform/StateView.h"

namespace {

constexpr SSize kScreen{1024, 768};
// A 16-pixel font of half-width characters.
constexpr int kCharWidth = 8;
constexpr int kFontHeight = 16;

class CNullCanvas final : public CStateCanvas {
public:
  void SelectFont(int) override {}
  // Counts bytes, not characters: a two-byte character plus one ASCII letter is 3 bytes, so 24
  // pixels wide.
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
  explicit CStateViewHeadless(CStateViewModel& model) : m_model(model) {}

  bool Create() override { return true; }
  void Destroy() override {}
  SSize ScreenSize() const override { return kScreen; }
  // Hands on the size only and does not paint, so areas laid out earlier stay until the next Show
  // or Invalidate.
  void Place(const SRect& window) override { m_model.OnSize(window.Width(), window.Height()); }
  void Show(bool bShow) override {
    if (bShow) Paint();
  }
  void Invalidate() override {
    if (m_model.IsShown()) Paint();
  }
  void Pump(int, const std::atomic<bool>&) override {}

private:
  void Paint() {
    CNullCanvas canvas;
    m_model.OnPaint(canvas);
  }

  CStateViewModel& m_model;
};

} // namespace

std::unique_ptr<CStateViewBackend> CreateHeadlessStateView(CStateViewModel& model) {
  return std::make_unique<CStateViewHeadless>(model);
}
