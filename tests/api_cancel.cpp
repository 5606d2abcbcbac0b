// ZEB_Cancel and ZEB_Confirm through the shared library: the POS cancels
// or confirms a running exchange from another thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "MuteTerminal.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

class ApiCancelTest : public zebtest::ModuleFolderTest {};

struct SRequest {
  const char* szName;
  int (*fnRequest)(int);
};
// Both entry points take a handle and return a code, so one table puts them through the same
// checks; the name also finds the log line.
const SRequest kRequests[] = {{"ZEB_Cancel", ZEB_Cancel}, {"ZEB_Confirm", ZEB_Confirm}};

} // namespace

TEST_F(ApiCancelTest, UnknownHandlesAreRefused) {
  for (const SRequest& request : kRequests) {
    // A negative number, zero and a positive number that this test never got from ZEB_Creat must
    // give the same code.
    for (int iProcID : {-1, 0, 7})
      EXPECT_EQ(request.fnRequest(iProcID), ZEB_ERR_UNKNOWN_HANDLE) << request.szName << iProcID;
  }
  EXPECT_NE(Logs().find("[Error : Unidentified iProcID[7]"), std::string::npos);
}

TEST_F(ApiCancelTest, ARequestWithoutExchangeIsForgotten) {
  for (const SRequest& request : kRequests) {
    const int iProcID = ZEB_Creat();
    ASSERT_GT(iProcID, 0);
    // Nothing runs on the new instance, yet the call succeeds; Exchange[None] in the log tells
    // that it met no exchange.
    EXPECT_EQ(request.fnRequest(iProcID), ZEB_OK);
    EXPECT_NE(Logs().find(std::string("[") + request.szName + "] iProcID[" + std::to_string(iProcID) +
                          "], Exchange[None]"),
              std::string::npos)
        << request.szName;
    ZEB_Destroy(iProcID);
  }
}

TEST_F(ApiCancelTest, TheRunningExchangeEndsAsAPOSCancel) {
  CMuteTerminal terminal;
  const int iProcID = ZEB_Creat();
  ASSERT_EQ(ZEB_Input(iProcID, "@/PaymentTerminal/Port", terminal.SlavePath().c_str()), ZEB_OK);
  int iResult = 0;
  // ZEB_Execute blocks until the exchange ends, so it gets a thread of its own; iResult is read
  // only after the join.
  std::thread call([&] { iResult = ZEB_Execute(iProcID, "PaymentTerminal/SYS/ReadyCheck"); });
  // The ENQ is on the line: the call waits for the terminal.
  const bool bAsked = terminal.HearUntil("\x05");
  EXPECT_EQ(ZEB_Cancel(iProcID), ZEB_OK);
  call.join();
  // Asserted only after the join: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the process.
  ASSERT_TRUE(bAsked);
  EXPECT_EQ(iResult, ZEB_ERR_POS_CANCEL);
  EXPECT_TRUE(terminal.HearUntil("\x10\x10\x10")) << "the terminal is told to cancel";
  EXPECT_NE(Logs().find("Serial POS Cancel"), std::string::npos);
  ZEB_Destroy(iProcID);
}

TEST_F(ApiCancelTest, TheTerminalExchangeTakesNoConfirmation) {
  CMuteTerminal terminal;
  const int iProcID = ZEB_Creat();
  ASSERT_EQ(ZEB_Input(iProcID, "@/PaymentTerminal/Port", terminal.SlavePath().c_str()), ZEB_OK);
  int iResult = 0;
  std::thread call([&] { iResult = ZEB_Execute(iProcID, "PaymentTerminal/SYS/ReadyCheck"); });
  const bool bAsked = terminal.HearUntil("\x05");
  // Sent while the call waits. The log shows that it reached the exchange, yet the wait goes on
  // until the cancel, whose code is the result.
  EXPECT_EQ(ZEB_Confirm(iProcID), ZEB_OK);
  EXPECT_EQ(ZEB_Cancel(iProcID), ZEB_OK);
  call.join();
  ASSERT_TRUE(bAsked);
  EXPECT_EQ(iResult, ZEB_ERR_POS_CANCEL) << "the confirmation did not end the wait";
  EXPECT_NE(Logs().find("[ZEB_Confirm] iProcID[" + std::to_string(iProcID) + "], Exchange[Confirm]"),
            std::string::npos);
  ZEB_Destroy(iProcID);
}
