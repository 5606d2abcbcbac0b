/*
 * Drives a serial line through a non-blocking POSIX descriptor, after turning a port name into a
 * device path. ReadLineSettings has to come before WriteLineSettings, which edits the settings
 * read there. CreateRelease has to come before a Wait that Release is meant to end, since the two
 * meet in a pipe. Read marks the port lost on a hard error, and the next Wait reports it. Close
 * drops the descriptor, the pipe and the lost mark, so a reopened device needs CreateRelease
 * again.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Platform.h"

namespace zeb::platform {

namespace {

struct SBaudRate {
  std::uint32_t dwRate;
  speed_t speed;
};

// The line speeds the terminal and the devices run at.
constexpr SBaudRate kBaudRates[] = {
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool FindSpeed(std::uint32_t dwBaudRate, speed_t& speed) {
  for (const SBaudRate& row : kBaudRates) {
    if (row.dwRate == dwBaudRate) {
      speed = row.speed;
      return true;
    }
  }
  return false;
}

// "COMn" after an optional "\\.\", n from 1 on; 0 for any other text.
int ComPortNumber(const std::string& szName) {
  static const std::string szDevicePrefix = "\\\\.\\";
  std::string szRest = szName.compare(0, szDevicePrefix.size(), szDevicePrefix) == 0
                           ? szName.substr(szDevicePrefix.size())
                           : szName;
  if (szRest.size() < 4) return 0;
  // Clearing bit 0x20 folds lower case to upper, so "com3" passes like "COM3".
  for (int i = 0; i < 3; ++i)
    if ((szRest[i] & ~0x20) != "COM"[i]) return 0;
  int iNumber = 0;
  for (std::size_t i = 3; i < szRest.size(); ++i) {
    // The limit is tested before the multiplication, so iNumber cannot overflow: 99999 may take
    // one more digit and become 999999, but a further digit gives 0.
    if (szRest[i] < '0' || szRest[i] > '9' || iNumber > 99999) return 0;
    iNumber = iNumber * 10 + (szRest[i] - '0');
  }
  return iNumber;
}

// Bytes must pass unchanged in both directions. With ICRNL left on, a received 0x0D would arrive
// as 0x0A, and with IXON on, the flow control characters would be swallowed.
void MakeRaw(termios& line) {
  line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                         IXOFF | IXANY);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // The hardware handshake stays as the driver has it: a port set up for a
  // terminal that needs RTS/CTS keeps it.
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  // CLOCAL ignores the modem status lines, so a device that raises no carrier can still be used.
  line.c_cflag |= CS8 | CREAD | CLOCAL;
  // A read returns at once with whatever the driver holds.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

} // namespace

// An absolute path passes as it is. COM3 becomes the entry ports/COM3 in the module folder if
// there is one, otherwise /dev/ttyS2, because COM numbers start at 1 and ttyS numbers at 0.
std::string ResolveSerialPortName(const std::string& szPortName) {
  if (!szPortName.empty() && szPortName[0] == '/') return szPortName;
  const int iNumber = ComPortNumber(szPortName);
  if (iNumber < 1) return szPortName;
  const std::string szLink = ModuleFolder() + "ports/COM" + std::to_string(iNumber);
  struct stat st {};
  // lstat looks at the link itself, so a link whose device is absent at the moment still decides
  // the name.
  if (::lstat(szLink.c_str(), &st) == 0) return szLink;
  return "/dev/ttyS" + std::to_string(iNumber - 1);
}

// Accepts a COM name or an absolute path without "." and ".." components. "/dev/ttyS0" is checked
// as "dev" and "ttyS0"; "/dev/../x" fails at its second component. Whether the device exists is
// not tested.
bool IsSerialPortName(const std::string& szPortName) {
  if (ComPortNumber(szPortName) >= 1) return true;
  if (szPortName.size() < 2 || szPortName[0] != '/') return false;
  for (std::size_t iStart = 1; iStart <= szPortName.size();) {
    const std::size_t iEnd = std::min(szPortName.find('/', iStart), szPortName.size());
    const std::string_view component(szPortName.data() + iStart, iEnd - iStart);
    if (component == "." || component == "..") return false;
    iStart = iEnd + 1;
  }
  return true;
}

std::span<const std::uint32_t> SerialBaudRates() {
  // The array is static because the returned span only points into it.
  static const auto rates = [] {
    std::array<std::uint32_t, std::size(kBaudRates)> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = kBaudRates[i].dwRate;
    return list;
  }();
  return rates;
}

// EWOULDBLOCK belongs here because Open returns it when another opener holds the flock.
bool IsSerialAccessDenied(int iError) {
  return iError == EACCES || iError == EBUSY || iError == EPERM || iError == EWOULDBLOCK;
}

// No desktop-wide window message here; the loss is in the log.
void BroadcastLostPort(unsigned) {}

struct SerialDevice::State {
  // The descriptor's life: reads and writes share it, the open and the
  // close hold it alone.
  std::shared_mutex lock;
  std::atomic<int> fd{-1};
  // Both ends are -1 until CreateRelease makes the pipe. They are non-blocking, so draining ends
  // when the pipe is empty and Release cannot hang on a full one.
  int releaseRead = -1;
  int releaseWrite = -1;
  std::atomic<bool> bLost{false};
  // The last settings read from the port or accepted by it; WriteLineSettings works on a copy, so
  // a refused change leaves them as they were.
  termios line{};
  unsigned iWriteTimeoutPerByte = 0;
  const Clock* clock = nullptr;
};

SerialDevice::SerialDevice(const Clock& clock) : m_state(std::make_unique<State>()) {
  m_state->clock = &clock;
}

SerialDevice::~SerialDevice() { Close(); }

int SerialDevice::CreateRelease() {
  std::lock_guard lock(m_state->lock);
  // A second call keeps the existing pipe, which a Wait may be polling.
  if (m_state->releaseRead >= 0) return 0;
  int fds[2];
  if (::pipe(fds) != 0) return errno;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  m_state->releaseRead = fds[0];
  m_state->releaseWrite = fds[1];
  return 0;
}

int SerialDevice::Open(const std::string& szDevicePath) {
  std::lock_guard lock(m_state->lock);
  if (m_state->fd >= 0) return EBUSY;
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the controlling terminal of the process.
  int fd = ::open(szDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // The lock keeps out every opener that locks too, the super-user
  // included; exclusive mode keeps out the other programs.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    const int iError = errno;
    ::close(fd);
    return iError;
  }
  if (::isatty(fd)) ::ioctl(fd, TIOCEXCL);
  m_state->bLost = false;
  m_state->fd = fd;
  return 0;
}

bool SerialDevice::IsOpen() const { return m_state->fd >= 0; }

int SerialDevice::Purge() {
  std::shared_lock lock(m_state->lock);
  return ::tcflush(m_state->fd, TCIOFLUSH) == 0 ? 0 : errno;
}

int SerialDevice::ReadLineSettings() {
  std::lock_guard lock(m_state->lock);
  return ::tcgetattr(m_state->fd, &m_state->line) == 0 ? 0 : errno;
}

int SerialDevice::WriteLineSettings(std::uint32_t dwBaudRate) {
  std::lock_guard lock(m_state->lock);
  speed_t speed{};
  if (!FindSpeed(dwBaudRate, speed)) return EINVAL;
  termios line = m_state->line;
  MakeRaw(line);
  if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0) return errno;
  if (::tcsetattr(m_state->fd, TCSANOW, &line) != 0) return errno;
  // tcsetattr succeeds when any part of the change took effect.
  termios taken{};
  if (::tcgetattr(m_state->fd, &taken) != 0) return errno;
  // Reading the speed back is what detects a driver that kept another rate; the caller then gets
  // EINVAL although tcsetattr reported success.
  if (::cfgetospeed(&taken) != speed || ::cfgetispeed(&taken) != speed) return EINVAL;
  m_state->line = line;
  return 0;
}

void SerialDevice::SetWriteTimeoutPerByte(unsigned iMs) { m_state->iWriteTimeoutPerByte = iMs; }

// Returns nCount when all is written and the count so far when time runs out, but 0 on any
// failure, even after a part went out. The shared lock is held throughout, so Close waits for the
// end of a write.
std::size_t SerialDevice::Write(const void* pData, std::size_t nCount) {
  std::shared_lock lock(m_state->lock);
  const int fd = m_state->fd;
  if (fd < 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(pData);
  // The limit grows with the data: 10 ms per byte and 50 bytes give 500 ms for the whole call. A
  // setting of 0 means no limit, and poll then gets -1. The cast makes the product 64 bits wide.
  const std::uint64_t iLimit = static_cast<std::uint64_t>(m_state->iWriteTimeoutPerByte) * nCount;
  const Deadline deadline(*m_state->clock, iLimit);
  std::size_t nDone = 0;
  while (nDone < nCount) {
    const ssize_t n = ::write(fd, p + nDone, nCount - nDone);
    if (n > 0) {
      nDone += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return 0;
    int iWait = -1;
    if (iLimit > 0) {
      if (deadline.Passed()) return nDone;
      // Computed anew in each round, so interruptions and partial writes do not extend the total
      // time.
      iWait = deadline.RemainingTimeoutMs();
    }
    pollfd writable{fd, POLLOUT, 0};
    const int r = ::poll(&writable, 1, iWait);
    if (r < 0 && errno != EINTR) return 0;
    if (r > 0 && (writable.revents & (POLLERR | POLLHUP | POLLNVAL))) return 0;
  }
  return nDone;
}

int SerialDevice::Pending(std::size_t& nBytes) {
  std::shared_lock lock(m_state->lock);
  int n = 0;
  if (::ioctl(m_state->fd, FIONREAD, &n) != 0) return errno;
  nBytes = n > 0 ? static_cast<std::size_t>(n) : 0;
  return 0;
}

// Returns the byte count, 0 when nothing is waiting, or -1 after marking the port lost.
long SerialDevice::Read(void* pBuffer, std::size_t nSize) {
  std::shared_lock lock(m_state->lock);
  for (;;) {
    const ssize_t n = ::read(m_state->fd, pBuffer, nSize);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    m_state->bLost = true;
    return -1;
  }
}

// Takes no lock: it may block without end, and a shared lock held here would keep Close waiting.
// The waiting thread therefore has to be released and out of this call before the port is closed.
SerialEvent SerialDevice::Wait(int& iError) {
  if (m_state->bLost) {
    iError = EIO;
    return SerialEvent::Lost;
  }
  pollfd watched[2] = {{m_state->fd, POLLIN, 0}, {m_state->releaseRead, POLLIN, 0}};
  while (::poll(watched, 2, -1) < 0) {
    if (errno != EINTR) {
      iError = errno;
      return SerialEvent::Lost;
    }
  }
  // The release is looked at before the device, so it wins even while data keeps arriving.
  // Draining the pipe merges several releases into one.
  if (watched[1].revents != 0) {
    std::uint8_t drain[64];
    while (::read(m_state->releaseRead, drain, sizeof drain) > 0) {
    }
    return SerialEvent::Released;
  }
  if (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
    iError = EIO;
    return SerialEvent::Lost;
  }
  return SerialEvent::Received;
}

void SerialDevice::Release() {
  if (m_state->releaseWrite < 0) return;
  const std::uint8_t one = 1;
  // A full pipe holds a release already.
  [[maybe_unused]] const ssize_t n = ::write(m_state->releaseWrite, &one, 1);
}

void SerialDevice::LowerDTR() {
  std::shared_lock lock(m_state->lock);
  int iBits = TIOCM_DTR;
  ::ioctl(m_state->fd, TIOCMBIC, &iBits); // not every device has the line
}

void SerialDevice::Close() {
  std::lock_guard lock(m_state->lock);
  // The member turns -1 at once, so IsOpen, which takes no lock, stops reporting an open port
  // before the descriptor is closed.
  int fd = m_state->fd.exchange(-1);
  // A terminal whose other side stays open (a pseudo-terminal) would keep
  // refusing the next opener.
  if (fd >= 0 && ::isatty(fd)) ::ioctl(fd, TIOCNXCL);
  CloseDescriptor(fd);
  CloseDescriptor(m_state->releaseRead);
  CloseDescriptor(m_state->releaseWrite);
  m_state->bLost = false;
}

} // namespace zeb::platform
