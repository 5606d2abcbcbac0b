#include "support/ResultText.h"

#include "ZEB_Module.h"

namespace {

struct SResultText {
  int iHigh; // closest to zero
  int iLow;
  const char* szText;
};

constexpr SResultText Exact(int iCode, const char* szText) { return {iCode, iCode, szText}; }

// Exact codes first, then the ranges they fall in; the first row that
// holds the value gives its text.
const SResultText kResultTexts[] = {
    Exact(ZEB_OK, "success"),
    Exact(ZEB_ERR_GENERAL, "failed: an error was reported (see ErrorInfo)"),
    Exact(ZEB_ERR_RESULT_RULE, "the response does not meet the work's result rule"),
    Exact(ZEB_ERR_UNKNOWN_WORK, "unknown work key"),
    Exact(ZEB_ERR_INPUT_MISSING, "a required input is missing"),
    Exact(ZEB_ERR_NO_MATCH, "an input, process or work name matches nothing in the catalogue"),
    Exact(ZEB_ERR_INPUT_DUPLICATE, "an input was given twice or differs from a fixed value"),
    Exact(ZEB_ERR_INPUT_VALUE, "an input value is absent or does not fit its field"),
    Exact(ZEB_ERR_UNKNOWN_HANDLE, "unknown instance handle"),
    Exact(ZEB_ERR_UNKNOWN_OPTION, "unknown option path"),
    Exact(ZEB_ERR_EMPTY_REQUEST, "the request is empty"),
    Exact(ZEB_ERR_INSTANCE_INIT, "the instance could not be initialised"),
    Exact(ZEB_ERR_HEX_ODD, "hexadecimal text of odd length"),
    {-2001, -2999, "input or instance error"},
    Exact(ZEB_ERR_OUTPUT_BUFFER, "output buffer too small"),
    Exact(ZEB_ERR_UNKNOWN_OUTPUT, "unknown output key"),
    Exact(ZEB_ERR_DOWNLOAD_MISSING, "a download value is missing from the response"),
    Exact(ZEB_ERR_NO_RESPONSE, "no response received"),
    Exact(ZEB_ERR_SIGN_IMAGE, "the signature could not be turned into a bitmap"),
    Exact(ZEB_ERR_GROUP_LENGTH, "a nested group length is unknown or too long"),
    Exact(ZEB_ERR_GROUP_REMAINING, "a nested group was not used up"),
    Exact(ZEB_ERR_FIELD_LENGTH, "a field runs past the end of the response"),
    {-3000, -3999, "the response does not fit the work's layout"},
    Exact(ZEB_ERR_NET_CANCEL_FAILED, "the work failed and its automatic cancellation too"),
    Exact(ZEB_ERR_NET_EXCHANGE, "the exchange with the host did not complete"),
    Exact(ZEB_ERR_NET_SEND, "sending to the host failed"),
    Exact(ZEB_ERR_NET_RECV, "receiving from the host failed"),
    Exact(ZEB_ERR_NET_RECV_OVERFLOW, "the host's response is larger than the buffer"),
    Exact(ZEB_ERR_NET_DECRYPT, "the host's response could not be unprotected"),
    {-4000, -4999, "host exchange error"},
    Exact(ZEB_ERR_NET_CANCELLED, "the work failed and was cancelled automatically"),
    Exact(ZEB_ERR_NET_ADDRESS, "the host's address could not be found"),
    Exact(ZEB_ERR_NET_STARTUP, "the socket library could not be started"),
    Exact(ZEB_ERR_NET_SOCKET, "no socket could be made"),
    Exact(ZEB_ERR_NET_CONNECT, "the host could not be reached"),
    Exact(ZEB_ERR_NET_CLOSE, "closing the connection to the host failed"),
    Exact(ZEB_ERR_NET_HELLO_SEND, "sending the session hello failed"),
    Exact(ZEB_ERR_NET_HELLO_RECV, "receiving the server hello failed"),
    Exact(ZEB_ERR_NET_SEND_TIMEOUT, "the send time-out could not be set"),
    Exact(ZEB_ERR_NET_RECV_TIMEOUT, "the receive time-out could not be set"),
    Exact(ZEB_ERR_NET_CLIENT_HELLO, "the client hello could not be made"),
    Exact(ZEB_ERR_NET_SERVER_HELLO, "the server hello is not valid"),
    Exact(ZEB_ERR_NET_ENCRYPT, "the request could not be protected"),
    Exact(ZEB_ERR_NET_SESSION_KEY, "the session keys could not be derived"),
    {-5000, -5999, "host transport or session error"},
    Exact(ZEB_ERR_LINK_UNHANDLED, "the receive ended in no known way"),
    Exact(ZEB_ERR_PORT_OPEN, "the terminal's port could not be opened"),
    Exact(ZEB_ERR_PORT_WRITE, "writing to the terminal failed"),
    Exact(ZEB_ERR_TIMEOUT, "the terminal did not answer in time"),
    Exact(ZEB_ERR_POS_CANCEL, "cancelled by the cashier or the POS"),
    Exact(ZEB_ERR_CAT_CANCEL, "cancelled by the terminal (DLE)"),
    Exact(ZEB_ERR_CAT_NAK, "the terminal sent NAK or a damaged frame"),
    Exact(ZEB_ERR_UNEXPECTED_FRAME, "the terminal answered where none, or only EOT, was expected"),
    Exact(ZEB_ERR_EARLY_EOT, "the terminal ended the exchange early (EOT)"),
    Exact(ZEB_ERR_RECV_STEP, "the receive got into an unknown step"),
    Exact(ZEB_ERR_RECV_DESTROYED, "a device's length frame is too short"),
    Exact(ZEB_ERR_RECV_LRC, "a device frame's check byte does not match"),
    Exact(ZEB_ERR_UNEXPECTED_ANSWER, "a device gave an unexpected answer"),
    Exact(ZEB_LINK_CONFIRM, "the cashier confirmed on the device"),
    Exact(ZEB_ERR_PORT_CLOSED, "the terminal's port closed during the exchange"),
    {-7000, -7999, "terminal link error"},
    Exact(ZEB_ERR_UNSUPPORTED_INTERFACE, "the work's interface type is not supported"),
};

} // namespace

const char* ResultText(int iResult) {
  for (const SResultText& row : kResultTexts)
    if (iResult <= row.iHigh && iResult >= row.iLow) return row.szText;
  return "unknown result";
}
