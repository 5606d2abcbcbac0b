// A pseudo-terminal for the tests of the public interface: the module opens
// the slave by its path as its terminal's port; the test hears through the
// master and never answers. The slave stays open here as well, so that the
// master never reads as hung up.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

class CMuteTerminal {
public:
  static constexpr int kPatienceMs = 30000; // only catches hangs

  CMuteTerminal() {
    char szName[256] = {};
    if (::openpty(&m_iMaster, &m_iSlave, szName, nullptr, nullptr) == 0) m_szSlavePath = szName;
  }
  ~CMuteTerminal() {
    for (int fd : {m_iMaster, m_iSlave})
      if (fd >= 0) ::close(fd);
  }
  CMuteTerminal(const CMuteTerminal&) = delete;
  CMuteTerminal& operator=(const CMuteTerminal&) = delete;

  const std::string& SlavePath() const { return m_szSlavePath; }

  // Collects what the module writes until the text holds szWanted.
  bool HearUntil(const std::string& szWanted) {
    while (m_szHeard.find(szWanted) == std::string::npos) {
      pollfd fd{m_iMaster, POLLIN, 0};
      if (::poll(&fd, 1, kPatienceMs) <= 0) return false;
      char bytes[256];
      const ssize_t n = ::read(m_iMaster, bytes, sizeof bytes);
      if (n <= 0) return false;
      m_szHeard.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
  }
  const std::string& Heard() const { return m_szHeard; }

private:
  int m_iMaster = -1;
  int m_iSlave = -1;
  std::string m_szSlavePath;
  std::string m_szHeard;
};
