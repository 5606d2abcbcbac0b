// The registry of works: every work's runtime copy filed under its process,
// built and verified on the first call into the module.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/RunSpec.h"

class CRun_ProcInfo;

// Builds the runtime copy of one constant work definition.
RunSpec DBRun_MakeRunSpec(const SRunSpec& spec);

class CDBRunCheck {
public:
  using RunSpecList = std::vector<RunSpec>;

  // The module's registry, built and verified exactly once, also when
  // several threads make their first call at the same moment.
  static CDBRunCheck& Instance();

  // Builds from the given works (the catalogue, or a test table) and
  // verifies; a broken definition stops the process.
  explicit CDBRunCheck(std::span<const SRunSpec> catalogue);
  virtual ~CDBRunCheck();

  // Unknown process: an empty list and the mismatch report on the instance.
  const RunSpecList& DBRun_GetRunSpecList(CRun_ProcInfo* pInfo, const std::string& szProcess) const;
  const RunSpec* DBRun_FindRunSpec(CRun_ProcInfo* pInfo, const std::string& szProcess,
                                   const std::string& szName) const;
  std::pair<std::string, std::string> DBRun_SplitWorkKey(const std::string& szWorkKey) const;

  const std::map<std::string, RunSpecList>& Processes() const { return m_processes; }

private:
  void Verification();
  std::map<std::string, RunSpecList> m_processes;
};
