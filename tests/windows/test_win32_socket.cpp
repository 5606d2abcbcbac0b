// The host link's sockets on Winsock over loopback: a connection, bytes
// both ways, the host closing, a refused connect, a receive that times out
// and a wait that a wake with the stop flag set ends.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Socket.h"

namespace {

using zeb::platform::Socket;
using zeb::platform::SocketWait;

constexpr int kGenerous = 20000; // only to catch a hang

// A listening socket on 127.0.0.1 with a port of the system's choice.
class CListener {
public:
  // The address starts zeroed, so bind gets port 0 and the system picks a free one. getsockname
  // must come after bind to learn which, and ntohs turns it into host byte order for Port.
  CListener() {
    m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_socket, 1);
    int nLength = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &nLength);
    m_uPort = ntohs(address.sin_port);
  }
  ~CListener() { ::closesocket(m_socket); }
  std::uint16_t Port() const { return m_uPort; }
  // Blocks until a connection is there. The caller has to close the returned socket.
  SOCKET Accept() { return ::accept(m_socket, nullptr, nullptr); }

private:
  SOCKET m_socket;
  std::uint16_t m_uPort = 0;
};

class Win32Socket : public ::testing::Test {
protected:
  // Winsock has to be started before any socket is made. The sockets are locals of the test
  // bodies, so they are gone before TearDown stops it.
  void SetUp() override { ASSERT_EQ(zeb::platform::SocketServiceStart(), 0); }
  void TearDown() override { zeb::platform::SocketServiceStop(); }

  // Opens the socket as well, so callers pass one that is not open yet.
  SocketWait Connect(Socket& socket, std::uint16_t uPort, int& iError) {
    EXPECT_EQ(socket.Open(), 0);
    return socket.Connect("127.0.0.1", uPort, kGenerous, m_bStop, iError);
  }

  // Handed to each connect, send and receive of the tests. The framework builds a new fixture for
  // each test, so a flag set in one does not reach the next.
  std::atomic<bool> m_bStop{false};
};

} // namespace

TEST_F(Win32Socket, BytesGoBothWaysAndTheHostsCloseReadsAsNothing) {
  CListener listener;
  Socket socket;
  int iError = 0;
  // The system completes the connection through the listen backlog, so connecting before Accept
  // does not block and one thread can play both ends.
  ASSERT_EQ(Connect(socket, listener.Port(), iError), SocketWait::Done) << iError;
  SOCKET peer = listener.Accept();
  ASSERT_NE(peer, INVALID_SOCKET);

  ASSERT_EQ(socket.SetSendTimeout(kGenerous), 0);
  std::size_t nSent = 0;
  EXPECT_EQ(socket.Send("request", 7, m_bStop, nSent, iError), SocketWait::Done);
  EXPECT_EQ(nSent, 7u);
  char received[16] = {};
  EXPECT_EQ(::recv(peer, received, sizeof received, 0), 7);
  // The buffer was zeroed and is longer than the seven bytes, so the text is terminated.
  EXPECT_STREQ(received, "request");

  ::send(peer, "response", 8, 0);
  ::closesocket(peer);
  ASSERT_EQ(socket.SetRecvTimeout(kGenerous), 0);
  std::string text;
  // The buffer of 4 bytes forces the 8 bytes of "response" into at least two receives. The host's
  // close then arrives as Done with zero bytes, not as an error, and that ends the loop.
  for (;;) {
    char buffer[4] = {};
    std::size_t nReceived = 0;
    ASSERT_EQ(socket.Recv(buffer, sizeof buffer, m_bStop, nReceived, iError), SocketWait::Done) << iError;
    if (nReceived == 0) break;
    text.append(buffer, nReceived);
  }
  EXPECT_EQ(text, "response");
  EXPECT_EQ(socket.Close(), 0);
  EXPECT_FALSE(socket.IsOpen());
}

TEST_F(Win32Socket, ARefusedConnectIsNamedSo) {
  std::uint16_t uPort = 0;
  {
    // The inner scope closes the listener before the connect, which leaves a port number nobody
    // listens on.
    CListener closed; // a port that was free a moment ago
    uPort = closed.Port();
  }
  Socket socket;
  int iError = 0;
  EXPECT_EQ(Connect(socket, uPort, iError), SocketWait::Failed);
  EXPECT_TRUE(zeb::platform::IsConnectionRefused(iError)) << iError;
}

TEST_F(Win32Socket, ReceiveTimesOutAndAWakeWithTheStopFlagEndsTheWait) {
  CListener listener;
  Socket socket;
  int iError = 0;
  ASSERT_EQ(Connect(socket, listener.Port(), iError), SocketWait::Done);
  // The peer is accepted but sends nothing, so just the timeout or the wake can end the receives
  // below.
  SOCKET peer = listener.Accept();
  char buffer[8];
  std::size_t nReceived = 0;
  ASSERT_EQ(socket.SetRecvTimeout(100), 0);
  EXPECT_EQ(socket.Recv(buffer, sizeof buffer, m_bStop, nReceived, iError), SocketWait::TimedOut);

  ASSERT_EQ(socket.SetRecvTimeout(kGenerous), 0);
  // The flag is set before the wake, so that the woken wait finds it set. The thread may also run
  // before Recv begins; the result must be Stopped in either order.
  std::thread stopper([&] {
    m_bStop = true;
    socket.Wake();
  });
  EXPECT_EQ(socket.Recv(buffer, sizeof buffer, m_bStop, nReceived, iError), SocketWait::Stopped);
  // Joined before the test ends, as the thread uses the local socket by reference.
  stopper.join();
  ::closesocket(peer);
}

TEST_F(Win32Socket, ResolvesDottedTextAndLocalNames) {
  EXPECT_EQ(zeb::platform::ResolveIPv4("127.0.0.1").value_or(""), "127.0.0.1");
  EXPECT_FALSE(zeb::platform::ResolveIPv4("").has_value());
  Socket socket;
  int iError = 0;
  ASSERT_EQ(socket.Open(), 0);
  // Connect is given a name instead of a dotted address and must fail at once with WSAEINVAL.
  EXPECT_EQ(socket.Connect("no.address", 1, kGenerous, m_bStop, iError), SocketWait::Failed);
  EXPECT_EQ(iError, WSAEINVAL);
}
