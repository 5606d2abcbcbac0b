/*
 * Holds what one caller does through the module: the terminal, card and transaction values for
 * request fields, the error text, and the count of current users. InitProcInfo takes a serial
 * number and clears the terminal values, and SetCATID then loads them from the per-terminal record
 * that POSDownload fills from the outputs of a download work. Failures go through ReportError, or
 * ReportUnlost for the counter, into both szError and a log line. CBusyHolder raises the busy
 * count while a record is in use, and the destructor waits for that count to reach 0 before it
 * wipes and releases anything.
 */
#include "engine/Run_ProcInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <optional>
#include <utility>

#include "ZEB_Module.h"
#include "engine/FieldValue.h"
#include "platform/Platform.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Run_ProcInfo";
constexpr int kMaxMessage = 2047; // messages are formatted into 2048 bytes
constexpr int kSerialNumberLimit = 1000000;

// The line numbers these error lines carry are part of the log format: log
// readers match them, so they stay as they are whatever this file becomes.
constexpr int kLineSetCATID = 220;
constexpr int kLineDownloadMissing = 250;
constexpr int kLineDownloadEmpty = 255;
constexpr int kLineDownloadSave = 269;
constexpr int kLineSetCardData1 = 287;
constexpr int kLineSetCardData2 = 314;

// Per-terminal items loaded by SetCATID, in the order of their record ids.
struct SCATIDItem {
  std::string CRun_ProcInfo::*pMember;
  int iID;
};
// InitProcInfo clears these members and SetCATID loads them, both by walking this table, so a new
// item needs only a row here. szCATID has no row because both methods set it themselves.
constexpr SCATIDItem kCATIDItems[] = {
    {&CRun_ProcInfo::szBusinessNumber, PARA_CATID_BusinessNumber},
    {&CRun_ProcInfo::szPOSSerialNumber, PARA_CATID_POSSerialNumber},
    {&CRun_ProcInfo::szDeveloperInfo, PARA_CATID_DeveloperInfo},
    {&CRun_ProcInfo::szRetailStoreInfo, PARA_CATID_RetailStoreInfo},
    {&CRun_ProcInfo::szKeyIndex, PARA_CATID_KeyIndex},
    {&CRun_ProcInfo::szTPKData, PARA_CATID_TPKData},
};

// Outputs of the POS download work and where each goes in the per-terminal
// record; the first names the terminal.
struct SDownloadItem {
  const char* szOutputKey;
  int iID;
};
// The order matters at the front only: POSDownload takes entry 0 as the key of the record and
// saves entries 1 onwards under it.
constexpr SDownloadItem kDownloadItems[] = {
    {"CAT ID", PARA_CATID},
    {"Transaction Data Version", PARA_CATID_Version},
    {"Business Number", PARA_CATID_BusinessNumber},
    {"POS Serial Number", PARA_CATID_POSSerialNumber},
    {"Developer Identification", PARA_CATID_DeveloperInfo},
    {"Merchant Identification", PARA_CATID_RetailStoreInfo},
    {"KEY Index", PARA_CATID_KeyIndex},
    {"TPK Data", PARA_CATID_TPKData},
};
constexpr std::size_t kDownloadCount = std::size(kDownloadItems);

// The serial number the next instance takes after szFrom: 1 to 999999.
std::string NextSerialNumber(const std::string& szFrom) {
  // The sum is done in 64 bits, so adding 1 to the largest 32-bit number cannot overflow. A
  // negative reading counts as 0, which makes the successor 1.
  const std::int64_t iNumber = std::max<std::int32_t>(ReadDecimal32(szFrom), 0);
  // "41" gives 42; "999999" gives 1000000 % 1000000 = 0, which is replaced by 1 so that 0 is never
  // handed on.
  const std::int64_t iNext = (iNumber + 1) % kSerialNumberLimit;
  return std::to_string(iNext == 0 ? 1 : iNext);
}

std::string NowDateTime() {
  const zeb::platform::LocalTime t = zeb::platform::Now();
  return StringFormat("%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

} // namespace

CRun_ProcInfo::CRun_ProcInfo(int iNewProcID)
    : iProcID(iNewProcID), pParameter(std::make_unique<CParameter>()) {}

CRun_ProcInfo::~CRun_ProcInfo() {
  // Whatever way the record goes (an exception on the destroy path too), it
  // goes only once no call uses it.
  StopAndWaitIdle();
  for (std::string* pText : {&szCardData1, &szCardData2, &szKeyIndex, &szTPKData, &szError})
    WipeString(*pText);
}

void CRun_ProcInfo::ReportError(const char* szUnit, const char* szFunc, int iLine, const char* szFormat,
                                ...) {
  va_list args;
  va_start(args, szFormat);
  // The message is built once, so the error text and the log line carry the same text, cut at the
  // same length.
  const std::string szMessage = StringFormatV(szFormat, args, kMaxMessage);
  va_end(args);
  szError += szMessage;
  szError += "\r\n";
  WriteErrorLine(szUnit, szFunc, iLine, szMessage);
}

void CRun_ProcInfo::ReportErrorText(const char* szUnit, const char* szFunc, int iLine,
                                    const std::string& szMessage) {
  // The text is passed as an argument and not as the format, so a percent sign inside it is not
  // read as a conversion.
  ReportError(szUnit, szFunc, iLine, "%s", szMessage.c_str());
}

void CRun_ProcInfo::ReportUnlost(int iLine, const std::string& szMessage) {
  szError += szMessage;
  szError += "\r\n";
  WriteErrorLogOrStderr(
      StringFormat(ZEB_ERROR_LINE, szMessage.c_str(), kUnit, "CRun_ProcInfo::InitProcInfo", iLine));
}

int CRun_ProcInfo::InitProcInfo() {
  // Taking the stored number and leaving its successor is one step, so that
  // instances of other threads and processes never take the same number;
  // a number is handed out only once its successor is stored.
  const std::optional<std::string> szTaken =
      Para().ExchangePara(PARA_TransactionSerialNumber, NextSerialNumber);
  // Leaving here changes nothing but the error text; the serial number, date and terminal values
  // are set only after the number is taken.
  if (!szTaken) {
    ReportUnlost(__LINE__,
                 "[Error : Transaction Serial Number] the counter in the settings store could not be "
                 "advanced; no number is handed out");
    return ZEB_ERR_GENERAL;
  }
  szTransactionSerialNumber = *szTaken;
  outputs.Set(-1, "Transaction Serial Number", szTransactionSerialNumber.c_str(), -1);
  szTransactionDateTime = NowDateTime();
  szCATID.clear();
  for (const SCATIDItem& item : kCATIDItems) (this->*item.pMember).clear();
  szHeaderItem[0] = "00";
  std::fill(std::begin(szHeaderItem) + 1, std::end(szHeaderItem), std::string());
  return ZEB_OK;
}

int CRun_ProcInfo::SetCATID(const std::string& szNewCATID) {
  // The check comes before the first assignment, so a refused terminal leaves the values of the
  // previous one in place.
  if (!IsTrueText(Para().GetCATIDPara(szNewCATID, PARA_CATID))) {
    ReportError(kUnit, "CRun_ProcInfo::SetCATID", kLineSetCATID, "[Please POSDownload] CATID[%s]",
                szNewCATID.c_str());
    return ZEB_ERR_GENERAL;
  }
  szCATID = szNewCATID;
  for (const SCATIDItem& item : kCATIDItems) this->*item.pMember = Para().GetCATIDPara(szNewCATID, item.iID);
  return ZEB_OK;
}

int CRun_ProcInfo::POSDownload() {
  static constexpr const char* kFunc = "CRun_ProcInfo::POSDownload";
  SecureString szValues[kDownloadCount]; // copies of stored values
  // The first loop collects and checks every output before the second saves one, so a missing or
  // empty item leaves the stored record untouched.
  for (std::size_t i = 0; i < kDownloadCount; ++i) {
    const char* szKey = kDownloadItems[i].szOutputKey;
    const SecureBytes* pValue = outputs.Find(szKey);
    if (pValue == nullptr) {
      ReportError(kUnit, kFunc, kLineDownloadMissing, "[Error : NOT FIND POSDownload Info[%s]", szKey);
      return ZEB_ERR_DOWNLOAD_MISSING;
    }
    if (pValue->empty() || pValue->front() == 0) {
      ReportError(kUnit, kFunc, kLineDownloadEmpty, "[Error : POSDownload Info[%s] Empty", szKey);
      return ZEB_ERR_DOWNLOAD_MISSING;
    }
    szValues[i] = TextOf(*pValue);
  }
  const std::string& szDownloadedCATID = szValues[0];
  for (std::size_t i = 1; i < kDownloadCount; ++i) {
    const std::string& szValue = szValues[i];
    // The text SetCATIDPara returns is compared with the value sent; a difference counts as a
    // failed save.
    if (Para().SetCATIDPara(szValue, szDownloadedCATID, kDownloadItems[i].iID) != szValue) {
      ReportError(kUnit, kFunc, kLineDownloadSave, "[Error : POSDownload Info[%s] Save Fail",
                  kDownloadItems[i].szOutputKey);
      return ZEB_ERR_GENERAL;
    }
  }
  return ZEB_OK;
}

// Keeps the text up to the first blank and closes it with '=' if there is room and it has none
// yet. With iMaxLength 10, "1234 56" becomes "1234=", while with iMaxLength 4 it stays "1234". An
// empty text becomes "=" for any positive iMaxLength. The limit decides only about the '='; a
// longer text is not cut to it.
int CRun_ProcInfo::SetCardData(std::string& szMember, const std::string& szText, int iMaxLength,
                               const char* szFunc, int iLine) {
  WipeString(szMember);
  szMember = szText;
  const std::size_t nBlank = szMember.find_first_of(" \t\f\v\n\r");
  if (nBlank == 0) {
    ReportError(kUnit, szFunc, iLine, "%s", "[CardData] First position space character.");
    return ZEB_ERR_INPUT_VALUE;
  }
  if (nBlank != std::string::npos) {
    // The tail is wiped before the resize, since shortening a string leaves the dropped bytes in
    // its buffer.
    WipeBytes(szMember.data() + nBlank, szMember.size() - nBlank);
    szMember.resize(nBlank);
  }
  if (static_cast<int>(szMember.size()) < iMaxLength && szMember.find('=') == std::string::npos)
    szMember += '=';
  return ZEB_OK;
}

int CRun_ProcInfo::SetCardData1(const std::string& szText, int iMaxLength) {
  return SetCardData(szCardData1, szText, iMaxLength, "CRun_ProcInfo::SetCardData1", kLineSetCardData1);
}

int CRun_ProcInfo::SetCardData2(const std::string& szText, int iMaxLength) {
  return SetCardData(szCardData2, szText, iMaxLength, "CRun_ProcInfo::SetCardData2", kLineSetCardData2);
}

// Storing the successor makes the shared counter go on from the caller's number: after "41" the
// store holds 42 for the next InitProcInfo.
int CRun_ProcInfo::SetTransactionSerialNumber(const std::string& szText) {
  szTransactionSerialNumber = szText;
  Para().SetPara(PARA_TransactionSerialNumber, NextSerialNumber(szText), false);
  return ZEB_OK;
}

// The length alone picks the form: 12 characters lack the century and get "20" in front, 14 are
// taken as they are. Another length is refused and the old value stays.
int CRun_ProcInfo::SetTransactionDateTime(const std::string& szText) {
  if (szText.size() == 12) {
    szTransactionDateTime = "20" + szText;
  } else if (szText.size() == 14) {
    szTransactionDateTime = szText;
  } else {
    return ZEB_ERR_GENERAL;
  }
  return ZEB_OK;
}

// For a stored yyyyMMddHHmmss, length 8 gives yyyyMMdd and 4 gives yyyy, but 6 skips the century.
// A negative length gives an empty text. The result refers to szDateView, so the next call
// overwrites it.
const std::string& CRun_ProcInfo::DateTimeView(int iFieldLength) {
  const std::string& szWhole = szTransactionDateTime;
  if (szWhole.size() != 14 || iFieldLength > 14) {
    szDateView = szWhole;
  } else if (iFieldLength == 6) {
    szDateView = szWhole.substr(2, 6); // yyMMdd
  } else {
    szDateView = szWhole.substr(0, static_cast<std::size_t>(std::max(iFieldLength, 0)));
  }
  return szDateView;
}

int CRun_ProcInfo::BusyCount() const {
  std::lock_guard lock(m_idleLock);
  return m_iBusy;
}

void CRun_ProcInfo::EnterBusy() {
  std::lock_guard lock(m_idleLock);
  ++m_iBusy;
}

void CRun_ProcInfo::LeaveBusy() {
  // Signalled under the lock: the waiter deletes the record as soon as it
  // sees the count at 0, so nothing here may touch it after the unlock.
  std::lock_guard lock(m_idleLock);
  if (--m_iBusy == 0) m_idle.notify_all();
}

void CRun_ProcInfo::StopAndWaitIdle() {
  std::unique_lock lock(m_idleLock);
  // The wait releases the lock, which lets LeaveBusy lower the count. After each wake the count is
  // read again, and the stop is requested once more if a user is still there. With no user at the
  // start the stop flag is not set.
  while (m_iBusy > 0) {
    RequestStop();
    m_idle.wait(lock);
  }
}

CBusyHolder::CBusyHolder(CRun_ProcInfo& info) : m_pInfo(&info) { info.EnterBusy(); }

CBusyHolder::~CBusyHolder() { reset(); }

// The source is emptied, so the one raise of the count is matched by one lowering.
CBusyHolder::CBusyHolder(CBusyHolder&& other) noexcept : m_pInfo(std::exchange(other.m_pInfo, nullptr)) {}

CBusyHolder& CBusyHolder::operator=(CBusyHolder&& other) noexcept {
  // Without this test a self-move would release the record and leave the holder empty.
  if (this != &other) {
    reset();
    m_pInfo = std::exchange(other.m_pInfo, nullptr);
  }
  return *this;
}

void CBusyHolder::reset() {
  // The pointer is cleared before LeaveBusy, because the record may be deleted once the count is
  // 0. A second reset then does nothing.
  if (m_pInfo != nullptr) std::exchange(m_pInfo, nullptr)->LeaveBusy();
}
