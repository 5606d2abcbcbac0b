// The operations behind the entry points (the C ones and the Java shells).
#pragma once

// Builds and verifies the catalogue on the first call into the module.
void PrepareModuleCall();

int Run_Creat();
int Run_Destroy(int iProcID);
int Run_InputAdd(const char* szKey, const char* szValue, int iProcID);
int Run_OutputGet(int iProcID, const char* szKey, char* szGetBuf, int iGetBufLen);
int Run_Execute(int iProcID, const char* szWork);

// Asks the instance's running exchange to cancel: 0, or -2008.
int Run_Cancel(int iProcID);
// Asks the instance's running exchange to confirm: 0, or -2008.
int Run_Confirm(int iProcID);
