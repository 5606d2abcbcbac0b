// The two built-in work texts "Guide" and "Manual_Analyze".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/RunSpec.h"

class CRun_ProcInfo;

enum enumGuideMode {
  GUIDE_TYPE = 1,
  GUIDE_DEFAULT = 2,
};

// Type text (GUIDE_TYPE) or default text (GUIDE_DEFAULT) of a field;
// nothing when its option code has none.
std::optional<std::string> Guide_GetType(const RunField& field, int iMode);

// "Guide": the processes, the works of one process, or one work's layout,
// as outputs of the instance.
int Run_Guide(CRun_ProcInfo& info);

// "Manual_Analyze": a frame supplied by the caller, decoded with one named
// work's layout, or matched against every work of a process.
int Run_ManualAnalyze(CRun_ProcInfo& info);

// One manual analysis; the object carries the key fields that identify the
// works of each process, built afresh for every call.
class CRun_Guide_AnalyzeData {
public:
  CRun_Guide_AnalyzeData();
  int Run_Guide_AnalyzeData(CRun_ProcInfo& info);

private:
  // Key field name -> match level (1 is the strongest).
  using MatchKeys = std::map<std::string, int>;

  int AnalyzeData(CRun_ProcInfo& info, const std::string& szProcess, std::string_view szFrame);
  int AnalyzeData2(CRun_ProcInfo& info, const RunSpec& runSpec, bool bSend, int iOffset,
                   std::string_view szFrame);
  int AnalyzeAuto(CRun_ProcInfo& info, const std::vector<RunSpec>& works, const MatchKeys& keys,
                  std::string_view szFrame);

  std::map<std::string, MatchKeys> m_matchKeys;
};
