#include "engine/Run_InputOutput.h"

#include <cstring>

#include "engine/FieldValue.h"
#include "engine/Run_ProcInfo.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Run_InputOutput";
const char* KeyText(const char* szKey) { return szKey != nullptr ? szKey : ""; }

} // namespace

int Run_InputAdd(CRun_ProcInfo& info, const char* szKey, const char* szValue) {
  if (szKey == nullptr || szValue == nullptr) {
    info.ReportError(kUnit, "Run_InputAdd", __LINE__, "[Error : Input NULL Point] szKey[%s]", KeyText(szKey));
    return -2005;
  }
  if (info.inputs.contains(szKey)) {
    info.ReportError(kUnit, "Run_InputAdd", __LINE__, "[ERROR : Input Overlap Key[%s]", szKey);
    return -2004;
  }
  info.inputs.emplace(szKey, StoredBytes(szValue, STRLEN(kMaxTextLength, szValue)));
  return 0;
}

int Run_OutputGet(CRun_ProcInfo& info, const char* szKey, char* szGetBuf, int iGetBufLen) {
  const SecureBytes* pValue = szKey != nullptr ? info.outputs.Find(szKey) : nullptr;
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

void FileInputIfAbsent(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent) {
  if (!info.inputStorage.contains(szKey)) info.inputStorage.emplace(szKey, StoredValue(szContent));
}

void StoreFiledInput(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent) {
  SecureBytes value = StoredValue(szContent);
  SecureBytes& stored = info.inputStorage[szKey];
  ReplaceBytes(stored, value.data(), value.size());
}

void Run_ErrorInfoPublish(CRun_ProcInfo& info) {
  if (!info.szError.empty())
    info.outputs.Set(-1, "ErrorInfo", info.szError.data(), static_cast<int>(info.szError.size()));
}
