// Manual analysis: a frame captured from a log, decoded with the catalogue
// either by a named work's layout or by guessing the works it could be.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ZEB_Module.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_MakeSendMsg.h"
#include "guide/Run_Guide.h"
#include "guide/Run_Guide_Common.h"
#include "support/Encoders.h"

namespace {

const char* const kUnit = "Run_Guide_AnalyzeData";
const char* const kEntry = "CRun_Guide_AnalyzeData::Run_Guide_AnalyzeData";
const char* const kOriginalAuthorizationNumber = "Original Authorization Number";
const int kFrameSlack = 2048; // zero bytes after the frame, read by fields past its end
const int kScoreDigits = 10;

struct SMatchKeyRow {
  const char* szProcess;
  const char* szKey;
  int iLevel;
};

// A process needs rows here to be analyzed at all, even with a named work, because
// Run_Guide_AnalyzeData refuses a process that has none. ScoreOf relies on the levels lying
// between 1 and 10.
const SMatchKeyRow kMatchKeyRows[] = {
    {"PaymentTerminal", "STX", 1},
    {"PaymentTerminal", "Work Type", 2},
    {"Equipment", "STX", 1},
    {"Equipment", "INS", 2},
    {"Equipment", "Command ID", 2},
    {"Equipment", "SUB ID", 3},
    {"ZEB_Server", "Transaction Data Version", 1},
    {"ZEB_Server", "Service Type", 2},
    {"ZEB_Server", "Work Type", 3},
    {"ZEB_Server", "Transmit Type", 4},
    {"ZEB_Server", kOriginalAuthorizationNumber, 5},
};

// A layout in which at least one key field met its expected text.
struct SCandidate {
  // Name and mode are not owned: the name points to the catalogue's text and the mode to a
  // literal.
  const char* szName = "";
  const char* szMode = "";
  // Stays 0 because TryLayout lays each layout from the first byte of the frame.
  int iOffset = 0;
  std::map<int, bool> levels; // match level -> its key field matched
};

// What a key field must show in the frame text.
struct SExpectation {
  std::string szText;
  bool bAnythingElse = false; // matches any content except szText
};

// A fixed or a required default, as opposed to none or an overridable one.
bool HasBindingDefault(const RunField& field) {
  // An empty default also counts as binding, since only a null pointer or a leading '~' is
  // excluded.
  return field.szDefault != nullptr && field.szDefault[0] != '~';
}

bool IsCharacterData(const RunField& field) {
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  return pOption != nullptr && pOption->iConversion == CONVERSION_TEXT;
}

std::string UpperHexText(const std::string& szText) {
  std::string szHex(szText.size() * 2, '\0');
  HexText(szText.data(), szText.size(), szHex.data());
  return szHex;
}

// Derives the text a key field should show, or nothing when the layout does not pin it down. The
// order of the cases matters: option 15 marks the direction and the authorization number is
// compared with blanks, whatever default text either field has.
std::optional<SExpectation> ExpectationOf(const RunField& field, bool bSend, bool bHexFrame) {
  SExpectation expectation;
  if (field.iOption == 15) {
    expectation.szText = bSend ? "S" : "R";
  } else if (std::string_view(field.szKey) == kOriginalAuthorizationNumber) {
    expectation.szText.assign(static_cast<std::size_t>(std::max(field.iLength, 0)), ' ');
    // With a binding default the number has to be filled in, so anything but blanks matches;
    // otherwise the field must be blank. This tells apart works that differ only in whether they
    // refer to an earlier authorization.
    expectation.bAnythingElse = HasBindingDefault(field);
  } else if (HasBindingDefault(field)) {
    expectation.szText = field.szDefault;
  } else {
    return std::nullopt;
  }
  // Character data appears in a hex frame as the codes of its characters, so "S" is looked for as
  // "53". Defaults of other conversions are compared as written.
  if (bHexFrame && IsCharacterData(field)) expectation.szText = UpperHexText(expectation.szText);
  return expectation;
}

bool MeetsExpectation(const SExpectation& expectation, std::string_view szFrame, std::size_t nPosition,
                      std::size_t nWidth) {
  // A text of another length than the field, or a field reaching past the end of the frame, never
  // matches, not even when bAnythingElse is set.
  if (expectation.szText.size() != nWidth || nPosition + nWidth > szFrame.size()) return false;
  const bool bEqual = szFrame.substr(nPosition, nWidth) == expectation.szText;
  return expectation.bAnythingElse ? !bEqual : bEqual;
}

// Lays one direction of a work over the frame from its first byte and
// notes, per match level, whether the key fields met their texts.
std::optional<SCandidate> TryLayout(const RunSpec& runSpec, bool bSend,
                                    const std::map<std::string, int>& keys, std::string_view szFrame,
                                    bool bHexFrame) {
  SCandidate candidate;
  candidate.szName = runSpec.szName;
  candidate.szMode = bSend ? "Send" : "Recv";
  std::size_t nPosition = 0;
  for (const RunField* pField : FrameFieldList(bSend ? runSpec.SendGroups : runSpec.RecvGroups)) {
    // Positions count characters of the frame text, and a byte takes two of them in hex. Fields of
    // 1 and 4 bytes thus start at 0 and 2, and the next one at 10.
    const std::size_t nWidth = static_cast<std::size_t>(std::max(pField->iLength, 0)) * (bHexFrame ? 2 : 1);
    auto key = keys.find(pField->szKey);
    if (key != keys.end()) {
      const auto expectation = ExpectationOf(*pField, bSend, bHexFrame);
      // A key field without an expectation is noted as not matched, so it adds nothing to the
      // score.
      candidate.levels[key->second] =
          expectation && MeetsExpectation(*expectation, szFrame, nPosition, nWidth);
    }
    // Fields that are no keys still move the position; skipping one would shift each later
    // comparison.
    nPosition += nWidth;
  }
  const bool bAnyMatch = std::any_of(candidate.levels.begin(), candidate.levels.end(),
                                     [](const auto& level) { return level.second; });
  if (!bAnyMatch) return std::nullopt;
  return candidate;
}

// Every matched level L adds 10 to the power 10 - L, so the ten-digit score
// has a 1 in digit position L for each matched level.
long ScoreOf(const SCandidate& candidate) {
  // Levels 1 and 3 give 1000000000 + 10000000 = 1010000000. Level 1 alone outweighs levels 2 to 5
  // together (111100000), so a stronger key decides before weaker ones. All five levels make
  // 1111100000, which still fits a 32-bit long.
  long lScore = 0;
  for (const auto& [iLevel, bMatched] : candidate.levels) {
    if (!bMatched) continue;
    long lTerm = 1;
    for (int i = iLevel; i < kScoreDigits; ++i) lTerm *= 10;
    lScore += lTerm;
  }
  return lScore;
}

// Lists every candidate that shares the highest score, in the order they were tried. Without
// candidates only a "Size" of 0 is written.
int WriteBestCandidates(CRun_ProcInfo& info, const std::vector<SCandidate>& candidates) {
  long lBest = 0;
  for (const SCandidate& candidate : candidates) lBest = std::max(lBest, ScoreOf(candidate));
  std::vector<const SCandidate*> best;
  for (const SCandidate& candidate : candidates)
    if (ScoreOf(candidate) == lBest) best.push_back(&candidate);

  CGuideOutput out(info);
  out.Put("Size", static_cast<int>(best.size()));
  for (std::size_t i = 0; i < best.size(); ++i) {
    const std::string szSuffix = "_" + std::to_string(i);
    // Padding to ten digits keeps each level at its place: level 2 alone reads "0100000000".
    out.Put("MatchLevel" + szSuffix, StringFormat("%0*ld", kScoreDigits, lBest));
    out.Put("Name" + szSuffix, best[i]->szName);
    out.Put("Mode" + szSuffix, best[i]->szMode);
    out.Put("Offset" + szSuffix, best[i]->iOffset);
  }
  return out.Result();
}

// A key that was never given and one given empty look the same to the caller of this helper.
std::string InputOrEmpty(const CRun_ProcInfo& info, const char* szKey) {
  return std::string(FindInputText(info, szKey).value_or(""));
}

} // namespace

CRun_Guide_AnalyzeData::CRun_Guide_AnalyzeData() {
  for (const SMatchKeyRow& row : kMatchKeyRows) m_matchKeys[row.szProcess][row.szKey] = row.iLevel;
}

int CRun_Guide_AnalyzeData::Run_Guide_AnalyzeData(CRun_ProcInfo& info) {
  const std::string szProcess = InputOrEmpty(info, "ProcessName");
  // This is a view into info.inputs, so that map's entry must stay unchanged until the analysis
  // ends.
  const std::string_view szFrame = FindInputText(info, "AnalyzeData").value_or("");
  // Captured host frames are logged as text, every other frame as hex text.
  info.bBinaryFrame = szProcess.rfind("ZEB_Server", 0) != 0;

  if (szProcess.empty() || szFrame.empty()) {
    info.ReportError(kUnit, kEntry, __LINE__, "[Error Not Exist] : ProcessName, SpecName, AnalyzeData");
    return ZEB_ERR_INPUT_MISSING;
  }
  // This check also guarantees that the at() lookup in AnalyzeData finds its keys.
  if (m_matchKeys.find(szProcess) == m_matchKeys.end()) {
    info.ReportError(kUnit, kEntry, __LINE__, "[Error Mismatch] : ProcessName");
    return ZEB_ERR_NO_MATCH;
  }
  return AnalyzeData(info, szProcess, szFrame);
}

int CRun_Guide_AnalyzeData::AnalyzeData(CRun_ProcInfo& info, const std::string& szProcess,
                                        std::string_view szFrame) {
  const std::string szSpecName = InputOrEmpty(info, "SpecName");
  const std::string szSpecMode = InputOrEmpty(info, "SpecMode");
  const std::string szSpecOffset = InputOrEmpty(info, "SpecOffset");

  const auto& processes = CDBRunCheck::Instance().Processes();
  auto process = processes.find(szProcess);
  if (process == processes.end()) {
    info.ReportError(kUnit, "AnalyzeData", __LINE__, "[Error Not Exist] : ProcessName = %s",
                     MaskedText(szProcess).c_str());
    return ZEB_ERR_NO_MATCH;
  }
  const std::vector<RunSpec>& works = process->second;
  // Without a work name the frame is only matched, not decoded. The Name, Mode and Offset it
  // reports can be given back as SpecName, SpecMode and SpecOffset to decode it.
  if (szSpecName.empty()) return AnalyzeAuto(info, works, m_matchKeys.at(szProcess), szFrame);

  if (szSpecMode.empty() || szSpecOffset.empty()) {
    info.ReportError(kUnit, "AnalyzeData", __LINE__, "[Error Not Exist] : SpecName, SpecMode, SpecOffset");
    return ZEB_ERR_INPUT_MISSING;
  }
  const RunSpec* pWork = CDBRunCheck::Instance().DBRun_FindRunSpec(&info, szProcess, szSpecName);
  if (pWork == nullptr) return ZEB_OK;
  // Any mode other than "Send" selects the receive layout, and an offset that does not start with
  // a number reads as 0.
  return AnalyzeData2(info, *pWork, szSpecMode == "Send", std::atoi(szSpecOffset.c_str()), szFrame);
}

int CRun_Guide_AnalyzeData::AnalyzeData2(CRun_ProcInfo& info, const RunSpec& runSpec, bool bSend, int iOffset,
                                         std::string_view szFrame) {
  info.pCurrentRunSpec = &runSpec;
  info.inputStorage.clear();

  // Sized for the text form, which is also enough for hex, where two digits make one byte. A text
  // frame reports the whole buffer as its length, so 300 characters give 300 + 1 + 2048 = 2349,
  // while a hex frame reports the converted length only.
  SecureBytes frame(szFrame.size() + 1 + kFrameSlack, 0);
  int iFrameLength = static_cast<int>(frame.size());
  if (info.bBinaryFrame) {
    iFrameLength = Ascii2Hex(szFrame.data(), static_cast<int>(szFrame.size()), frame.data());
    if (iFrameLength == ASCII2HEX_ERROR_LENGTH) {
      info.ReportError(kUnit, "AnalyzeData2", __LINE__, "[Error Len] : Ascii2Hex() Input Len[%d]",
                       static_cast<int>(szFrame.size()));
      return ASCII2HEX_ERROR_LENGTH;
    }
  } else {
    std::copy(szFrame.begin(), szFrame.end(), frame.begin());
  }
  return Run_AnalyzeRecvMsgGroups(info, bSend ? runSpec.SendGroups : runSpec.RecvGroups, frame.data(),
                                  iFrameLength, iOffset, info.bBinaryFrame, true);
}

// Tries every work in both directions, send first, since a captured frame does not say which way
// it went. TryLayout drops the layouts in which no key field matched.
int CRun_Guide_AnalyzeData::AnalyzeAuto(CRun_ProcInfo& info, const std::vector<RunSpec>& works,
                                        const MatchKeys& keys, std::string_view szFrame) {
  std::vector<SCandidate> candidates;
  for (const RunSpec& runSpec : works) {
    for (bool bSend : {true, false}) {
      if (auto candidate = TryLayout(runSpec, bSend, keys, szFrame, info.bBinaryFrame))
        candidates.push_back(std::move(*candidate));
    }
  }
  return WriteBestCandidates(info, candidates);
}

int Run_ManualAnalyze(CRun_ProcInfo& info) { return CRun_Guide_AnalyzeData().Run_Guide_AnalyzeData(info); }
