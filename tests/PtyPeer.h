// A pseudo-terminal for the serial tests: the module opens the slave by its
// path, the test speaks through the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Platform.h"
#include "support/Encoders.h"

namespace ptytest {

// Generous bound for anything the peer waits for; only catches hangs.
constexpr int kPatienceMs = 10000;

class CPty {
public:
  CPty() {
    char szName[256] = {};
    if (::openpty(&m_master, &m_slave, szName, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    m_szSlavePath = szName;
  }
  ~CPty() {
    CloseMaster();
    ::close(m_slave);
  }
  CPty(const CPty&) = delete;
  CPty& operator=(const CPty&) = delete;

  const std::string& SlavePath() const { return m_szSlavePath; }
  int Master() const { return m_master; }

  void CloseMaster() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
  }

  // Packet mode: every read starts with a status byte, and changes of the
  // slave's line show up as status bytes of their own.
  void UsePacketMode() {
    int iOn = 1;
    ::ioctl(m_master, TIOCPKT, &iOn);
    m_bPacketMode = true;
  }

  // Blocks until the slave's line turns raw (its XON/XOFF flow control is
  // switched off), after which bytes reach the reader unchanged.
  bool WaitForRawMode() {
    const std::uint64_t iDeadline = zeb::platform::MonotonicMs() + kPatienceMs;
    for (;;) {
      std::uint8_t packet[256];
      if (!WaitReadable(iDeadline)) return false;
      const ssize_t n = ::read(m_master, packet, sizeof packet);
      if (n <= 0) continue;
      if (packet[0] & TIOCPKT_NOSTOP) return true;
      if (packet[0] == TIOCPKT_DATA) m_pending.append(reinterpret_cast<char*>(packet) + 1, n - 1);
    }
  }

  void Send(const std::string& bytes) {
    std::size_t nDone = 0;
    while (nDone < bytes.size()) {
      const ssize_t n = ::write(m_master, bytes.data() + nDone, bytes.size() - nDone);
      if (n <= 0) throw std::runtime_error("pty write failed");
      nDone += static_cast<std::size_t>(n);
    }
  }

  // Exactly n bytes, or what came before the patience ran out.
  std::string Receive(std::size_t n) {
    const std::uint64_t iDeadline = zeb::platform::MonotonicMs() + kPatienceMs;
    while (m_pending.size() < n && ReadSome(iDeadline)) {
    }
    return Take(std::min(n, m_pending.size()));
  }

  // A frame from STX to LRC.
  std::string ReceiveFrame() {
    const std::uint64_t iDeadline = zeb::platform::MonotonicMs() + kPatienceMs;
    for (;;) {
      const std::size_t iETX = m_pending.find('\x03');
      if (iETX != std::string::npos && iETX + 1 < m_pending.size()) return Take(iETX + 2);
      if (!ReadSome(iDeadline)) return Take(m_pending.size());
    }
  }

  // Whatever arrives within iMs.
  std::string ReceiveFor(int iMs) {
    const std::uint64_t iDeadline = zeb::platform::MonotonicMs() + iMs;
    while (ReadSome(iDeadline)) {
    }
    return Take(m_pending.size());
  }

  speed_t Speed() const {
    termios line{};
    ::tcgetattr(m_master, &line);
    return ::cfgetospeed(&line);
  }

  termios Line() const {
    termios line{};
    ::tcgetattr(m_master, &line);
    return line;
  }

private:
  bool WaitReadable(std::uint64_t iDeadline) {
    const std::uint64_t iNow = zeb::platform::MonotonicMs();
    if (iNow >= iDeadline) return false;
    pollfd readable{m_master, POLLIN, 0};
    return ::poll(&readable, 1, static_cast<int>(iDeadline - iNow)) > 0 && (readable.revents & POLLIN);
  }

  bool ReadSome(std::uint64_t iDeadline) {
    if (!WaitReadable(iDeadline)) return false;
    char chunk[4096];
    const ssize_t n = ::read(m_master, chunk, sizeof chunk);
    if (n <= 0) return false; // the slave is closed
    if (!m_bPacketMode) {
      m_pending.append(chunk, static_cast<std::size_t>(n));
    } else if (chunk[0] == TIOCPKT_DATA) {
      m_pending.append(chunk + 1, static_cast<std::size_t>(n - 1));
    }
    return true;
  }

  std::string Take(std::size_t n) {
    std::string taken = m_pending.substr(0, n);
    m_pending.erase(0, n);
    return taken;
  }

  int m_master = -1;
  // Held open so that the master never reads as hung up while the module
  // has the port closed.
  int m_slave = -1;
  std::string m_szSlavePath;
  std::string m_pending;
  bool m_bPacketMode = false;
};

// STX, text, ETX and the LRC over text and ETX; a wrong LRC on request.
inline std::string Frame(const std::string& szText, bool bGoodLRC = true) {
  std::string frame = "\x02" + szText + "\x03";
  const std::uint8_t cLRC = XorCheck(frame.data() + 1, frame.size() - 1);
  frame += static_cast<char>(bGoodLRC ? cLRC : cLRC ^ 0x01);
  return frame;
}

} // namespace ptytest
