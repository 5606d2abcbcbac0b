// The status window's texts on a text terminal: with ZEB_STATEVIEW=console
// every change of what the shown window says goes to the standard error
// stream as one line, in the terminal's character set, so that someone at a
// terminal sees what the module waits for. Everything else is the wrapped
// backend's.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Clock.h"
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

// On a terminal, a line below the status that says how long the module has
// waited and how long it will wait still, rewritten once a second from the
// wait's own span until the wait ends.
class CWaitTicker {
public:
  ~CWaitTicker() { Stop(); }

  void Follow(std::optional<SWaitSpan> wait) {
    if (wait && m_wait && wait->iBeginMs == m_wait->iBeginMs) return;
    Stop();
    m_wait = wait;
    if (!wait || !zeb::platform::StandardErrorIsTerminal()) return;
    m_bStop = false;
    m_thread = std::thread(&CWaitTicker::Tick, this, *wait);
  }

  void Stop() {
    {
      std::lock_guard lock(m_lock);
      m_bStop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    m_wait.reset();
  }

private:
  void Tick(SWaitSpan wait) {
    bool bShown = false;
    std::unique_lock lock(m_lock);
    for (std::uint64_t iSecond = 1;; ++iSecond) {
      const std::uint64_t iAtMs = wait.iBeginMs + iSecond * 1000;
      const zeb::platform::Deadline next(iAtMs - std::min(iAtMs, zeb::platform::MonotonicMs()));
      while (!m_bStop && !next.Passed()) next.Wait(m_changed, lock);
      if (m_bStop || iAtMs > wait.iEndMs + 1000) break;
      const std::uint64_t iLeftMs = wait.iEndMs > iAtMs ? wait.iEndMs - iAtMs : 0;
      std::fprintf(stderr, "\r  waiting %llu s, %llu s left\x1b[K", static_cast<unsigned long long>(iSecond),
                   static_cast<unsigned long long>((iLeftMs + 999) / 1000));
      std::fflush(stderr);
      bShown = true;
    }
    if (bShown) std::fputs("\n", stderr);
  }

  std::optional<SWaitSpan> m_wait;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_bStop = false;
  std::thread m_thread;
};

class CStateViewConsole final : public CStateViewBackend {
public:
  CStateViewConsole(std::unique_ptr<CStateViewBackend> inner, const CStateViewModel& model)
      : m_inner(std::move(inner)), m_model(model) {}

  bool Create() override { return m_inner->Create(); }
  void Destroy() override {
    m_ticker.Stop();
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
    m_ticker.Follow(m_model.IsShown() ? m_model.Wait() : std::nullopt);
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
    m_ticker.Stop(); // its line ends before the new texts
    m_szLastLine = szLine;
    const std::string szShown = zeb::platform::Cp949ToTerminal(szLine) + "\n";
    std::fputs(szShown.c_str(), stderr);
    std::fflush(stderr);
  }

  std::unique_ptr<CStateViewBackend> m_inner;
  const CStateViewModel& m_model;
  std::string m_szLastLine;
  CWaitTicker m_ticker;
};

} // namespace

std::unique_ptr<CStateViewBackend> WithConsoleEcho(std::unique_ptr<CStateViewBackend> backend,
                                                   const CStateViewModel& model) {
  if (zeb::platform::GetEnv(kSwitch).value_or("") != kConsole) return backend;
  return std::make_unique<CStateViewConsole>(std::move(backend), model);
}
