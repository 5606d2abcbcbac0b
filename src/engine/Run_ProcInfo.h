// The instance record: everything one caller does through the module, and
// the process information the module supplies to request fields itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/OutputStore.h"
#include "support/ErrorSink.h"
#include "support/ExchangeSignal.h"
#include "support/SecureBuffer.h"
#include "support/Utility.h"

class CParameter;
struct RunSpec;

class CRun_ProcInfo final : public CErrorSink {
public:
  explicit CRun_ProcInfo(int iProcID);
  ~CRun_ProcInfo();
  CRun_ProcInfo(const CRun_ProcInfo&) = delete;
  CRun_ProcInfo& operator=(const CRun_ProcInfo&) = delete;

  // Appends the message (at most 2047 bytes) and CR LF to the error text
  // and logs it in the standard error line.
  void ReportError(const char* szUnit, const char* szFunc, int iLine, const char* szFormat, ...)
      ZEB_PRINTF(5, 6);
  void ReportErrorText(const char* szUnit, const char* szFunc, int iLine,
                       const std::string& szMessage) override;

  // Process information. InitProcInfo fails (-1, reported) when no serial
  // number can be taken.
  int InitProcInfo();
  int SetCATID(const std::string& szCATID);
  int POSDownload();
  int SetCardData1(const std::string& szText, int iMaxLength);
  int SetCardData2(const std::string& szText, int iMaxLength);
  int SetTransactionSerialNumber(const std::string& szText);
  int SetTransactionDateTime(const std::string& szText);
  const std::string& DateTimeView(int iFieldLength);

  CParameter& Para() { return *pParameter; }

  // Sets the stop flag and wakes a waiting exchange, which then ends early.
  void RequestStop() {
    bStop = true;
    exchangeSignal.Notify();
  }

  // Number of users at this moment (calls, the status window).
  int BusyCount() const;
  // Returns once no user is left; sets the stop flag while any is.
  void StopAndWaitIdle();

  const int iProcID;
  // Set by a destroy that waits for the instance; never reset.
  std::atomic<bool> bStop{false};
  // Wakes the exchange that waits on behalf of this instance.
  CExchangeSignal exchangeSignal;
  bool bBinaryFrame = false;
  std::unique_ptr<CParameter> pParameter;
  const RunSpec* pCurrentRunSpec = nullptr;

  std::string szCATID;
  std::string szBusinessNumber;
  std::string szPOSSerialNumber;
  std::string szDeveloperInfo;
  std::string szRetailStoreInfo;
  std::string szKeyIndex;
  std::string szTPKData;
  std::string szCardData1;
  std::string szCardData2;
  std::string szHeaderItem[6];
  std::string szTransactionSerialNumber;
  std::string szTransactionDateTime;

  bool bNetCancel = false;
  const RunSpec* pNetCancelRunSpec = nullptr;
  std::string szDateView;

  std::string szError;
  SecureBytes send;
  SecureBytes recv;
  std::map<std::string, SecureBytes> inputs;
  std::map<std::string, SecureBytes> inputStorage;
  COutputStore outputs;

private:
  friend class CBusyHolder;
  void EnterBusy();
  void LeaveBusy();
  // ReportError, with the standard error stream when the log cannot be
  // written.
  void ReportUnlost(int iLine, const std::string& szMessage);
  int SetCardData(std::string& szMember, const std::string& szText, int iMaxLength, const char* szFunc,
                  int iLine);

  mutable std::mutex m_idleLock;
  std::condition_variable m_idle;
  int m_iBusy = 0;
};

// Keeps a record alive while it is used: the busy count is raised for as
// long as the holder lives, and lowered on every way out. An empty holder
// stands for an instance that was not found.
class CBusyHolder {
public:
  CBusyHolder() = default;
  explicit CBusyHolder(CRun_ProcInfo& info);
  ~CBusyHolder();
  CBusyHolder(CBusyHolder&& other) noexcept;
  CBusyHolder& operator=(CBusyHolder&& other) noexcept;
  CBusyHolder(const CBusyHolder&) = delete;
  CBusyHolder& operator=(const CBusyHolder&) = delete;

  explicit operator bool() const { return m_pInfo != nullptr; }
  CRun_ProcInfo* get() const { return m_pInfo; }
  CRun_ProcInfo& operator*() const { return *m_pInfo; }
  CRun_ProcInfo* operator->() const { return m_pInfo; }
  void reset();

private:
  CRun_ProcInfo* m_pInfo = nullptr;
};
