/*
 * Cuts a received frame into the instance's outputs, then judges the answer by comparing some of
 * those outputs with the work's result rule. One cutting state runs through the whole cut: the
 * read position, the bytes left and the place in a flat field list whose levels express nesting. A
 * length field makes the cut call itself one level deeper with the bytes left narrowed to its
 * group. The result rule reads stored outputs, so it has to run after the cut.
 */
#include "engine/Run_AnalyzeRecvMsg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ZEB_Module.h"
#include "engine/FieldValue.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "support/Encoders.h"

namespace {

const char* const kUnit = "Run_AnalyzeRecvMsg";
const char* const kExtract = "Run_AnalyzeMessageExtractField";
const char* const kResult = "Run_AnalyzeResult";

constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t FS = 0x1C;

const char* KeyOf(const RunField& field) { return field.szKey ? field.szKey : ""; }

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The control byte at the read position plus iDistance: the byte itself in
// a binary frame, "`" and two hexadecimal digits in the text form.
int ControlByteAt(const SCuttingState& state, int iDistance) {
  const std::uint8_t* p = state.pFrame + state.iReadPos + iDistance;
  const int iLeft = state.iRemaining - iDistance;
  if (state.bBinaryFrame) return iLeft >= 1 ? p[0] : -1;
  // The text form needs three bytes: "`1C" gives 1 * 16 + 12 = 28, which is FS. Anything shorter
  // or not hexadecimal is -1, which equals no delimiter.
  if (iLeft < 3 || p[0] != '`') return -1;
  const int iHigh = HexDigit(p[1]), iLow = HexDigit(p[2]);
  return iHigh < 0 || iLow < 0 ? -1 : iHigh * 16 + iLow;
}

// Distance to the first FS, CR or ETX within n bytes, or n.
int DistanceToDelimiter(const SCuttingState& state, int n) {
  // The delimiter is not counted in the distance, so it stays in the frame for the field after
  // this one.
  for (int i = 0; i < n; ++i) {
    const int c = ControlByteAt(state, i);
    if (c == FS || c == CR || c == ETX) return i;
  }
  return n;
}

// The field's length in the frame by its cut rule; -3009 when a fixed field
// runs past the data.
int CutLength(CRun_ProcInfo& info, const RunField& field, const SFieldOption* pOption,
              const SCuttingState& state, int& n) {
  switch (pOption ? pOption->eCut : CUT_FIXED) {
  case CUT_SEPARATOR:
    // A separator directly before ETX may be missing.
    if (ControlByteAt(state, 0) == ETX) n = 0;
    return ZEB_OK;
  case CUT_DELIMITED:
    n = DistanceToDelimiter(state, n);
    return ZEB_OK;
  case CUT_REST:
    n = state.iRemaining;
    return ZEB_OK;
  case CUT_FIXED:
    // The caller has already clamped n to the bytes left, so the test needs the declared length;
    // testing n would let a truncated field pass.
    if (field.iLength > state.iRemaining) {
      info.ReportError(kUnit, kExtract, __LINE__, "[Error Length : Field[%s] Length[%d] > Data Length[%d]",
                       KeyOf(field), field.iLength, state.iRemaining);
      return ZEB_ERR_FIELD_LENGTH;
    }
    return ZEB_OK;
  }
  return ZEB_OK;
}

// The received bytes as the output value its conversion gives.
SecureBytes OutputValueOf(int iConversion, const std::uint8_t* pData, int n) {
  switch (iConversion) {
  case CONVERSION_HEX:
    return HexText(pData, n);
  case CONVERSION_BASE64: {
    // The Base64 text ends at the first blank; what follows in the field is fill and is not
    // decoded.
    const int iText = static_cast<int>(std::find(pData, pData + n, ' ') - pData);
    return Base64Decode(pData, iText);
  }
  case CONVERSION_BIG_ENDIAN:
  case CONVERSION_LITTLE_ENDIAN: {
    std::uint32_t iNumber = 0;
    for (int i = 0; i < n; ++i) {
      // The bytes 01 02 give 258 as big endian and 513 as little endian. The number is output as
      // signed text, so four bytes FF become "-1".
      const std::uint8_t b = pData[iConversion == CONVERSION_BIG_ENDIAN ? i : n - 1 - i];
      iNumber = (iNumber << 8) | b;
    }
    const std::string szNumber = std::to_string(static_cast<std::int32_t>(iNumber));
    return SecureBytes(szNumber.begin(), szNumber.end());
  }
  default:
    return SecureBytes(pData, pData + n);
  }
}

// After a length field: cuts the deeper fields within the group it counts.
int CutNestedGroup(CRun_ProcInfo& info, int iLevel, const RunField& lengthField, const SFieldOption& option,
                   SCuttingState& state) {
  const SecureBytes* pStored = info.outputs.Find(KeyOf(lengthField));
  if (!pStored) {
    info.ReportError(kUnit, kExtract, __LINE__, "[Error GroupLength : Unidentified szGroupLengthKey[%s]",
                     KeyOf(lengthField));
    return ZEB_ERR_GROUP_LENGTH;
  }
  // A group that runs to the end takes all bytes left; the other kinds read their count from the
  // length field's output. A block count of "2" means 30 bytes, and the wide type keeps the
  // multiplication from overflowing.
  long long iGroup = state.iRemaining;
  if (option.eNested != NESTED_BYTES_TO_END) {
    iGroup = ReadDecimal32(TextOf(*pStored));
    if (option.eNested == NESTED_BLOCKS) iGroup *= 15;
  }
  if (iGroup > state.iRemaining) {
    info.ReportError(kUnit, kExtract, __LINE__,
                     "[Error GroupLength : Group Length[%d] > Remaining Length[%d]",
                     static_cast<int>(std::min<long long>(iGroup, INT32_MAX)), state.iRemaining);
    return ZEB_ERR_GROUP_LENGTH;
  }
  const int iGroupLength = static_cast<int>(iGroup);
  const int iOuterRemaining = state.iRemaining;
  const int iGroupStart = state.iReadPos;
  // Narrowing the bytes left keeps the deeper fields, even one that takes the rest, inside the
  // group. The list position is shared, so the outer level goes on after the last field cut here.
  state.iRemaining = iGroupLength;
  const int iResult = Run_AnalyzeMessageExtractField(info, iLevel + 1, state);
  if (iResult != 0) return iResult;
  // Outside a manual analysis the deeper fields must use up the group exactly.
  if (state.iRemaining > 0 && !state.bManualAnalysis) {
    info.ReportError(kUnit, kExtract, __LINE__,
                     "[Error GroupLength Remaining : Group Length[%d], Remaining Length[%d]", iGroupLength,
                     state.iRemaining);
    return ZEB_ERR_GROUP_REMAINING;
  }
  // Bytes a manual analysis left in the group are passed over with it.
  state.iReadPos = iGroupStart + iGroupLength;
  // With 50 bytes left and a group of 30, the outer level continues 30 bytes further on with 20
  // left.
  state.iRemaining = iOuterRemaining - iGroupLength;
  return ZEB_OK;
}

// The output the result rule compares; false with the report when it is
// missing or unreadable.
bool ReadCompareValue(CRun_ProcInfo& info, const char* szKey, std::string& szValue) {
  // The first call, without a buffer, asks for the size; the second fetches the value.
  const int iSize = Run_OutputGet(info, szKey, nullptr, 0);
  if (iSize <= 0) {
    info.ReportError(kUnit, kResult, __LINE__, "[Error] Not Find Compare Key[%s].", szKey);
    return false;
  }
  SecureBytes buffer(iSize, 0);
  if (Run_OutputGet(info, szKey, reinterpret_cast<char*>(buffer.data()), iSize) != 0) {
    info.ReportError(kUnit, kResult, __LINE__, "[Error] Not Find Compare Key[%s] Value[%d].", szKey, iSize);
    return false;
  }
  szValue = TextOf(buffer);
  return true;
}

} // namespace

int Run_AnalyzeMessageExtractField(CRun_ProcInfo& info, int iLevel, SCuttingState& state) {
  while (state.iListPos < state.fields.size()) {
    const RunField& field = *state.fields[state.iListPos];
    // A group length such as "-5" arrives here as a negative count. It must be refused before the
    // clamp below, whose upper bound may not be less than 0.
    if (state.iRemaining < 0) {
      info.ReportError(kUnit, kExtract, __LINE__, "[Error Length : Field[%s] 0 > Data Length[%d]",
                       KeyOf(field), state.iRemaining);
      return ZEB_ERR_FIELD_LENGTH;
    }
    // A shallower field ends a nested group and is left for the outer level. At the top level, a
    // deeper field that no length field has claimed ends the cut without an error.
    if (field.iLevel != iLevel) return ZEB_OK;

    int n = std::clamp(field.iLength, 0, state.iRemaining);
    // Fields covered by the start offset are skipped without output, and the read position stays
    // put. With offset 5 and lengths 1 and 4, the third field reads from the first byte of the
    // frame; lengths 2 and 4 leave -1, which is refused below.
    if (state.iStartOffset > 0) {
      state.iStartOffset -= n;
      ++state.iListPos;
      continue;
    }
    if (state.iStartOffset < 0) {
      info.ReportError(kUnit, kExtract, __LINE__, "0 != Offset[%d]", state.iStartOffset);
      return ZEB_ERR_GENERAL;
    }

    const SFieldOption* pOption = FindFieldOption(field.iOption);
    int iResult = CutLength(info, field, pOption, state, n);
    if (iResult != 0) return iResult;

    SFieldSettings settings;
    settings.iFieldLength = field.iLength;
    iResult = Run_MakeSendMsgField02(field, settings, info);
    if (iResult != 0) return iResult;

    SecureBytes value = OutputValueOf(settings.iConversion, state.pFrame + state.iReadPos, n);
    // Storing comes before the nested cut, which looks the length up by this key. Binary length
    // bytes 00 1E are stored as "30" by a big endian conversion, so the group length can be read
    // as decimal text.
    info.outputs.Set(field.iIndex, KeyOf(field), value.data(), static_cast<int>(value.size()));
    state.iReadPos += n;
    state.iRemaining -= n;
    ++state.iListPos;

    if (pOption->eNested != NESTED_NONE) {
      iResult = CutNestedGroup(info, iLevel, field, *pOption, state);
      if (iResult != 0) return iResult;
    }
  }
  return ZEB_OK;
}

int Run_AnalyzeRecvMsgGroups(CRun_ProcInfo& info, const std::map<int, FieldGroup>& groups,
                             const std::uint8_t* pFrame, int iFrameLength, int iStartOffset,
                             bool bBinaryFrame, bool bManualAnalysis) {
  SCuttingState state;
  state.fields = FrameFieldList(groups);
  state.pFrame = pFrame;
  state.iRemaining = std::max(iFrameLength, 0);
  state.iStartOffset = iStartOffset;
  state.bBinaryFrame = bBinaryFrame;
  state.bManualAnalysis = bManualAnalysis;
  return Run_AnalyzeMessageExtractField(info, 0, state);
}

int Run_AnalyzeResult(CRun_ProcInfo& info) {
  const RunSpec* pWork = info.pCurrentRunSpec;
  if (!pWork || !pWork->bRecv) return ZEB_OK;
  auto itGroup = pWork->RecvGroups.find(GROUP_RESULT);
  if (itGroup == pWork->RecvGroups.end()) return ZEB_OK;

  // Entries are tried in order and the first to decide ends the check. Index 0 marks a value the
  // output must have; another index is the error returned when the output has that value. For the
  // output "05", an entry "00" with index 0 fails the rule, while an entry "05" with index -7
  // returns -7.
  for (const RunField& entry : itGroup->second.fields) {
    const char* szKey = KeyOf(entry);
    if (std::strcmp(szKey, "No Comparison") == 0) return ZEB_OK;
    std::string szValue;
    if (!ReadCompareValue(info, szKey, szValue)) return ZEB_ERR_RESULT_RULE;
    // An empty compare value matches whatever the output holds; a null one matches nothing.
    const bool bMatch = entry.szDefault && (!*entry.szDefault || szValue == entry.szDefault);
    if (bMatch && entry.iIndex != 0) {
      info.ReportError(kUnit, kResult, __LINE__, "[Error] Compare Key[%s] Value[%s].", szKey,
                       entry.szDefault);
      return entry.iIndex;
    }
    if (!bMatch && entry.iIndex == 0) {
      info.ReportError(kUnit, kResult, __LINE__, "[Error] Compare Key[%s] Value[%s].", szKey,
                       entry.szDefault ? entry.szDefault : "null");
      return ZEB_ERR_RESULT_RULE;
    }
  }
  return ZEB_OK;
}
