/*
 * Splits work keys into process and work, and proposes known keys when a typed one matches
 * nothing. Names come from the module's catalogue through CatalogueNames, are ranked by
 * EditDistance in Nearest, and are put together again as "PROCESS/WORK" by NearestWorkKeys. The
 * result can then go to PrintSuggestions for people or to SuggestionsJson for programs. Nothing is
 * cached: each call reads the catalogue anew.
 */
#include "WorkKeys.h"

#include <algorithm>
#include <cstdio>

#include "Command.h"
#include "catalogue/DB_Run_Make.h"

namespace {

constexpr std::size_t kMostSuggestions = 3;

// Folds ASCII letters only; any other byte passes unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (insert, delete, change) from one text to the other; letters that
// differ only in case count as the same, as people type them.
std::size_t EditDistance(const std::string& szFrom, const std::string& szTo) {
  // One row of the distance table is enough: row[j] holds the edits from the letters of szFrom
  // read so far to the first j letters of szTo. From "Utl" to "Util" it starts as 0 1 2 3 4 and
  // ends with 1 in the last place.
  std::vector<std::size_t> row(szTo.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= szFrom.size(); ++i) {
    std::size_t nDiagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= szTo.size(); ++j) {
      // Kept before row[j] is overwritten, because it is the diagonal neighbour of the next
      // column.
      const std::size_t nAbove = row[j];
      const bool bSame = Lower(szFrom[i - 1]) == Lower(szTo[j - 1]);
      // In order: drop a letter of szFrom, insert one of szTo, or change one, which is free when
      // the letters match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, nDiagonal + (bSame ? 0 : 1)});
      nDiagonal = nAbove;
    }
  }
  return row.back();
}

// The names the catalogue holds: the processes, or the works of one process.
// Read from the module's registry itself: a guide would need an instance,
// and every instance takes a transaction serial number.
std::vector<std::string> CatalogueNames(const std::string& szProcess) {
  const auto& processes = CDBRunCheck::Instance().Processes();
  std::vector<std::string> names;
  if (szProcess.empty()) {
    for (const auto& entry : processes) names.push_back(entry.first);
    return names;
  }
  // An unknown process gives an empty list, not an error.
  if (const auto found = processes.find(szProcess); found != processes.end())
    for (const RunSpec& work : found->second) names.push_back(work.szName);
  return names;
}

// The candidates close enough to be a slip of the typing, nearest first.
std::vector<std::string> Nearest(const std::string& szTyped, const std::vector<std::string>& candidates) {
  // Longer names may hold more slips: up to 8 letters allow 2 edits, 12 letters allow 4.
  const std::size_t nLimit = std::max<std::size_t>(2, szTyped.size() / 3);
  std::vector<std::pair<std::size_t, std::string>> close;
  for (const std::string& szName : candidates)
    if (const std::size_t n = EditDistance(szTyped, szName); n <= nLimit) close.emplace_back(n, szName);
  // Stable, so names at the same distance keep the order of the catalogue.
  std::stable_sort(close.begin(), close.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < close.size() && i < kMostSuggestions; ++i) names.push_back(close[i].second);
  return names;
}

} // namespace

std::optional<SWorkKey> SplitWorkKey(const std::string& szWorkKey) {
  // Only the first slash separates; later ones belong to the name of the work.
  const auto slash = szWorkKey.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == szWorkKey.size()) return std::nullopt;
  return SWorkKey{szWorkKey.substr(0, slash), szWorkKey.substr(slash + 1)};
}

std::optional<SWorkKey> SplitRunKey(std::string szWorkKey) {
  // The prefix goes before the split, so "Real/X" becomes "/X" and is refused for its missing
  // process.
  if (szWorkKey.rfind("Real", 0) == 0) szWorkKey.erase(0, 4);
  return SplitWorkKey(szWorkKey);
}

std::vector<std::string> NearestWorkKeys(const SWorkKey& key) {
  const std::vector<std::string> processes = CatalogueNames("");
  std::string szProcess = key.szProcess;
  // This match is exact; a process typed in the wrong case goes on to Nearest, which finds it at
  // distance 0.
  if (std::find(processes.begin(), processes.end(), szProcess) == processes.end()) {
    const std::vector<std::string> near = Nearest(szProcess, processes);
    // Without a work, or without a similar process, the process names themselves are the answer,
    // possibly none.
    if (key.szWork.empty() || near.empty()) return near;
    // Only the works of the nearest process are searched, not those of the other candidates.
    szProcess = near.front();
  }
  std::vector<std::string> workKeys;
  for (const std::string& szWork : Nearest(key.szWork, CatalogueNames(szProcess)))
    workKeys.push_back(szProcess + "/" + szWork);
  return workKeys;
}

void PrintSuggestions(const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return;
  std::string szList;
  for (const std::string& szKey : suggestions) szList += (szList.empty() ? "" : ", ") + szKey;
  std::fprintf(stderr, "zeb: nearest work keys: %s\n", szList.c_str());
}

CJson SuggestionsJson(const std::vector<std::string>& suggestions) {
  CJson list = CJson::Array();
  // No suggestions give an empty array.
  for (const std::string& szKey : suggestions) list.Push(CJson::Text(szKey));
  return list;
}

std::vector<std::string> AllWorkKeys() {
  std::vector<std::string> keys;
  for (const std::string& szProcess : CatalogueNames(""))
    for (const std::string& szWork : CatalogueNames(szProcess)) keys.push_back(szProcess + "/" + szWork);
  return keys;
}

std::vector<std::string> ProcessNames() { return CatalogueNames(""); }
