// Terminal works and the port search as a POS runs them: the C entry points
// against catsim playing the terminal on a pseudo-terminal that a
// <module folder>/ports/COMn link names.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ApiCalls.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

// Runs terminal works and the port search through the C entry points while a child process answers
// on a pseudo-terminal. The fixture lays out a ports folder in which COM1 and COM2 lead nowhere
// and COM3 appears when a test starts the simulator. Each Execute makes a new instance and
// remembers its handle, and Output reads from that latest one. Tests that look into the
// simulator's record stop it first.
extern char** environ;

namespace {

constexpr int kPatienceMs = 10000; // only catches hangs

// The simulator as a child process; ready once it printed its device path.
class CCatsim {
public:
  // argv points into the strings of args, so args must be complete before the pointers are taken
  // and must stay unchanged until posix_spawn returns.
  CCatsim(const std::string& szLink, const std::string& szRecord, std::vector<std::string> options) {
    std::vector<std::string> args = {CATSIM_PATH, "--link", szLink, "--record", szRecord};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& szArg : args) argv.push_back(szArg.data());
    argv.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, which is how the device path line reaches
    // WaitForLine.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    EXPECT_EQ(posix_spawn(&m_pid, CATSIM_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a child that dies early gives end of file,
    // and WaitForLine fails at once instead of waiting out kPatienceMs.
    close(fds[1]);
    m_fdOut = fds[0];
    EXPECT_TRUE(WaitForLine()) << "catsim did not start";
  }
  ~CCatsim() {
    // Waiting after the signal means the process has ended when the destructor returns, so its
    // record can then be read whole.
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    close(m_fdOut);
  }
  CCatsim(const CCatsim&) = delete;
  CCatsim& operator=(const CCatsim&) = delete;

private:
  // Reads byte by byte and drops the text, since the tests reach the device through the COM3 link.
  // The time limit applies to each byte, not to the line.
  bool WaitForLine() {
    char c = 0;
    for (;;) {
      pollfd fd{m_fdOut, POLLIN, 0};
      if (poll(&fd, 1, kPatienceMs) <= 0 || read(m_fdOut, &c, 1) != 1) return false;
      if (c == '\n') return true;
    }
  }

  pid_t m_pid = -1;
  int m_fdOut = -1;
};

class TerminalTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    std::filesystem::create_directory(m_szFolder + "ports");
    // COM1 and COM2 name no device: opening them fails at once.
    for (const char* szPort : {"COM1", "COM2"})
      std::filesystem::create_symlink(m_szFolder + "absent", m_szFolder + "ports/" + szPort);
  }

  // The terminal on COM3.
  void StartTerminal(std::vector<std::string> options = {}) {
    m_pCatsim = std::make_unique<CCatsim>(m_szFolder + "ports/COM3", Record(), std::move(options));
  }
  std::string Record() const { return m_szFolder + "catsim.txt"; }
  void TearDown() override {
    // The simulator goes first because its link and its record lie in the module folder, which
    // belongs to the base class.
    m_pCatsim.reset();
    ModuleFolderTest::TearDown();
  }

  int Execute(const char* szWork, const zebtest::Inputs& inputs) {
    m_iProcID = zebtest::NewInstance(inputs);
    EXPECT_GT(m_iProcID, 0);
    return ZEB_Execute(m_iProcID, szWork);
  }
  std::string Output(const char* szKey) const { return zebtest::Output(m_iProcID, szKey); }

  // Matches may overlap, as the search resumes one character after each hit: "aa" is counted twice
  // in "aaa".
  static std::size_t Count(const std::string& szText, const std::string& szPart) {
    std::size_t n = 0;
    for (auto at = szText.find(szPart); at != std::string::npos; at = szText.find(szPart, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<CCatsim> m_pCatsim;
  int m_iProcID = 0;
};

// Unescaped, the value reads \\.\COM3, the Windows form of a device name; its last part is the
// name of the link in the ports folder.
const std::pair<std::string, std::string> kAtCOM3 = {"@/PaymentTerminal/Port", "\\\\.\\COM3"};

TEST_F(TerminalTest, LinkLevelWorkSendsOneByteAndTakesTheAnswer) {
  StartTerminal();
  EXPECT_EQ(Execute("PaymentTerminal/SYS/ReadyCheck", {kAtCOM3}), 0) << Output("ErrorInfo");
  // Both outputs are hex text: 05 is ENQ and 06 is ACK.
  EXPECT_EQ(Output("_Send"), "05");
  EXPECT_EQ(Output("_Recv"), "06");
}

TEST_F(TerminalTest, TransactionRunsTheWholeExchange) {
  StartTerminal();
  EXPECT_EQ(Execute("PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6",
                    {kAtCOM3, {"Business Number", "1234567890"}, {"Transaction Amount", "12000"}}),
            0)
      << Output("ErrorInfo");
  EXPECT_EQ(Output("Response Code"), "0000");
  EXPECT_EQ(Output("Transaction Amount"), "12000");
  EXPECT_EQ(Output("ErrorInfo"), "<-3003>") << "no signature: the bitmap step fails in the log only";
}

TEST_F(TerminalTest, SearchFindsTheConfiguredPortWithOneEnquiry) {
  StartTerminal();
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {kAtCOM3}), 0) << Output("ErrorInfo");
  EXPECT_EQ(Output("Port"), "\\\\.\\COM3");
  EXPECT_EQ(Output("Baudrate"), "9600");
  EXPECT_EQ(Output("ErrorInfo"), "<-3003>");
  // Ends the simulator so that the record is complete before the enquiries in it are counted.
  m_pCatsim.reset();
  EXPECT_EQ(Count(zebtest::ReadText(Record()), "RX 05"), 1u);
}

TEST_F(TerminalTest, SearchScansThePortsAndSpeedsAndKeepsWhatItFound) {
  StartTerminal({"--speed", "57600"});
  // No port is given, so the search has to pass COM1 and COM2, which cannot be opened, and reach
  // COM3 within the limit of 3.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "3"}}), 0) << Output("ErrorInfo");
  EXPECT_EQ(Output("Port"), "\\\\.\\COM3");
  EXPECT_EQ(Output("Baudrate"), "57600");
  EXPECT_EQ(Output("ErrorInfo"), "<-3003>") << "the failed tries are no errors of the search";

  // Later works use the port and speed found.
  EXPECT_EQ(Execute("PaymentTerminal/SYS/ReadyCheck", {}), 0) << Output("ErrorInfo");
  EXPECT_EQ(Output("_Recv"), "06");
}

TEST_F(TerminalTest, SearchWithoutTerminalFails) {
  // No simulator runs here, and a limit of 2 covers just the two ports that lead nowhere.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "2"}}), -1);
  EXPECT_NE(Output("ErrorInfo"), "<-3003>") << "the failed tries stay in the error text";
  EXPECT_EQ(Output("Port"), "<-3003>");
  // A limit of 0 leaves no port to try, which is a failure too.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "0"}}), -1);
}

} // namespace
