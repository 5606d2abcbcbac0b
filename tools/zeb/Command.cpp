/*
 * Ties one module instance to an object's lifetime and gives the commands their shared way of
 * reading results and reporting failures. A command checks Id(), sends its inputs, executes a work
 * and then reads the results by key from that same instance. Text and Number both rest on Output,
 * so an absent value reads as empty text or 0. ReportFailure needs the instance still alive,
 * because it fetches the error text from it before choosing JSON on stdout or plain lines on
 * stderr.
 */
#include <cstdio>
#include <cstdlib>

#include "Command.h"
#include "ResultCodes.h"
#include "ZEB_Module.h"

CInstance::CInstance() : m_iProcID(ZEB_Creat()) {}

CInstance::~CInstance() {
  // A failed create leaves its negative result in m_iProcID, and that must not be passed on as an
  // instance.
  if (m_iProcID > 0) ZEB_Destroy(m_iProcID);
}

int CInstance::Input(const std::string& szKey, const std::string& szValue) const {
  return ZEB_Input(m_iProcID, szKey.c_str(), szValue.c_str());
}

int CInstance::Execute(const std::string& szWork) const { return ZEB_Execute(m_iProcID, szWork.c_str()); }

std::optional<std::string> CInstance::Output(const std::string& szKey) const {
  const int iSize = ZEB_Output(m_iProcID, szKey.c_str(), nullptr, 0);
  if (iSize <= 0) return std::nullopt;
  // The size counts a closing NUL: for "abc" it is 4, four bytes are read and the resize below
  // leaves three. A size of 1 is therefore an empty value that is present, unlike nullopt.
  std::string value(static_cast<std::size_t>(iSize), '\0');
  if (ZEB_Output(m_iProcID, szKey.c_str(), value.data(), iSize) != 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(iSize) - 1);
  return value;
}

// atoi gives 0 for absent or non-numeric text, so a loop over a missing count runs no rounds.
int CInstance::Number(const std::string& szKey) const { return std::atoi(Text(szKey).c_str()); }

int UsageError(const std::string& szMessage, const char* szCommand) {
  std::fprintf(stderr, "zeb: %s (see zeb %s%s--help)\n", szMessage.c_str(), szCommand, *szCommand ? " " : "");
  return kExitUsage;
}

CJson ResultJson(const std::string& szWhat, int iResult) {
  return CJson::Object()
      .Set("what", CJson::Text(szWhat))
      .Set("result", CJson::Number(iResult))
      .Set("meaning", CJson::Text(ResultMeaning(iResult)));
}

void PrintFailure(const std::string& szWhat, int iResult, const std::string& szErrorInfo) {
  std::fprintf(stderr, "%s: result %d (%s)\n", szWhat.c_str(), iResult, ResultMeaning(iResult).c_str());
  for (const std::string& szLine : LinesForTerminal(szErrorInfo))
    if (!szLine.empty()) std::fprintf(stderr, "  %s\n", szLine.c_str());
}

int ReportFailure(const CInstance& instance, const std::string& szWhat, int iResult, bool bJson,
                  const std::optional<SWorkKey>& named) {
  const std::string szErrorInfo = instance.Text("ErrorInfo");
  // Only these two results concern the name itself; after other failures similar names would
  // mislead.
  const bool bNothingMatched = iResult == ZEB_ERR_NO_MATCH || iResult == ZEB_ERR_UNKNOWN_WORK;
  const std::vector<std::string> suggestions =
      named && bNothingMatched ? NearestWorkKeys(*named) : std::vector<std::string>{};
  if (bJson) {
    CJson result = ResultJson(szWhat, iResult).Set("ErrorInfo", CJson::Text(szErrorInfo));
    if (!suggestions.empty()) result.Set("suggestions", SuggestionsJson(suggestions));
    PrintJson(result);
  } else {
    PrintFailure(szWhat, iResult, szErrorInfo);
    PrintSuggestions(suggestions);
  }
  return ExitStatusOf(iResult);
}

void PrintIndented(const std::string& szCp949, int iIndent) {
  for (const std::string& szLine : LinesForTerminal(szCp949))
    if (!szLine.empty()) std::printf("%*s%s\n", iIndent, "", szLine.c_str());
}

namespace {

// The guide's type text of the frame's control bytes.
constexpr const char* kFramingType = "HEX 고정";

} // namespace

std::vector<SGuideField> GuideFields(const CInstance& instance, const std::string& szDirection) {
  std::vector<SGuideField> fields;
  for (int i = 0, n = instance.Number(szDirection + "_Size"); i < n; ++i) {
    const std::string szIndex = std::to_string(i);
    fields.push_back({instance.Text(szDirection + "_Name_" + szIndex),
                      instance.Text(szDirection + "_Type_" + szIndex) == kFramingType});
  }
  return fields;
}

void AddFieldOutputs(const CInstance& instance, const std::vector<SGuideField>& fields, bool bJson,
                     COutputPrinter& printer, std::set<std::string>& added) {
  for (const SGuideField& field : fields) {
    if (field.bFraming && !bJson) continue;
    // The value is tested before the insert, so a key without output stays unmarked and a later
    // call with the same set can still add it.
    if (auto value = instance.Output(field.szKey); value && added.insert(field.szKey).second)
      printer.Add(field.szKey, *value);
  }
}
