// Filing the caller's inputs under the request fields of the current work.
#include <climits>
#include <cstdint>
#include <cstring>

#include "ZEB_Module.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "support/Encoders.h"

namespace {

constexpr const char* kUnit = "Run_AnalyzeInputInfo";
constexpr const char* kFunc = "Run_InputStorageSave";

const char* FieldKey(const RunField& field) { return field.szKey != nullptr ? field.szKey : ""; }

// The first request field of the current work, in group and field order,
// that satisfies the test.
template <class Test> const RunField* FindRequestField(const CRun_ProcInfo& info, Test test) {
  if (info.pCurrentRunSpec == nullptr) return nullptr;
  for (const auto& [iGroup, group] : info.pCurrentRunSpec->SendGroups) {
    if (iGroup >= GROUP_FRAME_LIMIT) break;
    for (const RunField& field : group.fields)
      if (test(field)) return &field;
  }
  return nullptr;
}

} // namespace

int Run_InputStorageSave(const void* pData, CRun_ProcInfo& info, RunField& field, const char* szKey,
                         int iLength) {
  if (szKey == nullptr || *szKey == '\0' || iLength <= 0) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s", "[Error : Input Key Miss.] Empty Key");
    return ZEB_ERR_NO_MATCH;
  }
  const RunField* pMatch = FindRequestField(
      info, [&](const RunField& candidate) { return std::strcmp(FieldKey(candidate), szKey) == 0; });
  // Only a whole number is an index: "30006x" or a number whose low 32 bits
  // happen to be an index name no field.
  if (std::int64_t iIndex = 0; pMatch == nullptr && ReadDecimalInRange(szKey, 1, INT32_MAX, iIndex))
    pMatch = FindRequestField(info, [&](const RunField& candidate) { return candidate.iIndex == iIndex; });
  if (pMatch == nullptr) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Input Key Miss.] CurrentKey[%s]",
                     MaskedText(szKey).c_str());
    return ZEB_ERR_NO_MATCH;
  }
  if (info.inputStorage.contains(FieldKey(*pMatch))) {
    info.ReportError(kUnit, kFunc, __LINE__, "[ERROR : Input Overlap Key[%s], Index[%d]", FieldKey(*pMatch),
                     pMatch->iIndex);
    return ZEB_ERR_INPUT_DUPLICATE;
  }
  field = *pMatch;
  info.inputStorage.emplace(FieldKey(*pMatch), ToSecureBytes(pData, static_cast<std::size_t>(iLength)));
  return ZEB_OK;
}

const SecureBytes* Run_InputStorageFind(const CRun_ProcInfo& info, const char* szKey) {
  auto it = info.inputStorage.find(szKey);
  return it != info.inputStorage.end() ? &it->second : nullptr;
}
