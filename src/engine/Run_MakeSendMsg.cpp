#include "engine/Run_MakeSendMsg.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/FieldValue.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"

namespace {

const char* const kUnit = "Run_MakeSendMsg";
const char* const kField01 = "Run_MakeSendMsgField01";
const char* const kField02 = "Run_MakeSendMsgField02";

// --- System values ----------------------------------------------------------

template <std::string CRun_ProcInfo::*Member> std::string InfoMember(CRun_ProcInfo& info, const RunField&) {
  return info.*Member;
}

template <int Item> std::string HeaderItem(CRun_ProcInfo& info, const RunField&) {
  return info.szHeaderItem[Item];
}

std::string DateTimeWithoutCentury(CRun_ProcInfo& info, const RunField&) {
  const std::string& szDateTime = info.szTransactionDateTime;
  return szDateTime.size() > 2 ? szDateTime.substr(2) : std::string();
}

std::string DateTimeOfWidth(CRun_ProcInfo& info, const RunField& field) {
  return info.DateTimeView(field.iLength);
}

std::string ModuleVersion(CRun_ProcInfo&, const RunField&) { return "ZEB_Module_v20150810"; }

std::string DefaultTimeOut(CRun_ProcInfo&, const RunField&) { return "1E"; }

// The value is the exchange's time-out in seconds, as hexadecimal text; both
// links wait that long plus five seconds, for this instance only.
void ApplyTimeOut(CRun_ProcInfo& info, const RunField&, std::string& szValue) {
  const long long iSeconds = std::strtoll(szValue.c_str(), nullptr, 16);
  const std::string szMs = std::to_string(iSeconds * 1000 + 5000);
  info.Para().SetPara(PARA_Equipment_TimeOut, szMs, 1);
  info.Para().SetPara(PARA_CAT_TimeOut, szMs, 1);
}

// Serial numbers travel in binary bytes that never hold 0xFF: modulo
// 255^width. From four bytes on 255^width exceeds every 32-bit number, which
// is then written as it is.
void ReduceSerialNumber(CRun_ProcInfo&, const RunField& field, std::string& szValue) {
  if (field.iLength < 1 || field.iLength > 3) return;
  int iModulus = 1;
  for (int i = 0; i < field.iLength; ++i) iModulus *= 255;
  int iNumber = ReadDecimal32(szValue) % iModulus;
  if (iNumber < 0) iNumber += iModulus;
  WipeString(szValue);
  szValue = std::to_string(iNumber);
}

// --- The option table -------------------------------------------------------

constexpr std::uint8_t SP = ' ';
constexpr std::uint8_t ZERO = '0';
constexpr std::uint8_t NUL = 0x00;
constexpr bool L = true;  // data at the start of the field
constexpr bool R = false; // data at the end of the field

// clang-format off
constexpr std::array<SFieldOption, 68> kFieldOptions = {{
  // code fill  align conversion                width                 value             system value                               finish              receive cut    nested length
  { 1, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 2, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 3, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 4, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 5, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 6, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 7, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 8, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  { 9, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {10, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {11, 0x1C, L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_SEPARATOR, NESTED_NONE},
  {12, 0x0D, L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {13, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {14, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {15, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {16, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, HeaderItem<0>,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {17, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, HeaderItem<1>,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {18, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, HeaderItem<2>,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {19, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, HeaderItem<3>,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {20, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, HeaderItem<4>,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {21, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, HeaderItem<5>,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {22, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {23, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {24, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {25, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szCATID>,           nullptr,    CUT_FIXED,     NESTED_NONE},
  {26, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szBusinessNumber>,  nullptr,    CUT_FIXED,     NESTED_NONE},
  {27, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szPOSSerialNumber>, nullptr,    CUT_FIXED,     NESTED_NONE},
  {28, SP,   L, CONVERSION_TEXT,          WIDTH_CUT,            SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szDeveloperInfo>,   nullptr,    CUT_FIXED,     NESTED_NONE},
  {29, SP,   L, CONVERSION_TEXT,          WIDTH_CUT,            SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szRetailStoreInfo>, nullptr,    CUT_FIXED,     NESTED_NONE},
  {30, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szKeyIndex>,        nullptr,    CUT_DELIMITED, NESTED_NONE},
  {31, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szTPKData>,         nullptr,    CUT_DELIMITED, NESTED_NONE},
  {32, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {33, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {34, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {35, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, DateTimeWithoutCentury,                    nullptr,            CUT_FIXED,     NESTED_NONE},
  {36, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szTransactionDateTime>,     nullptr, CUT_FIXED, NESTED_NONE},
  {37, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szTransactionSerialNumber>, nullptr, CUT_FIXED, NESTED_NONE},
  {38, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_ALWAYS,     InfoMember<&CRun_ProcInfo::szCardData1>,       nullptr,    CUT_FIXED,     NESTED_NONE},
  {39, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_ALWAYS,     InfoMember<&CRun_ProcInfo::szCardData2>,       nullptr,    CUT_FIXED,     NESTED_NONE},
  {40, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NET_CANCEL, DateTimeOfWidth,                           nullptr,            CUT_FIXED,     NESTED_NONE},
  {41, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_ALWAYS,     ModuleVersion,                             nullptr,            CUT_FIXED,     NESTED_NONE},
  {42, SP,   L, CONVERSION_TEXT,          WIDTH_BEFORE_EQUALS,  SUBST_NONE,       nullptr,                                   nullptr,            CUT_DELIMITED, NESTED_NONE},
  {43, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_ALWAYS,     InfoMember<&CRun_ProcInfo::szCardData1>,       nullptr,    CUT_DELIMITED, NESTED_NONE},
  {44, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {45, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {46, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {47, NUL,  L, CONVERSION_HEX,           WIDTH_FIXED,          SUBST_WHEN_EMPTY, DefaultTimeOut,                            ApplyTimeOut,       CUT_FIXED,     NESTED_NONE},
  {48, NUL,  L, CONVERSION_BIG_ENDIAN,    WIDTH_FIXED,          SUBST_WHEN_EMPTY, InfoMember<&CRun_ProcInfo::szTransactionSerialNumber>, ReduceSerialNumber, CUT_FIXED, NESTED_NONE},
  {49, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_BYTES},
  {50, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_BLOCKS},
  {51, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_BYTES_TO_END},
  {52, NUL,  L, CONVERSION_BIG_ENDIAN,    WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_BYTES},
  {53, NUL,  L, CONVERSION_LITTLE_ENDIAN, WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_BYTES},
  {54, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {55, NUL,  L, CONVERSION_BIG_ENDIAN,    WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {56, NUL,  L, CONVERSION_LITTLE_ENDIAN, WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {57, NUL,  L, CONVERSION_HEX,           WIDTH_EXACT_OR_EMPTY, SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {58, SP,   L, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {59, SP,   R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {60, ZERO, R, CONVERSION_TEXT,          WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {61, SP,   L, CONVERSION_BASE64,        WIDTH_FIXED,          SUBST_NONE,       nullptr,                                   nullptr,            CUT_FIXED,     NESTED_NONE},
  {62, SP,   L, CONVERSION_TEXT,          WIDTH_OMIT_EMPTY,     SUBST_NONE,       nullptr,                                   nullptr,            CUT_DELIMITED, NESTED_NONE},
  {63, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_NONE,       nullptr,                                   nullptr,            CUT_DELIMITED, NESTED_NONE},
  {64, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_NONE,       nullptr,                                   nullptr,            CUT_DELIMITED, NESTED_NONE},
  {65, SP,   L, CONVERSION_BASE64,        WIDTH_DATA,           SUBST_NONE,       nullptr,                                   nullptr,            CUT_DELIMITED, NESTED_NONE},
  {66, SP,   L, CONVERSION_TEXT,          WIDTH_DATA,           SUBST_NONE,       nullptr,                                   nullptr,            CUT_REST,      NESTED_NONE},
  {67, NUL,  L, CONVERSION_HEX,           WIDTH_DATA,           SUBST_NONE,       nullptr,                                   nullptr,            CUT_DELIMITED, NESTED_NONE},
  {68, NUL,  L, CONVERSION_HEX,           WIDTH_DATA,           SUBST_NONE,       nullptr,                                   nullptr,            CUT_REST,      NESTED_NONE},
}};
// clang-format on

constexpr bool RowsInCodeOrder() {
  for (std::size_t i = 0; i < kFieldOptions.size(); ++i)
    if (kFieldOptions[i].iOption != static_cast<int>(i) + 1) return false;
  return true;
}
static_assert(RowsInCodeOrder(), "one row per option code, in code order");

// The code allows a leading space in text data.
constexpr int kOptionLeadingSpace = 64;

// --- Building one field -----------------------------------------------------

const char* KeyOf(const RunField& field) { return field.szKey ? field.szKey : ""; }

bool IsFixedDefault(const char* szDefault) { return szDefault && *szDefault && *szDefault != '~'; }

bool IsRequired(const char* szDefault) { return szDefault && !*szDefault; }

// The field's value text: the filed input, else its default. True when it
// came from the input.
bool ReadValueText(CRun_ProcInfo& info, const RunField& field, std::string& szValue) {
  if (const SecureBytes* pFiled = Run_InputStorageFind(info, KeyOf(field))) {
    szValue = TextOf(*pFiled);
    return true;
  }
  if (field.szDefault) szValue = field.szDefault[0] == '~' ? field.szDefault + 1 : field.szDefault;
  return false;
}

void ApplySystemValue(const SFieldOption& option, const RunField& field, CRun_ProcInfo& info,
                      std::string& szValue) {
  bool bReplace = false;
  switch (option.eSubstitution) {
  case SUBST_NONE:
    break;
  case SUBST_WHEN_EMPTY:
    bReplace = szValue.empty();
    break;
  case SUBST_ALWAYS:
    bReplace = true;
    break;
  case SUBST_NET_CANCEL:
    bReplace = info.bNetCancel;
    break;
  }
  if (bReplace) {
    WipeString(szValue);
    szValue = option.fnSystemValue(info, field);
  }
  if (option.fnFinish) option.fnFinish(info, field, szValue);
}

// Bytes of the value in binary, iLength bytes; beyond four bytes the
// 32-bit number is sign-extended.
void WriteBinary(std::int32_t iNumber, int iLength, bool bBigEndian, SecureBytes& data) {
  data.assign(std::max(iLength, 0), 0);
  for (int i = 0; i < iLength; ++i) {
    const int iShift = 8 * i;
    const std::uint8_t b = iShift < 32
                               ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(iNumber) >> iShift)
                               : (iNumber < 0 ? 0xFF : 0x00);
    data[bBigEndian ? iLength - 1 - i : i] = b;
  }
}

int ConvertValue(CRun_ProcInfo& info, const RunField& field, const SFieldSettings& settings,
                 SecureBytes& data) {
  const std::string& szValue = settings.szValue;
  switch (settings.iConversion) {
  case CONVERSION_HEX:
    if (Ascii2Hex(szValue.data(), static_cast<int>(szValue.size()), data) < 0) {
      info.ReportError(kUnit, kField01, __LINE__, "[Error Len] : Ascii2Hex() Input Len[%d]",
                       static_cast<int>(szValue.size()));
      return -2013;
    }
    return 0;
  case CONVERSION_BIG_ENDIAN:
  case CONVERSION_LITTLE_ENDIAN:
    WriteBinary(ReadDecimal32(szValue), field.iLength, settings.iConversion == CONVERSION_BIG_ENDIAN, data);
    return 0;
  case CONVERSION_BASE64:
    data = Base64Encode(szValue.data(), szValue.size());
    return 0;
  default:
    data.assign(szValue.begin(), szValue.begin() + STRLEN(10000, szValue.c_str()));
    return 0;
  }
}

void ReportLength(CRun_ProcInfo& info, int iLine, const char* szWhat, const RunField& field, int iWidth,
                  int iData) {
  info.ReportError(kUnit, kField01, iLine,
                   "[Error : Input Value %s] Key[%d::%s], SpecLen[%d], FieldLen[%d], DataLen[%d]", szWhat,
                   field.iIndex, KeyOf(field), field.iLength, iWidth, iData);
}

// The field's width in the frame; the data may be cut to it.
int ApplyWidthRule(CRun_ProcInfo& info, const RunField& field, const SFieldOption& option,
                   const SFieldSettings& settings, SecureBytes& data, int& iWidth) {
  const int iData = static_cast<int>(data.size());
  switch (option.eWidth) {
  case WIDTH_FIXED:
    iWidth = settings.iFieldLength;
    return 0;
  case WIDTH_CUT:
    iWidth = field.iLength;
    if (iData > iWidth) data.resize(std::max(iWidth, 0));
    return 0;
  case WIDTH_DATA:
    iWidth = iData;
    return 0;
  case WIDTH_BEFORE_EQUALS:
    data.resize(std::find(data.begin(), data.end(), '=') - data.begin());
    iWidth = static_cast<int>(data.size());
    return 0;
  case WIDTH_EXACT_OR_EMPTY:
    if (iData != 0 && iData != field.iLength) {
      ReportLength(info, __LINE__, "Length Mismatch", field, settings.iFieldLength, iData);
      return -2005;
    }
    iWidth = settings.iFieldLength;
    return 0;
  case WIDTH_OMIT_EMPTY:
    iWidth = iData > 0 ? settings.iFieldLength : 0;
    return 0;
  }
  return 0;
}

bool HasLeadingSpace(const SecureBytes& data) {
  return !data.empty() && data[0] == ' ' &&
         std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != ' '; });
}

// --- The field loop ---------------------------------------------------------

// Encodes the fields of one level from iPos on; stops at the first field of
// another level, where iPos is left.
int EncodeLevel(CRun_ProcInfo& info, const std::vector<const RunField*>& fields, std::size_t& iPos,
                int iLevel, SecureBytes& frame, int& iWritePos) {
  while (iPos < fields.size()) {
    const RunField& field = *fields[iPos];
    if (field.iLevel != iLevel) return 0;
    ++iPos;
    const SFieldOption* pOption = FindFieldOption(field.iOption);
    if (!pOption || pOption->eNested == NESTED_NONE) {
      const int iResult = Run_MakeSendMsgField01(info, field, frame, iWritePos);
      if (iResult != 0) return iResult;
      continue;
    }
    // A length field: the deeper fields go first, behind it, and their byte
    // count becomes its value.
    const int iLengthWidth = std::max(field.iLength, 0);
    int iLengthPos = iWritePos;
    int iEnd = iWritePos + iLengthWidth;
    int iResult = EncodeLevel(info, fields, iPos, iLevel + 1, frame, iEnd);
    if (iResult != 0) return iResult;
    int iNested = iEnd - iLengthPos - iLengthWidth;
    if (pOption->eNested == NESTED_BLOCKS) iNested /= 15;
    StoreFiledInput(info, KeyOf(field), std::to_string(iNested));
    iResult = Run_MakeSendMsgField01(info, field, frame, iLengthPos);
    if (iResult != 0) return iResult;
    iWritePos = iEnd;
  }
  return 0;
}

} // namespace

const SFieldOption* FindFieldOption(int iOption) {
  if (iOption < 1 || iOption > static_cast<int>(kFieldOptions.size())) return nullptr;
  return &kFieldOptions[iOption - 1];
}

std::vector<const RunField*> FrameFieldList(const std::map<int, FieldGroup>& groups) {
  std::vector<const RunField*> fields;
  for (const auto& [iGroup, group] : groups) {
    if (iGroup >= GROUP_FRAME_LIMIT) break;
    for (const RunField& field : group.fields) fields.push_back(&field);
  }
  return fields;
}

int Run_MakeSendMsgField02(const RunField& field, SFieldSettings& settings, CRun_ProcInfo* pInfo) {
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  if (!pOption) {
    if (pInfo) pInfo->ReportError(kUnit, kField02, __LINE__, "%s", "enumFieldOption 구현 누락이 발견되었다.");
    return -1;
  }
  settings.cFill = pOption->cFill;
  settings.bLeftAligned = pOption->bLeftAligned;
  settings.iConversion = pOption->iConversion;
  if (!pInfo) return 0;

  const bool bWasEmpty = settings.szValue.empty();
  ApplySystemValue(*pOption, field, *pInfo, settings.szValue);
  // Later steps see the value that was sent.
  if (bWasEmpty && !settings.szValue.empty()) FileInputIfAbsent(*pInfo, KeyOf(field), settings.szValue);
  return 0;
}

int Run_MakeSendMsgField01(CRun_ProcInfo& info, const RunField& field, SecureBytes& frame, int& iWritePos) {
  SFieldSettings settings;
  settings.iFieldLength = field.iLength;
  const bool bFromInput = ReadValueText(info, field, settings.szValue);

  if (bFromInput && IsFixedDefault(field.szDefault) && settings.szValue != field.szDefault) {
    info.ReportError(kUnit, kField01, __LINE__, "[Fixed Input] : Index[%d], Name[%s], Value[%s]!=Input[%s]",
                     field.iIndex, KeyOf(field), field.szDefault, settings.szValue.c_str());
    return -2004;
  }

  int iResult = Run_MakeSendMsgField02(field, settings, &info);
  if (iResult != 0) return iResult;
  const SFieldOption& option = *FindFieldOption(field.iOption);

  if (IsRequired(field.szDefault) && settings.szValue.empty()) {
    info.ReportError(kUnit, kField01, __LINE__, "[Required Input] : Index[%d], Name[%s]", field.iIndex,
                     KeyOf(field));
    return -2002;
  }

  SecureBytes data;
  iResult = ConvertValue(info, field, settings, data);
  if (iResult != 0) return iResult;

  int iWidth = 0;
  iResult = ApplyWidthRule(info, field, option, settings, data, iWidth);
  if (iResult != 0) return iResult;

  const int iData = static_cast<int>(data.size());
  if (field.iLength < iWidth || field.iLength < iData || iWidth < iData) {
    ReportLength(info, __LINE__, "Length Overflow", field, iWidth, iData);
    return -2005;
  }
  if (settings.iConversion == CONVERSION_TEXT && field.iOption != kOptionLeadingSpace &&
      HasLeadingSpace(data)) {
    ReportLength(info, __LINE__, "First position space character", field, iWidth, iData);
    return -2005;
  }

  if (frame.size() < static_cast<std::size_t>(iWritePos + iWidth)) frame.resize(iWritePos + iWidth, 0);
  std::uint8_t* pField = frame.data() + iWritePos;
  std::memset(pField, settings.cFill, iWidth);
  if (iData > 0) std::memcpy(settings.bLeftAligned ? pField : pField + iWidth - iData, data.data(), iData);
  iWritePos += iWidth;
  return 0;
}

int Run_MakeSendMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups, SecureBytes& out) {
  const std::vector<const RunField*> fields = FrameFieldList(groups);
  int iMaxSize = 0;
  for (const RunField* pField : fields) iMaxSize += std::max(pField->iLength, 0);

  SecureBytes frame(iMaxSize + 1, 0);
  int iWritePos = 0;
  std::size_t iPos = 0;
  const int iResult = EncodeLevel(info, fields, iPos, 0, frame, iWritePos);
  // The work frame is wiped when it is freed (SecureBytes).
  if (iResult == 0 && iWritePos > 0) ReplaceBytes(out, frame.data(), iWritePos);
  return iResult;
}
