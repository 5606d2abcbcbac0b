// Runtime copies of the work definitions, the registry that files them by
// process, and the verification that stops a module with a broken
// catalogue before any caller can use it.
#include "catalogue/DB_Run_Make.h"

#include <cstring>
#include <set>

#include "catalogue/CAT_Catalogue.h"
#include "catalogue/FieldOptions.h"
#include "catalogue/InterfaceGroups.h"
#include "platform/Platform.h"
#include "support/ErrorSink.h"
#include "support/Utility.h"

namespace {

const char* const kUnit = "DB_Run_Make";

// Control and constant codes carry a text no caller may change.
const char* FixedText(int iOption) {
  // Null covers two cases, an option code without a row and a row without fixed text. The caller
  // treats both as "not fixed", and Verification_Encoding reports the missing row later.
  const SFieldOption* pOption = FindFieldOption(iOption);
  return pOption != nullptr ? pOption->szFixedText : nullptr;
}

const char* FieldDefault(const SRunFields& field, std::span<const SRunInputDefault> inputDefaults) {
  // Fixed text is looked up first, so a preset for the same key cannot replace it.
  if (const char* szFixed = FixedText(field.iOption)) return szFixed;
  // The first entry with a matching key and a non-null value wins. A matching entry whose value is
  // null is passed over and the search goes on.
  for (const SRunInputDefault& preset : inputDefaults)
    if (preset.szValue != nullptr && std::strcmp(preset.szKey, field.szKey) == 0) return preset.szValue;
  return nullptr;
}

} // namespace

// Lays the fields end to end and keeps a running length. Fields of 1, 4 and 2 bytes get the
// offsets 0, 1 and 5, and the group ends with a total of 7. Offsets start again at 0 in the next
// group, so they are positions in the group, not in the whole message. Adding the group number to
// the index keeps equal indexes of different groups apart.
FieldGroup DBRun_MakeFieldGroup(int iGroup, std::span<const SRunFields> fields,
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
    // Must follow the push_back, which uses the total so far as the offset of the current field.
    group.iTotalLength += field.iLength;
  }
  return group;
}

// Stores a rule in the shape of fields: {"Response Code", "0000", 0} becomes a field with that
// key, default "0000" and index 0. No length is added, since these entries take no bytes in a
// message.
FieldGroup DBRun_MakeResultGroup(std::span<const RFG_ReturnResult> rule) {
  FieldGroup group;
  for (const RFG_ReturnResult& entry : rule)
    group.fields.push_back({.iIndex = entry.iReturn, .szKey = entry.szKey, .szDefault = entry.szRequired});
  return group;
}

namespace {

// Where the checks report a defect: a built-in definition stops the
// module, a works file collects its defects and is refused whole.
class CDefectSink {
public:
  // An implementation may return, so the checks have to skip or leave by themselves after
  // reporting and must not rely on the call to end them.
  virtual void Defect(const char* szFunc, int iLine, const SWorkDefect& defect) = 0;

protected:
  // Protected and not virtual: a sink cannot be deleted through this base. Both users keep theirs
  // as local objects.
  ~CDefectSink() = default;
};

class CKillSink final : public CDefectSink {
public:
  void Defect(const char* szFunc, int iLine, const SWorkDefect& defect) override {
    // The message goes through "%s" because it can contain a key with a percent sign, which must
    // not be read as a format.
    PGM_KILL(kUnit, szFunc, iLine, "%s", defect.szMessage.c_str());
  }
};

class CCollectSink final : public CDefectSink {
public:
  explicit CCollectSink(std::vector<SWorkDefect>& defects) : m_defects(defects) {}
  // Keeps the defect and drops the function and line, which concern the kill report.
  void Defect(const char*, int, const SWorkDefect& defect) override { m_defects.push_back(defect); }

private:
  // Refers to the caller's list, which must outlive the sink.
  std::vector<SWorkDefect>& m_defects;
};

// Keys travel through ASCII-only channels (English Windows, the web).
bool PGM_KILL_Hangeul(CDefectSink& sink, const char* szWork, const char* szKey) {
  for (const char* p = szKey; *p != '\0'; ++p) {
    // Tests the high bit, so every byte outside ASCII is refused, not just Hangul: 'A' is 0x41 and
    // passes, while 0xEA, a possible first byte of a Hangul syllable in UTF-8, does not.
    if (static_cast<unsigned char>(*p) & 0x80) {
      sink.Defect("PGM_KILL_Hangeul", __LINE__,
                  {szWork, szKey,
                   StringFormat("Key[%s] 한글로 하면 안된다.(영문윈도우에서 인식안됨, Web경우 회피가 안됨.)",
                                szKey)});
      // Leaves at the first such byte, so a key yields one defect however many it contains.
      return false;
    }
  }
  return true;
}

// A field the send builder cannot encode, or the guide cannot describe: a
// code without its row in the option table.
void Verification_Encoding(CDefectSink& sink, const char* szWork, const RunField& field) {
  const char* const szFunc = "Verification_SRunSpec_SRunFields";
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  if (pOption == nullptr) {
    sink.Defect(szFunc, __LINE__,
                {szWork, field.szKey,
                 StringFormat("가이드 타입에 설명이 없다. Name[%s], Index[%d]", field.szKey, field.iIndex)});
    // The conversion below is read from the row, so there is nothing more to check without one.
    return;
  }
  const bool bBinary =
      pOption->iConversion == CONVERSION_BIG_ENDIAN || pOption->iConversion == CONVERSION_LITTLE_ENDIAN;
  const int iMaxBinaryLength = 4; // the number behind a binary field has 32 bits
  // A big or little endian field of 4 bytes passes and one of 5 is reported. Other conversions
  // have no length limit here.
  if (bBinary && field.iLength > iMaxBinaryLength)
    sink.Defect(szFunc, __LINE__,
                {szWork, field.szKey,
                 StringFormat("내부 데이터 처리에서 %dbyte 넘는 endian 스펙 처리는 구현되지 않았다.",
                              iMaxBinaryLength)});
}

// Names are unique per direction across its groups; indexes carry the
// group number, so only a real repeat collides.
void Verification_SRunSpec_SRunFields(CDefectSink& sink, const char* szWork,
                                      const std::map<int, FieldGroup>& groups) {
  const char* const szFunc = "Verification_SRunSpec_SRunFields";
  std::set<std::string> names;
  std::set<int> indexes;
  for (const auto& [iGroup, group] : groups) {
    // The map is sorted by group number, so the loop can end at the first group past the frame.
    // Groups beyond it, such as rules, may repeat a key that a message field already has.
    if (iGroup >= GROUP_FRAME_LIMIT) break;
    for (const RunField& field : group.fields) {
      const char* szKey = field.szKey;
      if (szKey[0] == '@') {
        sink.Defect(szFunc, __LINE__,
                    {szWork, szKey, StringFormat("예약어 @ 는 스펙에 사용하면 안된다. Name[%s].", szKey)});
        // A refused field enters neither set, so it causes no further defects for later fields.
        continue;
      }
      if (names.count(szKey)) {
        sink.Defect(szFunc, __LINE__,
                    {szWork, szKey, StringFormat("Field List에서 Name[%s]가 중복된다.", szKey)});
        continue;
      }
      // An index of -1 is exempt and may occur more than once.
      if (field.iIndex != -1 && indexes.count(field.iIndex)) {
        sink.Defect(szFunc, __LINE__,
                    {szWork, szKey,
                     StringFormat("Field List에서 Name[%s]의 Index[%d]가 중복된다.", szKey, field.iIndex)});
        continue;
      }
      // Recorded before the ASCII check, so a second field with the same non-ASCII key is reported
      // as a repeat.
      names.insert(szKey);
      if (!PGM_KILL_Hangeul(sink, szWork, szKey)) continue;
      indexes.insert(field.iIndex);
      Verification_Encoding(sink, szWork, field);
    }
  }
}

// A work without a group its interface builds from would stop the module
// on its first run.
void Verification_RequiredGroups(CDefectSink& sink, const RunSpec& runSpec) {
  // The key stays empty in these defects because they concern the whole work and not one field.
  for (int iGroup : MissingRequestGroups(runSpec))
    sink.Defect("Verification_SRunSpec", __LINE__,
                {runSpec.szName, "",
                 StringFormat("Spec[%s] SendGroup[%d] 을 정의 하지 않음.", runSpec.szName, iGroup)});
}

void Verification_SRunSpec(CDefectSink& sink, const RunSpec& runSpec) {
  const char* const szFunc = "Verification_SRunSpec";
  const char* szWork = runSpec.szName;
  auto itRule = runSpec.RecvGroups.find(GROUP_RESULT);
  // The rule must match the direction: a receiving work needs at least one entry with a required
  // text in each, and a work that does not receive must have no result group.
  if (runSpec.bRecv) {
    if (itRule == runSpec.RecvGroups.end() || itRule->second.fields.empty()) {
      sink.Defect(szFunc, __LINE__,
                  {szWork, "", StringFormat("Spec[%s] RFG_ReturnResult 을 정의 하지 않음.", szWork)});
    } else {
      for (const RunField& entry : itRule->second.fields)
        if (entry.szDefault == nullptr)
          sink.Defect(szFunc, __LINE__,
                      {szWork, entry.szKey,
                       StringFormat("Spec[%s] RFG_ReturnResult::szRequired 을 정의 하지 않음.", szWork)});
    }
  } else if (itRule != runSpec.RecvGroups.end()) {
    sink.Defect(szFunc, __LINE__,
                {szWork, "", StringFormat("Spec[%s] RFG_ReturnResult 의 사용하지 않는 정의.", szWork)});
  }
  Verification_RequiredGroups(sink, runSpec);
  // Send and receive are checked in separate calls, each with fresh sets, so a request and its
  // response may use the same field name.
  Verification_SRunSpec_SRunFields(sink, szWork, runSpec.SendGroups);
  Verification_SRunSpec_SRunFields(sink, szWork, runSpec.RecvGroups);
}

// Process and work names share one name space: a work may not be named
// like a process or like any other work.
class CNameSpace {
public:
  explicit CNameSpace(CDefectSink& sink) : m_sink(sink) {}

  // A process and its works already verified.
  void Known(const std::string& szProcess, const std::vector<RunSpec>& works) {
    // Inserted without a test, since these names passed the check before. Their works are not
    // queued for the link check, but they can serve as targets of links from new works.
    m_names.insert(szProcess);
    for (const RunSpec& runSpec : works) {
      m_names.insert(runSpec.szName);
      m_worksOf[szProcess].insert(runSpec.szName);
    }
  }

  void Process(const std::string& szProcess) {
    m_worksOf[szProcess];
    if (!m_names.insert(szProcess).second) return Duplicate("", szProcess);
    PGM_KILL_Hangeul(m_sink, "", szProcess.c_str());
  }

  void Work(const std::string& szProcess, const RunSpec& runSpec) {
    // A repeated name is reported and the work is then left out of the remaining checks and of the
    // link targets.
    if (!m_names.insert(runSpec.szName).second) return Duplicate(runSpec.szName, runSpec.szName);
    m_worksOf[szProcess].insert(runSpec.szName);
    // Keeps a pointer, so the list that holds the work must not grow or move before NetCancelLinks
    // has run.
    m_linking.emplace_back(szProcess, &runSpec);
    Verification_SRunSpec(m_sink, runSpec);
  }

  // Once every work is known: a net-cancel link names a work of the same
  // process, else a failed transaction would stay uncancelled unnoticed.
  void NetCancelLinks() {
    // The target is looked up among the works of the same process, so a name that exists elsewhere
    // does not count. Fields without a default are passed over, as they name no work.
    for (const auto& [szProcess, pRunSpec] : m_linking) {
      auto group = pRunSpec->SendGroups.find(GROUP_NET_CANCEL);
      if (group == pRunSpec->SendGroups.end()) continue;
      for (const RunField& field : group->second.fields)
        if (std::strcmp(field.szKey, kNetCancelKey) == 0 && field.szDefault != nullptr &&
            !m_worksOf[szProcess].contains(field.szDefault))
          m_sink.Defect("CDBRunCheck::Verification", __LINE__,
                        {pRunSpec->szName, field.szKey,
                         StringFormat("Spec[%s] NetCancel[%s] : no work of process [%s] has this name",
                                      pRunSpec->szName, field.szDefault, szProcess.c_str())});
    }
  }

private:
  void Duplicate(const char* szWork, const std::string& szName) {
    m_sink.Defect("CDBRunCheck::Verification", __LINE__,
                  {szWork, "", StringFormat("Work List에서 Name[%s]가 중복된다.", szName.c_str())});
  }

  CDefectSink& m_sink;
  std::set<std::string> m_names;
  std::map<std::string, std::set<std::string>> m_worksOf;
  std::vector<std::pair<std::string, const RunSpec*>> m_linking;
};

} // namespace

RunSpec DBRun_MakeRunSpec(const SRunSpec& runSpec) {
  RunSpec run;
  // The three send groups are created even when their lists are empty. Receive groups exist just
  // for works with bRecv set, which the verification relies on.
  run.SendGroups[GROUP_HEADER] =
      DBRun_MakeFieldGroup(GROUP_HEADER, runSpec.sendHeader, runSpec.inputDefaults);
  run.SendGroups[GROUP_BODY] = DBRun_MakeFieldGroup(GROUP_BODY, runSpec.sendBody, runSpec.inputDefaults);
  run.SendGroups[GROUP_TAIL] = DBRun_MakeFieldGroup(GROUP_TAIL, runSpec.sendTail, runSpec.inputDefaults);
  if (runSpec.bRecv) {
    // The input defaults apply to the response too, so a preset key that also occurs there gets
    // the same default.
    run.RecvGroups[GROUP_HEADER] =
        DBRun_MakeFieldGroup(GROUP_HEADER, runSpec.recvHeader, runSpec.inputDefaults);
    run.RecvGroups[GROUP_BODY] = DBRun_MakeFieldGroup(GROUP_BODY, runSpec.recvBody, runSpec.inputDefaults);
    run.RecvGroups[GROUP_TAIL] = DBRun_MakeFieldGroup(GROUP_TAIL, runSpec.recvTail, runSpec.inputDefaults);
    run.RecvGroups[GROUP_RESULT] = DBRun_MakeResultGroup(runSpec.resultRule);
  }
  run.szName = runSpec.szName;
  run.szDescription = runSpec.szDescription;
  run.iRun_Interface = runSpec.iRun_Interface;
  run.bRecv = runSpec.bRecv;
  return run;
}

// The installation's works join the built-in ones before anyone reads the
// registry; a second caller waits for both.
CDBRunCheck& CDBRunCheck::Instance() {
  // The order of the two statics matters, because the loader works on the finished registry. Code
  // reached from either initializer must not call Instance(), since entering the initialization of
  // a static again from the same thread is undefined.
  static CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  static const bool bWorksLoaded = [] {
    registry.DBRun_LoadWorksFolder(zeb::platform::ModuleFolder() + "works/");
    return true;
  }();
  (void)bWorksLoaded;
  return registry;
}

CDBRunCheck::CDBRunCheck(std::span<const SRunSpec> catalogue) {
  // Creates an empty list, so that asking for this process is no mismatch. PROCESS_EQUIPMENT below
  // is added for the same reason.
  m_processes[PROCESS_ZEB_SERVER];
  m_processes[PROCESS_OPTION] = DB_Run_Make_OptionWorks();
  RunSpecList& terminal = m_processes[PROCESS_PAYMENT_TERMINAL];
  // Rows without a name are skipped, because names are compared and stored as text from here on.
  for (const SRunSpec& runSpec : catalogue)
    if (runSpec.szName != nullptr) terminal.push_back(DBRun_MakeRunSpec(runSpec));
  m_processes[PROCESS_EQUIPMENT];
  // Runs before the works folder is read, so the counts logged below cover the built-in works
  // alone.
  Verification();

  std::size_t nWorks = 0;
  for (const auto& entry : m_processes) nWorks += entry.second.size();
  WriteLog(LOG_SY, "[CDBRunCheck] Verification OK : Process[%zu], Spec[%zu]", m_processes.size(), nWorks);
}

CDBRunCheck::~CDBRunCheck() = default;

void CDBRunCheck::Verification() {
  CKillSink sink;
  CNameSpace names(sink);
  for (const auto& [szProcess, works] : m_processes) {
    names.Process(szProcess);
    for (const RunSpec& runSpec : works) names.Work(szProcess, runSpec);
  }
  // Has to wait until the loop is done, because a link may name a work that comes later in its
  // process.
  names.NetCancelLinks();
}

void CDBRunCheck::DBRun_VerifyWorksFile(SWorksFile& file) const {
  // Defects are added to the file and the registry stays unchanged, so the caller decides by
  // looking at that list.
  CCollectSink sink(file.defects);
  CNameSpace names(sink);
  for (const auto& [szProcess, works] : m_processes) names.Known(szProcess, works);
  std::set<std::string> newProcesses;
  for (const auto& [szProcess, runSpec] : file.works) {
    // Registers a new process once. Without the set, a file with two works for the same new
    // process would report the process name as a repeat at the second one.
    if (!m_processes.contains(szProcess) && newProcesses.insert(szProcess).second) names.Process(szProcess);
    names.Work(szProcess, runSpec);
  }
  names.NetCancelLinks();
}

const CDBRunCheck::RunSpecList& CDBRunCheck::DBRun_GetRunSpecList(CErrorSink* pSink,
                                                                  const std::string& szProcess) const {
  auto it = m_processes.find(szProcess);
  if (it != m_processes.end()) return it->second;

  // Static, because a reference to it is returned. An unknown process is thus reported and then
  // looks like one without works.
  static const RunSpecList empty;
  const std::string szMessage = StringFormat("[Mismatch] : DBRun_GetRunSpecList(%s)", szProcess.c_str());
  if (pSink != nullptr)
    pSink->ReportErrorText(kUnit, "DBRun_GetRunSpecList", __LINE__, szMessage);
  else
    WriteErrorLine(kUnit, "DBRun_GetRunSpecList", __LINE__, szMessage);
  return empty;
}

// An unknown process is reported by the list lookup, while an unknown work in a known process just
// gives null. The pointer leads into the registry's own list, so the caller does not own it.
const RunSpec* CDBRunCheck::DBRun_FindRunSpec(CErrorSink* pSink, const std::string& szProcess,
                                              const std::string& szName) const {
  for (const RunSpec& runSpec : DBRun_GetRunSpecList(pSink, szProcess))
    if (szName == runSpec.szName) return &runSpec;
  return nullptr;
}

// Compares with the known process names, because work names contain slashes themselves:
// "PaymentTerminal/Print/FreeStyle_F3" gives "PaymentTerminal" and "Print/FreeStyle_F3". The slash
// in the prefix keeps a longer name with the same beginning from matching.
std::pair<std::string, std::string> CDBRunCheck::DBRun_SplitWorkKey(const std::string& szWorkKey) const {
  for (const auto& entry : m_processes) {
    const std::string szPrefix = entry.first + "/";
    if (szWorkKey.starts_with(szPrefix)) return {entry.first, szWorkKey.substr(szPrefix.size())};
  }
  // Without a known process in front, the whole key comes back as the work name and the process
  // stays empty.
  return {"", szWorkKey};
}
