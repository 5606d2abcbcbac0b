#include "support/ExchangeSignal.h"

#include "platform/Platform.h"

void CExchangeSignal::BeginExchange() {
  std::lock_guard lock(m_lock);
  if (m_iExchanges++ == 0) m_bCancel = false;
}

void CExchangeSignal::EndExchange() {
  std::lock_guard lock(m_lock);
  if (--m_iExchanges == 0) m_bCancel = false;
}

bool CExchangeSignal::RequestCancel() {
  {
    std::lock_guard lock(m_lock);
    if (m_iExchanges == 0) return false;
    m_bCancel = true;
    m_bPending = true;
  }
  m_changed.notify_all();
  return true;
}

bool CExchangeSignal::TakeCancel() {
  std::lock_guard lock(m_lock);
  const bool bCancel = m_bCancel;
  m_bCancel = false;
  return bCancel;
}

void CExchangeSignal::Notify() {
  {
    std::lock_guard lock(m_lock);
    m_bPending = true;
  }
  m_changed.notify_all();
}

void CExchangeSignal::WaitUntil(std::uint64_t iDeadlineMs) {
  std::unique_lock lock(m_lock);
  while (!m_bPending) {
    const std::uint64_t iNow = zeb::platform::MonotonicMs();
    if (iNow >= iDeadlineMs) break;
    m_changed.wait_for(lock, std::chrono::milliseconds(iDeadlineMs - iNow));
  }
  m_bPending = false;
}
