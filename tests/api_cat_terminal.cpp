// Terminal works and the port search as a POS runs them: the C entry points
// against catsim playing the terminal on a pseudo-terminal that a
// <module folder>/ports/COMn link names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CatsimFixture.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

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
    m_pCatsim = std::make_unique<zebtest::CCatsim>(m_szFolder, 3, std::move(options));
  }
  void TearDown() override {
    // Stopped before the base removes the folder that holds the port link.
    m_pCatsim.reset();
    ModuleFolderTest::TearDown();
  }

  int Execute(const char* szWork, const zebtest::Inputs& inputs) {
    // A new instance for each work, so the results and errors of an earlier one can't mix in;
    // Output reads the latest.
    m_iProcID = zebtest::NewInstance(inputs);
    EXPECT_GT(m_iProcID, 0);
    return ZEB_Execute(m_iProcID, szWork);
  }
  std::string Output(const char* szKey) const { return zebtest::Output(m_iProcID, szKey); }

  std::unique_ptr<zebtest::CCatsim> m_pCatsim;
  int m_iProcID = 0;
};

// With the escapes undone this is \\.\COM3, the form of the port setting.
const std::pair<std::string, std::string> kAtCOM3 = {"@/PaymentTerminal/Port", "\\\\.\\COM3"};

TEST_F(TerminalTest, LinkLevelWorkSendsOneByteAndTakesTheAnswer) {
  StartTerminal();
  EXPECT_EQ(Execute("PaymentTerminal/SYS/ReadyCheck", {kAtCOM3}), ZEB_OK) << Output("ErrorInfo");
  // Bytes as hex text: the enquiry 05 out, the acknowledgement 06 back.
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
  // These tests get <-3003> from Output for a key without a value, so here it means an empty error
  // text.
  EXPECT_EQ(Output("ErrorInfo"), "<-3003>") << "no signature: the bitmap step fails in the log only";
}

TEST_F(TerminalTest, SearchFindsTheConfiguredPortWithOneEnquiry) {
  StartTerminal();
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {kAtCOM3}), ZEB_OK) << Output("ErrorInfo");
  EXPECT_EQ(Output("Port"), "\\\\.\\COM3");
  EXPECT_EQ(Output("Baudrate"), "9600");
  EXPECT_EQ(Output("ErrorInfo"), "<-3003>");
  // Ends the simulator first, so the record is complete and a late second enquiry would be counted
  // too.
  m_pCatsim->Stop();
  EXPECT_EQ(zebtest::Count(m_pCatsim->Record(), "RX 05"), 1u);
}

TEST_F(TerminalTest, SearchScansThePortsAndSpeedsAndKeepsWhatItFound) {
  StartTerminal({"--speed", "57600"});
  // No port is given. COM1 and COM2 fail at once, which leaves COM3, the last port within the
  // limit, at 57600.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "3"}}), ZEB_OK) << Output("ErrorInfo");
  EXPECT_EQ(Output("Port"), "\\\\.\\COM3");
  EXPECT_EQ(Output("Baudrate"), "57600");
  EXPECT_EQ(Output("ErrorInfo"), "<-3003>") << "the failed tries are no errors of the search";

  // Later works use the port and speed found.
  EXPECT_EQ(Execute("PaymentTerminal/SYS/ReadyCheck", {}), ZEB_OK) << Output("ErrorInfo");
  EXPECT_EQ(Output("_Recv"), "06");
}

TEST_F(TerminalTest, SearchWithoutTerminalFails) {
  // Within the limit lie only the two links that lead nowhere, and no simulator runs.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "2"}}), ZEB_ERR_GENERAL);
  EXPECT_NE(Output("ErrorInfo"), "<-3003>") << "the failed tries stay in the error text";
  EXPECT_EQ(Output("Port"), "<-3003>");
  // Zero is a valid number, since the range starts there, so it fails as a search that found
  // nothing and not as bad input.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "0"}}), ZEB_ERR_GENERAL);
}

TEST_F(TerminalTest, SearchRefusesALimitThatIsNoNumber) {
  // A leading digit is not enough: the whole text must be a number, and the refusal quotes it.
  EXPECT_EQ(Execute("PaymentTerminal/Util/SearchCAT", {{"Limit", "2x"}}), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Output("ErrorInfo"), "[Error Input] : Limit[2x] is not a whole number from 0 to 999\r\n");
  EXPECT_EQ(Output("Port"), "<-3003>");
}

} // namespace
