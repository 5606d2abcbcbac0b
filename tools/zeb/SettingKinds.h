// What values a setting can take, so that `zeb param set` refuses a value
// the module could not use (a time-out "abc" would end the next run at
// once) and says what it expects.
#pragma once

#include <string>

struct SSettingKind {
  std::string szExpects; // "a whole number of milliseconds" ...
  bool (*fnAccepts)(const std::string& szValue);
};

// The kind of the setting with that parameter ID; none for free text.
const SSettingKind* SettingKindOf(int iParaID);
