// The rows of the parameter table, in the order in which it is built: every
// group before its members.
#pragma once

#include <span>

// The root key of the table, below the current user's hive.
inline constexpr const char* kParaRootPath = "SOFTWARE\\Velmora\\Module";

struct SParaRow {
  int iID;                   // enumParaID, -1 for a group
  const char* szParentPath;  // the node above, as a path below the root; nullptr for the root
  const char* szName;        // key name; may itself contain "\"
  const char* szDefault;     // before platform path resolution
  const char* szDescription; // CP949 at run time
  bool bSecret = false;      // value never shown in the log
};

std::span<const SParaRow> ParameterRows();
