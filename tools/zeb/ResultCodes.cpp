/*
 * Sorts the module's result codes into the few exit statuses a shell can test, and lists those
 * statuses for the help. ExitStatusOf looks a code up in kResults, while ExitStatusHelp prints
 * kExitStatuses; the tables are kept by hand, so a new status needs a row in both.
 */
#include "ResultCodes.h"

#include <cstdio>

#include "ZEB_Module.h"

namespace {

// Both ends are inclusive. Codes are negative, so iHigh is the larger number: -7000 to -7999, not
// the other way round.
struct SResultRange {
  int iHigh; // closest to zero
  int iLow;
  int iExitStatus;
};

constexpr int kExitFailed = 1, kExitResultRule = 3, kExitInput = 4, kExitLayout = 5, kExitHost = 6,
              kExitLink = 7, kExitUnsupported = 8;

// The kind of a result gives the exit status; what it means comes from the
// module's own table (ZEB_ResultText).
const SResultRange kResults[] = {
    {ZEB_OK, ZEB_OK, 0},
    {ZEB_ERR_RESULT_RULE, ZEB_ERR_RESULT_RULE, kExitResultRule},
    {-2001, -2999, kExitInput},
    {-3000, -3999, kExitLayout},
    {-4000, -5999, kExitHost},
    {-7000, -7999, kExitLink},
    {ZEB_ERR_UNSUPPORTED_INTERFACE, ZEB_ERR_UNSUPPORTED_INTERFACE, kExitUnsupported},
};

struct SExitStatus {
  int iStatus;
  const char* szMeaning;
};

const SExitStatus kExitStatuses[] = {
    {0, "success"},
    {kExitFailed, "the work failed (-1, or a code of no other kind)"},
    {kExitUsage, "usage error: unknown command or option, missing or malformed argument, unknown setting"},
    {kExitResultRule, "the response does not meet the work's result rule (-1000)"},
    {kExitInput, "input, work key or instance error (-2001 to -2999)"},
    {kExitLayout, "output or response layout error (-3000 to -3999)"},
    {kExitHost, "host link error (-4000 to -5999)"},
    {kExitLink, "terminal link error, cancel included (-7000 to -7999)"},
    {kExitUnsupported, "the work's interface type is not supported (-9000)"},
    {kExitInterrupted, "ended by Ctrl-C (a second one, or one outside a running work)"},
    {kExitHangUp, "SIGHUP: the running work was cancelled on the terminal first"},
    {kExitTerminated, "SIGTERM: the running work was cancelled on the terminal first"},
};

// The first matching row wins. -7003 is <= -7000 and >= -7999, which gives status 7; -2000 and
// -6500 fall into gaps and give null.
const SResultRange* Find(int iResult) {
  for (const SResultRange& range : kResults)
    if (iResult <= range.iHigh && iResult >= range.iLow) return &range;
  return nullptr;
}

} // namespace

std::string ResultMeaning(int iResult) { return ZEB_ResultText(iResult); }

int ExitStatusOf(int iResult) {
  const SResultRange* range = Find(iResult);
  // A code outside the table counts as failed, so an unknown result cannot pass for success.
  return range ? range->iExitStatus : kExitFailed;
}

std::string ExitStatusHelp() {
  std::string szHelp;
  for (const SExitStatus& row : kExitStatuses) {
    char szLine[160];
    // snprintf cuts a row that exceeds the buffer, and its line break would go with it; longer
    // meanings need a larger szLine.
    std::snprintf(szLine, sizeof szLine, "  %3d  %s\n", row.iStatus, row.szMeaning);
    szHelp += szLine;
  }
  return szHelp;
}
