#include "support/ExchangeSignal.h"

#include <utility>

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
  std::lock_guard waker(m_wakerLock);
  if (m_fnWake) m_fnWake();
}

void CExchangeSignal::SetWaker(std::function<void()> fnWake) {
  std::lock_guard waker(m_wakerLock);
  m_fnWake = std::move(fnWake);
}

void CExchangeSignal::WaitUntil(const zeb::platform::Deadline& deadline) {
  std::unique_lock lock(m_lock);
  while (!m_bPending && !deadline.Passed()) deadline.Wait(m_changed, lock);
  m_bPending = false;
}
