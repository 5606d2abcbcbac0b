// The terminal link's numeric settings, read strictly: a setting that is
// not a whole decimal number in its range is never taken for some other
// number (its leading digits, its low 32 bits, 0).
#pragma once

#include <cstdint>

class CRun_ProcInfo;

// Before an exchange: the setting's number, or ZEB_ERR_INPUT_VALUE with a
// message naming the setting and its value in the error text.
int CAT_SettingNumber(CRun_ProcInfo& info, int iParaID, std::int64_t iMin, std::int64_t iMax,
                      std::int64_t& iValue);

// Where the exchange goes on whatever the setting holds: the setting's
// number, else its default, with an ERR. line naming the setting.
std::int64_t CAT_SettingOrDefault(CRun_ProcInfo& info, int iParaID, std::int64_t iMin, std::int64_t iMax);
