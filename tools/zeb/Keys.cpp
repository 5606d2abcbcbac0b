// zeb keys: the names other commands take, one a line, for shells that
// complete them.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "WorkKeys.h"
#include "support/DB_Parameter.h"

namespace {

// Both ends of the range are included, and every ID in it must have an entry, because the pointer
// from FindByID is used directly.
std::vector<std::string> SettingPaths() {
  std::vector<std::string> paths;
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID)
    paths.push_back(CParameter::FindByID(iID)->szOptionPath);
  return paths;
}

} // namespace

int ListKeys(const SArguments& args) {
  // No word, or more than one, matches no branch below and ends in the usage error, before a name
  // reaches stdout.
  const std::string szWhat = args.words.size() == 1 ? args.words[0] : "";
  std::vector<std::string> names;
  if (szWhat == "works")
    names = AllWorkKeys();
  else if (szWhat == "processes")
    names = ProcessNames();
  else if (szWhat == "settings")
    names = SettingPaths();
  else
    return UsageError("keys needs works, processes or settings", "keys");
  for (const std::string& szName : names) std::printf("%s\n", szName.c_str());
  return 0;
}
