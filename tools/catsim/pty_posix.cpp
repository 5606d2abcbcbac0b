// POSIX backend of System.h: pseudo-terminals and devices through termios,
// waiting with poll, stop signals through a self-pipe, iconv for CP949.
#include "System.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Platform.h"

namespace catsim {
namespace {

// Read end at 0 for Wait to poll, write end at 1 for the handler. The -1 values mean no pipe
// exists, and both sides check for that.
int g_stopPipe[2] = {-1, -1};
// Nothing here sets it back to 0, so after one stop signal Wait keeps answering Stopped.
volatile std::sig_atomic_t g_bStop = 0;

// Restricted to what a signal handler may do: set a sig_atomic_t and call write. The flag is set
// before the byte goes out, so a poll woken by the pipe finds it set.
void OnStopSignal(int) {
  g_bStop = 1;
  if (g_stopPipe[1] >= 0) {
    char c = 'x';
    // The result does not matter: if the pipe is full it is already readable, which is all that
    // Wait needs.
    [[maybe_unused]] ssize_t n = ::write(g_stopPipe[1], &c, 1);
  }
}

struct SpeedRow {
  speed_t code;
  int iBaudrate;
};

// Read in both directions, by BaudrateOf and SpeedCodeOf. A speed_t code need not equal the rate
// it stands for, hence the pairs.
constexpr SpeedRow kSpeeds[] = {
    {B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
    {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

// A speed outside the table gives 0, the same answer Speed gives for a closed line.
int BaudrateOf(speed_t code) {
  for (const SpeedRow& row : kSpeeds)
    if (row.code == code) return row.iBaudrate;
  return 0;
}

std::optional<speed_t> SpeedCodeOf(int iBaudrate) {
  for (const SpeedRow& row : kSpeeds)
    if (row.iBaudrate == iBaudrate) return row.code;
  return std::nullopt;
}

// Raw mode passes bytes through without echo, line editing or CR/LF translation. CLOCAL ignores
// the modem control lines and CREAD turns the receiver on.
bool SetRaw(int fd, speed_t speed) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // A blocking read returns as soon as one byte is there, with no timer between bytes.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Status flags are added to those already set, while the descriptor flags are replaced by
// FD_CLOEXEC.
bool SetFlags(int fd, int iStatusFlags) {
  int iFlags = ::fcntl(fd, F_GETFL);
  return iFlags >= 0 && ::fcntl(fd, F_SETFL, iFlags | iStatusFlags) == 0 &&
         ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// In poll's terms: -1 waits without end, 0 looks once. A deadline of 1500 at time 1200 gives 300.
int TimeoutUntil(std::optional<std::uint64_t> uDeadlineMs) {
  if (!uDeadlineMs) return -1;
  std::uint64_t uNow = zeb::platform::MonotonicMs();
  return *uDeadlineMs <= uNow ? 0 : static_cast<int>(*uDeadlineMs - uNow);
}

// Call it straight after the failing call, before another one changes errno.
std::string ErrnoText(const char* szWhat) { return std::string(szWhat) + ": " + std::strerror(errno); }

// The line itself: fd is the master of a pseudo-terminal or the device; a
// pseudo-terminal also keeps one slave descriptor of its own open, so that
// the master never sees a hang-up while the POS has the port closed.
class PosixLine final : public SerialLine {
public:
  // Takes over both descriptors and closes them in HangUp. A device has no held slave and passes
  // -1.
  PosixLine(int fd, int fdHeldSlave, std::string szName)
      : m_fd(fd), m_fdHeldSlave(fdHeldSlave), m_szName(std::move(szName)) {}
  ~PosixLine() override { HangUp(); }

  const std::string& Name() const override { return m_szName; }

  // A stop request wins over data and over the deadline. Data wins over a hang-up, so bytes still
  // queued can be read before LineGone is reported.
  WaitResult Wait(std::optional<std::uint64_t> uDeadlineMs) override {
    if (m_fd < 0) return WaitResult::LineGone;
    // A POS that opened the port exclusively would lock out its own next
    // open, because the held descriptor keeps the terminal from its last
    // close, where the lock would end.
    if (m_fdHeldSlave >= 0) ::ioctl(m_fdHeldSlave, TIOCNXCL);
    for (;;) {
      if (g_bStop) return WaitResult::Stopped;
      pollfd fds[2] = {{m_fd, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
      int n = ::poll(fds, g_stopPipe[0] >= 0 ? 2 : 1, TimeoutUntil(uDeadlineMs));
      // The deadline is absolute, so a retry after an interruption waits only for the time that is
      // left.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return WaitResult::LineGone;
      // Needed again after poll, because the signal may have arrived while it was waiting.
      if (g_bStop) return WaitResult::Stopped;
      if (n == 0) return WaitResult::Deadline;
      if (fds[0].revents & POLLIN) return WaitResult::Readable;
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return WaitResult::LineGone;
    }
  }

  // Returns 0 for an empty line, an end of file and an error alike; Wait tells these cases apart.
  std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) override {
    if (m_fd < 0) return 0;
    for (;;) {
      ssize_t n = ::read(m_fd, pBuffer, nSize);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }

  // True only when all bytes were taken. The timeout covers the whole call, not each piece, and a
  // negative one counts as 0. After false, part of the data may already be on the line.
  bool Write(const std::uint8_t* pData, std::size_t nSize, int iTimeoutMs) override {
    const zeb::platform::Deadline deadline(static_cast<std::uint64_t>(std::max(0, iTimeoutMs)));
    while (nSize > 0 && m_fd >= 0) {
      ssize_t n = ::write(m_fd, pData, nSize);
      // WaitUntilTaken measures its settling time from here.
      m_uLastWriteMs = zeb::platform::MonotonicMs();
      if (n > 0) {
        pData += n;
        nSize -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;
      // Reached when the line has no room: wait until it can take more or the time is up.
      pollfd fd{m_fd, POLLOUT, 0};
      int iReady = ::poll(&fd, 1, deadline.RemainingTimeoutMs());
      if (iReady == 0) return false;
      if (iReady < 0 && errno != EINTR) return false;
    }
    return nSize == 0;
  }

  // On Linux a pseudo-terminal's master reports the settings of its slave side, so this is the
  // speed the POS has set.
  int Speed() const override {
    termios tio{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) return 0;
    return BaudrateOf(::cfgetospeed(&tio));
  }

  // The wait must come before the closes. Setting both fields to -1 makes a second call, such as
  // the destructor's after an explicit one, do nothing.
  void HangUp() override {
    WaitUntilTaken();
    if (m_fd >= 0) ::close(m_fd);
    if (m_fdHeldSlave >= 0) ::close(m_fdHeldSlave);
    m_fd = m_fdHeldSlave = -1;
  }

private:
  // Closing the master flushes what the POS has not read yet; a pulled cable
  // would have delivered it. The system signals no event for an emptied
  // input queue, and written bytes reach that queue a moment after the
  // write, so the queue is looked at in short steps, for a second at most.
  void WaitUntilTaken() const {
    constexpr std::uint64_t kSettleMs = 20;
    constexpr int kStepMs = 5;
    const zeb::platform::Deadline giveUp(1000);
    int nWaiting = 0;
    while (m_fdHeldSlave >= 0 && !giveUp.Passed()) {
      // With a last write at 1000, an empty queue is believed from 1020 on; before that the bytes
      // may still be on their way.
      bool bSettled = zeb::platform::MonotonicMs() >= m_uLastWriteMs + kSettleMs;
      if (bSettled && (::ioctl(m_fdHeldSlave, FIONREAD, &nWaiting) != 0 || nWaiting == 0)) return;
      ::poll(nullptr, 0, kStepMs);
    }
  }

  int m_fd;
  int m_fdHeldSlave;
  std::string m_szName;
  std::uint64_t m_uLastWriteMs = 0;
};

// ASCII text has the same bytes in UTF-8 and CP949 and needs no conversion. The unsigned type
// matters, since a signed char would never reach 0x80.
bool IsAscii(const std::string& szText) {
  for (unsigned char c : szText)
    if (c >= 0x80) return false;
  return true;
}

} // namespace

// Any failing step falls through to the shared clean-up at the end. The error text is built first,
// while errno still belongs to that step.
std::unique_ptr<SerialLine> SerialLine::OpenPseudoTerminal(std::string& szError) {
  int fdMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (fdMaster < 0) {
    szError = ErrnoText("posix_openpt");
    return nullptr;
  }
  char szSlave[256] = {};
  int fdSlave = -1;
  // The slave can be opened only after it has been granted and unlocked.
  if (::grantpt(fdMaster) != 0 || ::unlockpt(fdMaster) != 0 ||
      ::ptsname_r(fdMaster, szSlave, sizeof szSlave) != 0) {
    szError = ErrnoText("pseudo-terminal set-up");
  } else if ((fdSlave = ::open(szSlave, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    szError = ErrnoText(szSlave);
  } else if (!SetRaw(fdSlave, B9600) || !SetFlags(fdMaster, O_NONBLOCK)) {
    szError = ErrnoText("termios");
  } else {
    return std::make_unique<PosixLine>(fdMaster, fdSlave, szSlave);
  }
  if (fdSlave >= 0) ::close(fdSlave);
  ::close(fdMaster);
  return nullptr;
}

std::unique_ptr<SerialLine> SerialLine::OpenDevice(const std::string& szPath, int iBaudrate,
                                                   std::string& szError) {
  std::optional<speed_t> speed = SpeedCodeOf(iBaudrate);
  if (!speed) {
    szError = "unsupported line speed " + std::to_string(iBaudrate);
    return nullptr;
  }
  // O_NONBLOCK keeps open from waiting for a carrier, and stays set so that Write can wait in poll
  // with its own time limit.
  int fd = ::open(szPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    szError = ErrnoText(szPath.c_str());
    return nullptr;
  }
  if (!SetRaw(fd, *speed)) {
    szError = ErrnoText("termios");
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixLine>(fd, -1, szPath);
}

// lstat looks at the link itself, so a link whose target is gone is found and replaced too.
// Anything other than a link is left alone.
bool MakeLink(const std::string& szTarget, const std::string& szLinkPath, std::string& szError) {
  struct stat st {};
  if (::lstat(szLinkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      szError = szLinkPath + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(szLinkPath.c_str());
  }
  if (::symlink(szTarget.c_str(), szLinkPath.c_str()) != 0) {
    szError = ErrnoText(szLinkPath.c_str());
    return false;
  }
  return true;
}

// A link that meanwhile points elsewhere is not ours to remove and stays.
void RemoveLink(const std::string& szLinkPath, const std::string& szTarget) {
  char szPointsAt[4096];
  ssize_t n = ::readlink(szLinkPath.c_str(), szPointsAt, sizeof szPointsAt - 1);
  if (n < 0) return;
  // readlink adds no terminator; the byte kept back in the size makes room for it.
  szPointsAt[n] = '\0';
  if (szTarget == szPointsAt) ::unlink(szLinkPath.c_str());
}

// The pipe is made before the handlers are installed, so that the first signal can already use it.
void InstallStopSignals() {
  if (::pipe(g_stopPipe) == 0) {
    SetFlags(g_stopPipe[0], O_NONBLOCK);
    SetFlags(g_stopPipe[1], O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int iSignal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(iSignal, &action, nullptr);
  // Writing to a closed pipe then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

// Text that cannot be converted is returned unchanged as UTF-8.
std::string ToLineCharset(const std::string& szText) {
  if (IsAscii(szText)) return szText;
  iconv_t cd = ::iconv_open("CP949", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return szText;
  // CP949 needs at most two bytes for a character and UTF-8 at least one, so twice the input size
  // is enough.
  std::string szOut(szText.size() * 2 + 4, '\0');
  char* pIn = const_cast<char*>(szText.data());
  std::size_t nIn = szText.size();
  char* pOut = szOut.data();
  std::size_t nOut = szOut.size();
  std::size_t nDone = ::iconv(cd, &pIn, &nIn, &pOut, &nOut);
  ::iconv_close(cd);
  if (nDone == static_cast<std::size_t>(-1)) return szText;
  // iconv leaves the unused room in nOut; cutting it off leaves the converted bytes.
  szOut.resize(szOut.size() - nOut);
  return szOut;
}

} // namespace catsim
