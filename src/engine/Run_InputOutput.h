// The input store of an instance (the caller's inputs and the inputs filed
// under the current work's request fields), the caller's reading of outputs,
// and the error text published as output "ErrorInfo".
#pragma once

#include <string>

#include "support/SecureBuffer.h"

class CRun_ProcInfo;
struct RunField;

// Stores the value's content (first zero byte, at most kMaxTextLength
// bytes) under the key once: 0, -2004 (key given before), -2005 (value or key absent).
int Run_InputAdd(CRun_ProcInfo& info, const char* szKey, const char* szValue);

// Copies the output (by name, else by decimal index) with its zero byte:
// 0; its size with the zero byte when szGetBuf is absent or iGetBufLen 0;
// -3002 (buffer too small) or -3003 (unknown key, silent in a size query).
int Run_OutputGet(CRun_ProcInfo& info, const char* szKey, char* szGetBuf, int iGetBufLen);

// The input filed under a request field's key in this execution, or nothing.
const SecureBytes* Run_InputStorageFind(const CRun_ProcInfo& info, const char* szKey);

// Files one input (iLength bytes, zero byte included) under the first request
// field of the current work named szKey, else indexed by szKey read as a
// decimal number; copies that field to field. 0, -2003 (empty key or no such
// field) or -2004 (the field was filed already).
int Run_InputStorageSave(const void* pData, CRun_ProcInfo& info, RunField& field, const char* szKey,
                         int iLength);

// Files a value in the instance's input storage under szKey, unless the key
// is there already.
void FileInputIfAbsent(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent);

// Files a value under szKey, replacing what is there.
void StoreFiledInput(CRun_ProcInfo& info, const std::string& szKey, const std::string& szContent);

// Writes a non-empty error text as output "ErrorInfo" (index -1).
void Run_ErrorInfoPublish(CRun_ProcInfo& info);
