// What to do when the terminal's port could not be opened or stayed silent:
// zeb looks at the device itself (the module's error text keeps its own
// words) and prints one hint per cause.
#pragma once

#include <map>
#include <string>

// The settings a run overrides by "@" inputs, by option path.
using SettingOverrides = std::map<std::string, std::string>;

// After a -7001 (the port could not be opened) or a -7003 with nothing
// received: the port and device the run used, the cause and what to do,
// on stderr.
void PrintPortHint(int iResult, const SettingOverrides& overrides, bool bReceivedAny);
