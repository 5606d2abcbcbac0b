// The send builder: a request frame from a work's request fields, the
// caller's inputs, defaults and system values.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/RunSpec.h"
#include "support/SecureBuffer.h"

class CRun_ProcInfo;

enum enumConversion {
  CONVERSION_TEXT = 0,
  CONVERSION_HEX = 1,
  CONVERSION_BIG_ENDIAN = 2,
  CONVERSION_LITTLE_ENDIAN = 3,
  CONVERSION_BASE64 = 4,
};

// How one field fills its width and converts its value.
struct SFieldSettings {
  std::uint8_t cFill = ' ';
  int iFieldLength = 0;
  std::string szValue;
  bool bLeftAligned = true;
  int iConversion = CONVERSION_TEXT;
};

// Fills the settings for the field's option code and substitutes system
// values. pInfo may be absent for a dry run (no substitution, no report);
// returns 0, or -1 for an option code outside 1 to 68.
int Run_MakeSendMsgField02(const RunField& field, SFieldSettings& settings, CRun_ProcInfo* pInfo);

int Run_MakeSendMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups, SecureBytes& out);
