// The operations behind the entry points (the C ones and the Java shells).
#pragma once

#include "devices/Run_Interface_Equipment_Customize.h"

// Builds and verifies the catalogue on the first call into the module.
void PrepareModuleCall();

// A new instance's handle, or -2012.
int Run_Creat();
// Always 0: the instance goes once no call uses it.
int Run_Destroy(int iProcID);

// Behind ZEB_Input and ZEB_Output: find the instance (-2008 when unknown),
// keep it busy for the call and publish its error text afterwards.
int Run_InputAdd(const char* szKey, const char* szValue, int iProcID);
int Run_OutputGet(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen);

// Behind ZEB_Execute: the result of the work, -2008 (unknown handle), -2001
// (unknown work key), -9000 (no interface for the work's type), or -1 when
// the work succeeded but the instance's error text is not empty.
int Run_Execute(int iProcID, const char* szWork);

// Asks the instance's running exchange to cancel: 0, or -2008.
int Run_Cancel(int iProcID);
// Asks the instance's running exchange to confirm: 0, or -2008.
int Run_Confirm(int iProcID);

// The operations above as the composite device works call them: a device
// work in an instance of its own, as a POS program runs it.
const SModuleCalls& ModuleEntryPoints();
