// The guide: processes, works and field layouts from the registry, and the
// type and default texts of every option code.
#include "ZEB_Module.h"
#include "catalogue/DB_Run_Make.h"
#include "catalogue/FieldOptions.h"
#include "engine/Run_MakeSendMsg.h"
#include "guide/Run_Guide.h"
#include "guide/Run_Guide_Common.h"
#include "support/Encoders.h"

namespace {

const char* const kUnit = "Run_Guide_MakeInfo";

// The field's default as the caller should read it: required, overridable,
// fixed, or (no default) what the module supplies itself.
std::string RenderDefault(const char* szDefault, const std::string& szHint) {
  // The cases are tested from least to most specific. With no default the hint alone is shown; an
  // empty one is marked as required, with the hint in brackets if there is one; "~00" is shown as
  // '00', which the caller may replace; "00" is shown as '00' and marked as fixed.
  if (szDefault == nullptr) return szHint;
  const std::string szValue = szDefault;
  if (szValue.empty()) return szHint.empty() ? "필수값" : "필수값\r\n(" + szHint + ")";
  if (szValue[0] == '~') return "'" + szValue.substr(1) + "'";
  return "'" + szValue + "' 고정";
}

std::string FieldDescription(const RunField& field) {
  const std::string szDescription = field.szDescription ? field.szDescription : "";
  // A field with label "L" and description "D" gives "[L]", an empty line and "D"; without a label
  // the description stands alone.
  if (field.szLabel == nullptr || field.szLabel[0] == '\0') return szDescription;
  return std::string("[") + field.szLabel + "]\r\n\r\n" + szDescription;
}

// One direction of a work: the seven keys of every field of its frame
// groups, then the count.
void GuideMakeFieldList(CGuideOutput& out, const char* szDirection, const std::map<int, FieldGroup>& groups) {
  // Numbers the fields from 0 in frame order under the given prefix, so the first send field
  // starts with "SendF_Index_0".
  const std::string szPrefix = szDirection;
  int iCount = 0;
  int iTotalLength = 0;
  for (const RunField* pField : FrameFieldList(groups)) {
    const RunField& field = *pField;
    // The total includes the field itself: lengths 2 and 4 report totals 2 and 6, so a total is
    // also the offset at which the next field starts.
    iTotalLength += field.iLength;
    const std::string szSuffix = "_" + std::to_string(iCount);
    out.Put(szPrefix + "_Index" + szSuffix, field.iIndex);
    out.Put(szPrefix + "_Name" + szSuffix, field.szKey);
    // An option code without an entry gives an empty text, so each field still has its full set of
    // keys.
    out.Put(szPrefix + "_Type" + szSuffix, Guide_GetType(field, GUIDE_TYPE).value_or(""));
    out.Put(szPrefix + "_Length" + szSuffix, field.iLength);
    out.Put(szPrefix + "_TotalLength" + szSuffix, iTotalLength);
    out.Put(szPrefix + "_Default" + szSuffix, Guide_GetType(field, GUIDE_DEFAULT).value_or(""));
    out.Put(szPrefix + "_Description" + szSuffix, FieldDescription(field));
    ++iCount;
  }
  // The count comes last, and CGuideOutput stops at the first failed write, so a size that was
  // written means the fields before it were written too.
  out.Put(szPrefix + "_Size", iCount);
}

void GuideMakeProcessList(CGuideOutput& out) {
  const auto& processes = CDBRunCheck::Instance().Processes();
  out.Put("Size", static_cast<int>(processes.size()));
  int i = 0;
  for (const auto& entry : processes) out.Put("Name_" + std::to_string(i++), entry.first);
}

void GuideMakeWorkList(CGuideOutput& out, const CDBRunCheck::RunSpecList& works) {
  out.Put("Size", static_cast<int>(works.size()));
  for (std::size_t i = 0; i < works.size(); ++i) {
    // These names are what the caller passes back as SpecName to get a work's layout.
    out.Put("Name_" + std::to_string(i), works[i].szName);
    out.Put("Description_" + std::to_string(i), works[i].szDescription);
  }
}

void GuideMakeLayout(CGuideOutput& out, const RunSpec& runSpec) {
  out.Put("Name", runSpec.szName);
  out.Put("Description", runSpec.szDescription);
  // Both directions write through the same CGuideOutput, so a failure in the send list also
  // suppresses the receive list.
  GuideMakeFieldList(out, "SendF", runSpec.SendGroups);
  GuideMakeFieldList(out, "RecvF", runSpec.RecvGroups);
}

// The works of one process, or with a work name that work's layout.
int GuideMakeSpecList(CRun_ProcInfo& info, const std::string& szProcessName, const std::string& szSpecName) {
  const auto& processes = CDBRunCheck::Instance().Processes();
  auto process = processes.find(szProcessName);
  if (process == processes.end()) {
    info.ReportError(kUnit, "GuideMakeSpecList", __LINE__, "[Error Not Exist] : ProcessName = %s",
                     MaskedText(szProcessName).c_str());
    return ZEB_ERR_NO_MATCH;
  }
  CGuideOutput out(info);
  if (szSpecName.empty()) {
    GuideMakeWorkList(out, process->second);
    return out.Result();
  }
  const RunSpec* pWork = CDBRunCheck::Instance().DBRun_FindRunSpec(&info, szProcessName, szSpecName);
  if (pWork == nullptr) {
    info.ReportError(kUnit, "GuideMakeSpecList", __LINE__, "[Error Not Exist] : szSpecName = %s",
                     MaskedText(szSpecName).c_str());
    return ZEB_ERR_NO_MATCH;
  }
  GuideMakeLayout(out, *pWork);
  return out.Result();
}

} // namespace

// The mode is checked before the option is looked up, so a wrong mode is caught even for a field
// whose option code is unknown.
std::optional<std::string> Guide_GetType(const RunField& field, int iMode) {
  if (iMode != GUIDE_TYPE && iMode != GUIDE_DEFAULT)
    PGM_KILL(kUnit, "Guide_GetType", __LINE__, "잘못된 iMode[%d]", iMode);
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  if (pOption == nullptr) return std::nullopt;
  if (iMode == GUIDE_TYPE) return std::string(pOption->szGuideType);
  return RenderDefault(field.szDefault, pOption->szGuideHint);
}

int Run_Guide(CRun_ProcInfo& info) {
  const auto szProcessName = FindInputText(info, "ProcessName");
  // Only a key that was never given asks for the process list; a ProcessName given empty is looked
  // up like any other name. For SpecName, missing and empty both mean the list of works.
  if (!szProcessName) {
    CGuideOutput out(info);
    GuideMakeProcessList(out);
    return out.Result();
  }
  const auto szSpecName = FindInputText(info, "SpecName");
  return GuideMakeSpecList(info, std::string(*szProcessName), std::string(szSpecName.value_or("")));
}
