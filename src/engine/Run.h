// The work execution driver: a work text from the caller to the guide, the
// manual analysis or the interface of a catalogue work.
#pragma once

class CRun_ProcInfo;

// Behind ZEB_Execute: the result of the work, -2008 (unknown handle), -2001
// (unknown work key), -9000 (no interface for the work's type), or -1 when
// the work succeeded but the instance's error text is not empty.
int Run_Execute(int iProcID, const char* szWork);

// Runs the current work through the interface its type names; type 18
// succeeds at once.
int Run_Unit(CRun_ProcInfo& info);

// Reports every work key of the catalogue on the instance.
void Run_GuideWorkKeyList(CRun_ProcInfo& info);
