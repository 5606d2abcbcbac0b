// The registry of works: every work's runtime copy filed under its process,
// built and verified on the first call into the module.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/RunSpec.h"

class CErrorSink;

// The processes that offer works, in the registry's byte order.
inline constexpr const char* PROCESS_EQUIPMENT = "Equipment";
inline constexpr const char* PROCESS_OPTION = "Option";
inline constexpr const char* PROCESS_PAYMENT_TERMINAL = "PaymentTerminal";
inline constexpr const char* PROCESS_ZEB_SERVER = "ZEB_Server";

// Builds the runtime copy of one constant work definition.
RunSpec DBRun_MakeRunSpec(const SRunSpec& runSpec);
// One group of a runtime copy: indexes from the group number, offsets,
// defaults from the code's fixed text or the work's input defaults.
FieldGroup DBRun_MakeFieldGroup(int iGroup, std::span<const SRunFields> fields,
                                std::span<const SRunInputDefault> inputDefaults);
// The result rule as group 92000.
FieldGroup DBRun_MakeResultGroup(std::span<const RFG_ReturnResult> rule);

// One fault of a definition, with the work and field it was found in
// (empty where it concerns neither).
struct SWorkDefect {
  std::string szWork;
  std::string szField;
  std::string szMessage;
};

// The works of one works file of an installation, read into runtime copies.
// The copies point into texts; moving the record keeps them valid.
struct SWorksFile {
  SWorksFile() = default;
  SWorksFile(SWorksFile&&) = default;
  SWorksFile& operator=(SWorksFile&&) = default;
  SWorksFile(const SWorksFile&) = delete; // a copy would point into the original's texts
  SWorksFile& operator=(const SWorksFile&) = delete;

  std::string szFileName;
  std::list<std::string> texts;
  std::vector<std::pair<std::string, RunSpec>> works;     // process, work
  std::vector<std::pair<std::string, std::string>> named; // process and name of every work, also broken ones
  std::vector<SWorkDefect> defects;                       // none: the file may be installed
};

class CDBRunCheck {
public:
  using RunSpecList = std::vector<RunSpec>;

  // The module's registry, built and verified exactly once, also when
  // several threads make their first call at the same moment.
  static CDBRunCheck& Instance();

  // Files the given terminal works (the catalogue, or a test table; empty
  // slots are skipped) with the Option works and verifies everything; a
  // broken definition stops the process.
  explicit CDBRunCheck(std::span<const SRunSpec> catalogue);
  virtual ~CDBRunCheck();
  // The works point into the registry's own texts.
  CDBRunCheck(const CDBRunCheck&) = delete;
  CDBRunCheck& operator=(const CDBRunCheck&) = delete;

  // Unknown process: an empty list and the mismatch report on the sink (the
  // log only when there is none).
  const RunSpecList& DBRun_GetRunSpecList(CErrorSink* pSink, const std::string& szProcess) const;
  const RunSpec* DBRun_FindRunSpec(CErrorSink* pSink, const std::string& szProcess,
                                   const std::string& szName) const;
  std::pair<std::string, std::string> DBRun_SplitWorkKey(const std::string& szWorkKey) const;

  const std::map<std::string, RunSpecList>& Processes() const { return m_processes; }

  // Adds every work of the file to the file's defects that would not pass
  // the verification of the built-in works next to the registry's works;
  // the registry does not change.
  void DBRun_VerifyWorksFile(SWorksFile& file) const;
  // Verifies the file and files its works when it has no defects (they
  // move into the registry); a file with defects is refused whole and the
  // work keys it names are remembered with the reason. True when added.
  bool DBRun_AddWorksFile(SWorksFile& file);
  // Reads, verifies and installs every "*.json" of the folder in name
  // order; each defect of a refused file is logged.
  void DBRun_LoadWorksFolder(const std::string& szFolder);
  // Why the work key names no work although a works file defined it;
  // nothing when no refused file named it.
  const std::string* DBRun_RefusedWork(const std::string& szWorkKey) const;

private:
  void Verification();
  std::map<std::string, RunSpecList> m_processes;
  std::list<std::string> m_texts;               // of installed works files
  std::map<std::string, std::string> m_refused; // work key -> reason
};

// Reads one works file (JSON, texts in UTF-8, turned into CP949); what is
// wrong with its form goes to the defects, the verification comes after.
SWorksFile DBRun_ReadWorksFile(const std::string& szFileName, std::span<const std::uint8_t> bytes);

// The works "Save" and "Load" of process "Option": one body field per
// module setting, generated from the parameter table.
CDBRunCheck::RunSpecList DB_Run_Make_OptionWorks();
