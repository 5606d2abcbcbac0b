// An instance destroyed while its execution waits for the terminal, and a
// terminal that hangs up in the middle of its answer, through the C entry
// points against the simulator.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "CatsimFixture.h"
#include "ZEB_Module.h"

namespace {

using zebtest::Count;
using zebtest::NewInstance;
using zebtest::Output;

constexpr int kTerminalPort = 3;
constexpr const char* kCredit = "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6";

class CancelDestroyTest : public zebtest::CatsimTest {
protected:
  static int CreditInstance(const char* szAmount) {
    return NewInstance({{"@/PaymentTerminal/Port", zebtest::ComPort(kTerminalPort)},
                        {"Business Number", "1234567890"},
                        {"Transaction Amount", szAmount}});
  }
};

TEST_F(CancelDestroyTest, ADestroyEndsTheWaitAndDeletesAfterTheExecutionReturned) {
  zebtest::CCatsim& terminal = StartCatsim(kTerminalPort);
  // The terminal stays silent; only the stop flag ends the wait before
  // the minute of the receive time-out.
  const int iProcID = CreditInstance("1007");
  int iResult = 0;
  long long llWaitedMs = 0;
  std::thread call([&] {
    const long long llStart = zebtest::MonotonicNowMs();
    iResult = ZEB_Execute(iProcID, kCredit);
    llWaitedMs = zebtest::MonotonicNowMs() - llStart;
  });
  const bool bWaiting = terminal.WaitForRecord("no answer (silence)");
  EXPECT_EQ(ZEB_Destroy(iProcID), ZEB_OK);
  call.join();
  ASSERT_TRUE(bWaiting);
  EXPECT_EQ(iResult, ZEB_ERR_TIMEOUT);
  EXPECT_LT(llWaitedMs, zebtest::kHangGuardMs) << "ended by the stop flag, not by the time-out";
  // A call after the destroy waits for its thread, then finds nothing.
  EXPECT_EQ(ZEB_Input(iProcID, "Transaction Amount", "1"), ZEB_ERR_UNKNOWN_HANDLE);
  EXPECT_EQ(ZEB_Output(iProcID, "ErrorInfo", nullptr, 0), ZEB_ERR_UNKNOWN_HANDLE);
  EXPECT_EQ(ZEB_Execute(iProcID, kCredit), ZEB_ERR_UNKNOWN_HANDLE);

  EXPECT_TRUE(terminal.WaitForRecord("RX 10 10 10 | DLE DLE DLE: the POS cancels"));
  const std::string szId = std::to_string(iProcID);
  // The destroy thread writes its last line after letting the call go.
  EXPECT_TRUE(WaitForLog("[Resource] ZEB_Destroy (" + szId + ") Thread End"));
  const std::string szLogs = Logs();
  const auto atBegin = szLogs.find("[Resource] ZEB_Destroy (" + szId + ") Thread Begin");
  const auto atReturn = szLogs.find(std::string("[ZEB_Execute] [") + kCredit + "] End, Result[-7003]");
  const auto atEnd = szLogs.find("[Resource] ZEB_Destroy (" + szId + ") Thread End");
  ASSERT_NE(atBegin, std::string::npos);
  ASSERT_NE(atReturn, std::string::npos);
  ASSERT_NE(atEnd, std::string::npos);
  EXPECT_LT(atBegin, atReturn) << "the destroy began while the execution waited";
  EXPECT_LT(atReturn, atEnd) << "the record went only after the execution returned";
  EXPECT_EQ(Count(szLogs, "Serial Recv TimeOut"), 1u);
  EXPECT_NE(szLogs.find("[Error : Unidentified iProcID[" + szId + "]"), std::string::npos);
}

TEST_F(CancelDestroyTest, AHangUpMidFrameEndsTheWorkAndTheNextExecutionOpensAfresh) {
  zebtest::CCatsim& gone = StartCatsim(kTerminalPort, {"--hangup-after", "10"});
  const int iFirst = CreditInstance("12000");
  EXPECT_EQ(ZEB_Execute(iFirst, kCredit), ZEB_ERR_PORT_CLOSED);
  const std::string szErrors = Output(iFirst, "ErrorInfo");
  EXPECT_NE(szErrors.find("[Serial Controller] Comm Port Close : Step[1], DataSize[10].\r\n"),
            std::string::npos)
      << "ten bytes of the frame had come: " << szErrors;
  // The terminal took its link along: the port cannot be opened again.
  EXPECT_NE(szErrors.find("[Serial Controller] :: COM Port Open 중에 오류... [" +
                          zebtest::ComPort(kTerminalPort) + "]["),
            std::string::npos)
      << szErrors;
  EXPECT_EQ(gone.WaitExit(), 0);
  ZEB_Destroy(iFirst);
  // Both opens went to the device the name resolved to first, whatever
  // serial devices this machine has: never to the fallback of the gone link.
  const std::string szLogs = Logs();
  EXPECT_EQ(
      Count(szLogs, "Port[" + zebtest::ComPort(kTerminalPort) + "] Device[" + m_szFolder + "ports/COM3]|"),
      2u)
      << szLogs;
  EXPECT_EQ(szLogs.find("Device[/dev/ttyS2]"), std::string::npos);

  zebtest::CCatsim& back = StartCatsim(kTerminalPort);
  const int iNext = CreditInstance("12000");
  EXPECT_EQ(ZEB_Execute(iNext, kCredit), ZEB_OK) << Output(iNext, "ErrorInfo");
  EXPECT_EQ(Output(iNext, "Response Code"), "0000");
  EXPECT_TRUE(back.WaitForRecord("ends: completed"));
  ZEB_Destroy(iNext);
}

} // namespace
