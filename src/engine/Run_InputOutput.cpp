/*
 * Keeps what callers hand to an instance and hands back what a work produced. Run_InputAdd fills
 * info.inputs, which holds raw inputs by caller key, while the two filing helpers write
 * info.inputStorage, which is keyed by request field. Run_OutputGet reads info.outputs, and
 * Run_ErrorInfoPublish puts the error text there, so the caller fetches it like any other output.
 */
#include "engine/Run_InputOutput.h"

#include <cstring>

#include "ZEB_Module.h"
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
    return ZEB_ERR_INPUT_VALUE;
  }
  // Checked before storing so that a repeated key is reported and the first value stays in place.
  if (info.inputs.contains(szKey)) {
    info.ReportError(kUnit, "Run_InputAdd", __LINE__, "[ERROR : Input Overlap Key[%s]", szKey);
    return ZEB_ERR_INPUT_DUPLICATE;
  }
  info.inputs.emplace(szKey, StoredBytes(szValue, STRLEN(kMaxTextLength, szValue)));
  return ZEB_OK;
}

int Run_OutputGet(CRun_ProcInfo& info, const char* szKey, char* szGetBuf, int iGetBufLen) {
  const SecureBytes* pValue = szKey != nullptr ? info.outputs.Find(szKey) : nullptr;
  if (pValue == nullptr) {
    if (szGetBuf == nullptr && iGetBufLen == 0) return ZEB_ERR_UNKNOWN_OUTPUT;
    info.ReportError(kUnit, "Run_OutputGet", __LINE__, "[Error : Unidentified szKey[%s]", KeyText(szKey));
    return ZEB_ERR_UNKNOWN_OUTPUT;
  }
  const int iSize = static_cast<int>(pValue->size());
  // A size query ends here. For "ABC" stored with its zero byte it returns 4; a buffer of 3 is
  // then refused and one of 4 is filled.
  if (szGetBuf == nullptr || iGetBufLen == 0) return iSize;
  if (iGetBufLen < iSize) {
    info.ReportError(kUnit, "Run_OutputGet", __LINE__, "[Error : DataLen[%d] > iGetBufLen[%d]", iSize,
                     iGetBufLen);
    return ZEB_ERR_OUTPUT_BUFFER;
  }
  std::memcpy(szGetBuf, pValue->data(), static_cast<std::size_t>(iSize));
  return ZEB_OK;
}

void FileInputIfAbsent(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent) {
  if (!info.inputStorage.contains(szKey)) info.inputStorage.emplace(szKey, StoredValue(szContent));
}

void StoreFiledInput(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent) {
  SecureBytes value = StoredValue(szContent);
  // Indexing creates an empty entry for a new key, so first filing and replacement share one path.
  SecureBytes& stored = info.inputStorage[szKey];
  ReplaceBytes(stored, value.data(), value.size());
}

void Run_ErrorInfoPublish(CRun_ProcInfo& info) {
  if (!info.szError.empty())
    info.outputs.Set(-1, "ErrorInfo", info.szError.data(), static_cast<int>(info.szError.size()));
}
