// The send builder: a request frame from a work's request fields, the
// caller's inputs, defaults and system values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// How one field fills its width and converts its value. The value may be
// card data: it is wiped when the settings go.
struct SFieldSettings {
  ~SFieldSettings() {
    szValue.resize(szValue.capacity());
    WipeString(szValue);
  }

  std::uint8_t cFill = ' ';
  int iFieldLength = 0;
  std::string szValue;
  bool bLeftAligned = true;
  int iConversion = CONVERSION_TEXT;
};

// How many bytes a field takes in a request frame.
enum enumWidthRule {
  WIDTH_FIXED,          // always the field length
  WIDTH_CUT,            // the field length; longer data is cut to it
  WIDTH_DATA,           // exactly the data (iLength is a maximum)
  WIDTH_BEFORE_EQUALS,  // the data before its first "="
  WIDTH_EXACT_OR_EMPTY, // iLength bytes of data, or none at all
  WIDTH_OMIT_EMPTY,     // the field length, or nothing when the data is empty
};

// When the field's value is replaced by a value the module supplies.
enum enumSubstitution {
  SUBST_NONE,
  SUBST_WHEN_EMPTY,
  SUBST_ALWAYS,
  SUBST_NET_CANCEL, // always, while an automatic net cancel runs
};

// How the receive analyser finds a field's end in a response frame.
enum enumRecvCut {
  CUT_FIXED,     // iLength bytes, which must be there
  CUT_SEPARATOR, // iLength bytes, none directly before ETX
  CUT_DELIMITED, // up to the first FS, CR or ETX, at most iLength bytes
  CUT_REST,      // the rest of the frame or group
};

// Length fields that count the deeper-level fields after them.
enum enumNestedLength {
  NESTED_NONE,
  NESTED_BYTES,        // byte count
  NESTED_BLOCKS,       // byte count in blocks of 15
  NESTED_BYTES_TO_END, // byte count when sending; the rest of the data when reading
};

using SystemValueFn = std::string (*)(CRun_ProcInfo& info, const RunField& field);
using ValueFinishFn = void (*)(CRun_ProcInfo& info, const RunField& field, std::string& szValue);

// One option code of enumFieldOption.
struct SFieldOption {
  int iOption;
  std::uint8_t cFill;
  bool bLeftAligned;
  int iConversion; // enumConversion
  enumWidthRule eWidth;
  enumSubstitution eSubstitution;
  SystemValueFn fnSystemValue; // with eSubstitution
  ValueFinishFn fnFinish;      // runs on every value, after substitution
  enumRecvCut eCut;
  enumNestedLength eNested;
};

// The row of an option code 1 to 68; nothing for any other code.
const SFieldOption* FindFieldOption(int iOption);

// The fields of the frame groups (below 90000) in frame order.
std::vector<const RunField*> FrameFieldList(const std::map<int, FieldGroup>& groups);

// Fills the settings for the field's option code and substitutes system
// values. pInfo may be absent for a dry run (no substitution, no report);
// returns 0, or -1 for an option code outside 1 to 68.
int Run_MakeSendMsgField02(const RunField& field, SFieldSettings& settings, CRun_ProcInfo* pInfo);

// Encodes one field into frame at iWritePos and advances iWritePos by the
// field's width; the frame grows when it is too short.
int Run_MakeSendMsgField01(CRun_ProcInfo& info, const RunField& field, SecureBytes& frame, int& iWritePos);

// Encodes the frame groups into out. out is unchanged on failure and when
// the frame is empty.
int Run_MakeSendMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups, SecureBytes& out);
