#include "ResultCodes.h"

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
    {-2003, -2003, 4, "an input matches no field of the work"},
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
    {-7008, -7008, 7, "the terminal ended the exchange early (EOT)"},
    {-7015, -7015, 7, "the terminal's port closed during the exchange"},
    {-7000, -7999, 7, "terminal link error"},
    {-9000, -9000, 8, "the work's interface type is not supported"},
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
