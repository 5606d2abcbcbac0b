#include "engine/Run_InputOutput.h"

#include <cstring>
#include <memory>

#include "engine/FieldValue.h"
#include "engine/Run_ProcInfo.h"
#include "module/CGlobalResources.h"

namespace {

constexpr const char* kUnit = "Run_InputOutput";
constexpr int kMaxValueLength = 10000;

// iLength bytes followed by the zero byte every stored value ends with.
SecureBytes StoredBytes(const void* pData, int iLength) {
  SecureBytes value(static_cast<std::size_t>(iLength) + 1, 0);
  if (iLength > 0) std::memcpy(value.data(), pData, static_cast<std::size_t>(iLength));
  return value;
}

const char* KeyText(const char* szKey) { return szKey != nullptr ? szKey : ""; }

// An entry-point call on the instance iProcID: kept busy while fn runs,
// and the error text published afterwards whatever fn returned.
template <class Fn> int CallOnInstance(int iProcID, Fn fn) {
  CBusyHolder info = Run_FindProcInfo(iProcID);
  if (!info) return -2008;
  const int iResult = fn(*info);
  Run_ErrorInfoPublish(*info);
  return iResult;
}

} // namespace

int Run_InputAdd(const char* szKey, const char* szValue, int iProcID) {
  return CallOnInstance(iProcID, [&](CRun_ProcInfo& info) { return Run_InputAdd(info, szKey, szValue); });
}

int Run_OutputGet(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen) {
  return CallOnInstance(
      iProcID, [&](CRun_ProcInfo& info) { return Run_OutputGet(info, szKey, szGetBuf, iGetBufLen); });
}

int Run_InputAdd(CRun_ProcInfo& info, const char* szKey, const char* szValue) {
  if (szKey == nullptr || szValue == nullptr) {
    info.ReportError(kUnit, "Run_InputAdd", __LINE__, "[Error : Input NULL Point] szKey[%s]", KeyText(szKey));
    return -2005;
  }
  if (info.inputs.contains(szKey)) {
    info.ReportError(kUnit, "Run_InputAdd", __LINE__, "[ERROR : Input Overlap Key[%s]", szKey);
    return -2004;
  }
  info.inputs.emplace(szKey, StoredBytes(szValue, STRLEN(kMaxValueLength, szValue)));
  return 0;
}

int Run_OutputGet(CRun_ProcInfo& info, const char* szKey, char* szGetBuf, int iGetBufLen) {
  const SecureBytes* pValue = szKey != nullptr ? Run_OutputFind(info, szKey) : nullptr;
  if (pValue == nullptr) {
    if (szGetBuf == nullptr && iGetBufLen == 0) return -3003;
    info.ReportError(kUnit, "Run_OutputGet", __LINE__, "[Error : Unidentified szKey[%s]", KeyText(szKey));
    return -3003;
  }
  const int iSize = static_cast<int>(pValue->size());
  if (szGetBuf == nullptr || iGetBufLen == 0) return iSize;
  if (iGetBufLen < iSize) {
    info.ReportError(kUnit, "Run_OutputGet", __LINE__, "[Error : DataLen[%d] > iGetBufLen[%d]", iSize,
                     iGetBufLen);
    return -3002;
  }
  std::memcpy(szGetBuf, pValue->data(), static_cast<std::size_t>(iSize));
  return 0;
}

int Run_OutputSet(CRun_ProcInfo& info, int iIndex, const char* szKey, const void* pData, int iLength) {
  if (iLength < 0) iLength = STRLEN(kMaxValueLength, static_cast<const char*>(pData));
  SecureBytes fresh = StoredBytes(pData, iLength); // copied first: pData may be the old value
  OutputValue& value = info.outputs[szKey];
  if (!value) value = std::make_shared<SecureBytes>();
  *value = std::move(fresh); // the old bytes are zeroed as their memory is released
  info.outputIndex[iIndex] = value;
  return 0;
}

const SecureBytes* Run_OutputFind(const CRun_ProcInfo& info, const char* szKey) {
  if (auto byName = info.outputs.find(szKey); byName != info.outputs.end()) return byName->second.get();
  if (auto byIndex = info.outputIndex.find(ReadDecimal32(szKey)); byIndex != info.outputIndex.end())
    return byIndex->second.get();
  return nullptr;
}

void Run_ErrorInfoPublish(CRun_ProcInfo& info) {
  if (!info.szError.empty())
    Run_OutputSet(info, -1, "ErrorInfo", info.szError.data(), static_cast<int>(info.szError.size()));
}
