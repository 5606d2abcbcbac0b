// "Util/SearchCAT" through the C entry points: the configured port first,
// then ports/COM1 up to the limit at every line speed; the port and speed
// found become the stored settings that later works use. Every port the
// search may try is a link of the test's own (a simulator or nothing), so
// the machine's serial ports play no part.
#include <gtest/gtest.h>

#include <string>

#include "CatsimFixture.h"
#include "ZEB_Module.h"

namespace {

using zebtest::ComPort;
using zebtest::Count;
using zebtest::NewInstance;
using zebtest::Output;

constexpr const char* kSearch = "PaymentTerminal/Util/SearchCAT";
constexpr int kConfiguredElsewhere = 9;

std::string Noise(int iBaudrate, int iTerminalBaudrate) {
  return "RX 05 | line noise: the POS runs the line at " + std::to_string(iBaudrate) +
         " Bd, the terminal at " + std::to_string(iTerminalBaudrate) + " Bd; ignored";
}

class SearchCATTest : public zebtest::CatsimTest {
protected:
  // Where the POS last stored the terminal; read when instances are made.
  void Configure(int iComPort) {
    ASSERT_TRUE(zebtest::StoreSetting("/PaymentTerminal/Port", ComPort(iComPort)));
  }
};

TEST_F(SearchCATTest, TheTerminalAtTheConfiguredPortAnswersTheFirstEnquiry) {
  Configure(3);
  zebtest::CCatsim& terminal = StartCatsim(3);
  const int iProcID = NewInstance({});
  EXPECT_EQ(ZEB_Execute(iProcID, kSearch), ZEB_OK);
  EXPECT_EQ(Output(iProcID, "Port"), ComPort(3));
  EXPECT_EQ(Output(iProcID, "Baudrate"), "9600");
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "<-3003>");
  ZEB_Destroy(iProcID);
  terminal.Stop();
  const std::string szRecord = terminal.Record();
  EXPECT_EQ(Count(szRecord, " RX "), 1u) << szRecord;
  EXPECT_EQ(Count(szRecord, "RX 05 | ENQ"), 1u) << szRecord;
}

TEST_F(SearchCATTest, ATerminalBehindTheThirdPortIsFoundAtItsSpeedAndStored) {
  Configure(kConfiguredElsewhere);
  AbsentPort(kConfiguredElsewhere);
  // A terminal at a speed the search never tries hears each try as noise.
  zebtest::CCatsim& deaf = StartCatsim(1, {"--speed", "38400"});
  AbsentPort(2);
  zebtest::CCatsim& terminal = StartCatsim(3, {"--speed", "57600"});

  const int iProcID = NewInstance({{"Limit", "3"}});
  EXPECT_EQ(ZEB_Execute(iProcID, kSearch), ZEB_OK);
  EXPECT_EQ(Output(iProcID, "Port"), ComPort(3));
  EXPECT_EQ(Output(iProcID, "Baudrate"), "57600");
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "<-3003>") << "the failed tries are no errors of the search";
  ZEB_Destroy(iProcID);

  deaf.Stop(); // everything it heard is recorded
  const std::string szDeaf = deaf.Record();
  for (int iBaudrate : {9600, 19200, 57600, 115200})
    EXPECT_EQ(Count(szDeaf, Noise(iBaudrate, 38400)), 1u) << szDeaf;
  EXPECT_EQ(Count(szDeaf, "RX 05"), 4u) << szDeaf;
  ASSERT_TRUE(terminal.WaitForRecord("RX 05 | ENQ")); // the noise came before it
  const std::string szRecord = terminal.Record();
  EXPECT_EQ(Count(szRecord, Noise(9600, 57600)), 1u) << szRecord;
  EXPECT_EQ(Count(szRecord, Noise(19200, 57600)), 1u) << szRecord;
  EXPECT_EQ(Count(szRecord, "RX 05 | ENQ"), 1u) << szRecord;

  EXPECT_EQ(zebtest::StoredSetting("/PaymentTerminal/Port"), ComPort(3));
  EXPECT_EQ(zebtest::StoredSetting("/PaymentTerminal/Baudrate"), "57600");
  // A later work finds the terminal by the stored port and speed alone.
  const int iNext = NewInstance({{"Business Number", "1234567890"}, {"CAT Serial Number", "0000012345"}});
  EXPECT_EQ(ZEB_Execute(iNext, "PaymentTerminal/RurezaruRizi_Tell/CATDataDownload_DL"), ZEB_OK)
      << Output(iNext, "ErrorInfo");
  ZEB_Destroy(iNext);
}

TEST_F(SearchCATTest, NoTerminalOnAnyPortLeavesTheSettingsAlone) {
  Configure(kConfiguredElsewhere);
  for (int iComPort : {1, 2, 3, kConfiguredElsewhere}) AbsentPort(iComPort);
  const int iProcID = NewInstance({{"Limit", "3"}});
  EXPECT_EQ(ZEB_Execute(iProcID, kSearch), ZEB_ERR_GENERAL);
  const std::string szErrors = Output(iProcID, "ErrorInfo");
  for (int iComPort : {kConfiguredElsewhere, 1, 2, 3})
    EXPECT_EQ(
        Count(szErrors, "[Serial Controller] :: COM Port Open 중에 오류... [" + ComPort(iComPort) + "]["), 1u)
        << szErrors;
  EXPECT_EQ(Output(iProcID, "Port"), "<-3003>");
  ZEB_Destroy(iProcID);
  EXPECT_EQ(zebtest::StoredSetting("/PaymentTerminal/Port"), ComPort(kConfiguredElsewhere));
}

} // namespace
