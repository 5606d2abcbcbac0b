#include "support/ExchangeSignal.h"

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
  }
  m_wakeup.Set();
  return true;
}

bool CExchangeSignal::TakeCancel() {
  std::lock_guard lock(m_lock);
  const bool bCancel = m_bCancel;
  m_bCancel = false;
  return bCancel;
}

void CExchangeSignal::Notify() { m_wakeup.Set(); }

void CExchangeSignal::WaitUntil(const zeb::platform::Deadline& deadline) {
  if (m_wakeup.WaitUntil(deadline) != zeb::platform::CWakeup::EWoken::Escape) return;
  std::lock_guard lock(m_lock);
  if (m_iExchanges > 0) m_bCancel = true;
}
