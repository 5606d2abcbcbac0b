/* Payment module: C interface for POS programs.
 *
 * Create an instance, hand it named inputs, execute a named work and read
 * named outputs. Keys and work texts are ASCII, values are CP949 text; all
 * are zero-terminated. Results are 0 for success and negative codes for
 * failures. */
#ifndef ZEB_MODULE_H
#define ZEB_MODULE_H

#if defined(_WIN32) && !defined(_WIN64)
#define ZEB_CALL __stdcall
#else
#define ZEB_CALL
#endif

#if defined(_WIN32) && defined(ZEB_MODULE_BUILD)
#define ZEB_EXPORT /* the export table names the entry points and their ordinals */
#elif defined(_WIN32)
#define ZEB_EXPORT __declspec(dllimport)
#else
#define ZEB_EXPORT __attribute__((visibility("default")))
#endif

/* The library's version. CMake's project version is read from these lines. */
#define ZEB_VERSION_MAJOR 1
#define ZEB_VERSION_MINOR 0
#define ZEB_VERSION_PATCH 0
#define ZEB_VERSION_STRING "1.0.0"

/* Result codes. Every call returns ZEB_OK or one of these; callers compare
 * names, not numbers. The numbers are part of the interface and never
 * change. */
#define ZEB_OK 0
#define ZEB_ERR_GENERAL (-1)                  /* an error was reported ("ErrorInfo"), or an inner failure */
#define ZEB_ERR_RESULT_RULE (-1000)           /* the response does not meet the work's result rule */
#define ZEB_ERR_UNKNOWN_WORK (-2001)          /* unknown work key */
#define ZEB_ERR_INPUT_MISSING (-2002)         /* a required input is missing */
#define ZEB_ERR_NO_MATCH (-2003)              /* an input, process or work name matches nothing */
#define ZEB_ERR_INPUT_DUPLICATE (-2004)       /* an input given twice, or differing from a fixed value */
#define ZEB_ERR_INPUT_VALUE (-2005)           /* an input value is absent or does not fit its field */
#define ZEB_ERR_UNKNOWN_HANDLE (-2008)        /* unknown instance handle */
#define ZEB_ERR_UNKNOWN_OPTION (-2010)        /* unknown option path */
#define ZEB_ERR_EMPTY_REQUEST (-2011)         /* the request is empty */
#define ZEB_ERR_INSTANCE_INIT (-2012)         /* the instance could not be created or initialised */
#define ZEB_ERR_HEX_ODD (-2013)               /* hexadecimal text of odd length */
#define ZEB_ERR_OUTPUT_BUFFER (-3002)         /* output buffer too small */
#define ZEB_ERR_UNKNOWN_OUTPUT (-3003)        /* unknown output key */
#define ZEB_ERR_DOWNLOAD_MISSING (-3004)      /* a download value is missing from the response */
#define ZEB_ERR_NO_RESPONSE (-3005)           /* no response received */
#define ZEB_ERR_SIGN_IMAGE (-3006)            /* the signature could not be turned into a bitmap */
#define ZEB_ERR_GROUP_LENGTH (-3007)          /* a nested group length is unknown or too long */
#define ZEB_ERR_GROUP_REMAINING (-3008)       /* a nested group was not used up */
#define ZEB_ERR_FIELD_LENGTH (-3009)          /* a field runs past the end of the response */
#define ZEB_ERR_NET_CANCEL_FAILED (-4000)     /* the work failed and its automatic cancellation too */
#define ZEB_ERR_NET_EXCHANGE (-4001)          /* the exchange with the host did not complete */
#define ZEB_ERR_NET_SEND (-4010)              /* sending to the host failed */
#define ZEB_ERR_NET_RECV (-4011)              /* receiving from the host failed */
#define ZEB_ERR_NET_RECV_OVERFLOW (-4012)     /* the host's response is larger than the buffer */
#define ZEB_ERR_NET_DECRYPT (-4020)           /* the host's response could not be unprotected */
#define ZEB_ERR_NET_CANCELLED (-5003)         /* the work failed and was cancelled automatically */
#define ZEB_ERR_NET_ADDRESS (-5004)           /* the host's address could not be found */
#define ZEB_ERR_NET_STARTUP (-5006)           /* the socket library could not be started */
#define ZEB_ERR_NET_SOCKET (-5007)            /* no socket could be made */
#define ZEB_ERR_NET_CONNECT (-5008)           /* the host could not be reached */
#define ZEB_ERR_NET_CLOSE (-5009)             /* closing the connection failed */
#define ZEB_ERR_NET_HELLO_SEND (-5013)        /* sending the session hello failed */
#define ZEB_ERR_NET_HELLO_RECV (-5014)        /* receiving the server hello failed */
#define ZEB_ERR_NET_SEND_TIMEOUT (-5015)      /* the send time-out could not be set */
#define ZEB_ERR_NET_RECV_TIMEOUT (-5016)      /* the receive time-out could not be set */
#define ZEB_ERR_NET_CLIENT_HELLO (-5017)      /* the client hello could not be made */
#define ZEB_ERR_NET_SERVER_HELLO (-5018)      /* the server hello is not valid */
#define ZEB_ERR_NET_ENCRYPT (-5019)           /* the request could not be protected */
#define ZEB_ERR_NET_SESSION_KEY (-5021)       /* the session keys could not be derived */
#define ZEB_ERR_LINK_UNHANDLED (-7000)        /* the receive ended in no known way */
#define ZEB_ERR_PORT_OPEN (-7001)             /* the port could not be opened */
#define ZEB_ERR_PORT_WRITE (-7002)            /* writing to the device failed */
#define ZEB_ERR_TIMEOUT (-7003)               /* no answer in time, or the instance is being destroyed */
#define ZEB_ERR_POS_CANCEL (-7004)            /* cancelled by the cashier or the POS */
#define ZEB_ERR_CAT_CANCEL (-7005)            /* cancelled by the terminal (DLE) */
#define ZEB_ERR_CAT_NAK (-7006)               /* the terminal sent NAK or a damaged frame */
#define ZEB_ERR_UNEXPECTED_FRAME (-7007)      /* an answer came where none, or only EOT, was expected */
#define ZEB_ERR_EARLY_EOT (-7008)             /* the terminal ended the exchange early (EOT) */
#define ZEB_ERR_RECV_STEP (-7010)             /* the receive got into an unknown step */
#define ZEB_ERR_RECV_DESTROYED (-7011)        /* a device's length frame is too short */
#define ZEB_ERR_RECV_LRC (-7012)              /* a device frame's check byte does not match */
#define ZEB_ERR_UNEXPECTED_ANSWER (-7013)     /* a device gave an unexpected answer */
#define ZEB_LINK_CONFIRM (-7014)              /* (inside a device link) the cashier confirmed */
#define ZEB_ERR_PORT_CLOSED (-7015)           /* the port closed during the exchange */
#define ZEB_ERR_UNSUPPORTED_INTERFACE (-9000) /* the work's interface type is not supported */

#ifdef __cplusplus
extern "C" {
#endif

/* No call lets an exception or an internal failure (such as running out of
 * memory) escape into the caller: it is logged at ERR. with the name of the
 * entry point, and the call returns ZEB_ERR_INSTANCE_INIT (ZEB_Creat) or
 * ZEB_ERR_GENERAL (every other call). The Java shells return the same
 * codes; their ZEB_Output returns null. */

/* Returns the new instance handle (1 or above) or -2012. */
ZEB_EXPORT int ZEB_CALL ZEB_Creat(void);

/* 0; the instance is torn down once no call uses it any more. */
ZEB_EXPORT int ZEB_CALL ZEB_Destroy(int iProcID);

/* 0, -2008 (unknown handle), -2004 (key already given), -2005 (no value). */
ZEB_EXPORT int ZEB_CALL ZEB_Input(int iProcID, const char* szKey, const char* szValue);

/* With no buffer or iGetBufLen 0: the size the value needs, zero byte
 * included. Otherwise 0 when copied, -3002 (buffer too small), -3003
 * (unknown key) or -2008 (unknown handle). */
ZEB_EXPORT int ZEB_CALL ZEB_Output(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen);

/* Runs a work key ("PaymentTerminal/..."), "Guide" or "Manual_Analyze". */
ZEB_EXPORT int ZEB_CALL ZEB_Execute(int iProcID, const char* szWork);

/* From any thread while ZEB_Execute runs on another: cancels the running
 * exchange with the terminal as the cashier's ESC does (the execution ends
 * with -7004 and the terminal is told to cancel). A cancel asked while no
 * exchange runs is forgotten. 0, or -2008 (unknown handle). */
ZEB_EXPORT int ZEB_CALL ZEB_Cancel(int iProcID);

/* From any thread while ZEB_Execute runs on another: confirms on the
 * running exchange with a device as the cashier's Enter does (a sign pad
 * or PIN pad is told that the input is complete and the exchange waits for
 * its answer). Ignored by exchanges that take no confirmation; a
 * confirmation asked while no exchange runs is forgotten. 0, or -2008
 * (unknown handle). */
ZEB_EXPORT int ZEB_CALL ZEB_Confirm(int iProcID);

/* The version of the library that is loaded, as ZEB_VERSION_STRING was
 * when it was built ("1.0.0"). */
ZEB_EXPORT const char* ZEB_CALL ZEB_Version(void);

/* What a result code means, in English ("unknown work key"); never NULL.
 * A code of no known kind gives "unknown result". */
ZEB_EXPORT const char* ZEB_CALL ZEB_ResultText(int iResult);

#ifdef __cplusplus
}
#endif

#endif
