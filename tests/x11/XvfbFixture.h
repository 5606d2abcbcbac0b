// A virtual X server for the window tests: Xvfb on a display number it
// picks itself (-displayfd), a 1024x768 screen with a black root, named in
// DISPLAY while it runs; screenshots of the root window and mouse and key
// events through the XTest extension.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include "TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zebtest {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr std::uint32_t kRootColour = 0x000000;

inline long long NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

class CXvfb {
public:
  CXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) RunServer(fds);
    ::close(fds[1]);
    if (m_pid > 0) m_szDisplay = ReadDisplayNumber(fds[0]);
    ::close(fds[0]);
    if (!m_szDisplay.empty()) ::setenv("DISPLAY", m_szDisplay.c_str(), 1);
  }
  ~CXvfb() {
    ::unsetenv("DISPLAY");
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int iStatus = 0;
    ::waitpid(m_pid, &iStatus, 0);
  }
  CXvfb(const CXvfb&) = delete;
  CXvfb& operator=(const CXvfb&) = delete;

  // ":N", or "" when the server did not start.
  const std::string& Display() const { return m_szDisplay; }

private:
  // In the child: the server ends with the test program, whatever way that
  // ends, and writes nothing into the test's output.
  [[noreturn]] static void RunServer(const int fds[2]) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(fds[0]);
    const int fdNull = ::open("/dev/null", O_RDWR);
    ::dup2(fdNull, 0);
    ::dup2(fdNull, 1);
    ::dup2(fdNull, 2);
    const std::string szFd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", szFd.c_str(), "-screen", "0", "1024x768x24", "-br", "-ac",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }

  // The server writes its number once it accepts connections.
  static std::string ReadDisplayNumber(int fd) {
    std::string szNumber;
    const long long llDeadline = NowMs() + 10000;
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(std::max(0LL, llDeadline - NowMs()))) <= 0) return "";
      char c = 0;
      if (::read(fd, &c, 1) != 1) return "";
      if (c == '\n') return szNumber.empty() ? "" : ":" + szNumber;
      szNumber += c;
    }
  }

  pid_t m_pid = -1;
  std::string m_szDisplay;
};

// The test's own connection to the server.
class CScreen {
public:
  CScreen() : m_pDisplay(XOpenDisplay(nullptr)) {}
  ~CScreen() {
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

  bool Connected() const { return m_pDisplay != nullptr; }

  // The whole screen as 0xRRGGBB pixels, read at one moment.
  std::vector<std::uint32_t> Grab() {
    std::vector<std::uint32_t> pixels(kScreenWidth * kScreenHeight);
    XSync(m_pDisplay, False);
    XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, kScreenWidth, kScreenHeight,
                               AllPlanes, ZPixmap);
    if (pImage == nullptr) return pixels;
    // A 24-bit TrueColor screen: 32-bit pixels, 0x00RRGGBB.
    if (pImage->bits_per_pixel != 32)
      ADD_FAILURE() << "screen of " << pImage->bits_per_pixel << " bits a pixel";
    for (int y = 0; y < kScreenHeight; ++y) {
      const auto* pRow = reinterpret_cast<const std::uint32_t*>(pImage->data + y * pImage->bytes_per_line);
      for (int x = 0; x < kScreenWidth; ++x) pixels[y * kScreenWidth + x] = pRow[x] & 0xFFFFFF;
    }
    XDestroyImage(pImage);
    return pixels;
  }

  // Grabs until fnReady accepts the picture, at most iTimeoutMs.
  std::vector<std::uint32_t> GrabWhen(const std::function<bool(const std::vector<std::uint32_t>&)>& fnReady,
                                      int iTimeoutMs = 5000) {
    const long long llDeadline = NowMs() + iTimeoutMs;
    std::vector<std::uint32_t> pixels = Grab();
    while (!fnReady(pixels) && NowMs() < llDeadline) {
      ::poll(nullptr, 0, 20);
      pixels = Grab();
    }
    return pixels;
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
    XSync(m_pDisplay, False);
  }
  void Button(bool bPress) {
    XTestFakeButtonEvent(m_pDisplay, 1, bPress ? True : False, CurrentTime);
    XSync(m_pDisplay, False);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    Button(true);
    Button(false);
  }
  void Key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(m_pDisplay, key);
    XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
    XSync(m_pDisplay, False);
  }

private:
  Display* m_pDisplay;
};

inline std::uint32_t PixelAt(const std::vector<std::uint32_t>& pixels, int x, int y) {
  return pixels[y * kScreenWidth + x];
}

// Pixels of the colour inside the rectangle [x0, x1) x [y0, y1).
inline int CountColour(const std::vector<std::uint32_t>& pixels, int x0, int y0, int x1, int y1,
                       std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += PixelAt(pixels, x, y) == rgb ? 1 : 0;
  return n;
}

inline std::string Be32(std::uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// Part of the screen as an RGB PNG file.
inline bool WritePng(const std::string& szPath, const std::vector<std::uint32_t>& pixels, int x0, int y0,
                     int cx, int cy) {
  std::vector<unsigned char> raw;
  for (int y = y0; y < y0 + cy; ++y) {
    raw.push_back(0); // no filter
    for (int x = x0; x < x0 + cx; ++x) {
      const std::uint32_t rgb = PixelAt(pixels, x, y);
      raw.insert(raw.end(), {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                             static_cast<unsigned char>(rgb)});
    }
  }
  uLongf nPacked = compressBound(raw.size());
  std::vector<unsigned char> packed(nPacked);
  if (compress2(packed.data(), &nPacked, raw.data(), raw.size(), 9) != Z_OK) return false;
  packed.resize(nPacked);
  std::string png = "\x89PNG\r\n\x1a\n";
  const auto chunk = [&png](const char* szType, const std::string& data) {
    const std::string body = szType + data;
    png +=
        Be32(static_cast<std::uint32_t>(data.size())) + body +
        Be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
  };
  chunk("IHDR", Be32(cx) + Be32(cy) + std::string{8, 2, 0, 0, 0});
  chunk("IDAT", std::string(packed.begin(), packed.end()));
  chunk("IEND", "");
  FILE* pFile = std::fopen(szPath.c_str(), "wb");
  if (pFile == nullptr) return false;
  const bool bWritten = std::fwrite(png.data(), 1, png.size(), pFile) == png.size();
  return std::fclose(pFile) == 0 && bWritten;
}

// An X server and the test's connection to it.
class CXvfbSession {
public:
  bool Started() const { return !m_xvfb.Display().empty() && m_screen.Connected(); }
  CScreen& Screen() { return m_screen; }

private:
  CXvfb m_xvfb;
  CScreen m_screen;
};

// A test with its own X server for its whole life.
class XvfbTest : public ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    m_pSession = std::make_unique<CXvfbSession>();
    ASSERT_TRUE(m_pSession->Started()) << "Xvfb did not start";
  }
  void TearDown() override {
    m_pSession.reset();
    ModuleFolderTest::TearDown();
  }

  CScreen& Screen() { return m_pSession->Screen(); }

  std::unique_ptr<CXvfbSession> m_pSession;
};

} // namespace zebtest
