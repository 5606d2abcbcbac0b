/*
 * Runs an IPv4 TCP connection on a non-blocking socket whose waits can be cut short from another
 * thread. Connect, Send and Recv first try the system call and go to WaitFor only when it would
 * block; WaitFor polls the socket together with a wake pipe, under a deadline and a stop flag. To
 * stop a wait, set the flag first and then call Wake, because the flag is what WaitFor checks
 * after waking. The pipe lives as long as the object and outlasts Close and Open.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeb::platform {

namespace {

// A negative time counts as 0, since the cast to unsigned would make it enormous.
Deadline DeadlineAfter(int iMs) { return Deadline(static_cast<std::uint64_t>(iMs > 0 ? iMs : 0)); }

// The kernel's own time-out as well, so that a blocking use of the socket
// would be bounded too.
int SetKernelTimeout(int fd, int iOption, int iMs) {
  timeval tv{};
  tv.tv_sec = iMs > 0 ? iMs / 1000 : 0;
  // The part below a second goes into tv_usec, which has to stay under 1000000: 1500 ms becomes 1
  // s and 500000 us.
  tv.tv_usec = iMs > 0 ? (iMs % 1000) * 1000 : 0;
  return ::setsockopt(fd, SOL_SOCKET, iOption, &tv, sizeof tv) == 0 ? 0 : errno;
}

} // namespace

// POSIX sockets need no start.
int SocketServiceStart() { return 0; }
void SocketServiceStop() {}

std::optional<std::string> ResolveIPv4(const std::string& szHost) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* pList = nullptr;
  if (szHost.empty() || ::getaddrinfo(szHost.c_str(), nullptr, &hints, &pList) != 0 || pList == nullptr)
    return std::nullopt;
  char szDotted[INET_ADDRSTRLEN] = {};
  const auto* pAddress = reinterpret_cast<const sockaddr_in*>(pList->ai_addr);
  // The first address is written out as text here because it lies in the list, which is freed
  // next.
  const bool bOk = ::inet_ntop(AF_INET, &pAddress->sin_addr, szDotted, sizeof szDotted) != nullptr;
  ::freeaddrinfo(pList);
  if (!bOk) return std::nullopt;
  return std::string(szDotted);
}

bool IsConnectionRefused(int iError) { return iError == ECONNREFUSED; }

Socket::Socket() {
  // Without a pipe both ends are -1: Wake does nothing and WaitFor polls the socket alone, so a
  // stop is noticed only when poll returns for another reason.
  if (::pipe2(m_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) m_wakeFds[0] = m_wakeFds[1] = -1;
}

Socket::~Socket() {
  Close();
  for (int fd : m_wakeFds)
    if (fd >= 0) ::close(fd);
}

void Socket::Wake() {
  const char cByte = 0;
  // A full pipe wakes the wait as well: a failed write loses nothing.
  while (m_wakeFds[1] >= 0 && ::write(m_wakeFds[1], &cByte, 1) < 0 && errno == EINTR) {
  }
}

int Socket::Open() {
  Close();
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  return m_fd >= 0 ? 0 : errno;
}

bool Socket::IsOpen() const { return m_fd >= 0; }

// iError is set only for Failed. A wake without the stop flag just starts another round, and the
// remaining time is asked for again each time, so wakes and signals do not lengthen the wait.
SocketWait Socket::WaitFor(short iEvents, const Deadline& deadline, const std::atomic<bool>& bStop,
                           int& iError) {
  for (;;) {
    if (bStop) return SocketWait::Stopped;
    pollfd entries[2] = {{m_fd, iEvents, 0}, {m_wakeFds[0], POLLIN, 0}};
    const int iReady = ::poll(entries, m_wakeFds[0] >= 0 ? 2 : 1, deadline.RemainingTimeoutMs());
    if (iReady < 0 && errno == EINTR) continue;
    if (iReady < 0) {
      iError = errno;
      return SocketWait::Failed;
    }
    if (iReady == 0) return SocketWait::TimedOut;
    // The pipe has to be emptied, or the byte left in it would make each later poll return at
    // once.
    if (entries[1].revents != 0) {
      char buffer[64];
      while (::read(m_wakeFds[0], buffer, sizeof buffer) > 0) {
      }
    }
    // Errors and hang-ups are reported by the operation that follows.
    if (entries[0].revents != 0) return SocketWait::Done;
  }
}

// Needs a socket from Open and a dotted address, such as ResolveIPv4 returns; a host name gives
// EINVAL.
SocketWait Socket::Connect(const std::string& szAddress, std::uint16_t uPort, int iTimeoutMs,
                           const std::atomic<bool>& bStop, int& iError) {
  iError = 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uPort);
  if (::inet_pton(AF_INET, szAddress.c_str(), &address.sin_addr) != 1) {
    iError = EINVAL;
    return SocketWait::Failed;
  }
  if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return SocketWait::Done;
  if (errno != EINPROGRESS) {
    iError = errno;
    return SocketWait::Failed;
  }
  const SocketWait eWait = WaitFor(POLLOUT, DeadlineAfter(iTimeoutMs), bStop, iError);
  if (eWait != SocketWait::Done) return eWait;
  socklen_t nLength = sizeof iError;
  // A socket becomes writable when the connect has failed too, so only SO_ERROR tells the outcome;
  // 0 means connected.
  if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &iError, &nLength) != 0) iError = errno;
  return iError == 0 ? SocketWait::Done : SocketWait::Failed;
}

int Socket::SetSendTimeout(int iMs) {
  // The deadline is fixed here and not renewed by Send, so successive sends share it until the
  // next call of this method.
  m_sendDeadline = DeadlineAfter(iMs);
  return SetKernelTimeout(m_fd, SO_SNDTIMEO, iMs);
}

int Socket::SetRecvTimeout(int iMs) {
  m_recvDeadline = DeadlineAfter(iMs);
  return SetKernelTimeout(m_fd, SO_RCVTIMEO, iMs);
}

// nSent counts the bytes handed to the kernel and stays valid when the result is a stop, time-out
// or failure. The stop flag is looked at only when the socket would block.
SocketWait Socket::Send(const void* pData, std::size_t nSize, const std::atomic<bool>& bStop,
                        std::size_t& nSent, int& iError) {
  nSent = 0;
  iError = 0;
  const auto* p = static_cast<const std::uint8_t*>(pData);
  while (nSent < nSize) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which would by default end the process.
    const ssize_t n = ::send(m_fd, p + nSent, nSize - nSent, MSG_NOSIGNAL);
    if (n > 0) {
      nSent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      iError = errno;
      return SocketWait::Failed;
    }
    const SocketWait eWait = WaitFor(POLLOUT, m_sendDeadline, bStop, iError);
    if (eWait != SocketWait::Done) return eWait;
  }
  return SocketWait::Done;
}

// One successful receive ends the call, so fewer bytes than nSize may arrive. Done with nReceived
// 0 means, for a non-empty buffer, that the peer has closed its side.
SocketWait Socket::Recv(void* pBuffer, std::size_t nSize, const std::atomic<bool>& bStop,
                        std::size_t& nReceived, int& iError) {
  nReceived = 0;
  iError = 0;
  for (;;) {
    const ssize_t n = ::recv(m_fd, pBuffer, nSize, 0);
    if (n >= 0) {
      nReceived = static_cast<std::size_t>(n);
      return SocketWait::Done;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      iError = errno;
      return SocketWait::Failed;
    }
    const SocketWait eWait = WaitFor(POLLIN, m_recvDeadline, bStop, iError);
    if (eWait != SocketWait::Done) return eWait;
  }
}

int Socket::Close() {
  if (m_fd < 0) return 0;
  const int iResult = ::close(m_fd) == 0 ? 0 : errno;
  // Forgotten even when close reports an error, so the same number, which may by then belong to
  // another file, is not closed twice.
  m_fd = -1;
  return iResult;
}

} // namespace zeb::platform
