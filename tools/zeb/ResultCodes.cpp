#include "ResultCodes.h"

#include <cstdio>

namespace {

struct SResultRange {
  int iHigh; // closest to zero
  int iLow;
  int iExitStatus;
  const char* szMeaning;
};

// Exact codes first, then the ranges they fall in.
const SResultRange kResults[] = {
    {0, 0, 0, "success"},
    {-1, -1, 1, "failed: an error was reported (see ErrorInfo)"},
    {-1000, -1000, 3, "the response does not meet the work's result rule"},
    {-2001, -2001, 4, "unknown work key"},
    {-2002, -2002, 4, "a required input is missing"},
    {-2003, -2003, 4, "an input, process or work name matches nothing in the catalogue"},
    {-2004, -2004, 4, "an input was given twice or differs from a fixed value"},
    {-2005, -2005, 4, "an input value is absent or does not fit its field"},
    {-2008, -2008, 4, "unknown instance handle"},
    {-2010, -2010, 4, "unknown option path"},
    {-2011, -2011, 4, "the request is empty"},
    {-2012, -2012, 4, "the instance could not be initialised"},
    {-2013, -2013, 4, "hexadecimal text of odd length"},
    {-2001, -2999, 4, "input or instance error"},
    {-3002, -3002, 5, "output buffer too small"},
    {-3003, -3003, 5, "unknown output key"},
    {-3004, -3004, 5, "a download value is missing from the response"},
    {-3005, -3005, 5, "no response received"},
    {-3000, -3999, 5, "the response does not fit the work's layout"},
    {-4000, -4999, 6, "host exchange error"},
    {-5000, -5999, 6, "host transport or session error"},
    {-7001, -7001, 7, "the terminal's port could not be opened"},
    {-7002, -7002, 7, "writing to the terminal failed"},
    {-7003, -7003, 7, "the terminal did not answer in time"},
    {-7004, -7004, 7, "cancelled by the cashier or the POS"},
    {-7005, -7005, 7, "cancelled by the terminal (DLE)"},
    {-7006, -7006, 7, "the terminal sent NAK or a damaged frame"},
    {-7007, -7007, 7, "the terminal answered where only EOT was expected"},
    {-7008, -7008, 7, "the terminal ended the exchange early (EOT)"},
    {-7010, -7010, 7, "the receive got into an unknown step"},
    {-7015, -7015, 7, "the terminal's port closed during the exchange"},
    {-7000, -7999, 7, "terminal link error"},
    {-9000, -9000, 8, "the work's interface type is not supported"},
};

struct SExitStatus {
  int iStatus;
  const char* szMeaning;
};

const SExitStatus kExitStatuses[] = {
    {0, "success"},
    {1, "the work failed (-1, or a code of no other kind)"},
    {kExitUsage, "usage error: unknown command or option, missing or malformed argument, unknown setting"},
    {3, "the response does not meet the work's result rule (-1000)"},
    {4, "input, work key or instance error (-2001 to -2999)"},
    {5, "output or response layout error (-3000 to -3999)"},
    {6, "host link error (-4000 to -5999)"},
    {7, "terminal link error, cancel included (-7000 to -7999)"},
    {8, "the work's interface type is not supported (-9000)"},
    {kExitInterrupted, "ended by Ctrl-C"},
};

const SResultRange* Find(int iResult) {
  for (const SResultRange& range : kResults)
    if (iResult <= range.iHigh && iResult >= range.iLow) return &range;
  return nullptr;
}

} // namespace

std::string ResultMeaning(int iResult) {
  const SResultRange* range = Find(iResult);
  return range ? range->szMeaning : "unknown result";
}

int ExitStatusOf(int iResult) {
  const SResultRange* range = Find(iResult);
  return range ? range->iExitStatus : 1;
}

std::string ExitStatusHelp() {
  std::string szHelp;
  for (const SExitStatus& row : kExitStatuses) {
    char szLine[160];
    std::snprintf(szLine, sizeof szLine, "  %3d  %s\n", row.iStatus, row.szMeaning);
    szHelp += szLine;
  }
  return szHelp;
}
