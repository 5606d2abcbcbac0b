// The terminal work interfaces: the request finished for the terminal
// (derived sizes, escaping, the LRC), the exchange over the CAT link, the
// response's escaping undone and the signature turned into a bitmap; and
// the three utilities that answer without a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Run_Interface.h"
#include "support/SecureBuffer.h"

class CRunExecute_CAT;

class CRun_I_CAT : public CRun_Interface {
public:
  // The signature of a response as a bitmap file: 0, -1 ("Card Data" too
  // short for the key of a signature read) or the conversion's error after
  // a signature read; a failed conversion after any other work is logged
  // only.
  int PostCleaning(CRun_ProcInfo& info);

protected:
  int Run_MakeSendMsg(CRun_ProcInfo& info) override;
  int Run_AnalyzeRecvMsg(CRun_ProcInfo& info) override;

  using CATTransaction = int (CRunExecute_CAT::*)(const std::string& szPort, const std::uint8_t* pSend,
                                                  int nSend, std::uint32_t dwBaudRate, int iTimeOut,
                                                  SecureBytes& recv, bool bRecv);
  // One exchange of the send buffer with the terminal at the configured
  // port; the port and the status window are released on every path.
  int Run_Exchange(CRun_ProcInfo& info, const char* szFunc, CATTransaction fnTransaction);
};

// Link-level works: one frame or control byte out, one answer in.
class CRun_I_CATSingle : public CRun_I_CAT {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// Terminal transactions: ENQ, request, response, ACK.
class CRun_I_CATSet : public CRun_I_CAT {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// "Util/BMP2Data": a monochrome bitmap file as the terminal's image data.
class CRun_I_CAT_BMP2Data : public CRun_I_CAT {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// "Util/HexToAscii": bytes as hexadecimal text.
class CRun_I_CAT_HexToAscii : public CRun_I_CAT {
protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};

// "Util/SearchCAT": the port and line speed at which a terminal answers
// ENQ; both become the configured ones.
class CRun_I_CAT_SearchCAT : public CRun_I_CAT {
public:
  static constexpr int PROBE_TIMEOUT = 200; // ms

protected:
  int Run_SendRecv(CRun_ProcInfo& info) override;
};
