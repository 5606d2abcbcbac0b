// Runtime copies of the work definitions, the registry that files them by
// process, and the verification that stops a module with a broken
// catalogue before any caller can use it.
#include "catalogue/DB_Run_Make.h"

#include <cstring>
#include <set>

#include "catalogue/CAT_Catalogue.h"
#include "catalogue/FieldOptions.h"
#include "support/ErrorSink.h"
#include "support/Utility.h"

namespace {

const char* const kUnit = "DB_Run_Make";

// Control and constant codes carry a text no caller may change.
const char* FixedText(int iOption) {
  const SFieldOption* pOption = FindFieldOption(iOption);
  return pOption != nullptr ? pOption->szFixedText : nullptr;
}

const char* FieldDefault(const SRunFields& field, std::span<const SRunInputDefault> inputDefaults) {
  if (const char* szFixed = FixedText(field.iOption)) return szFixed;
  for (const SRunInputDefault& preset : inputDefaults)
    if (preset.szValue != nullptr && std::strcmp(preset.szKey, field.szKey) == 0) return preset.szValue;
  return nullptr;
}

FieldGroup MakeFieldGroup(int iGroup, std::span<const SRunFields> fields,
                          std::span<const SRunInputDefault> inputDefaults) {
  FieldGroup group;
  for (const SRunFields& field : fields) {
    group.fields.push_back({
        .iIndex = iGroup + field.iIndex,
        .szKey = field.szKey,
        .szLabel = field.szLabel,
        .szDescription = field.szDescription ? field.szDescription : "",
        .iOption = field.iOption,
        .iOffset = group.iTotalLength,
        .iLength = field.iLength,
        .szDefault = FieldDefault(field, inputDefaults),
        .iLevel = field.iLevel,
    });
    group.iTotalLength += field.iLength;
  }
  return group;
}

FieldGroup MakeResultGroup(std::span<const RFG_ReturnResult> rule) {
  FieldGroup group;
  for (const RFG_ReturnResult& entry : rule)
    group.fields.push_back({.iIndex = entry.iReturn, .szKey = entry.szKey, .szDefault = entry.szRequired});
  return group;
}

// Keys travel through ASCII-only channels (English Windows, the web).
void PGM_KILL_Hangeul(const char* szKey) {
  for (const char* p = szKey; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) & 0x80)
      PGM_KILL(kUnit, "PGM_KILL_Hangeul", __LINE__,
               "Key[%s] 한글로 하면 안된다.(영문윈도우에서 인식안됨, Web경우 회피가 안됨.)", szKey);
}

// A field the send builder cannot encode, or the guide cannot describe: a
// code without its row in the option table.
void Verification_Encoding(const RunField& field) {
  const char* const szFunc = "Verification_SRunSpec_SRunFields";
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  if (pOption == nullptr)
    PGM_KILL(kUnit, szFunc, __LINE__, "가이드 타입에 설명이 없다. Name[%s], Index[%d]", field.szKey,
             field.iIndex);
  const bool bBinary =
      pOption->iConversion == CONVERSION_BIG_ENDIAN || pOption->iConversion == CONVERSION_LITTLE_ENDIAN;
  const int iMaxBinaryLength = 4; // the number behind a binary field has 32 bits
  if (bBinary && field.iLength > iMaxBinaryLength)
    PGM_KILL(kUnit, szFunc, __LINE__, "내부 데이터 처리에서 %dbyte 넘는 endian 스펙 처리는 구현되지 않았다.",
             iMaxBinaryLength);
}

// Names are unique per direction across its groups; indexes carry the
// group number, so only a real repeat collides.
void Verification_SRunSpec_SRunFields(const std::map<int, FieldGroup>& groups) {
  const char* const szFunc = "Verification_SRunSpec_SRunFields";
  std::set<std::string> names;
  std::set<int> indexes;
  for (const auto& [iGroup, group] : groups) {
    if (iGroup >= GROUP_FRAME_LIMIT) break;
    for (const RunField& field : group.fields) {
      if (field.szKey[0] == '@')
        PGM_KILL(kUnit, szFunc, __LINE__, "예약어 @ 는 스펙에 사용하면 안된다. Name[%s].", field.szKey);
      if (names.count(field.szKey))
        PGM_KILL(kUnit, szFunc, __LINE__, "Field List에서 Name[%s]가 중복된다.", field.szKey);
      if (field.iIndex != -1 && indexes.count(field.iIndex))
        PGM_KILL(kUnit, szFunc, __LINE__, "Field List에서 Name[%s]의 Index[%d]가 중복된다.", field.szKey,
                 field.iIndex);
      names.insert(field.szKey);
      PGM_KILL_Hangeul(field.szKey);
      indexes.insert(field.iIndex);
      Verification_Encoding(field);
    }
  }
}

void Verification_SRunSpec(const RunSpec& runSpec) {
  const char* const szFunc = "Verification_SRunSpec";
  auto itRule = runSpec.RecvGroups.find(GROUP_RESULT);
  if (runSpec.bRecv) {
    if (itRule == runSpec.RecvGroups.end() || itRule->second.fields.empty())
      PGM_KILL(kUnit, szFunc, __LINE__, "Spec[%s] RFG_ReturnResult 을 정의 하지 않음.", runSpec.szName);
    for (const RunField& entry : itRule->second.fields)
      if (entry.szDefault == nullptr)
        PGM_KILL(kUnit, szFunc, __LINE__, "Spec[%s] RFG_ReturnResult::szRequired 을 정의 하지 않음.",
                 runSpec.szName);
  } else if (itRule != runSpec.RecvGroups.end()) {
    PGM_KILL(kUnit, szFunc, __LINE__, "Spec[%s] RFG_ReturnResult 의 사용하지 않는 정의.", runSpec.szName);
  }
  Verification_SRunSpec_SRunFields(runSpec.SendGroups);
  Verification_SRunSpec_SRunFields(runSpec.RecvGroups);
}

} // namespace

RunSpec DBRun_MakeRunSpec(const SRunSpec& runSpec) {
  RunSpec run;
  run.SendGroups[GROUP_HEADER] = MakeFieldGroup(GROUP_HEADER, runSpec.sendHeader, runSpec.inputDefaults);
  run.SendGroups[GROUP_BODY] = MakeFieldGroup(GROUP_BODY, runSpec.sendBody, runSpec.inputDefaults);
  run.SendGroups[GROUP_TAIL] = MakeFieldGroup(GROUP_TAIL, runSpec.sendTail, runSpec.inputDefaults);
  if (runSpec.bRecv) {
    run.RecvGroups[GROUP_HEADER] = MakeFieldGroup(GROUP_HEADER, runSpec.recvHeader, runSpec.inputDefaults);
    run.RecvGroups[GROUP_BODY] = MakeFieldGroup(GROUP_BODY, runSpec.recvBody, runSpec.inputDefaults);
    run.RecvGroups[GROUP_TAIL] = MakeFieldGroup(GROUP_TAIL, runSpec.recvTail, runSpec.inputDefaults);
    run.RecvGroups[GROUP_RESULT] = MakeResultGroup(runSpec.resultRule);
  }
  run.szName = runSpec.szName;
  run.szDescription = runSpec.szDescription;
  run.iRun_Interface = runSpec.iRun_Interface;
  run.bRecv = runSpec.bRecv;
  return run;
}

CDBRunCheck& CDBRunCheck::Instance() {
  static CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  return registry;
}

CDBRunCheck::CDBRunCheck(std::span<const SRunSpec> catalogue) {
  m_processes[PROCESS_ZEB_SERVER];
  m_processes[PROCESS_OPTION] = DB_Run_Make_OptionWorks();
  RunSpecList& terminal = m_processes[PROCESS_PAYMENT_TERMINAL];
  for (const SRunSpec& runSpec : catalogue)
    if (runSpec.szName != nullptr) terminal.push_back(DBRun_MakeRunSpec(runSpec));
  m_processes[PROCESS_EQUIPMENT];
  Verification();

  std::size_t nWorks = 0;
  for (const auto& entry : m_processes) nWorks += entry.second.size();
  WriteLog(LOG_SY, "[CDBRunCheck] Verification OK : Process[%zu], Spec[%zu]", m_processes.size(), nWorks);
}

CDBRunCheck::~CDBRunCheck() = default;

// Process and work names share one name space: a work may not be named
// like a process or like any other work.
void CDBRunCheck::Verification() {
  const char* const szFunc = "CDBRunCheck::Verification";
  std::set<std::string> names;
  for (const auto& [szProcess, works] : m_processes) {
    if (!names.insert(szProcess).second)
      PGM_KILL(kUnit, szFunc, __LINE__, "Work List에서 Name[%s]가 중복된다.", szProcess.c_str());
    PGM_KILL_Hangeul(szProcess.c_str());
    for (const RunSpec& runSpec : works) {
      if (!names.insert(runSpec.szName).second)
        PGM_KILL(kUnit, szFunc, __LINE__, "Work List에서 Name[%s]가 중복된다.", runSpec.szName);
      Verification_SRunSpec(runSpec);
    }
  }
}

const CDBRunCheck::RunSpecList& CDBRunCheck::DBRun_GetRunSpecList(CErrorSink* pSink,
                                                                  const std::string& szProcess) const {
  auto it = m_processes.find(szProcess);
  if (it != m_processes.end()) return it->second;

  static const RunSpecList empty;
  const std::string szMessage = StringFormat("[Mismatch] : DBRun_GetRunSpecList(%s)", szProcess.c_str());
  if (pSink != nullptr)
    pSink->ReportErrorText(kUnit, "DBRun_GetRunSpecList", __LINE__, szMessage);
  else
    WriteErrorLine(kUnit, "DBRun_GetRunSpecList", __LINE__, szMessage);
  return empty;
}

const RunSpec* CDBRunCheck::DBRun_FindRunSpec(CErrorSink* pSink, const std::string& szProcess,
                                              const std::string& szName) const {
  for (const RunSpec& runSpec : DBRun_GetRunSpecList(pSink, szProcess))
    if (szName == runSpec.szName) return &runSpec;
  return nullptr;
}

std::pair<std::string, std::string> CDBRunCheck::DBRun_SplitWorkKey(const std::string& szWorkKey) const {
  for (const auto& entry : m_processes) {
    const std::string szPrefix = entry.first + "/";
    if (szWorkKey.starts_with(szPrefix)) return {entry.first, szWorkKey.substr(szPrefix.size())};
  }
  return {"", szWorkKey};
}
