// The work execution driver: a work text from the caller (Run_Execute) to
// the guide, the manual analysis or the interface of a catalogue work.
#pragma once

class CRun_ProcInfo;

// Runs the current work through the interface its type names; type 18
// succeeds at once.
int Run_Unit(CRun_ProcInfo& info);

// Reports every work key of the catalogue on the instance.
void Run_GuideWorkKeyList(CRun_ProcInfo& info);
