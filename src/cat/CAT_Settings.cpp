/*
 * Reads a numeric setting as text and accepts it only as a decimal number within the caller's
 * bounds. One reader refuses a bad value with an error code, the other logs it and falls back to
 * the setting's default; both word the refusal through the same helper.
 */
#include "cat/CAT_Settings.h"

#include <string>

#include "ZEB_Module.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "CAT_Settings";

std::string Refusal(const SParaEntry& entry, const std::string& szValue, std::int64_t iMin,
                    std::int64_t iMax) {
  return StringFormat("[Error Setting] %s[%s] is not a whole number from %lld to %lld",
                      entry.szOptionPath.c_str(), MaskedText(szValue).c_str(), static_cast<long long>(iMin),
                      static_cast<long long>(iMax));
}

} // namespace

int CAT_SettingNumber(CRun_ProcInfo& info, int iParaID, std::int64_t iMin, std::int64_t iMax,
                      std::int64_t& iValue) {
  const std::string szValue = info.Para().GetPara(iParaID);
  if (ReadDecimalInRange(szValue, iMin, iMax, iValue)) return ZEB_OK;
  // iParaID must be one that FindByID knows, since the message takes the option path from its
  // entry.
  const SParaEntry* pEntry = CParameter::FindByID(iParaID);
  info.ReportErrorText(kUnit, "CAT_SettingNumber", __LINE__, Refusal(*pEntry, szValue, iMin, iMax));
  return ZEB_ERR_INPUT_VALUE;
}

std::int64_t CAT_SettingOrDefault(CRun_ProcInfo& info, int iParaID, std::int64_t iMin, std::int64_t iMax) {
  const std::string szValue = info.Para().GetPara(iParaID);
  std::int64_t iValue = 0;
  if (ReadDecimalInRange(szValue, iMin, iMax, iValue)) return iValue;
  const SParaEntry* pEntry = CParameter::FindByID(iParaID);
  WriteErrorLine(kUnit, "CAT_SettingOrDefault", __LINE__,
                 Refusal(*pEntry, szValue, iMin, iMax) + ", default[" + pEntry->szDefault + "] used");
  // The default is read under the same bounds, so a caller's range has to include it.
  ReadDecimalInRange(pEntry->szDefault, iMin, iMax, iValue);
  return iValue;
}
