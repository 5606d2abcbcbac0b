/*
 * Holds the table that gives each field option code from 1 to 68 its handling: fill byte and
 * alignment, conversion, width rule, system value, cut on reception, nested length, fixed text and
 * the wording shown in the guide. The code is also the position, so row n stands at index n - 1
 * and FindFieldOption needs no search. A check at compile time proves that order and the pairing
 * of some columns, and the build fails if an edit breaks them. The table is constant and needs no
 * setup, so lookups may run at any time and from several threads.
 */
#include "catalogue/FieldOptions.h"

#include <array>
#include <cstddef>

namespace {

// Fill for text and Base64 rows. It stands with data at the start of the field except in code 59,
// which puts the data at the end and the spaces in front.
constexpr std::uint8_t SP = ' ';
// The character '0' (0x30), not the byte zero. Each row using it is a text row with the data at
// the end, so the filling goes in front and the number keeps its value: "12" in a field of five
// becomes "00012".
constexpr std::uint8_t ZERO = '0';
// The byte zero, used by the rows with a HEX or endian conversion. Codes 11 and 12 are the
// exceptions among them: their fill byte equals their own fixed byte, 0x1C and 0x0D.
constexpr std::uint8_t NUL = 0x00;
// Short names keep the table's columns narrow. Rows whose width follows the data all use this
// value.
constexpr bool L = true;  // data at the start of the field
// Used only by rows of WIDTH_FIXED, where there can be room left over in front of the data.
constexpr bool R = false; // data at the end of the field

// Texts of the guide that several codes share.
constexpr const char* kCharLeftSpace = "Char 좌정렬 채움 Space";
// Stands in rows that pair ZERO with R. RowsComplete does not compare the wording with the fill
// and alignment columns, so a change to one of them has to be carried into the text by hand.
constexpr const char* kCharRightZero = "Char 우정렬 채움 0";
// For text rows of WIDTH_DATA. They still differ on reception: code 66 takes the rest of the data,
// while 30, 31, 63 and 64 are cut as delimited.
constexpr const char* kCharVariable = "Char 가변길이";
// Belongs to code 42, the one row with WIDTH_BEFORE_EQUALS: of "1234=5678" only "1234" is used.
// The line break inside the text separates the type from its explanation in the guide.
constexpr const char* kCharUpToEqual = "Char 가변길이\r\n데이터에 '=' 이전 까지만 사용";
// Belongs to code 43 and tells the reader that '=' is added at the end only when the data has
// none: "1234" becomes "1234=", while "1234=56" stays. kAppendEqual describes the same rule for a
// field of fixed width.
constexpr const char* kCharVariableAppendEqual = "Char 가변길이\r\n데이터에 '=' 없으면 끝에 '=' 붙임";
// Shared by codes 44 to 46 and 57. Their width columns differ: 57 has WIDTH_EXACT_OR_EMPTY, the
// other three WIDTH_FIXED.
constexpr const char* kHexFixedLength = "HEX 길이 고정";
// Most significant byte first: 300 is 0x012C and takes the bytes 01 2C in a field of two. Codes
// 48, 52 and 55 show this text and differ in where the number comes from: a serial number when
// empty, a nested length, or the caller.
constexpr const char* kHexBigEndian = "HEX Big Endian";
// Least significant byte first, so the same 300 is 2C 01. Codes 53 and 56 are the counterparts of
// 52 and 55; only the conversion and this text set them apart.
constexpr const char* kHexLittleEndian = "HEX Little Endian";
// For codes 67 and 68, which differ on reception: 67 is cut as delimited, 68 takes everything that
// is left.
constexpr const char* kHexVariable = "HEX 가변길이";
// Shared by codes 61 and 65. The first has a fixed width and a fixed cut, the second takes its
// width from the data and is cut as delimited; the other columns agree.
constexpr const char* kBase64 = "Base64[Char] 좌정렬 채움 Space";
// Codes 38 and 39, the two card data fields of fixed width. Both replace the value with
// SUBST_ALWAYS, so the text describes what is sent and not something the caller has to add.
constexpr const char* kAppendEqual = "Char 좌정렬 채움 Space\r\n데이터에 '=' 없으면 끝에 '=' 붙임";
// Code 62 alone: without data the field is dropped instead of being filled with spaces. A field
// that may be absent has no dependable width on reception, and the row is cut as delimited.
constexpr const char* kOmitEmpty = "데이터 없으면 버림\r\nChar 좌정렬 채움 Space";

// A hint for the guide and nothing more. What is put in for an empty value comes from the row's
// value and system value columns, as in code 26 with SUBST_WHEN_EMPTY and SYSTEM_BUSINESS_NUMBER.
constexpr const char* kSystemIfEmpty = "없으면 시스템 값";
// For the length fields 49 and 51 to 53. Their system value column is SYSTEM_NONE because the
// number comes from the nested length column. Code 50 counts in blocks instead of bytes and
// therefore has a hint of its own.
constexpr const char* kSystemValue = "시스템 값";
// Codes 55 and 56 take the number in decimal digits and the endian conversion makes the bytes, so
// a caller enters 300 and not 012C.
constexpr const char* kDecimalInput = "10진수 입력 하세요";
// Base64 turns three bytes into four characters, so a field of length 40 holds at most 30 bytes of
// input. The field length in a work counts the encoded characters.
constexpr const char* kBase64Input = "Char 값을 입력하세요.\r\n길이의 3/4가 최대길이";
// Codes 44 and 45 show this hint and are alike in every column but the code, so code that has to
// tell them apart must look at the number.
constexpr const char* kLrcFrame = "'STX'...'ETX''LRC' 이면 시스템 값";
// Code 46 differs from 44 and 45 only in its number and this hint. The order matters to the reader
// of the guide: here the check value stands before ETX, in the LRC frame after it.
constexpr const char* kCrcFrame = "'STX'...'CRC''ETX' 이면 시스템 값";

// clang-format off
constexpr std::array<SFieldOption, 68> kFieldOptions = {{
  // code fill align conversion          width                 value             system value                      finish                receive cut    nested length        hand-over               lead.  fixed    guide type                 guide hint
  {1,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "02",    "HEX 고정",                 ""},
  {2,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "03",    "HEX 고정",                 ""},
  {3,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "04",    "HEX 고정",                 ""},
  {4,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "05",    "HEX 고정",                 ""},
  {5,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "06",    "HEX 고정",                 ""},
  {6,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "10",    "HEX 고정",                 ""},
  {7,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "15",    "HEX 고정",                 ""},
  {8,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "0B01",  "HEX 고정",                 ""},
  {9,  NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "0E01",  "HEX 고정",                 ""},
  {10, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "00",    "HEX 고정",                 ""},
  {11, 0x1C, L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_SEPARATOR, NESTED_NONE,         HANDOVER_NONE,          false, "1C",    "HEX 고정",                 ""},
  {12, 0x0D, L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "0D",    "HEX 고정",                 ""},
  {13, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "A4",    "Char 고정",                ""},
  {14, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "A5",    "Char 고정",                ""},
  {15, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, "S",     "Char 고정",                ""},
  {16, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_HEADER_ITEM_0,             FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {17, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_HEADER_ITEM_1,             FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {18, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_HEADER_ITEM_2,             FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {19, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_HEADER_ITEM_3,             FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {20, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_HEADER_ITEM_4,             FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {21, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_HEADER_ITEM_5,             FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {22, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {23, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {24, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {25, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_CATID,                     FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_CATID,         false, nullptr, kCharLeftSpace,           ""},
  {26, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_BUSINESS_NUMBER,           FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {27, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_POS_SERIAL_NUMBER,         FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {28, SP,   L, CONVERSION_TEXT,          WIDTH_CUT,            SUBST_WHEN_EMPTY, SYSTEM_DEVELOPER_INFO,            FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {29, SP,   L, CONVERSION_TEXT,          WIDTH_CUT,            SUBST_WHEN_EMPTY, SYSTEM_RETAIL_STORE_INFO,         FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {30, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_WHEN_EMPTY, SYSTEM_KEY_INDEX,                 FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharVariable,            kSystemIfEmpty},
  {31, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_WHEN_EMPTY, SYSTEM_TPK_DATA,                  FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharVariable,            kSystemIfEmpty},
  {32, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           ""},
  {33, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           ""},
  {34, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           ""},
  {35, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_DATE_TIME_WITHOUT_CENTURY, FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_DATE_TIME,     false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {36, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_TRANSACTION_DATE_TIME,     FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_DATE_TIME,     false, nullptr, kCharLeftSpace,           kSystemIfEmpty},
  {37, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_TRANSACTION_SERIAL_NUMBER, FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_SERIAL_NUMBER, false, nullptr, kCharRightZero,           kSystemIfEmpty},
  {38, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_ALWAYS,     SYSTEM_CARD_DATA_1,               FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_CARD_DATA_1,   false, nullptr, kAppendEqual,             ""},
  {39, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_ALWAYS,     SYSTEM_CARD_DATA_2,               FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_CARD_DATA_2,   false, nullptr, kAppendEqual,             ""},
  {40, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NET_CANCEL, SYSTEM_DATE_TIME_OF_WIDTH,        FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           ""},
  {41, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_ALWAYS,     SYSTEM_MODULE_VERSION,            FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           kModuleVersion},
  {42, SP,   L, CONVERSION_TEXT,          WIDTH_BEFORE_EQUALS,  SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharUpToEqual,           ""},
  {43, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_ALWAYS,     SYSTEM_CARD_DATA_1,               FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_CARD_DATA_1,   false, nullptr, kCharVariableAppendEqual, ""},
  {44, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexFixedLength,          kLrcFrame},
  {45, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexFixedLength,          kLrcFrame},
  {46, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexFixedLength,          kCrcFrame},
  {47, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_DEFAULT_TIME_OUT,          FINISH_TIME_OUT,      CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, "HEX TimeOut(s)",         kDefaultTimeOut},
  {48, NUL,  L, CONVERSION_BIG_ENDIAN,    WIDTH_FIXED,          SUBST_WHEN_EMPTY, SYSTEM_TRANSACTION_SERIAL_NUMBER, FINISH_SERIAL_NUMBER, CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexBigEndian,            kSystemIfEmpty},
  {49, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_BYTES,        HANDOVER_NONE,          false, nullptr, kCharRightZero,           kSystemValue},
  {50, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_BLOCKS,       HANDOVER_NONE,          false, nullptr, kCharRightZero,           "시스템 값(/15)"},
  {51, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_BYTES_TO_END, HANDOVER_NONE,          false, nullptr, kCharRightZero,           kSystemValue},
  {52, NUL,  L, CONVERSION_BIG_ENDIAN,    WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_BYTES,        HANDOVER_NONE,          false, nullptr, kHexBigEndian,            kSystemValue},
  {53, NUL,  L, CONVERSION_LITTLE_ENDIAN, WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_BYTES,        HANDOVER_NONE,          false, nullptr, kHexLittleEndian,         kSystemValue},
  {54, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharRightZero,           kSystemIfEmpty},
  {55, NUL,  L, CONVERSION_BIG_ENDIAN,    WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexBigEndian,            kDecimalInput},
  {56, NUL,  L, CONVERSION_LITTLE_ENDIAN, WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexLittleEndian,         kDecimalInput},
  {57, NUL,  L, CONVERSION_HEX,           WIDTH_EXACT_OR_EMPTY, SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexFixedLength,          "HEX 값 입력 하세요"},
  {58, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharLeftSpace,           ""},
  {59, SP,   R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, "Char 우정렬 채움 Space",      ""},
  {60, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharRightZero,           ""},
  {61, SP,   L, CONVERSION_BASE64,        WIDTH_FIXED,          SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_FIXED,     NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kBase64,                  kBase64Input},
  {62, SP,   L, CONVERSION_TEXT,          WIDTH_OMIT_EMPTY,     SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kOmitEmpty,               ""},
  {63, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharVariable,            ""},
  {64, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          true,  nullptr, kCharVariable,            "첫 자리 Space 허용"},
  {65, SP,   L, CONVERSION_BASE64,        WIDTH_DATA,           SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kBase64,                  kBase64Input},
  {66, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_REST,      NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kCharVariable,            ""},
  {67, NUL,  L, CONVERSION_HEX,           WIDTH_DATA,           SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_DELIMITED, NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexVariable,             ""},
  {68, NUL,  L, CONVERSION_HEX,           WIDTH_DATA,           SUBST_NONE,       SYSTEM_NONE,                      FINISH_NONE,          CUT_REST,      NESTED_NONE,         HANDOVER_NONE,          false, nullptr, kHexVariable,             "버전 호환용"},
}};
// clang-format on

constexpr bool RowsComplete() {
  // Evaluated by the compiler through the static_assert below, so the loop costs nothing at run
  // time and a bad row cannot reach a running module.
  for (std::size_t i = 0; i < kFieldOptions.size(); ++i) {
    const SFieldOption& row = kFieldOptions[i];
    // Ties the code to the position: index 57 must hold code 58, the one the Option works use.
    // Swapped, repeated or skipped codes fail here, and so does a table with fewer rows than its
    // declared size, because the elements left over do not carry their code. More rows than
    // declared already fail to compile.
    if (row.iOption != static_cast<int>(i) + 1) return false;
    // The null test must come before the first character is read. The guide type has to hold text,
    // while the hint may be empty but not null, so a reader of the table can use both without a
    // test. The fixed text is not checked: it is null in each row from code 16 on, where the value
    // is not fixed.
    if (row.szGuideType == nullptr || row.szGuideType[0] == '\0' || row.szGuideHint == nullptr) return false;
    // Comparing the two answers refuses a row in which only one of them is "none". Code 25 has
    // both a rule and a system value, code 58 has neither; a rule without a value, or a value that
    // no rule would ever use, stops the build.
    if ((row.eSubstitution == SUBST_NONE) != (row.eSystemValue == SYSTEM_NONE)) return false;
  }
  return true;
}
// FindFieldOption relies on this for its plain index access. When a code is added, the row goes at
// the end and the size in the array's type grows with it; inserting a row in between would shift
// the codes that field definitions already use.
static_assert(RowsComplete(), "one row per option code, in code order, each with its guide texts and a "
                              "system value exactly when it substitutes one");

} // namespace

// Gives null for a code without a row, which callers have to expect: the reader of works files
// accepts any int as "option" and leaves its meaning to later checks. The pointer leads into the
// constant table, so it stays valid for the whole run and nothing has to be released.
const SFieldOption* FindFieldOption(int iOption) {
  // Codes start at 1, so 0 must be caught here or it would become index -1. The upper limit
  // follows the table's size and needs no change when a row is added.
  if (iOption < 1 || iOption > static_cast<int>(kFieldOptions.size())) return nullptr;
  // Code 1 reads index 0 and code 68 reads index 67, the last row.
  return &kFieldOptions[iOption - 1];
}
