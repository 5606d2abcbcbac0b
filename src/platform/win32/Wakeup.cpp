// The exchange's event and the waiting thread's message queue in one
// blocking wait: the thread sleeps until the event is set, a message
// arrives or the deadline passes.
#include "platform/Wakeup.h"

#include <windows.h>

namespace zeb::platform {

namespace {

bool IsEscape(const MSG& msg) {
  return (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) && msg.wParam == VK_ESCAPE;
}

} // namespace

struct CWakeup::State {
  HANDLE hEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr); // auto-reset
};

CWakeup::CWakeup() : m_state(std::make_unique<State>()) {}

CWakeup::~CWakeup() {
  if (m_state->hEvent != nullptr) ::CloseHandle(m_state->hEvent);
}

void CWakeup::Set() { ::SetEvent(m_state->hEvent); }

CWakeup::EWoken CWakeup::WaitUntil(const Deadline& deadline) {
  for (;;) {
    if (deadline.Passed()) return EWoken::Deadline;
    // Real time; the loop reads the deadline's clock again.
    const DWORD dwWait = static_cast<DWORD>(deadline.RemainingTimeoutMs());
    // MWMO_INPUTAVAILABLE: messages already in the queue count too, not
    // only those that arrived since the queue was last looked at.
    const DWORD dwResult =
        ::MsgWaitForMultipleObjectsEx(1, &m_state->hEvent, dwWait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (dwResult == WAIT_OBJECT_0) return EWoken::Set;
    if (dwResult == WAIT_TIMEOUT) continue;
    if (dwResult != WAIT_OBJECT_0 + 1) return EWoken::Deadline; // the event is gone: nothing to wait for
    MSG msg{};
    if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue; // only sent messages, handled by the peek
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    if (IsEscape(msg)) return EWoken::Escape;
  }
}

} // namespace zeb::platform
