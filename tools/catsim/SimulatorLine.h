// What the simulators (catsim, padsim) do alike before their first byte:
// the line opened and linked, the record file opened, number options read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "System.h"

namespace catsim {

// szDevice at iBaudrate, or a new pseudo-terminal when szDevice is empty;
// linked at szLink when one is given. Nothing, with the reason, on failure.
std::unique_ptr<SerialLine> OpenLinkedLine(const std::string& szDevice, int iBaudrate,
                                           const std::string& szLink, std::string& szError);

// The record file, written from the start; nothing, with the reason
// ("FILE: ..."), when it cannot be.
std::FILE* OpenRecordFile(const std::string& szPath, std::string& szError);

// A whole number from 0 to 86400000 (a day in milliseconds), the whole text.
bool ReadNumberOption(const char* szValue, int& iValue);

} // namespace catsim
