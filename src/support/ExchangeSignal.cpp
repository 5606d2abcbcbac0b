#include "support/ExchangeSignal.h"

#include <utility>

void CExchangeSignal::BeginExchange() {
  std::lock_guard lock(m_lock);
  if (m_iExchanges++ == 0) m_bCancel = m_bConfirm = false;
}

void CExchangeSignal::EndExchange() {
  std::lock_guard lock(m_lock);
  if (--m_iExchanges == 0) m_bCancel = m_bConfirm = false;
}

bool CExchangeSignal::Request(bool& bFlag) {
  {
    std::lock_guard lock(m_lock);
    if (m_iExchanges == 0) return false;
    bFlag = true;
  }
  m_wakeup.Set();
  return true;
}

bool CExchangeSignal::Take(bool& bFlag) {
  std::lock_guard lock(m_lock);
  const bool bWasSet = bFlag;
  bFlag = false;
  return bWasSet;
}

bool CExchangeSignal::RequestCancel() { return Request(m_bCancel); }
bool CExchangeSignal::TakeCancel() { return Take(m_bCancel); }
bool CExchangeSignal::RequestConfirm() { return Request(m_bConfirm); }
bool CExchangeSignal::TakeConfirm() { return Take(m_bConfirm); }

void CExchangeSignal::Notify() {
  m_wakeup.Set();
  std::lock_guard waker(m_wakerLock);
  if (m_fnWake) m_fnWake();
}

void CExchangeSignal::SetWaker(std::function<void()> fnWake) {
  std::lock_guard waker(m_wakerLock);
  m_fnWake = std::move(fnWake);
}

void CExchangeSignal::WaitUntil(const zeb::platform::Deadline& deadline) {
  if (m_wakeup.WaitUntil(deadline) != zeb::platform::CWakeup::EWoken::Escape) return;
  std::lock_guard lock(m_lock);
  if (m_iExchanges > 0) m_bCancel = true;
}
