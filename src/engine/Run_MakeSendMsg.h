// The send builder: a request frame from a work's request fields, the
// caller's inputs, defaults and system values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalogue/FieldOptions.h"
#include "catalogue/RunSpec.h"
#include "support/SecureBuffer.h"

class CRun_ProcInfo;

// How one field fills its width and converts its value. The value may be
// card data.
struct SFieldSettings {
  std::uint8_t cFill = ' ';
  int iFieldLength = 0;
  SecureString szValue;
  bool bLeftAligned = true;
  int iConversion = CONVERSION_TEXT;
};

// What a text field's value may hold. A frame that goes to a peer takes
// printable text only: a control byte (FS, ETX, CR, ...) inside a value
// would cut the frame or rewrite the fields after it; such a value is
// refused with ZEB_ERR_INPUT_VALUE. A request that never leaves the module
// (a utility reading raw bytes) takes any bytes.
enum class ETextBytes { Printable, Any };

// The fields of the frame groups (below 90000) in frame order.
std::vector<const RunField*> FrameFieldList(const std::map<int, FieldGroup>& groups);

// Fills the fill byte, alignment and conversion of the field's option code;
// nothing else changes and nothing is reported. 0, or -1 for an option code
// outside 1 to 68.
int Run_MakeSendMsgFieldLayout(const RunField& field, SFieldSettings& settings);

// Fills the layout as Run_MakeSendMsgFieldLayout does and substitutes system
// values; an unknown option code is reported on the instance (-1).
int Run_MakeSendMsgField02(const RunField& field, SFieldSettings& settings, CRun_ProcInfo& info);

// Encodes one field into frame at iWritePos and advances iWritePos by the
// field's width; the frame grows when it is too short.
int Run_MakeSendMsgField01(CRun_ProcInfo& info, const RunField& field, SecureBytes& frame, int& iWritePos,
                           ETextBytes eText = ETextBytes::Printable);

// Encodes the frame groups into out. out is unchanged on failure and when
// the frame is empty.
int Run_MakeSendMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups, SecureBytes& out,
                          ETextBytes eText = ETextBytes::Printable);
