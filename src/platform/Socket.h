// A TCP connection to a host over IPv4, for one request and its response:
// the host's address by name, a connect that gives up after a time-out,
// sends and receives that wait at most their time-out and notice the
// caller's stop flag. Waits block on the socket with the remaining time;
// nothing polls in a loop. One backend per operating system (posix/ now).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace zeb::platform {

// The system's socket service for one user of it: 0 or the system error
// (nothing to start on some systems). Every successful start is matched by
// one stop.
int SocketServiceStart();
void SocketServiceStop();

// The first IPv4 address of a host name or of a dotted address text, as
// dotted text; nothing when the name cannot be resolved. Safe to call from
// several threads at once.
std::optional<std::string> ResolveIPv4(const std::string& szHost);

// The system error number of a connection the host refused.
bool IsConnectionRefused(int iError);

enum class SocketWait {
  Done,     // the operation completed
  TimedOut, // the time-out passed first
  Stopped,  // the stop flag was set
  Failed,   // the system reported an error; the error number is set
};

class Socket {
public:
  // Makes the means by which Wake ends a wait; no connection yet.
  Socket();
  ~Socket(); // closes
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Every call below that can fail returns 0 or the system error number
  // unless it says otherwise.

  // Makes a TCP stream socket for IPv4.
  int Open();
  bool IsOpen() const;

  // Connects to the dotted address and port within iTimeoutMs. Failed
  // carries the error of the attempt (a refusal among them); a dotted text
  // that is no address fails with an invalid-argument error.
  SocketWait Connect(const std::string& szAddress, std::uint16_t uPort, int iTimeoutMs,
                     const std::atomic<bool>& bStop, int& iError);

  // Starts a time-out of iMs milliseconds (0 or less: no waiting) for the
  // sends, or the receives, that follow: together they wait no longer than
  // that, counted from this call.
  int SetSendTimeout(int iMs);
  int SetRecvTimeout(int iMs);

  // Sends the bytes, waiting for room while the send time-out lasts. nSent
  // tells how many went out, also when it ends early; the stop flag is
  // looked at before every wait.
  SocketWait Send(const void* pData, std::size_t nSize, const std::atomic<bool>& bStop, std::size_t& nSent,
                  int& iError);

  // Waits for bytes while the receive time-out lasts and takes what is
  // there, at most nSize; nReceived is 0 when the host closed the
  // connection.
  SocketWait Recv(void* pBuffer, std::size_t nSize, const std::atomic<bool>& bStop, std::size_t& nReceived,
                  int& iError);

  // Ends the connection.
  int Close();

  // Any thread, for the life of the object: a running wait looks at the
  // stop flag again.
  void Wake();

private:
  SocketWait WaitFor(short iEvents, const Deadline& deadline, const std::atomic<bool>& bStop, int& iError);

  int m_fd = -1;
  int m_wakeFds[2] = {-1, -1}; // a pipe: Wake writes, waits read
  Deadline m_sendDeadline{0};
  Deadline m_recvDeadline{0};
};

} // namespace zeb::platform
