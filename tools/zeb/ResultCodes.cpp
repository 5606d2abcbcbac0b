#include "ResultCodes.h"

#include <cstdio>

#include "ZEB_Module.h"

namespace {

struct SResultRange {
  int iHigh; // closest to zero
  int iLow;
  int iExitStatus;
  const char* szMeaning;
};

// Exact codes first, then the ranges they fall in. The ranges' ends are the
// kinds of codes, not codes of their own.
constexpr int kInputErrorsHigh = -2001, kInputErrorsLow = -2999;
constexpr int kLayoutErrorsHigh = -3000, kLayoutErrorsLow = -3999;
constexpr int kHostExchangeHigh = -4000, kHostExchangeLow = -4999;
constexpr int kHostTransportHigh = -5000, kHostTransportLow = -5999;
constexpr int kLinkErrorsHigh = -7000, kLinkErrorsLow = -7999;

constexpr int kExitFailed = 1, kExitResultRule = 3, kExitInput = 4, kExitLayout = 5, kExitHost = 6,
              kExitLink = 7, kExitUnsupported = 8;

constexpr SResultRange Exact(int iCode, int iExitStatus, const char* szMeaning) {
  return {iCode, iCode, iExitStatus, szMeaning};
}

const SResultRange kResults[] = {
    Exact(ZEB_OK, 0, "success"),
    Exact(ZEB_ERR_GENERAL, kExitFailed, "failed: an error was reported (see ErrorInfo)"),
    Exact(ZEB_ERR_RESULT_RULE, kExitResultRule, "the response does not meet the work's result rule"),
    Exact(ZEB_ERR_UNKNOWN_WORK, kExitInput, "unknown work key"),
    Exact(ZEB_ERR_INPUT_MISSING, kExitInput, "a required input is missing"),
    Exact(ZEB_ERR_NO_MATCH, kExitInput, "an input, process or work name matches nothing in the catalogue"),
    Exact(ZEB_ERR_INPUT_DUPLICATE, kExitInput, "an input was given twice or differs from a fixed value"),
    Exact(ZEB_ERR_INPUT_VALUE, kExitInput, "an input value is absent or does not fit its field"),
    Exact(ZEB_ERR_UNKNOWN_HANDLE, kExitInput, "unknown instance handle"),
    Exact(ZEB_ERR_UNKNOWN_OPTION, kExitInput, "unknown option path"),
    Exact(ZEB_ERR_EMPTY_REQUEST, kExitInput, "the request is empty"),
    Exact(ZEB_ERR_INSTANCE_INIT, kExitInput, "the instance could not be initialised"),
    Exact(ZEB_ERR_HEX_ODD, kExitInput, "hexadecimal text of odd length"),
    {kInputErrorsHigh, kInputErrorsLow, kExitInput, "input or instance error"},
    Exact(ZEB_ERR_OUTPUT_BUFFER, kExitLayout, "output buffer too small"),
    Exact(ZEB_ERR_UNKNOWN_OUTPUT, kExitLayout, "unknown output key"),
    Exact(ZEB_ERR_DOWNLOAD_MISSING, kExitLayout, "a download value is missing from the response"),
    Exact(ZEB_ERR_NO_RESPONSE, kExitLayout, "no response received"),
    {kLayoutErrorsHigh, kLayoutErrorsLow, kExitLayout, "the response does not fit the work's layout"},
    {kHostExchangeHigh, kHostExchangeLow, kExitHost, "host exchange error"},
    {kHostTransportHigh, kHostTransportLow, kExitHost, "host transport or session error"},
    Exact(ZEB_ERR_PORT_OPEN, kExitLink, "the terminal's port could not be opened"),
    Exact(ZEB_ERR_PORT_WRITE, kExitLink, "writing to the terminal failed"),
    Exact(ZEB_ERR_TIMEOUT, kExitLink, "the terminal did not answer in time"),
    Exact(ZEB_ERR_POS_CANCEL, kExitLink, "cancelled by the cashier or the POS"),
    Exact(ZEB_ERR_CAT_CANCEL, kExitLink, "cancelled by the terminal (DLE)"),
    Exact(ZEB_ERR_CAT_NAK, kExitLink, "the terminal sent NAK or a damaged frame"),
    Exact(ZEB_ERR_UNEXPECTED_FRAME, kExitLink, "the terminal answered where only EOT was expected"),
    Exact(ZEB_ERR_EARLY_EOT, kExitLink, "the terminal ended the exchange early (EOT)"),
    Exact(ZEB_ERR_RECV_STEP, kExitLink, "the receive got into an unknown step"),
    Exact(ZEB_ERR_PORT_CLOSED, kExitLink, "the terminal's port closed during the exchange"),
    {kLinkErrorsHigh, kLinkErrorsLow, kExitLink, "terminal link error"},
    Exact(ZEB_ERR_UNSUPPORTED_INTERFACE, kExitUnsupported, "the work's interface type is not supported"),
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
  return range ? range->iExitStatus : kExitFailed;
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
