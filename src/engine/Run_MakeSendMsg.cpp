/*
 * Builds a request frame from the catalogue's field groups. Run_MakeSendMsgGroups flattens the
 * groups into one list and EncodeLevel walks it, calling itself for fields nested behind a length
 * field. Run_MakeSendMsgField01 turns each field into bytes: it takes the filed input or the
 * default, lets Run_MakeSendMsgField02 substitute system values, then converts, sizes, checks and
 * writes. Values settled on the way are filed back into the instance's input storage, and a
 * time-out field also changes its link parameters, so encoding has effects beyond the frame.
 */
#include "engine/Run_MakeSendMsg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ZEB_Module.h"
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

std::string DateTimeWithoutCentury(const CRun_ProcInfo& info) {
  const std::string& szDateTime = info.szTransactionDateTime;
  // Drops the first two characters, so 14 characters become 12. A value of two characters or fewer
  // gives an empty text.
  return szDateTime.size() > 2 ? szDateTime.substr(2) : std::string();
}

std::string SystemValue(enumSystemValue eValue, CRun_ProcInfo& info, const RunField& field) {
  switch (eValue) {
  case SYSTEM_NONE:
    break;
  case SYSTEM_HEADER_ITEM_0:
  case SYSTEM_HEADER_ITEM_1:
  case SYSTEM_HEADER_ITEM_2:
  case SYSTEM_HEADER_ITEM_3:
  case SYSTEM_HEADER_ITEM_4:
  case SYSTEM_HEADER_ITEM_5:
    // The distance from the first item is the array index, so ITEM_3 reads element 3. This holds
    // only while the six enumerators stay consecutive and in this order.
    return info.szHeaderItem[eValue - SYSTEM_HEADER_ITEM_0];
  case SYSTEM_CATID:
    return info.szCATID;
  case SYSTEM_BUSINESS_NUMBER:
    return info.szBusinessNumber;
  case SYSTEM_POS_SERIAL_NUMBER:
    return info.szPOSSerialNumber;
  case SYSTEM_DEVELOPER_INFO:
    return info.szDeveloperInfo;
  case SYSTEM_RETAIL_STORE_INFO:
    return info.szRetailStoreInfo;
  case SYSTEM_KEY_INDEX:
    return info.szKeyIndex;
  case SYSTEM_TPK_DATA:
    return info.szTPKData;
  case SYSTEM_DATE_TIME_WITHOUT_CENTURY:
    return DateTimeWithoutCentury(info);
  case SYSTEM_TRANSACTION_DATE_TIME:
    return info.szTransactionDateTime;
  case SYSTEM_TRANSACTION_SERIAL_NUMBER:
    return info.szTransactionSerialNumber;
  case SYSTEM_CARD_DATA_1:
    return info.szCardData1;
  case SYSTEM_CARD_DATA_2:
    return info.szCardData2;
  case SYSTEM_DATE_TIME_OF_WIDTH:
    return info.DateTimeView(field.iLength);
  case SYSTEM_MODULE_VERSION:
    return kModuleVersion;
  case SYSTEM_DEFAULT_TIME_OUT:
    return kDefaultTimeOut;
  }
  return std::string();
}

// The value is the exchange's time-out in seconds, as hexadecimal text; both
// links wait that long plus five seconds, for this instance only.
void ApplyTimeOut(CRun_ProcInfo& info, const std::string& szValue) {
  // "3C" reads as 60 seconds and becomes 65000 ms. Text without leading hexadecimal digits reads
  // as 0, which leaves the 5000 ms margin alone.
  const long long iSeconds = std::strtoll(szValue.c_str(), nullptr, 16);
  const std::string szMs = std::to_string(iSeconds * 1000 + 5000);
  info.Para().SetPara(PARA_Equipment_TimeOut, szMs, true);
  info.Para().SetPara(PARA_CAT_TimeOut, szMs, true);
}

// Serial numbers travel in binary bytes that never hold 0xFF: modulo
// 255^width. From four bytes on 255^width exceeds every 32-bit number, which
// is then written as it is.
void ReduceSerialNumber(const RunField& field, std::string& szValue) {
  if (field.iLength < 1 || field.iLength > 3) return;
  int iModulus = 1;
  // Width 2 gives 65025, so serial number 70000 is sent as 4975. The width limit above also keeps
  // this product within an int.
  for (int i = 0; i < field.iLength; ++i) iModulus *= 255;
  int iNumber = ReadDecimal32(szValue) % iModulus;
  // The remainder takes the sign of the number, so -1 with width 1 gives -1 here and is lifted to
  // 254.
  if (iNumber < 0) iNumber += iModulus;
  WipeString(szValue);
  szValue = std::to_string(iNumber);
}

// Runs on the final text, whether it came from input, default or system value. The time-out case
// leaves the text as it is and only sets parameters; the serial number case rewrites it.
void FinishValue(enumValueFinish eFinish, CRun_ProcInfo& info, const RunField& field, std::string& szValue) {
  switch (eFinish) {
  case FINISH_NONE:
    return;
  case FINISH_TIME_OUT:
    ApplyTimeOut(info, szValue);
    return;
  case FINISH_SERIAL_NUMBER:
    ReduceSerialNumber(field, szValue);
    return;
  }
}

// --- Building one field -----------------------------------------------------

const char* KeyOf(const RunField& field) { return field.szKey ? field.szKey : ""; }

// The default text also encodes the field's rule. A null pointer means optional, an empty text
// means required, a leading '~' marks a default that input may replace, and other text is fixed,
// so input must equal it.
bool IsFixedDefault(const char* szDefault) { return szDefault && *szDefault && *szDefault != '~'; }

bool IsRequired(const char* szDefault) { return szDefault && !*szDefault; }

// The field's value text: the filed input, else its default. True when it
// came from the input.
bool ReadValueText(CRun_ProcInfo& info, const RunField& field, std::string& szValue) {
  // A filed input wins even when it is empty; the default is then not consulted.
  if (const SecureBytes* pFiled = Run_InputStorageFind(info, KeyOf(field))) {
    szValue = TextOf(*pFiled);
    return true;
  }
  // The '~' is only a marker and is not sent: "~00" gives "00".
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
    // The value gives way to the system value only during a net cancel; otherwise the input or
    // default stands.
    bReplace = info.bNetCancel;
    break;
  }
  if (bReplace) {
    WipeString(szValue);
    szValue = SystemValue(option.eSystemValue, info, field);
  }
  // Called even when nothing was replaced, because a caller's own time-out or serial number needs
  // the same finishing.
  FinishValue(option.eFinish, info, field, szValue);
}

// Bytes of the value in binary, iLength bytes; beyond four bytes the
// 32-bit number is sign-extended.
void WriteBinary(std::int32_t iNumber, int iLength, bool bBigEndian, SecureBytes& data) {
  data.assign(std::max(iLength, 0), 0);
  for (int i = 0; i < iLength; ++i) {
    const int iShift = 8 * i;
    // Shifting a 32-bit number by 32 or more is undefined, so the higher bytes come from the sign.
    // 258 in three bytes is 00 01 02 big-endian and 02 01 00 little-endian; -2 in five big-endian
    // bytes is FF FF FF FF FE. A width too small for the number keeps its low bytes.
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
      return ZEB_ERR_HEX_ODD;
    }
    return ZEB_OK;
  case CONVERSION_BIG_ENDIAN:
  case CONVERSION_LITTLE_ENDIAN:
    WriteBinary(ReadDecimal32(szValue), field.iLength, settings.iConversion == CONVERSION_BIG_ENDIAN, data);
    return ZEB_OK;
  case CONVERSION_BASE64:
    // Encoding lengthens the data, three bytes becoming four, and the later width checks measure
    // the encoded form.
    data = Base64Encode(szValue.data(), szValue.size());
    return ZEB_OK;
  default:
    // Plain text ends at its first zero byte and is held to kMaxTextLength.
    data.assign(szValue.begin(), szValue.begin() + STRLEN(kMaxTextLength, szValue.c_str()));
    return ZEB_OK;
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
    // Shorter data is accepted; the unused part of the width is filled when the field is written.
    iWidth = settings.iFieldLength;
    return ZEB_OK;
  case WIDTH_CUT:
    iWidth = field.iLength;
    // Keeps the first bytes, so over-long data passes the overflow check that would refuse it
    // under the fixed rule.
    if (iData > iWidth) data.resize(std::max(iWidth, 0));
    return ZEB_OK;
  case WIDTH_DATA:
    iWidth = iData;
    return ZEB_OK;
  case WIDTH_BEFORE_EQUALS:
    // "1234=56" becomes "1234". Without an '=' the search ends at the end of the data, and all of
    // it is kept.
    data.resize(std::find(data.begin(), data.end(), '=') - data.begin());
    iWidth = static_cast<int>(data.size());
    return ZEB_OK;
  case WIDTH_EXACT_OR_EMPTY:
    if (iData != 0 && iData != field.iLength) {
      ReportLength(info, __LINE__, "Length Mismatch", field, settings.iFieldLength, iData);
      return ZEB_ERR_INPUT_VALUE;
    }
    // Empty data still takes the full width and goes out as fill bytes alone.
    iWidth = settings.iFieldLength;
    return ZEB_OK;
  case WIDTH_OMIT_EMPTY:
    // An empty value takes no room at all, so the fields behind it move forward.
    iWidth = iData > 0 ? settings.iFieldLength : 0;
    return ZEB_OK;
  }
  return ZEB_OK;
}

// Bytes from 0x80 up are not counted as control bytes, so multi-byte text passes.
bool IsControlByte(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

// A value of spaces only is not objected to: " 12" counts as a leading space, "   " does not.
bool HasLeadingSpace(const SecureBytes& data) {
  return !data.empty() && data[0] == ' ' &&
         std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != ' '; });
}

// --- The field loop ---------------------------------------------------------

// Encodes the fields of one level from iPos on; stops at the first field of
// another level, where iPos is left.
int EncodeLevel(CRun_ProcInfo& info, const std::vector<const RunField*>& fields, std::size_t& iPos,
                int iLevel, SecureBytes& frame, int& iWritePos, ETextBytes eText) {
  while (iPos < fields.size()) {
    const RunField& field = *fields[iPos];
    if (field.iLevel != iLevel) return ZEB_OK;
    // Advanced before any recursion, so the nested call starts at the field behind the length
    // field.
    ++iPos;
    const SFieldOption* pOption = FindFieldOption(field.iOption);
    if (!pOption || pOption->eNested == NESTED_NONE) {
      const int iResult = Run_MakeSendMsgField01(info, field, frame, iWritePos, eText);
      if (iResult != 0) return iResult;
      continue;
    }
    // A length field: the deeper fields go first, behind it, and their byte
    // count becomes its value.
    const int iLengthWidth = std::max(field.iLength, 0);
    int iLengthPos = iWritePos;
    // Room for the length field is left open and filled in later. With width 2 at position 10, the
    // nested fields start at 12; if they end at 42, the count is 42 - 10 - 2 = 30, or 2 when
    // counted in blocks of 15.
    int iEnd = iWritePos + iLengthWidth;
    int iResult = EncodeLevel(info, fields, iPos, iLevel + 1, frame, iEnd, eText);
    if (iResult != 0) return iResult;
    int iNested = iEnd - iLengthPos - iLengthWidth;
    // Whole blocks only; a remainder is dropped, so 29 bytes count as 1.
    if (pOption->eNested == NESTED_BLOCKS) iNested /= 15;
    // Filed as if it were an input, because the field encoder below looks there first. It replaces
    // a value the caller may have given, so the computed count is what gets sent.
    StoreFiledInput(info, KeyOf(field), std::to_string(iNested));
    iResult = Run_MakeSendMsgField01(info, field, frame, iLengthPos, eText);
    if (iResult != 0) return iResult;
    // Encoding the length field moved only its own position, so the write position has to jump
    // past the nested fields here.
    iWritePos = iEnd;
  }
  return ZEB_OK;
}

} // namespace

// The map runs in ascending group number, which sets the frame order and lets the loop stop at the
// first group beyond the frame. The list points into the groups, so they must outlive it and stay
// unchanged while it is used.
std::vector<const RunField*> FrameFieldList(const std::map<int, FieldGroup>& groups) {
  std::vector<const RunField*> fields;
  for (const auto& [iGroup, group] : groups) {
    if (iGroup >= GROUP_FRAME_LIMIT) break;
    for (const RunField& field : group.fields) fields.push_back(&field);
  }
  return fields;
}

// Leaves the settings untouched when the option code is unknown. A zero result means that the
// table has an entry, which is what the later dereferences of FindFieldOption rely on.
int Run_MakeSendMsgFieldLayout(const RunField& field, SFieldSettings& settings) {
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  if (!pOption) return ZEB_ERR_GENERAL;
  settings.cFill = pOption->cFill;
  settings.bLeftAligned = pOption->bLeftAligned;
  settings.iConversion = pOption->iConversion;
  return ZEB_OK;
}

int Run_MakeSendMsgField02(const RunField& field, SFieldSettings& settings, CRun_ProcInfo& info) {
  if (Run_MakeSendMsgFieldLayout(field, settings) != ZEB_OK) {
    info.ReportError(kUnit, kField02, __LINE__, "%s", "enumFieldOption 구현 누락이 발견되었다.");
    return ZEB_ERR_GENERAL;
  }
  // Taken before substitution, so that only a value supplied for an empty field is filed; a
  // default or an input that already had text is not filed here.
  const bool bWasEmpty = settings.szValue.empty();
  ApplySystemValue(*FindFieldOption(field.iOption), field, info, settings.szValue);
  // Later steps see the value that was sent.
  if (bWasEmpty && !settings.szValue.empty()) FileInputIfAbsent(info, KeyOf(field), settings.szValue);
  return ZEB_OK;
}

// Either writes the whole field or returns an error with the frame and the write position
// unchanged, since both are touched only after the last check.
int Run_MakeSendMsgField01(CRun_ProcInfo& info, const RunField& field, SecureBytes& frame, int& iWritePos,
                           ETextBytes eText) {
  SFieldSettings settings;
  settings.iFieldLength = field.iLength;
  const bool bFromInput = ReadValueText(info, field, settings.szValue);

  // Compared before system values are applied, so it judges the caller's own text. Repeating the
  // fixed value exactly is accepted.
  if (bFromInput && IsFixedDefault(field.szDefault) && settings.szValue != field.szDefault) {
    info.ReportError(kUnit, kField01, __LINE__, "[Fixed Input] : Index[%d], Name[%s], Value[%s]!=Input[%s]",
                     field.iIndex, KeyOf(field), field.szDefault, MaskedText(settings.szValue).c_str());
    return ZEB_ERR_INPUT_DUPLICATE;
  }

  int iResult = Run_MakeSendMsgField02(field, settings, info);
  if (iResult != 0) return iResult;
  const SFieldOption& option = *FindFieldOption(field.iOption);

  // Placed after substitution so that a system value can satisfy a required field the caller left
  // out.
  if (IsRequired(field.szDefault) && settings.szValue.empty()) {
    info.ReportError(kUnit, kField01, __LINE__, "[Required Input] : Index[%d], Name[%s]", field.iIndex,
                     KeyOf(field));
    return ZEB_ERR_INPUT_MISSING;
  }

  SecureBytes data;
  iResult = ConvertValue(info, field, settings, data);
  if (iResult != 0) return iResult;

  int iWidth = 0;
  iResult = ApplyWidthRule(info, field, option, settings, data, iWidth);
  if (iResult != 0) return iResult;

  const int iData = static_cast<int>(data.size());
  // A field may not outgrow its catalogue length, nor its data the chosen width. Five bytes in a
  // field of length 4 fail under the fixed rule and also under the data rule, where the width
  // itself becomes 5. The last comparison also keeps right-aligned data from starting before the
  // field.
  if (field.iLength < iWidth || field.iLength < iData || iWidth < iData) {
    ReportLength(info, __LINE__, "Length Overflow", field, iWidth, iData);
    return ZEB_ERR_INPUT_VALUE;
  }
  // Limited to plain text, because hexadecimal and binary conversions yield such bytes as ordinary
  // data.
  if (settings.iConversion == CONVERSION_TEXT && eText == ETextBytes::Printable) {
    if (const auto itControl = std::find_if(data.begin(), data.end(), IsControlByte);
        itControl != data.end()) {
      info.ReportError(kUnit, kField01, __LINE__,
                       "[Error : Input Value Control Character] Key[%d::%s], Position[%d], Byte[0x%02X]",
                       field.iIndex, KeyOf(field), static_cast<int>(itControl - data.begin()), *itControl);
      return ZEB_ERR_INPUT_VALUE;
    }
  }
  if (settings.iConversion == CONVERSION_TEXT && !option.bLeadingSpace && HasLeadingSpace(data)) {
    ReportLength(info, __LINE__, "First position space character", field, iWidth, iData);
    return ZEB_ERR_INPUT_VALUE;
  }

  if (frame.size() < static_cast<std::size_t>(iWritePos + iWidth)) frame.resize(iWritePos + iWidth, 0);
  // Taken after the resize, which may move the buffer and would leave an earlier pointer dangling.
  std::uint8_t* pField = frame.data() + iWritePos;
  // The fill goes down first and the data over it. "123" in width 6 with fill '0' becomes "000123"
  // right-aligned; left-aligned with a space fill, it is followed by three spaces.
  std::memset(pField, settings.cFill, iWidth);
  if (iData > 0) std::memcpy(settings.bLeftAligned ? pField : pField + iWidth - iData, data.data(), iData);
  iWritePos += iWidth;
  return ZEB_OK;
}

// Encodes into a local frame and replaces out only on success with at least one byte written, so
// after a failure or an empty result out keeps its earlier content.
int Run_MakeSendMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups, SecureBytes& out,
                          ETextBytes eText) {
  const std::vector<const RunField*> fields = FrameFieldList(groups);
  int iMaxSize = 0;
  // The sum of the catalogue lengths is an upper bound, as the field encoder refuses wider fields.
  // The frame therefore does not have to grow while it is filled, and only the bytes actually
  // written are handed on.
  for (const RunField* pField : fields) iMaxSize += std::max(pField->iLength, 0);

  SecureBytes frame(iMaxSize + 1, 0);
  int iWritePos = 0;
  std::size_t iPos = 0;
  const int iResult = EncodeLevel(info, fields, iPos, 0, frame, iWritePos, eText);
  // The work frame is wiped when it is freed (SecureBytes).
  if (iResult == 0 && iWritePos > 0) ReplaceBytes(out, frame.data(), iWritePos);
  return iResult;
}
