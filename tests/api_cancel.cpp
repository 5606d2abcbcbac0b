// ZEB_Cancel through the shared library: the POS cancels a running
// exchange from another thread.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

constexpr int kPatienceMs = 30000; // only catches hangs

// A terminal that hears but never answers; its slave stays open so that
// the master never reads as hung up.
class CMuteTerminal {
public:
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

class ApiCancelTest : public zebtest::ModuleFolderTest {};

} // namespace

TEST_F(ApiCancelTest, UnknownHandlesAreRefused) {
  for (int iProcID : {-1, 0, 7}) EXPECT_EQ(ZEB_Cancel(iProcID), -2008) << iProcID;
  EXPECT_NE(Logs().find("[Error : Unidentified iProcID[7]"), std::string::npos);
}

TEST_F(ApiCancelTest, ACancelWithoutExchangeIsForgotten) {
  const int iProcID = ZEB_Creat();
  ASSERT_GT(iProcID, 0);
  EXPECT_EQ(ZEB_Cancel(iProcID), 0);
  EXPECT_NE(Logs().find("[ZEB_Cancel] iProcID[" + std::to_string(iProcID) + "], Exchange[None]"),
            std::string::npos);
  ZEB_Destroy(iProcID);
}

TEST_F(ApiCancelTest, TheRunningExchangeEndsAsAPOSCancel) {
  CMuteTerminal terminal;
  const int iProcID = ZEB_Creat();
  ASSERT_EQ(ZEB_Input(iProcID, "@/PaymentTerminal/Port", terminal.SlavePath().c_str()), 0);
  int iResult = 0;
  std::thread call([&] { iResult = ZEB_Execute(iProcID, "PaymentTerminal/SYS/ReadyCheck"); });
  // The ENQ is on the line: the call waits for the terminal.
  const bool bAsked = terminal.HearUntil("\x05");
  EXPECT_EQ(ZEB_Cancel(iProcID), 0);
  call.join();
  ASSERT_TRUE(bAsked);
  EXPECT_EQ(iResult, -7004);
  EXPECT_TRUE(terminal.HearUntil("\x10\x10\x10")) << "the terminal is told to cancel";
  EXPECT_NE(Logs().find("Serial POS Cancel"), std::string::npos);
  ZEB_Destroy(iProcID);
}
