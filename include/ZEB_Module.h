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

#if defined(_WIN32)
#define ZEB_EXPORT __declspec(dllexport)
#else
#define ZEB_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the new instance handle (1 or above) or -2012. */
ZEB_EXPORT int ZEB_CALL ZEB_Creat(void);

/* Always 0; the instance is torn down once no call uses it any more. */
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

#ifdef __cplusplus
}
#endif

#endif
