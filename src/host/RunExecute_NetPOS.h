// One request to the authorization host over TCP and its response: the
// host's address (by name, with the address that worked last as the
// fallback), a connect with a time-out, the optional session encryption,
// send, receive, close, and the address remembered after a success.
#pragma once

#include <cstdint>
#include <string>

#include "support/SecureBuffer.h"

class CRun_ProcInfo;

namespace zeb::platform {
class Socket;
}

// The host's address as connected to.
struct SNetAddress {
  std::string szAddress; // dotted IPv4
  std::uint16_t uPort = 0;
};

// How much of a response makes it whole.
enum class ENetFraming {
  OneReceive, // what a single receive brings
  LineEnd,    // up to a carriage return, or until the host closes
  LengthHead, // the length in bytes 1 and 2 (whole frame), or until the host closes
};

class CRunExecute_NetPOS {
public:
  // The request buffers of the host works.
  static constexpr int RECV_AREA = 10240;
  static constexpr int SECURE_BUFFER = 20480;
  static constexpr int RECV_PIECE = 4096; // bytes one receive takes at most

  // The port parameter names the host's port (A4 or A5); the address
  // parameters are the same for both.
  explicit CRunExecute_NetPOS(int iPortParaID);
  virtual ~CRunExecute_NetPOS();
  CRunExecute_NetPOS(const CRunExecute_NetPOS&) = delete;
  CRunExecute_NetPOS& operator=(const CRunExecute_NetPOS&) = delete;

  // Sends the request and leaves the response in recv (at most
  // iRecvBufferSize bytes, followed by a zero byte that is not counted):
  // 0 or a negative result.
  int Net_Transaction(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend, int nSend,
                      int iRecvBufferSize, int& nReceived);

private:
  int Exchange(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend, int nSend,
               int iRecvBufferSize, int& nReceived, zeb::platform::Socket& socket, bool bSecure);
  int SecureExchange(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend, int nSend,
                     int iRecvBufferSize, int& nReceived, zeb::platform::Socket& socket);
  int PlainExchange(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend, int nSend,
                    int iRecvBufferSize, int& nReceived, zeb::platform::Socket& socket);
  void RememberAddress(CRun_ProcInfo& info, const SNetAddress& address);

  int SocketGetAddress(CRun_ProcInfo& info, SNetAddress& address);
  bool GETHOSTBYNAME(CRun_ProcInfo& info, const std::string& szDomain, std::string& szAddress);
  int SocketOpen(const SNetAddress& address, int iTimeoutMs, CRun_ProcInfo& info,
                 zeb::platform::Socket& socket);
  int SockSend(CRun_ProcInfo& info, int iTimeoutMs, const std::uint8_t* pData, int nLength,
               zeb::platform::Socket& socket);
  int SockRecv(CRun_ProcInfo& info, int iBufferSize, int iTimeoutMs, std::uint8_t* pBuffer,
               zeb::platform::Socket& socket, int& nLength, ENetFraming eFraming);
  void SocketClose(CRun_ProcInfo& info, zeb::platform::Socket& socket);

  bool m_bStarted = false;
  const int m_iDomainPreviousID;
  const int m_iDomainID;
  const int m_iAddressID;
  const int m_iPortID;
};

// Whether a host name or address is one of the test servers: a name
// beginning with "test" (any case), the default test host address or the
// internal test address.
bool IsTestServer(const std::string& szHost);
