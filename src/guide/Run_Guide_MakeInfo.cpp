// The guide: processes, works and field layouts from the registry, and the
// type and default texts of every option code.
#include <algorithm>
#include <iterator>

#include "catalogue/DB_Run_Make.h"
#include "engine/Run_MakeSendMsg.h"
#include "guide/Run_Guide.h"
#include "guide/Run_Guide_Common.h"

namespace {

const char* const kUnit = "Run_Guide_MakeInfo";

struct SGuideTypeRow {
  int iFirst;
  int iLast;
  const char* szType;
  const char* szHint; // "" when the code has no hint
};

const char* const kCharLeftSpace = "Char 좌정렬 채움 Space";
const char* const kCharRightZero = "Char 우정렬 채움 0";
const char* const kCharVariable = "Char 가변길이";
const char* const kHexFixedLength = "HEX 길이 고정";
const char* const kHexBigEndian = "HEX Big Endian";
const char* const kHexLittleEndian = "HEX Little Endian";
const char* const kHexVariable = "HEX 가변길이";
const char* const kBase64 = "Base64[Char] 좌정렬 채움 Space";
const char* const kAppendEqual = "Char 좌정렬 채움 Space\r\n데이터에 '=' 없으면 끝에 '=' 붙임";

const char* const kSystemIfEmpty = "없으면 시스템 값";
const char* const kSystemValue = "시스템 값";
const char* const kDecimalInput = "10진수 입력 하세요";
const char* const kBase64Input = "Char 값을 입력하세요.\r\n길이의 3/4가 최대길이";

const SGuideTypeRow kGuideTypes[] = {
    {1, 12, "HEX 고정", ""},
    {13, 15, "Char 고정", ""},
    {16, 24, kCharLeftSpace, kSystemIfEmpty},
    {25, 25, kCharLeftSpace, ""},
    {26, 29, kCharLeftSpace, kSystemIfEmpty},
    {30, 31, kCharVariable, kSystemIfEmpty},
    {32, 34, kCharLeftSpace, ""},
    {35, 36, kCharLeftSpace, kSystemIfEmpty},
    {37, 37, kCharRightZero, kSystemIfEmpty},
    {38, 39, kAppendEqual, ""},
    {40, 40, kCharLeftSpace, ""},
    {41, 41, kCharLeftSpace, "ZEB_Module_v20150810"},
    {42, 42, "Char 가변길이\r\n데이터에 '=' 이전 까지만 사용", ""},
    {43, 43, "Char 가변길이\r\n데이터에 '=' 없으면 끝에 '=' 붙임", ""},
    {44, 45, kHexFixedLength, "'STX'...'ETX''LRC' 이면 시스템 값"},
    {46, 46, kHexFixedLength, "'STX'...'CRC''ETX' 이면 시스템 값"},
    {47, 47, "HEX TimeOut(s)", "1E"},
    {48, 48, kHexBigEndian, kSystemIfEmpty},
    {49, 49, kCharRightZero, kSystemValue},
    {50, 50, kCharRightZero, "시스템 값(/15)"},
    {51, 51, kCharRightZero, kSystemValue},
    {52, 52, kHexBigEndian, kSystemValue},
    {53, 53, kHexLittleEndian, kSystemValue},
    {54, 54, kCharRightZero, kSystemIfEmpty},
    {55, 55, kHexBigEndian, kDecimalInput},
    {56, 56, kHexLittleEndian, kDecimalInput},
    {57, 57, kHexFixedLength, "HEX 값 입력 하세요"},
    {58, 58, kCharLeftSpace, ""},
    {59, 59, "Char 우정렬 채움 Space", ""},
    {60, 60, kCharRightZero, ""},
    {61, 61, kBase64, kBase64Input},
    {62, 62, "데이터 없으면 버림\r\nChar 좌정렬 채움 Space", ""},
    {63, 63, kCharVariable, ""},
    {64, 64, kCharVariable, "첫 자리 Space 허용"},
    {65, 65, kBase64, kBase64Input},
    {66, 66, kCharVariable, ""},
    {67, 67, kHexVariable, ""},
    {68, 68, kHexVariable, "버전 호환용"},
};

const SGuideTypeRow* FindGuideType(int iOption) {
  auto it = std::find_if(std::begin(kGuideTypes), std::end(kGuideTypes), [iOption](const SGuideTypeRow& row) {
    return row.iFirst <= iOption && iOption <= row.iLast;
  });
  return it == std::end(kGuideTypes) ? nullptr : &*it;
}

// The field's default as the caller should read it: required, overridable,
// fixed, or (no default) what the module supplies itself.
std::string RenderDefault(const char* szDefault, const std::string& szHint) {
  if (szDefault == nullptr) return szHint;
  const std::string szValue = szDefault;
  if (szValue.empty()) return szHint.empty() ? "필수값" : "필수값\r\n(" + szHint + ")";
  if (szValue[0] == '~') return "'" + szValue.substr(1) + "'";
  return "'" + szValue + "' 고정";
}

std::string FieldDescription(const RunField& field) {
  const std::string szDescription = field.szDescription ? field.szDescription : "";
  if (field.szLabel == nullptr || field.szLabel[0] == '\0') return szDescription;
  return std::string("[") + field.szLabel + "]\r\n\r\n" + szDescription;
}

// One direction of a work: the seven keys of every field of its frame
// groups, then the count.
void GuideMakeFieldList(CGuideOutput& out, const char* szDirection, const std::map<int, FieldGroup>& groups) {
  const std::string szPrefix = szDirection;
  int iCount = 0;
  int iTotalLength = 0;
  for (const RunField* pField : FrameFieldList(groups)) {
    const RunField& field = *pField;
    iTotalLength += field.iLength;
    const std::string szSuffix = "_" + std::to_string(iCount);
    out.Put(szPrefix + "_Index" + szSuffix, field.iIndex);
    out.Put(szPrefix + "_Name" + szSuffix, field.szKey);
    out.Put(szPrefix + "_Type" + szSuffix, Guide_GetType(field, GUIDE_TYPE).value_or(""));
    out.Put(szPrefix + "_Length" + szSuffix, field.iLength);
    out.Put(szPrefix + "_TotalLength" + szSuffix, iTotalLength);
    out.Put(szPrefix + "_Default" + szSuffix, Guide_GetType(field, GUIDE_DEFAULT).value_or(""));
    out.Put(szPrefix + "_Description" + szSuffix, FieldDescription(field));
    ++iCount;
  }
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
    out.Put("Name_" + std::to_string(i), works[i].szName);
    out.Put("Description_" + std::to_string(i), works[i].szDescription);
  }
}

void GuideMakeLayout(CGuideOutput& out, const RunSpec& runSpec) {
  out.Put("Name", runSpec.szName);
  out.Put("Description", runSpec.szDescription);
  GuideMakeFieldList(out, "SendF", runSpec.SendGroups);
  GuideMakeFieldList(out, "RecvF", runSpec.RecvGroups);
}

// The works of one process, or with a work name that work's layout.
int GuideMakeSpecList(CRun_ProcInfo& info, const std::string& szProcessName, const std::string& szSpecName) {
  const auto& processes = CDBRunCheck::Instance().Processes();
  auto process = processes.find(szProcessName);
  if (process == processes.end()) {
    info.ReportError(kUnit, "GuideMakeSpecList", __LINE__, "[Error Not Exist] : ProcessName = %s",
                     szProcessName.c_str());
    return -2003;
  }
  CGuideOutput out(info);
  if (szSpecName.empty()) {
    GuideMakeWorkList(out, process->second);
    return out.Result();
  }
  const RunSpec* pWork = CDBRunCheck::Instance().DBRun_FindRunSpec(&info, szProcessName, szSpecName);
  if (pWork == nullptr) {
    info.ReportError(kUnit, "GuideMakeSpecList", __LINE__, "[Error Not Exist] : szSpecName = %s",
                     szSpecName.c_str());
    return -2003;
  }
  GuideMakeLayout(out, *pWork);
  return out.Result();
}

} // namespace

std::optional<std::string> Guide_GetType(const RunField& field, int iMode) {
  if (iMode != GUIDE_TYPE && iMode != GUIDE_DEFAULT)
    PGM_KILL(kUnit, "Guide_GetType", __LINE__, "잘못된 iMode[%d]", iMode);
  const SGuideTypeRow* pRow = FindGuideType(field.iOption);
  if (pRow == nullptr) return std::nullopt;
  if (iMode == GUIDE_TYPE) return std::string(pRow->szType);
  return RenderDefault(field.szDefault, pRow->szHint);
}

int Run_Guide(CRun_ProcInfo& info) {
  const auto szProcessName = FindInputText(info, "ProcessName");
  if (!szProcessName) {
    CGuideOutput out(info);
    GuideMakeProcessList(out);
    return out.Result();
  }
  const auto szSpecName = FindInputText(info, "SpecName");
  return GuideMakeSpecList(info, std::string(*szProcessName), std::string(szSpecName.value_or("")));
}
