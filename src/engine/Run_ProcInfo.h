// The instance record: everything one caller does through the module, and
// the process information the module supplies to request fields itself.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "support/SecureBuffer.h"
#include "support/Utility.h"

class CParameter;
struct RunSpec;

using OutputValue = std::shared_ptr<SecureBytes>;

class CRun_ProcInfo {
public:
  explicit CRun_ProcInfo(int iProcID);
  ~CRun_ProcInfo();
  CRun_ProcInfo(const CRun_ProcInfo&) = delete;
  CRun_ProcInfo& operator=(const CRun_ProcInfo&) = delete;

  // Appends the message and CR LF to the error text and logs it in the
  // standard error line.
  void ReportError(const char* szUnit, const char* szFunc, int iLine, const char* szFormat, ...)
      ZEB_PRINTF(5, 6);

  // Process information.
  int InitProcInfo();
  int SetCATID(const std::string& szCATID);
  int POSDownload();
  int SetCardData1(const std::string& szText, int iMaxLength);
  int SetCardData2(const std::string& szText, int iMaxLength);
  int SetTransactionSerialNumber(const std::string& szText);
  int SetTransactionDateTime(const std::string& szText);
  const std::string& DateTimeView(int iFieldLength);

  CParameter& Para() { return *pParameter; }

  const int iProcID;
  std::atomic<bool> bStop{false};
  std::atomic<int> iBusy{0};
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
  std::map<std::string, OutputValue> outputs;
  std::map<int, OutputValue> outputIndex;

private:
  int SetCardData(std::string& szMember, const std::string& szText, int iMaxLength,
                  const char* szFunc, int iLine);
  void AdvanceSerialNumber(const std::string& szFrom);
};
