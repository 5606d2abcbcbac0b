// The C entry points through the shared library: instances, inputs, outputs,
// the execution's result rules, destruction and unload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ApiCalls.h"
#include "MuteTerminal.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

// Checks the module through its C interface alone: a case creates instances, feeds inputs,
// executes works, reads outputs, and then compares result codes, the "ErrorInfo" text and the log
// text that Logs() returns. Handles, errors and outputs are state that builds up from call to
// call, so the order of the calls within a case is part of what it checks. Several cases spell out
// handle numbers and therefore need the module's counter to start at 1 for them. The last two
// cases let a child process end and then read the log it left behind.
class ApiTest : public zebtest::ModuleFolderTest {
protected:
  static std::string Output(int iProcID, const char* szKey) { return zebtest::Output(iProcID, szKey); }

  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  static std::size_t Count(const std::string& szText, const std::string& szPart) {
    std::size_t n = 0;
    for (auto at = szText.find(szPart); at != std::string::npos; at = szText.find(szPart, at + 1)) ++n;
    return n;
  }
};

TEST_F(ApiTest, HandlesCountUpFromOneAndAreNeverReused) {
  EXPECT_EQ(ZEB_Creat(), 1);
  EXPECT_EQ(ZEB_Creat(), 2);
  EXPECT_EQ(ZEB_Destroy(1), ZEB_OK);
  // Handle 1 is free again by now, so a 3 here shows that the counter moves on instead of filling
  // the gap.
  EXPECT_EQ(ZEB_Creat(), 3);
  EXPECT_EQ(Output(2, "Transaction Serial Number"), "2");
  EXPECT_EQ(Output(3, "Transaction Serial Number"), "3");
  EXPECT_EQ(ZEB_Destroy(1), ZEB_OK) << "a second destroy finds nothing";
  EXPECT_EQ(ZEB_Destroy(42), ZEB_OK);
}

TEST_F(ApiTest, DestroyedAndInvalidHandlesAreUnknown) {
  ASSERT_EQ(ZEB_Creat(), 1);
  ASSERT_EQ(ZEB_Destroy(1), ZEB_OK);
  // 1 has been destroyed, 0 and -1 lie below the first handle, and 9 was not handed out.
  for (int iProcID : {1, 0, -1, 9}) {
    EXPECT_EQ(ZEB_Input(iProcID, "Key", "Value"), ZEB_ERR_UNKNOWN_HANDLE) << iProcID;
    // On a live handle a null buffer with length 0 asks for the size and gives a positive number.
    // The error code shows that the handle is checked first.
    EXPECT_EQ(ZEB_Output(iProcID, "Transaction Serial Number", nullptr, 0), ZEB_ERR_UNKNOWN_HANDLE)
        << iProcID;
    EXPECT_EQ(ZEB_Execute(iProcID, "Option/Save"), ZEB_ERR_UNKNOWN_HANDLE) << iProcID;
  }
  const std::string szLogs = Logs();
  EXPECT_NE(szLogs.find("[ERR.]\t[Error : Unidentified iProcID[1]|"), std::string::npos);
  EXPECT_NE(szLogs.find("[ERR.]\t[Error : Unidentified iProcID[-1]|"), std::string::npos);
  // The Begin line is written even when the handle is unknown, once for each of the four handles,
  // while no End line follows. A Begin without its End in the log can thus mean a refused call.
  EXPECT_EQ(Count(szLogs, "[ZEB_Execute] [Option/Save] Begin|"), 4u);
  EXPECT_EQ(szLogs.find("[ZEB_Execute] [Option/Save] End"), std::string::npos);
}

TEST_F(ApiTest, InputKeysAreGivenOnceAndNeedAValue) {
  const int iProcID = ZEB_Creat();
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "<-3003>") << "no error yet";
  EXPECT_EQ(ZEB_Input(iProcID, "Transaction Amount", "1004"), ZEB_OK);
  EXPECT_EQ(ZEB_Input(iProcID, "Transaction Amount", "2000"), ZEB_ERR_INPUT_DUPLICATE);
  EXPECT_EQ(ZEB_Input(iProcID, "Card Data", nullptr), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(ZEB_Input(iProcID, nullptr, "x"), ZEB_ERR_INPUT_VALUE);
  // The whole text is compared, so this also fixes the order of the messages, one line per failed
  // call, and shows that the accepted input added none. A null key appears as empty brackets.
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "[ERROR : Input Overlap Key[Transaction Amount]\r\n"
                                          "[Error : Input NULL Point] szKey[Card Data]\r\n"
                                          "[Error : Input NULL Point] szKey[]\r\n");
}

TEST_F(ApiTest, OutputsAnswerSizeQueriesAndCopyWithTheZeroByte) {
  const int iProcID = ZEB_Creat();
  const char* szKey = "Transaction Serial Number";
  char buffer[8];
  // The serial number of handle 1 is the single digit "1", and the zero byte makes the size 2.
  EXPECT_EQ(ZEB_Output(iProcID, szKey, nullptr, 0), 2);
  EXPECT_EQ(ZEB_Output(iProcID, szKey, buffer, 0), 2);
  // The filler makes a write beyond the two bytes visible.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ZEB_Output(iProcID, szKey, buffer, 2), ZEB_OK);
  // The explicit length of 3 keeps the zero byte from ending the comparison: '1', the zero byte,
  // then the untouched filler.
  EXPECT_EQ(std::string(buffer, 3), std::string("1\0x", 3));

  EXPECT_EQ(ZEB_Output(iProcID, "No Such Key", nullptr, 0), ZEB_ERR_UNKNOWN_OUTPUT);
  EXPECT_EQ(ZEB_Output(iProcID, nullptr, nullptr, 0), ZEB_ERR_UNKNOWN_OUTPUT);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "<-3003>") << "size queries report nothing";
  EXPECT_EQ(ZEB_Output(iProcID, szKey, buffer, 1), ZEB_ERR_OUTPUT_BUFFER);
  EXPECT_EQ(ZEB_Output(iProcID, "No Such Key", buffer, 8), ZEB_ERR_UNKNOWN_OUTPUT);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "[Error : DataLen[2] > iGetBufLen[1]\r\n"
                                          "[Error : Unidentified szKey[No Such Key]\r\n");
}

TEST_F(ApiTest, EmptyValueNeedsOneByte) {
  const int iProcID = ZEB_Creat();
  ASSERT_EQ(ZEB_Input(iProcID, "ProcessName", "Option"), ZEB_OK);
  ASSERT_EQ(ZEB_Input(iProcID, "SpecName", "Save"), ZEB_OK);
  // The two inputs name the work Option/Save, and the guide then offers that work's field data as
  // outputs such as the one read below.
  ASSERT_EQ(ZEB_Execute(iProcID, "Guide"), ZEB_OK);
  const char* szKey = "SendF_Default_0"; // an option field has no default
  // The size counts the zero byte, so an empty value gives 1 and cannot be mistaken for ZEB_OK,
  // which is 0.
  EXPECT_EQ(ZEB_Output(iProcID, szKey, nullptr, 0), 1);
  char buffer[1] = {'x'};
  EXPECT_EQ(ZEB_Output(iProcID, szKey, buffer, 0), 1);
  EXPECT_EQ(ZEB_Output(iProcID, szKey, buffer, 1), ZEB_OK);
  EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ApiTest, LongValuesAreCutAt10000Bytes) {
  const int iProcID = ZEB_Creat();
  const std::string szLong(12000, '7');
  // The cut is silent: the input is accepted with ZEB_OK, and only the length in the log shows
  // that 10000 of the 12000 bytes were kept.
  ASSERT_EQ(ZEB_Input(iProcID, "Long", szLong.c_str()), ZEB_OK);
  // The work's input analysis lists every input with its length before it
  // refuses the key that names no field.
  EXPECT_EQ(ZEB_Execute(iProcID, "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6"), ZEB_ERR_NO_MATCH);
  EXPECT_NE(Logs().find("[InputList] Long[10000];"), std::string::npos);
}

TEST_F(ApiTest, UnknownWorkKeysListEveryWorkKey) {
  const int iProcID = ZEB_Creat();
  // "guide" differs from the valid key "Guide" only in case. "Real" is nothing but the prefix, so
  // an empty key remains once it is removed, and a null key is reported the same way.
  struct Case {
    const char* szWork;
    const char* szMiss;
  } cases[] = {
      {"guide", "[Miss WorkKey] : Key[guide]"},
      {"Real", "[Miss WorkKey] : Key[]"},
      {"PaymentTerminal/NoSuchWork", "[Miss WorkKey] : Key[PaymentTerminal/NoSuchWork]"},
      {nullptr, "[Miss WorkKey] : Key[]"},
  };
  std::size_t nLines = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(ZEB_Execute(iProcID, c.szWork), ZEB_ERR_UNKNOWN_WORK) << (c.szWork ? c.szWork : "null");
    const std::string szErrors = Output(iProcID, "ErrorInfo");
    EXPECT_NE(szErrors.find(std::string(c.szMiss) + "\r\n[WorkKey List] : Key = Option/Save\r\n"),
              std::string::npos)
        << c.szMiss;
    // Assigned, not added: "ErrorInfo" keeps the lines of earlier failures, so the count itself
    // grows by 37 with each case, from 37 over 74 and 111 to 148. Adding or removing a work
    // changes the 37 below.
    nLines = Count(szErrors, "[WorkKey List] : Key = ");
  }
  EXPECT_EQ(nLines, 4u * 37u) << "two Option works and 35 terminal works, listed each time";
  const std::string szErrors = Output(iProcID, "ErrorInfo");
  EXPECT_NE(szErrors.find("[WorkKey List] : Key = PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6\r\n"),
            std::string::npos);
  // The search stops before the line number, so moving code inside Run_Execute does not break it,
  // but renaming the function or its file does.
  EXPECT_NE(Logs().find("[Miss WorkKey] : Key[guide]\t\t\t[file:Run, func:Run_Execute, line:"),
            std::string::npos);
}

TEST_F(ApiTest, AnyEarlierErrorTurnsASuccessIntoMinusOne) {
  const int iProcID = ZEB_Creat();
  EXPECT_EQ(ZEB_Execute(iProcID, "Option/Save"), ZEB_OK);
  // A null buffer with a length other than 0 is no size query, so this failure is recorded in
  // "ErrorInfo".
  EXPECT_EQ(ZEB_Output(iProcID, "No Such Key", nullptr, 5), ZEB_ERR_UNKNOWN_OUTPUT);
  EXPECT_EQ(ZEB_Execute(iProcID, "Option/Load"), ZEB_ERR_GENERAL);
  // Option/Load added no message of its own, so its result comes from the recorded error alone.
  // Executing again does not clear that error.
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "[Error : Unidentified szKey[No Such Key]\r\n");
  EXPECT_EQ(Output(iProcID, "-1"), Output(iProcID, "ErrorInfo"));
  EXPECT_EQ(ZEB_Execute(iProcID, "Guide"), ZEB_ERR_GENERAL) << "the guide too";
}

TEST_F(ApiTest, RealPrefixChoosesRealModeForEachExecution) {
  const int iProcID = ZEB_Creat();
  EXPECT_EQ(ZEB_Execute(iProcID, "RealOption/Save"), ZEB_OK);
  EXPECT_EQ(ZEB_Execute(iProcID, "Option/Save"), ZEB_OK);
  const std::string szLogs = Logs();
  const auto iBegin = szLogs.find("\t[ZEB_Execute] [RealOption/Save] Begin|");
  const auto iTrue = szLogs.find("[Para Set] ID[13], Key[/ZEB_Server/Common/RealMode], Value[true]|");
  // This finds the End line of the first execution, because the key is logged there without
  // "Real".
  const auto iEnd = szLogs.find("\t[ZEB_Execute] [Option/Save] End, Result[0]|");
  // Searching from the first End line onwards leaves only the second execution's setting to be
  // found. If that End line were missing, this search would fail as well.
  const auto iFalse = szLogs.find("[Para Set] ID[13], Key[/ZEB_Server/Common/RealMode], Value[false]|", iEnd);
  ASSERT_NE(iBegin, std::string::npos);
  EXPECT_LT(iBegin, iTrue);
  EXPECT_LT(iTrue, iEnd) << "the end line shows the key without its prefix";
  EXPECT_NE(iFalse, std::string::npos) << "the next execution without the prefix switches it off";
}

TEST_F(ApiTest, BeginAndEndLinesStandBetweenEmptyLines) {
  const int iProcID = ZEB_Creat();
  ASSERT_EQ(ZEB_Execute(iProcID, "Option/Save"), ZEB_OK);
  std::vector<std::string> lines;
  const std::string szLogs = Logs();
  for (std::size_t at = 0, next; at < szLogs.size(); at = next + 1) {
    next = szLogs.find('\n', at);
    if (next == std::string::npos) next = szLogs.size();
    lines.push_back(szLogs.substr(at, next - at));
  }
  int iChecked = 0;
  // Both neighbours must exist, so the first and last lines are skipped. Writing i + 1 < size
  // instead of i < size - 1 avoids an unsigned wrap when the log is empty.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (!lines[i].ends_with("\t[ZEB_Execute] [Option/Save] Begin|") &&
        !lines[i].ends_with("\t[ZEB_Execute] [Option/Save] End, Result[0]|"))
      continue;
    EXPECT_TRUE(lines[i - 1].ends_with("[SY.]\t|")) << lines[i - 1];
    EXPECT_TRUE(lines[i + 1].ends_with("[SY.]\t|")) << lines[i + 1];
    ++iChecked;
  }
  // Without this count the test would pass if neither line were found.
  EXPECT_EQ(iChecked, 2);
}

TEST_F(ApiTest, InstancesOnManyThreadsAreIndependent) {
  const int iThreads = 8, iEach = 5;
  // Sized before the threads start, so each thread appends only to its own list and needs no lock.
  std::vector<std::vector<int>> handles(iThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < iThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < iEach; ++i) {
        const int iProcID = ZEB_Creat();
        const std::string szValue = std::to_string(iProcID);
        EXPECT_EQ(ZEB_Input(iProcID, "Key", szValue.c_str()), ZEB_OK);
        EXPECT_EQ(ZEB_Execute(iProcID, "Option/Save"), ZEB_OK);
        EXPECT_EQ(Output(iProcID, "ErrorInfo"), "<-3003>");
        handles[t].push_back(iProcID);
        // Destroying while other threads create would expose a reused handle as a duplicate, which
        // makes the set below smaller.
        EXPECT_EQ(ZEB_Destroy(iProcID), ZEB_OK);
      }
    });
  for (auto& thread : threads) thread.join();
  std::set<int> all;
  for (const auto& list : handles) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(iThreads * iEach));
  // 40 different handles with 40 as the highest mean that counting from 1 left no gap.
  EXPECT_EQ(*all.rbegin(), iThreads * iEach);
}

// Unloading (here: the process ending) deletes the instances that were
// never destroyed and waits for the destroy threads still running.
TEST_F(ApiTest, UnloadDeletesLiveInstancesAsLeaks) {
  // The block runs in a child process. It ends with std::exit because std::_Exit would skip the
  // cleanup under test.
  EXPECT_EXIT(
      {
        ZEB_Creat();
        ZEB_Creat();
        ZEB_Creat();
        ZEB_Destroy(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string szLogs = Logs();
  const auto iFirst = szLogs.find("[ERR.]\t[Memory Leak] GarbagePI ZEB_Creat[1]|");
  const auto iThird = szLogs.find("[ERR.]\t[Memory Leak] GarbagePI ZEB_Creat[3]|");
  ASSERT_NE(iFirst, std::string::npos);
  ASSERT_NE(iThird, std::string::npos);
  EXPECT_LT(iFirst, iThird);
  EXPECT_EQ(Count(szLogs, "[Memory Leak]"), 2u);
  // The destroy thread's last line is in the log, so the process did not end before that thread
  // had finished.
  EXPECT_NE(szLogs.find("[Resource] ZEB_Destroy (2) Thread End|"), std::string::npos);
}

// A destroy that arrives while an execution waits for the terminal: the
// handle is unknown at once, the execution ends early, and the record is
// deleted only after it has returned.
TEST_F(ApiTest, DestroyDuringAnExchangeStopsItAndWaitsForIt) {
  // The exit codes 2 to 5 tell which step failed. The early exits use std::_Exit because the
  // execution may still be running in its thread, and std::exit would start the unload beneath it.
  // The final std::exit comes after the join, when iResult can be read without a race, and lets
  // the unload wait for the destroy thread.
  EXPECT_EXIT(
      {
        CMuteTerminal terminal;
        const int iProcID = ZEB_Creat();
        ZEB_Input(iProcID, "@/PaymentTerminal/Port", terminal.SlavePath().c_str());
        int iResult = 0;
        std::thread call([&] { iResult = ZEB_Execute(iProcID, "PaymentTerminal/SYS/ReadyCheck"); });
        if (!terminal.HearUntil("\x05")) std::_Exit(2); // ENQ: the call is inside, waiting for ACK
        if (ZEB_Destroy(iProcID) != ZEB_OK) std::_Exit(3);
        if (ZEB_Output(iProcID, "ErrorInfo", nullptr, 0) != ZEB_ERR_UNKNOWN_HANDLE) std::_Exit(4);
        call.join();
        std::exit(iResult != 0 ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string szLogs = Logs();
  const auto iEnd = szLogs.find("\t[ZEB_Execute] [PaymentTerminal/SYS/ReadyCheck] End, Result[-7003]|");
  const auto iDeleted = szLogs.find("[Resource] ZEB_Destroy (1) Thread End|");
  ASSERT_NE(iEnd, std::string::npos);
  ASSERT_NE(iDeleted, std::string::npos);
  EXPECT_LT(iEnd, iDeleted);
  // An instance whose destroy was still waiting for the execution is not reported as a leak at
  // unload.
  EXPECT_EQ(szLogs.find("[Memory Leak]"), std::string::npos);
}

} // namespace
