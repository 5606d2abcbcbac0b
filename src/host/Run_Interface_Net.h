// The host work interfaces: requests that the module sends to the
// authorization host itself. Both message layouts share the input
// handling (card data captured from a message the caller built), the
// request building, the storage of a POS download and the automatic
// network cancellation after an uncertain failure; they differ in the
// host port they connect to.
#pragma once

#include "engine/Run_Interface.h"

class CRun_I_Net : public CRun_Interface {
protected:
  int Run_AnalyzeInputInfo(CRun_ProcInfo& info) override;
  int Run_MakeSendMsg(CRun_ProcInfo& info) override;
  int Run_AnalyzeRecvMsg(CRun_ProcInfo& info) override;

  // One transaction of the send buffer with the host at the port that the
  // parameter names, then the automatic net cancellation.
  int Run_NetExchange(CRun_ProcInfo& info, int iPortParaID, const char* szFunc);

private:
  // The result of the failed transaction, or of its automatic cancellation:
  // -5003 when the cancel work succeeded, -4000 when it failed too.
  int Run_AutoNetCancel(CRun_ProcInfo& info, int iResult);
};

// Message layout A4.
class CRun_I_NetA4 : public CRun_I_Net {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// Message layout A5.
class CRun_I_NetA5 : public CRun_I_Net {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};
