// Work keys as every command takes them: "PROCESS/WORK" in one word, or
// process and work as two words; and the nearest known keys when one names
// nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Output.h"

struct SWorkKey {
  std::string szProcess;
  std::string szWork; // empty: the process alone
};

// "PaymentTerminal/Util/CashBoxOpen": process PaymentTerminal, work
// Util/CashBoxOpen. None for a word without a process or without a work.
std::optional<SWorkKey> SplitWorkKey(const std::string& szWorkKey);

// As a work key of `zeb run`: a "Real" prefix (which only chooses the
// production host) is not part of the process name.
std::optional<SWorkKey> SplitRunKey(std::string szWorkKey);

// Known keys nearest to a key that named nothing, nearest first: whole work
// keys, or process names when only a process was named. From the module's
// catalogue itself (no instance, so no transaction serial number is taken).
std::vector<std::string> NearestWorkKeys(const SWorkKey& key);

// Every process and every work key of the catalogue, process by process.
std::vector<std::string> ProcessNames();
std::vector<std::string> AllWorkKeys();

// "zeb: nearest work keys: ..." on stderr; nothing when there are none.
void PrintSuggestions(const std::vector<std::string>& suggestions);
CJson SuggestionsJson(const std::vector<std::string>& suggestions);
