/*
 * Carries one request to the host over a fresh TCP socket and brings back the response.
 * Net_Transaction drives the steps: find the address, connect, exchange, remember the address,
 * close. Each step before the close runs only while the result is still 0; the close depends on
 * the socket being open. The exchange is plain, or it goes through a hello handshake that yields
 * the session keys, and both ways use SockSend and SockRecv. The previous domain and its address
 * live in the parameters of CRun_ProcInfo, so one transaction prepares the address lookup of the
 * next.
 */
#include "host/RunExecute_NetPOS.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "ZEB_Module.h"
#include "engine/FieldValue.h"
#include "engine/Run_ProcInfo.h"
#include "host/RunExecute_NetPOSCrypto.h"
#include "platform/Platform.h"
#include "platform/Socket.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"
#include "ui/Dlg_Log.h"

using zeb::platform::Socket;
using zeb::platform::SocketWait;

namespace {

constexpr const char* kUnit = "RunExecute_NetPOS";
constexpr const char* kTransaction = "CRunExecute_NetPOS::Net_Transaction";
constexpr const char* kKeyFileName = "ZEB_Module.dat";
constexpr const char* kTestServerNotice = "테스트 서버[%s]로 전송합니다.";

// The first address lookup of the process asks for the name even when an
// address is cached; nothing sets it again.
std::atomic<bool> g_bResolveByNamePending{true};

// tolower is defined only for values of unsigned char and EOF, so a byte above 0x7F must be cast
// first where char is signed.
bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// ASCII texts compared without regard to case.
bool SameText(const std::string& szA, const std::string& szB) {
  // The form with both end iterators compares the lengths as well: "test" and "tests" differ, and
  // nothing is read past the shorter text.
  return std::equal(szA.begin(), szA.end(), szB.begin(), szB.end(), SameLetter);
}

// Port and time-outs are read from the parameters at each use; this class keeps only the parameter
// numbers.
int ParaNumber(CRun_ProcInfo& info, int iParaID) { return ReadDecimal32(info.Para().GetPara(iParaID)); }

// The system error numbers given for a wait that ended without one.
int WaitError(SocketWait eWait, int iError) {
  // A time-out or a stop leaves no useful number in iError, so a fixed one stands in for it in the
  // log.
  if (eWait == SocketWait::TimedOut) return static_cast<int>(std::errc::timed_out);
  if (eWait == SocketWait::Stopped) return static_cast<int>(std::errc::operation_canceled);
  return iError;
}

// Whether the bytes so far make the whole response.
bool IsWhole(ENetFraming eFraming, const std::uint8_t* p, std::size_t nSize) {
  // SockRecv asks this after each piece is appended, so p holds everything since the start of the
  // response and nSize is at least 1.
  switch (eFraming) {
  case ENetFraming::OneReceive:
    return true;
  case ENetFraming::LineEnd:
    // The search starts at the first byte each time, so the carriage return is found in whichever
    // piece it arrives. Bytes that came behind it in the same piece stay in the buffer and count
    // in the length.
    return std::memchr(p, '\r', nSize) != nullptr;
  case ENetFraming::LengthHead:
    // The size test comes first because bytes 1 and 2 may not have arrived yet. With p[1] = 0x01
    // and p[2] = 0x0B the frame is 1 * 256 + 11 = 267 bytes, so 266 bytes are not yet whole and
    // 267 are.
    return nSize >= NET_FRAME_HEAD && nSize >= (static_cast<std::size_t>(p[1]) << 8 | p[2]);
  }
  return true;
}

// The key file in the module folder.
std::string KeyFilePath() {
  EnsureModuleFolder();
  // The name is appended without a separator, so ModuleFolder has to end with one.
  return zeb::platform::ModuleFolder() + kKeyFileName;
}

// A transaction to a test server is announced in the log and in the notice
// window, which the cashier closes (it closes by itself after a few seconds;
// without a screen nothing is shown).
void NoticeTestServer(const std::string& szHost) {
  if (!IsTestServer(szHost)) return;
  WriteLog(LOG_SY, kTestServerNotice, szHost.c_str());
  ShowNotice(1, kTestServerNotice, szHost.c_str());
}

// A stop asked while the transaction waits on the socket ends the wait.
class CStopWaker {
public:
  CStopWaker(CExchangeSignal& signal, Socket& socket) : m_signal(signal) {
    // The waker keeps a reference to the socket, so this object must be destroyed before the
    // socket is. Net_Transaction ensures that by declaring it after the socket.
    m_signal.SetWaker([&socket] { socket.Wake(); });
  }
  // An empty waker replaces the one that refers to the socket, so a later stop can't reach a
  // socket that is gone.
  ~CStopWaker() { m_signal.SetWaker({}); }
  CStopWaker(const CStopWaker&) = delete;
  CStopWaker& operator=(const CStopWaker&) = delete;

private:
  CExchangeSignal& m_signal;
};

} // namespace

bool IsTestServer(const std::string& szHost) {
  // substr takes what there is of a shorter text, so "tes" simply compares unequal. "TestHost"
  // matches by its first four letters; the two addresses must match exactly.
  return SameText(szHost.substr(0, 4), "test") || szHost == ZEB_PARA_TEST_IP ||
         szHost == ZEB_HOST_INTERNAL_TEST_IP;
}

CRunExecute_NetPOS::CRunExecute_NetPOS(int iPortParaID)
    : m_iDomainPreviousID(PARA_DomainPrevious), m_iDomainID(PARA_Domain), m_iAddressID(PARA_IP),
      m_iPortID(iPortParaID) {}

CRunExecute_NetPOS::~CRunExecute_NetPOS() {
  // Pairs with the start in Net_Transaction. An object that never started the service, or whose
  // start failed, must not stop it.
  if (m_bStarted) zeb::platform::SocketServiceStop();
}

int CRunExecute_NetPOS::Net_Transaction(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend,
                                        int nSend, int iRecvBufferSize, int& nReceived) {
  WriteLog(LOG_SY, "[Net] Transaction Begin, SendDataSize[%d], RecvBufSize[%d]", nSend, iRecvBufferSize);
  nReceived = 0;
  WipeBytes(recv);
  // One byte more than the response may take, so that even a full buffer ends in a zero byte:
  // 10240 gives a vector of 10241 bytes.
  recv.assign(static_cast<std::size_t>(iRecvBufferSize) + 1, 0);
  // The service is started by the first transaction and stays up for later ones on the same
  // object. The flag is set only after a successful start, so a failed start is tried again next
  // time.
  if (!m_bStarted) {
    if (const int iError = zeb::platform::SocketServiceStart(); iError != 0) {
      info.ReportError(kUnit, kTransaction, __LINE__, "[Error : Socket Initialization.] WSAGetLastError[%d]",
                       iError);
      return ZEB_ERR_NET_STARTUP;
    }
    m_bStarted = true;
  }
  const bool bSecure = IsTrueText(info.Para().GetPara(PARA_CommunicationsSecurity));
  Socket socket;
  // Declared after the socket and therefore destroyed before it, on each way out of the method.
  const CStopWaker waker(info.exchangeSignal, socket);
  SNetAddress address;
  int iResult = SocketGetAddress(info, address);
  if (iResult == 0) iResult = SocketOpen(address, ParaNumber(info, PARA_TimeOut_Connect), info, socket);
  if (iResult == 0) iResult = Exchange(recv, info, pSend, nSend, iRecvBufferSize, nReceived, socket, bSecure);
  // Only an address that carried a complete exchange is remembered. A connect that works but is
  // followed by a failed exchange leaves the parameters as the lookup left them.
  if (iResult == 0) RememberAddress(info, address);
  // Reached after failures too, so an error in connect or exchange doesn't leave the socket open.
  // A close error is reported but doesn't change the result.
  if (socket.IsOpen()) SocketClose(info, socket);
  WriteLog(LOG_SY, "[Net] Transaction End, SendDataSize[%d], RecvDataSize[%d]", nSend,
           static_cast<int>(ContentLength(recv, recv.size())));
  return iResult;
}

int CRunExecute_NetPOS::Exchange(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend, int nSend,
                                 int iRecvBufferSize, int& nReceived, Socket& socket, bool bSecure) {
  if (bSecure) return SecureExchange(recv, info, pSend, nSend, iRecvBufferSize, nReceived, socket);
  return PlainExchange(recv, info, pSend, nSend, iRecvBufferSize, nReceived, socket);
}

int CRunExecute_NetPOS::SecureExchange(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend,
                                       int nSend, int iRecvBufferSize, int& nReceived, Socket& socket) {
  const CRunExecute_NetPOSCrypto crypto;
  // The session holds the secrets and keys of this one exchange; its destructor wipes them on each
  // early return below.
  SNetSession session;
  session.szKeyFilePath = KeyFilePath();
  int nHello = 0;
  // The order is fixed: the client hello creates the random values, the server hello derives the
  // keys from them, and only then can zeb_enc_msg and zeb_dec_msg work.
  if (int iResult = crypto.zeb_client_hello(info, &session, &nHello); iResult != 0) return iResult;
  if (SockSend(info, ParaNumber(info, PARA_TimeOut_HelloSND), session.byClientHello, nHello, socket) != 0)
    return ZEB_ERR_NET_HELLO_SEND;
  int nServerHello = 0;
  // The server hello is taken as whatever a single receive brings; its length then tells
  // zeb_server_hello whether a key block follows.
  if (SockRecv(info, static_cast<int>(sizeof session.byServerHello), ParaNumber(info, PARA_TimeOut_HelloRCV),
               session.byServerHello, socket, nServerHello, ENetFraming::OneReceive) != 0)
    return ZEB_ERR_NET_HELLO_RECV;
  if (int iResult = crypto.zeb_server_hello(info, session, nServerHello); iResult != 0) return iResult;
  SecureBytes frame;
  if (int iResult = crypto.zeb_enc_msg(&session, &frame, info, pSend, nSend); iResult != 0) return iResult;
  if (SockSend(info, ParaNumber(info, PARA_TimeOut_TranSND), frame.data(), static_cast<int>(frame.size()),
               socket) != 0)
    return ZEB_ERR_NET_EXCHANGE;

  SecureBytes response(SECURE_BUFFER);
  int nResponse = 0;
  const int iResult = SockRecv(info, SECURE_BUFFER, ParaNumber(info, PARA_TimeOut_TranRCV), response.data(),
                               socket, nResponse, ENetFraming::LengthHead);
  // SockRecv also returns 0 when the host closes without sending a byte, so the empty response has
  // to be caught here.
  if (iResult != 0 || nResponse == 0) {
    info.ReportError(kUnit, kTransaction, __LINE__, "[Sock] Recv Fail DataLen[%d]", nResponse);
    return ZEB_ERR_NET_EXCHANGE;
  }
  // With too few bytes for the head, the received count is passed on instead, and zeb_dec_msg
  // rejects it as shorter than NET_FRAME_HEAD. If the host closed early, the announced length
  // exceeds nResponse and is rejected there as well.
  const int nFrameLength =
      nResponse >= static_cast<int>(NET_FRAME_HEAD) ? response[1] << 8 | response[2] : nResponse;
  // Goes in as the room in recv and comes back as the length of the text, which is at most
  // iRecvBufferSize - 1 because the zero byte is counted in the room.
  int nText = iRecvBufferSize;
  if (int iDecrypt =
          crypto.zeb_dec_msg(&nText, nFrameLength, nResponse, info, &session, recv.data(), response.data());
      iDecrypt != 0)
    return iDecrypt;
  nReceived = nText;
  return 0;
}

int CRunExecute_NetPOS::PlainExchange(SecureBytes& recv, CRun_ProcInfo& info, const std::uint8_t* pSend,
                                      int nSend, int iRecvBufferSize, int& nReceived, Socket& socket) {
  if (SockSend(info, ParaNumber(info, PARA_TimeOut_TranSND), pSend, nSend, socket) != 0)
    return ZEB_ERR_NET_EXCHANGE;
  // The response goes straight into the caller's buffer. SockRecv accepts at most iRecvBufferSize
  // bytes, so the extra zero byte added by Net_Transaction stays in place.
  if (SockRecv(info, iRecvBufferSize, ParaNumber(info, PARA_TimeOut_TranRCV), recv.data(), socket, nReceived,
               ENetFraming::LineEnd) != 0)
    return ZEB_ERR_NET_EXCHANGE;
  return 0;
}

void CRunExecute_NetPOS::RememberAddress(CRun_ProcInfo& info, const SNetAddress& address) {
  // The domain and the address are stored as a pair: GETHOSTBYNAME trusts the stored address only
  // while the previous domain equals the current one.
  info.Para().SetPara(m_iDomainPreviousID, info.Para().GetPara(m_iDomainID), 0);
  info.Para().SetPara(m_iAddressID, address.szAddress, 0);
}

int CRunExecute_NetPOS::SocketGetAddress(CRun_ProcInfo& info, SNetAddress& address) {
  address = SNetAddress{};
  const std::string szDomain = info.Para().GetPara(m_iDomainID);
  if (GETHOSTBYNAME(info, szDomain, address.szAddress)) {
    NoticeTestServer(szDomain);
  } else {
    // The lookup failed, so the address that worked last is tried. GETHOSTBYNAME has already
    // cleared it if the domain changed, so this can't lead to the host of an earlier domain.
    address.szAddress = info.Para().GetPara(m_iAddressID);
    if (address.szAddress.empty()) {
      info.ReportError(kUnit, "CRunExecute_NetPOS::SocketGetAddress", __LINE__,
                       "[Error : Domain -> IP Convert.] Domain[%s], DomainPrevious[%s], IP[%s]",
                       szDomain.c_str(), info.Para().GetPara(m_iDomainPreviousID).c_str(),
                       address.szAddress.c_str());
      return ZEB_ERR_NET_ADDRESS;
    }
    WriteLog(LOG_SY, "[Net] IP : inet_addr(%s)", address.szAddress.c_str());
    NoticeTestServer(address.szAddress);
  }
  address.uPort = static_cast<std::uint16_t>(ParaNumber(info, m_iPortID));
  WriteLog(LOG_SY, "[Connection Info] IP[%s], PORT[%d]", address.szAddress.c_str(), address.uPort);
  return 0;
}

bool CRunExecute_NetPOS::GETHOSTBYNAME(CRun_ProcInfo& info, const std::string& szDomain,
                                       std::string& szAddress) {
  WriteLog(LOG_SY, "%s", "[Net] GETHOSTBYNAME::Begin");
  const std::string szPrevious = info.Para().GetPara(m_iDomainPreviousID);
  const std::string szCached = info.Para().GetPara(m_iAddressID);
  std::optional<std::string> resolved;
  // The stored address is used only when this is not the first lookup of the process, the domain
  // is unchanged and an address exists. Otherwise the name itself is looked up.
  if (!g_bResolveByNamePending && SameText(szPrevious, szDomain) && !szCached.empty()) {
    WriteLog(LOG_SY, "[Net] IP : gethostbyname(%s)", szCached.c_str());
    resolved = zeb::platform::ResolveIPv4(szCached);
  } else {
    g_bResolveByNamePending = false;
    // A changed domain makes the address that worked for the old one useless.
    if (!SameText(szPrevious, szDomain)) info.Para().SetPara(m_iAddressID, "", 0);
    WriteLog(LOG_SY, "[Net] Domain : gethostbyname(%s)", szDomain.c_str());
    resolved = zeb::platform::ResolveIPv4(szDomain);
  }
  WriteLog(LOG_SY, "%s", "[Net] GETHOSTBYNAME::End");
  // szAddress is left as it was on failure; the caller decides on the fallback.
  if (resolved) szAddress = *resolved;
  return resolved.has_value();
}

int CRunExecute_NetPOS::SocketOpen(const SNetAddress& address, int iTimeoutMs, CRun_ProcInfo& info,
                                   Socket& socket) {
  static constexpr const char* kFunc = "SocketOpen";
  if (const int iError = socket.Open(); iError != 0) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Invalid.] WSAGetLastError[%d]", iError);
    return ZEB_ERR_NET_SOCKET;
  }
  int iError = 0;
  const SocketWait eWait = socket.Connect(address.szAddress, address.uPort, iTimeoutMs, info.bStop, iError);
  // A refusal is reported when it comes, not after the whole time-out.
  switch (eWait) {
  case SocketWait::Done:
    return 0;
  case SocketWait::TimedOut:
    // The time-out is logged with number 0 and is told apart by its [Timeout] mark; the three
    // failures share one result.
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Connect.] [Timeout]WSAGetLastError[%d]", 0);
    break;
  case SocketWait::Stopped:
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Connect.] [select]WSAGetLastError[%d]",
                     WaitError(eWait, iError));
    break;
  case SocketWait::Failed:
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Connect.] [connect]WSAGetLastError[%d]",
                     iError);
    break;
  }
  return ZEB_ERR_NET_CONNECT;
}

int CRunExecute_NetPOS::SockSend(CRun_ProcInfo& info, int iTimeoutMs, const std::uint8_t* pData, int nLength,
                                 Socket& socket) {
  static constexpr const char* kFunc = "SockSend";
  WriteLog(LOG_SY, "[Sock] Send Begin, SendDataSize[%d]", nLength);
  if (const int iError = socket.SetSendTimeout(iTimeoutMs); iError != 0) {
    info.ReportError(kUnit, kFunc, __LINE__,
                     "[Error : Socket setsockopt.] Set Send Timeout Fail, WSAGetLastError[%d]", iError);
    return ZEB_ERR_NET_SEND_TIMEOUT;
  }
  std::size_t nSent = 0;
  int iError = 0;
  const SocketWait eWait = socket.Send(pData, static_cast<std::size_t>(nLength), info.bStop, nSent, iError);
  // Only a failure is reported with a system error. A time-out or a stop passes on to the count of
  // sent bytes below.
  if (eWait == SocketWait::Failed) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Send.] WSAGetLastError[%d]", iError);
    return ZEB_ERR_NET_SEND;
  }
  WriteLog(LOG_SY, "[Sock] Send End, SendDataSize[%d]", static_cast<int>(nSent));
  // A partial send is an error: with 300 bytes to send and 200 sent, the host would be left with a
  // cut request.
  return nSent == static_cast<std::size_t>(nLength) ? ZEB_OK : ZEB_ERR_NET_SEND;
}

int CRunExecute_NetPOS::SockRecv(CRun_ProcInfo& info, int iBufferSize, int iTimeoutMs, std::uint8_t* pBuffer,
                                 Socket& socket, int& nLength, ENetFraming eFraming) {
  static constexpr const char* kFunc = "SockRecv";
  nLength = 0;
  WriteLog(LOG_SY, "[Sock] Recv Begin, RecvBufSize[%d]", iBufferSize);
  if (const int iError = socket.SetRecvTimeout(iTimeoutMs); iError != 0) {
    info.ReportError(kUnit, kFunc, __LINE__,
                     "[Error : Socket setsockopt.] Set Recv Timeout Fail, WSAGetLastError[%d]", iError);
    return ZEB_ERR_NET_RECV_TIMEOUT;
  }
  // A response may come in several pieces: they are gathered until the
  // framing says it is whole, the host closes, or the time-out passes.
  SecureBytes piece(RECV_PIECE);
  std::size_t nTotal = 0;
  for (;;) {
    std::size_t nPiece = 0;
    int iError = 0;
    const SocketWait eWait = socket.Recv(piece.data(), piece.size(), info.bStop, nPiece, iError);
    if (eWait != SocketWait::Done) {
      info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Recv.] WSAGetLastError[%d]",
                       WaitError(eWait, iError));
      nLength = static_cast<int>(nTotal); // what came before, for the caller's report
      return ZEB_ERR_NET_RECV;
    }
    // Zero bytes mean the host has closed. That ends the response without an error, even if the
    // framing is not satisfied, so nLength may be short or 0.
    if (nPiece == 0) break;
    // Checked before the copy, so pBuffer is never written past iBufferSize. With room for 10240
    // and 8192 bytes gathered, a piece of 2048 still fits and one of 2049 is refused. nLength
    // stays 0 in that case.
    if (nTotal + nPiece > static_cast<std::size_t>(iBufferSize)) {
      info.ReportError(kUnit, kFunc, __LINE__, "[Error : Socket Recv Overflow.] 수신데이터 크기[%d]",
                       static_cast<int>(nTotal + nPiece));
      return ZEB_ERR_NET_RECV_OVERFLOW;
    }
    std::memcpy(pBuffer + nTotal, piece.data(), nPiece);
    nTotal += nPiece;
    if (IsWhole(eFraming, pBuffer, nTotal)) break;
  }
  nLength = static_cast<int>(nTotal);
  WriteLog(LOG_SY, "[Sock] Recv End, RecvBufSize[%d], RecvDataSize[%d]", iBufferSize, nLength);
  return 0;
}

void CRunExecute_NetPOS::SocketClose(CRun_ProcInfo& info, Socket& socket) {
  if (const int iError = socket.Close(); iError != 0)
    info.ReportError(kUnit, "SocketClose", __LINE__, "[Error : Socket Close.] WSAGetLastError[%d]", iError);
}
