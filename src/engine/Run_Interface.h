// The work interface: every catalogue work runs through the same steps;
// a subclass per kind of peer builds the frame and exchanges it.
#pragma once

class CRun_ProcInfo;

class CRun_Interface {
public:
  virtual ~CRun_Interface() = default;
  int Run_Unit(CRun_ProcInfo& info);

protected:
  virtual int Run_AnalyzeInputInfo(CRun_ProcInfo& info);
  virtual int Run_MakeSendMsg(CRun_ProcInfo& info) = 0;
  virtual int Run_SendRecv(CRun_ProcInfo& info) = 0;
  virtual int Run_AnalyzeRecvMsg(CRun_ProcInfo& info);
};
