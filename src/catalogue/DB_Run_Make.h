// The registry of works: every work's runtime copy filed under its process,
// built and verified on the first call into the module.
#pragma once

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

  // Unknown process: an empty list and the mismatch report on the sink (the
  // log only when there is none).
  const RunSpecList& DBRun_GetRunSpecList(CErrorSink* pSink, const std::string& szProcess) const;
  const RunSpec* DBRun_FindRunSpec(CErrorSink* pSink, const std::string& szProcess,
                                   const std::string& szName) const;
  std::pair<std::string, std::string> DBRun_SplitWorkKey(const std::string& szWorkKey) const;

  const std::map<std::string, RunSpecList>& Processes() const { return m_processes; }

private:
  void Verification();
  std::map<std::string, RunSpecList> m_processes;
};

// The works "Save" and "Load" of process "Option": one body field per
// module setting, generated from the parameter table.
CDBRunCheck::RunSpecList DB_Run_Make_OptionWorks();
