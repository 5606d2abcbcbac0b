// The two built-in work texts "Guide" and "Manual_Analyze".
#pragma once

#include <optional>
#include <string>

#include "catalogue/RunSpec.h"

class CRun_ProcInfo;

enum enumGuideMode {
  GUIDE_TYPE = 1,
  GUIDE_DEFAULT = 2,
};

// Type text (GUIDE_TYPE) or default text (GUIDE_DEFAULT) of a field;
// nothing when its option code has none.
std::optional<std::string> Guide_GetType(const RunField& field, int iMode);

int Run_Guide(CRun_ProcInfo& info);
int Run_ManualAnalyze(CRun_ProcInfo& info);
