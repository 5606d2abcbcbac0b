// TCP over Winsock 2.2: a non-blocking socket whose waits block in
// WSAWaitForMultipleEvents on the socket's network events and a wake event,
// with the remaining time as the time-out. The header's descriptor fields
// hold the SOCKET and the wake event: Windows handles are 32-bit values in
// every process.
#include "platform/Socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace zeb::platform {

namespace {

// A negative time counts as 0; cast straight to unsigned, -1 would become an enormous wait.
Deadline DeadlineAfter(int iMs) { return Deadline(static_cast<std::uint64_t>(iMs > 0 ? iMs : 0)); }

// Going through unsigned keeps a value with the top bit set from being sign-extended to 64 bits.
// Events are sign-extended instead, which is how Windows widens a 32-bit handle.
SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }
WSAEVENT AsEvent(int iValue) { return reinterpret_cast<WSAEVENT>(static_cast<std::intptr_t>(iValue)); }

// The system's own time-out as well, so that a blocking use of the socket
// would be bounded too.
int SetKernelTimeout(int fd, int iOption, int iMs) {
  // Winsock takes these options as a DWORD of milliseconds, and 0 means no time-out at all.
  const DWORD dwMs = iMs > 0 ? static_cast<DWORD>(iMs) : 0;
  return ::setsockopt(AsSocket(fd), SOL_SOCKET, iOption, reinterpret_cast<const char*>(&dwMs), sizeof dwMs) ==
                 0
             ? 0
             : ::WSAGetLastError();
}

bool WouldBlock(int iError) { return iError == WSAEWOULDBLOCK || iError == WSAEINPROGRESS; }

} // namespace

int SocketServiceStart() {
  WSADATA data{};
  // WSAStartup returns its error code directly; WSAGetLastError cannot be used before it has
  // succeeded. Each successful start needs its own SocketServiceStop.
  return ::WSAStartup(MAKEWORD(2, 2), &data);
}

void SocketServiceStop() { ::WSACleanup(); }

std::optional<std::string> ResolveIPv4(const std::string& szHost) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* pList = nullptr;
  // An empty name is refused first, because Winsock would resolve it to this computer's own
  // addresses.
  if (szHost.empty() || ::getaddrinfo(szHost.c_str(), nullptr, &hints, &pList) != 0 || pList == nullptr)
    return std::nullopt;
  char szDotted[INET_ADDRSTRLEN] = {};
  // The AF_INET hint makes the cast valid. Only the first address of the list is used, in the
  // dotted form that Connect parses.
  auto* pAddress = reinterpret_cast<sockaddr_in*>(pList->ai_addr);
  const bool bOk = ::inet_ntop(AF_INET, &pAddress->sin_addr, szDotted, sizeof szDotted) != nullptr;
  ::freeaddrinfo(pList);
  if (!bOk) return std::nullopt;
  return std::string(szDotted);
}

bool IsConnectionRefused(int iError) { return iError == WSAECONNREFUSED; }

Socket::Socket() {
  // The wake event belongs to the object, not to the connection, so it outlives Open and Close. If
  // it cannot be made, -1 is stored and waits go on without it, noticing a stop only when they
  // next look at bStop.
  WSAEVENT hWake = ::WSACreateEvent();
  m_wakeFds[0] = hWake == WSA_INVALID_EVENT ? -1 : static_cast<int>(reinterpret_cast<std::intptr_t>(hWake));
}

Socket::~Socket() {
  Close();
  if (m_wakeFds[0] != -1) ::WSACloseEvent(AsEvent(m_wakeFds[0]));
}

// The event stays set until a wait resets it, so a call made just before the wait begins is not
// lost. It only makes WaitFor look at bStop again: set bStop first, then call this, or the wait
// goes back to sleep.
void Socket::Wake() {
  if (m_wakeFds[0] != -1) ::WSASetEvent(AsEvent(m_wakeFds[0]));
}

int Socket::Open() {
  Close();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return ::WSAGetLastError();
  u_long ulNonBlocking = 1;
  if (::ioctlsocket(s, FIONBIO, &ulNonBlocking) != 0) {
    // The error is saved before closesocket can overwrite it. m_fd is still -1 here, so a failed
    // Open leaves the object closed.
    const int iError = ::WSAGetLastError();
    ::closesocket(s);
    return iError;
  }
  m_fd = static_cast<int>(s);
  return 0;
}

bool Socket::IsOpen() const { return m_fd != -1; }

// Sleeps until the socket is ready, bStop is seen, the deadline passes or a call fails. Done
// promises only that something happened on the socket; the caller repeats its operation or asks
// for SO_ERROR to learn what. iError is written only for Failed.
SocketWait Socket::WaitFor(short iEvents, const Deadline& deadline, const std::atomic<bool>& bStop,
                           int& iError) {
  // FD_CLOSE is in both sets so that a hang-up ends either kind of wait. FD_CONNECT serves
  // Connect, which waits with POLLOUT as Send does.
  const long lNetwork = (iEvents & POLLOUT) != 0 ? FD_WRITE | FD_CONNECT | FD_CLOSE : FD_READ | FD_CLOSE;
  WSAEVENT hReady = ::WSACreateEvent();
  if (hReady == WSA_INVALID_EVENT) {
    iError = ::WSAGetLastError();
    return SocketWait::Failed;
  }
  SocketWait eResult = SocketWait::Done;
  for (;;) {
    // Tested on every pass before sleeping, so a stop already requested wins over a socket that is
    // ready.
    if (bStop) {
      eResult = SocketWait::Stopped;
      break;
    }
    // Selecting again records what is already there (bytes, room to send).
    if (::WSAEventSelect(AsSocket(m_fd), hReady, lNetwork) != 0) {
      iError = ::WSAGetLastError();
      eResult = SocketWait::Failed;
      break;
    }
    WSAEVENT events[2] = {hReady, AsEvent(m_wakeFds[0])};
    // Without a wake event the count of 1 keeps the unusable second entry out of the wait.
    const DWORD dwCount = m_wakeFds[0] != -1 ? 2 : 1;
    // The remaining time is computed anew on each pass, so wake-ups do not lengthen the whole
    // wait.
    const DWORD dwWoken = ::WSAWaitForMultipleEvents(
        dwCount, events, FALSE, static_cast<DWORD>(deadline.RemainingTimeoutMs()), FALSE);
    if (dwWoken == WSA_WAIT_TIMEOUT) {
      if (!deadline.Passed()) continue; // the wait's time-out is capped
      eResult = SocketWait::TimedOut;
      break;
    }
    if (dwWoken == WSA_WAIT_EVENT_0 + 1) {
      ::WSAResetEvent(events[1]);
      // The event is manual-reset: left set, it would end every following wait at once and the
      // loop would spin.
      continue;
    }
    if (dwWoken != WSA_WAIT_EVENT_0) {
      iError = ::WSAGetLastError();
      eResult = SocketWait::Failed;
    }
    // Errors and hang-ups are reported by the operation that follows.
    break;
  }
  // Back to a plain non-blocking socket.
  ::WSAEventSelect(AsSocket(m_fd), nullptr, 0);
  u_long ulNonBlocking = 1;
  ::ioctlsocket(AsSocket(m_fd), FIONBIO, &ulNonBlocking);
  ::WSACloseEvent(hReady);
  return eResult;
}

SocketWait Socket::Connect(const std::string& szAddress, std::uint16_t uPort, int iTimeoutMs,
                           const std::atomic<bool>& bStop, int& iError) {
  iError = 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uPort);
  if (::inet_pton(AF_INET, szAddress.c_str(), &address.sin_addr) != 1) {
    // inet_pton sets no error code for malformed text, so one is supplied here. Host names must go
    // through ResolveIPv4 first.
    iError = WSAEINVAL;
    return SocketWait::Failed;
  }
  if (::connect(AsSocket(m_fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return SocketWait::Done;
  // A non-blocking connect normally reports WSAEWOULDBLOCK while the handshake goes on; other
  // errors are final.
  if (!WouldBlock(::WSAGetLastError())) {
    iError = ::WSAGetLastError();
    return SocketWait::Failed;
  }
  const SocketWait eWait = WaitFor(POLLOUT, DeadlineAfter(iTimeoutMs), bStop, iError);
  if (eWait != SocketWait::Done) return eWait;
  // The wait also ends when the attempt has failed, so SO_ERROR decides: 0 is connected,
  // WSAECONNREFUSED for example becomes Failed.
  int nLength = sizeof iError;
  if (::getsockopt(AsSocket(m_fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&iError), &nLength) != 0)
    iError = ::WSAGetLastError();
  return iError == 0 ? SocketWait::Done : SocketWait::Failed;
}

int Socket::SetSendTimeout(int iMs) {
  // The time is set here and not renewed by Send: all sends up to the next call share it.
  // SetRecvTimeout does the same for Recv.
  m_sendDeadline = DeadlineAfter(iMs);
  return SetKernelTimeout(m_fd, SO_SNDTIMEO, iMs);
}

int Socket::SetRecvTimeout(int iMs) {
  m_recvDeadline = DeadlineAfter(iMs);
  return SetKernelTimeout(m_fd, SO_RCVTIMEO, iMs);
}

SocketWait Socket::Send(const void* pData, std::size_t nSize, const std::atomic<bool>& bStop,
                        std::size_t& nSent, int& iError) {
  nSent = 0;
  iError = 0;
  const auto* p = static_cast<const char*>(pData);
  while (nSent < nSize) {
    const std::size_t nLeft = nSize - nSent;
    // The length parameter is an int, so larger blocks go out in pieces of at most 0x40000000
    // bytes. nSent counts what was accepted, also when a later piece fails, times out or is
    // stopped.
    const int n =
        ::send(AsSocket(m_fd), p + nSent, nLeft > 0x40000000u ? 0x40000000 : static_cast<int>(nLeft), 0);
    if (n > 0) {
      nSent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && !WouldBlock(::WSAGetLastError())) {
      iError = ::WSAGetLastError();
      return SocketWait::Failed;
    }
    // The deadline and bStop are looked at only when the system takes no more data.
    const SocketWait eWait = WaitFor(POLLOUT, m_sendDeadline, bStop, iError);
    if (eWait != SocketWait::Done) return eWait;
  }
  return SocketWait::Done;
}

// Returns after the first successful read, which may hold fewer bytes than asked for. Done with
// nReceived = 0 for a non-empty buffer means the peer has closed its side.
SocketWait Socket::Recv(void* pBuffer, std::size_t nSize, const std::atomic<bool>& bStop,
                        std::size_t& nReceived, int& iError) {
  nReceived = 0;
  iError = 0;
  for (;;) {
    const int n = ::recv(AsSocket(m_fd), static_cast<char*>(pBuffer),
                         nSize > 0x40000000u ? 0x40000000 : static_cast<int>(nSize), 0);
    if (n >= 0) {
      nReceived = static_cast<std::size_t>(n);
      return SocketWait::Done;
    }
    if (!WouldBlock(::WSAGetLastError())) {
      iError = ::WSAGetLastError();
      return SocketWait::Failed;
    }
    const SocketWait eWait = WaitFor(POLLIN, m_recvDeadline, bStop, iError);
    if (eWait != SocketWait::Done) return eWait;
  }
}

int Socket::Close() {
  if (m_fd == -1) return 0;
  const int iResult = ::closesocket(AsSocket(m_fd)) == 0 ? 0 : ::WSAGetLastError();
  // Cleared even when closesocket fails, so the same handle is not closed twice and a repeated
  // Close returns 0.
  m_fd = -1;
  return iResult;
}

} // namespace zeb::platform
