// The field option codes: one row per code with everything the send
// builder, the receive analyser, the catalogue verification, the guide and
// the input hand-over need to know about it. Adding a code is adding a row.
#pragma once

#include <cstdint>

// The version text the module sends as a system value and the guide shows.
inline constexpr const char* kModuleVersion = "ZEB_Module_v20150810";

// The exchange time-out (seconds, hexadecimal text) a request carries when
// the caller gives none.
inline constexpr const char* kDefaultTimeOut = "1E";

// How a value becomes the field's bytes. Only text goes into the frame as
// given, so text alone is refused when it holds a control byte; the other
// conversions carry binary data by design and check their own input.
enum enumConversion {
  CONVERSION_TEXT = 0,          // printable characters as they are
  CONVERSION_HEX = 1,           // hexadecimal text to the bytes it spells
  CONVERSION_BIG_ENDIAN = 2,    // a decimal number in binary
  CONVERSION_LITTLE_ENDIAN = 3, // a decimal number in binary
  CONVERSION_BASE64 = 4,        // any bytes as Base64 text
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

// The value the module supplies; the engine reads it from the instance.
enum enumSystemValue {
  SYSTEM_NONE,
  SYSTEM_HEADER_ITEM_0,
  SYSTEM_HEADER_ITEM_1,
  SYSTEM_HEADER_ITEM_2,
  SYSTEM_HEADER_ITEM_3,
  SYSTEM_HEADER_ITEM_4,
  SYSTEM_HEADER_ITEM_5,
  SYSTEM_CATID,
  SYSTEM_BUSINESS_NUMBER,
  SYSTEM_POS_SERIAL_NUMBER,
  SYSTEM_DEVELOPER_INFO,
  SYSTEM_RETAIL_STORE_INFO,
  SYSTEM_KEY_INDEX,
  SYSTEM_TPK_DATA,
  SYSTEM_DATE_TIME_WITHOUT_CENTURY, // yyMMddhhmmss
  SYSTEM_TRANSACTION_DATE_TIME,
  SYSTEM_TRANSACTION_SERIAL_NUMBER,
  SYSTEM_CARD_DATA_1,
  SYSTEM_CARD_DATA_2,
  SYSTEM_DATE_TIME_OF_WIDTH, // the transaction time cut to the field's width
  SYSTEM_MODULE_VERSION,     // kModuleVersion
  SYSTEM_DEFAULT_TIME_OUT,   // kDefaultTimeOut
};

// What the send builder does with every value of the code, after the
// substitution.
enum enumValueFinish {
  FINISH_NONE,
  FINISH_TIME_OUT,      // the value sets this instance's exchange time-outs
  FINISH_SERIAL_NUMBER, // the number is reduced to what the binary width holds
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

// The process information an input filed under the code hands over.
enum enumHandOver {
  HANDOVER_NONE,
  HANDOVER_CATID,
  HANDOVER_DATE_TIME,
  HANDOVER_SERIAL_NUMBER,
  HANDOVER_CARD_DATA_1,
  HANDOVER_CARD_DATA_2,
};

// One option code.
struct SFieldOption {
  int iOption;
  std::uint8_t cFill;
  bool bLeftAligned;
  int iConversion; // enumConversion
  enumWidthRule eWidth;
  enumSubstitution eSubstitution;
  enumSystemValue eSystemValue; // with eSubstitution
  enumValueFinish eFinish;
  enumRecvCut eCut;
  enumNestedLength eNested;
  enumHandOver eHandOver;
  bool bLeadingSpace;      // text data may start with a space
  const char* szFixedText; // the default no caller may change, or nothing
  const char* szGuideType; // the guide's type text
  const char* szGuideHint; // the guide's default text when the field has no default
};

// The row of an option code 1 to 68; nothing for any other code.
const SFieldOption* FindFieldOption(int iOption);
