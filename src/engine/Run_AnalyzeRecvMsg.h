// The receive analyser: a response frame cut into the response fields of a
// work, each stored as an output, and the work's result rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "catalogue/RunSpec.h"

class CRun_ProcInfo;

// Where one analysis stands; shared by the nested levels.
struct SCuttingState {
  std::vector<const RunField*> fields; // the frame groups' fields in frame order
  std::size_t iListPos = 0;            // next field
  const std::uint8_t* pFrame = nullptr;
  int iReadPos = 0;
  int iRemaining = 0;           // bytes left in the frame or the current nested group
  int iStartOffset = 0;         // bytes of leading fields passed over unread
  bool bBinaryFrame = true;     // false: control bytes are written "`%02x"
  bool bManualAnalysis = false; // true: a nested group need not be used up
};

// Cuts the frame into the fields of the groups below 90000, from the start
// offset on; bytes after the last field are ignored. The work pipeline
// passes offset 0, binary frame, no manual analysis.
int Run_AnalyzeRecvMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups,
                             const std::uint8_t* pFrame, int iFrameLength, int iStartOffset,
                             bool bBinaryFrame, bool bManualAnalysis);

// Cuts the fields of one level from the list position on; stops at the
// first field of another level.
int Run_AnalyzeMessageExtractField(CRun_ProcInfo& info, int iLevel, SCuttingState& state);

// Judges the current work's outputs by its result rule (group 92000):
// 0, the iReturn of a matching entry, or -1000.
int Run_AnalyzeResult(CRun_ProcInfo& info);
