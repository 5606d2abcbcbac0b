// The Option works "Save" and "Load": every module setting as a field, so
// that the guide lists each key a caller may override for one execution
// with an input named "@" + key.
#include <algorithm>

#include "catalogue/DB_Run_Make.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

const char* const kUnit = "DB_Run_Make_Option";

// The registry path from the chain of parent keys down to the parameter.
std::string RegistryPathOf(const SParaEntry& entry) {
  std::string szPath = entry.szName;
  for (const SParaEntry* pParent = entry.pParent; pParent != nullptr; pParent = pParent->pParent)
    szPath = pParent->szName + "\\" + szPath;
  return szPath;
}

RunField OptionField(int iID) {
  const char* const szFunc = "DB_Run_Make_OptionField";
  const SParaEntry* pEntry = CParameter::FindByID(iID);
  if (pEntry == nullptr) PGM_KILL(kUnit, szFunc, __LINE__, "옵션 : 누락된 데이터");

  const std::string szPath = RegistryPathOf(*pEntry);
  const std::string szRoot = CParameter::RootPath();
  if (!szPath.starts_with(szRoot)) PGM_KILL(kUnit, szFunc, __LINE__, "옵션 : 잘못된 Path");

  std::string szOptionPath = szPath.substr(szRoot.size());
  std::replace(szOptionPath.begin(), szOptionPath.end(), '\\', '/');
  const SParaEntry* pFound = CParameter::FindByOptionPath(szOptionPath);
  if (pFound == nullptr || pFound->szOptionPath != szOptionPath)
    PGM_KILL(kUnit, szFunc, __LINE__, "옵션 : Path 매칭 오류");

  return {.iIndex = -1,
          .szKey = pFound->szOptionPath.c_str(),
          .szLabel = nullptr,
          .szDescription = pEntry->szDescription.c_str(),
          .iOption = 58};
}

FieldGroup DB_Run_Make_OptionField() {
  FieldGroup body;
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) body.fields.push_back(OptionField(iID));
  body.iTotalLength = -1;
  return body;
}

RunSpec OptionWork(const char* szName, const char* szDescription, const FieldGroup& body) {
  RunSpec runSpec;
  runSpec.szName = szName;
  runSpec.szDescription = szDescription;
  runSpec.SendGroups[GROUP_BODY] = body;
  runSpec.RecvGroups[GROUP_BODY] = body;
  runSpec.iRun_Interface = RUN_INTERFACE_NONE;
  runSpec.bRecv = false;
  return runSpec;
}

} // namespace

CDBRunCheck::RunSpecList DB_Run_Make_OptionWorks() {
  // Both notes end with an example override call.
  const std::string szNotes = "#GuideSeparator#\r\n"
                              " - 아직 기능 구현 미완\r\n"
                              " - 해당 명령에만 동작하는 옵션은 '@' + 키 입니다.\r\n"
                              "  예) ZEB_Input(iPID, \"@/Common/LogPeriod\", \"30\");";
  static const std::string szSave = "옵션 값을 저장한다." + szNotes;
  static const std::string szLoad = "옵션 값을 읽어온다." + szNotes;

  const FieldGroup body = DB_Run_Make_OptionField();
  return {OptionWork("Save", szSave.c_str(), body), OptionWork("Load", szLoad.c_str(), body)};
}
