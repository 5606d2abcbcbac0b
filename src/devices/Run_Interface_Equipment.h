// The device work interfaces: the request finished for its device (LRC or
// CRC), the exchange over the device's link, and after a signature request
// the signature as a bitmap file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Run_Interface.h"
#include "support/SecureBuffer.h"

// Sign pad works.
class CRun_I_Equipment_Sign : public CRun_Interface {
public:
  // After "SYS/Read/SignRequest_A1" with all signature fields: the bitmap
  // file. 0, or the conversion's error.
  int PostCleaning(CRun_ProcInfo& info);

protected:
  int Run_MakeSendMsg(CRun_ProcInfo& info) override;
  int Run_AnalyzeRecvMsg(CRun_ProcInfo& info) override;
};

// Type 12: initialise, the work's request, end.
class CRun_I_Equipment_Sign_Set : public CRun_I_Equipment_Sign {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// Type 15: the port and line speed at which a sign pad answers; both
// become the configured ones.
class CRun_I_Equipment_Sign_SearchEquipment : public CRun_I_Equipment_Sign {
public:
  static constexpr int PROBE_TIMEOUT = 100; // ms

protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// PIN pad works.
class CRun_I_Equipment_PIN : public CRun_Interface {
protected:
  int Run_MakeSendMsg(CRun_ProcInfo& info) override;
};

// Type 13: one request, one answer.
class CRun_I_Equipment_PIN_Single : public CRun_I_Equipment_PIN {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// MultiPAD works.
class CRun_I_Equipment_MultiPAD : public CRun_Interface {
protected:
  int Run_MakeSendMsg(CRun_ProcInfo& info) override;
};

// Type 16: one request frame, one answer frame.
class CRun_I_Equipment_MultiPAD_Single : public CRun_I_Equipment_MultiPAD {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};
