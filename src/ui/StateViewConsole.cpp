// The status window's texts on a text terminal: with ZEB_STATEVIEW=console
// every change of what the shown window says goes to the standard error
// stream as one line, in the terminal's character set, so that someone at a
// terminal sees what the module waits for. Everything else is the wrapped
// backend's.
#include <cstdio>
#include <string>

#include "platform/Platform.h"
#include "platform/TextCodec.h"
#include "ui/StateViewConsole.h"

namespace {

constexpr const char* kSwitch = "ZEB_STATEVIEW";
constexpr const char* kConsole = "console";

// Line breaks of the window's texts become spaces: one line per change.
std::string OneLine(const std::string& szText) {
  std::string out;
  for (char c : szText) {
    const bool bBreak = c == '\r' || c == '\n';
    if (bBreak && (out.empty() || out.back() == ' ')) continue;
    out += bBreak ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class CStateViewConsole final : public CStateViewBackend {
public:
  CStateViewConsole(std::unique_ptr<CStateViewBackend> inner, const CStateViewModel& model)
      : m_inner(std::move(inner)), m_model(model) {}

  bool Create() override { return m_inner->Create(); }
  void Destroy() override {
    m_inner->Destroy();
    m_szLastLine.clear();
  }
  SSize ScreenSize() const override { return m_inner->ScreenSize(); }
  void Place(const SRect& window) override { m_inner->Place(window); }
  void Show(bool bShow) override {
    m_inner->Show(bShow);
    if (bShow) WriteTexts();
  }
  void Invalidate() override {
    m_inner->Invalidate();
    if (m_model.IsShown()) WriteTexts();
  }
  void Pump(int iMs, const std::atomic<bool>& bStop) override { m_inner->Pump(iMs, bStop); }

private:
  std::string Line() const {
    const std::string szHeading = OneLine(m_model.Heading());
    const std::string szMain = OneLine(m_model.MainText());
    const char* szBetween = szHeading.empty() || szMain.empty() ? "" : ": ";
    return "[status] " + szHeading + szBetween + szMain;
  }

  // The same texts shown again (every step of one exchange repaints) are
  // not repeated.
  void WriteTexts() {
    std::string szLine = Line();
    if (szLine == m_szLastLine) return;
    m_szLastLine = szLine;
    const std::string szShown = zeb::platform::Cp949ToTerminal(szLine) + "\n";
    std::fputs(szShown.c_str(), stderr);
    std::fflush(stderr);
  }

  std::unique_ptr<CStateViewBackend> m_inner;
  const CStateViewModel& m_model;
  std::string m_szLastLine;
};

} // namespace

std::unique_ptr<CStateViewBackend> WithConsoleEcho(std::unique_ptr<CStateViewBackend> backend,
                                                   const CStateViewModel& model) {
  if (zeb::platform::GetEnv(kSwitch).value_or("") != kConsole) return backend;
  return std::make_unique<CStateViewConsole>(std::move(backend), model);
}
