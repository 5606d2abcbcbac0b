// The instance registry: handles, finding, busy holders and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "TestSupport.h"
#include "ZEB_Module.h"
#include "engine/Run_InputOutput.h"
#include "module/CGlobalResources.h"
#include "platform/Platform.h"

using zebtest::ModuleFolderTest;

namespace {

// Fixture that works on the registry singleton directly, beneath the entry points. Tests create
// through Create() so that the clean-up knows how far the handles have counted.
class InstancesTest : public ModuleFolderTest {
protected:
  // Instances left are destroyed, so that nothing is logged as a leak into
  // the removed folder at exit.
  void TearDown() override {
    // Handles count up from 1 without gaps, so this range reaches all that were made. Some may be
    // destroyed already, which does no harm: a request for an unknown handle only logs.
    for (int iProcID = 1; iProcID <= m_iLastProcID; ++iProcID) Registry().RequestDestroy(iProcID);
    // Destroy threads write a log line when they end, so they must be finished before the base
    // class clears up.
    Registry().JoinDestroyThreads();
    ModuleFolderTest::TearDown();
  }

  CGlobalResources& Registry() { return CGlobalResources::Instance(); }

  int Create() {
    const int iProcID = Registry().Create();
    // Keeps the highest handle and not the number of calls, so handles made directly on the
    // registry before this one are covered as well.
    m_iLastProcID = std::max(m_iLastProcID, iProcID);
    return iProcID;
  }

  int m_iLastProcID = 0;

  // Blocks until the destroy thread has set the stop flag of the record.
  static void WaitForStop(CRun_ProcInfo& info) {
    // The signal can wake the waiter before bStop is set, so the loop tests the flag again each
    // time. On timeout it simply returns, and the caller has to check bStop itself.
    const zeb::platform::Deadline giveUp(60000); // a hang, not a timing
    while (!info.bStop && !giveUp.Passed()) info.exchangeSignal.WaitUntil(giveUp);
  }
};

TEST_F(InstancesTest, HandlesCountUpAndAreNeverReused) {
  const int iFirst = Create();
  ASSERT_EQ(iFirst, 1) << "each test runs in a fresh process";
  EXPECT_EQ(Create(), 2);
  Registry().RequestDestroy(1);
  EXPECT_EQ(Create(), 3);
  EXPECT_FALSE(Registry().Find(1)) << "a destroyed handle is unknown at once";
  EXPECT_TRUE(Registry().Find(2));
  for (int iProcID : {0, -1, 4}) EXPECT_FALSE(Registry().Find(iProcID)) << iProcID;
  // The Thread End line is written by the destroy thread, so the log is complete only after the
  // join.
  Registry().JoinDestroyThreads();
  const std::string szLogs = Logs();
  for (const char* szLine :
       {"[Resource] ZEB_Creat(2)|", "[Resource] ZEB_Creat(3)|", "[Resource] ZEB_Destroy(1)|",
        "[Resource] ZEB_Destroy (1) Thread Begin|", "[Resource] ZEB_Destroy (1) Thread End|"})
    EXPECT_NE(szLogs.find(szLine), std::string::npos) << szLine;
}

// The serial number is there right after creation, before any input or execution. The pointer is
// asserted first because the next line reads through it.
TEST_F(InstancesTest, NewInstancePublishesItsSerialNumber) {
  const int iProcID = Create();
  CBusyHolder info = Registry().Find(iProcID);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->iProcID, iProcID);
  const SecureBytes* pSerial = info->outputs.Find("Transaction Serial Number");
  ASSERT_NE(pSerial, nullptr);
  EXPECT_EQ(TextOf(*pSerial), "1");
}

// The default record has handle 0 and stands in when there is no record. It cannot be reached
// through Find, even once real instances exist.
TEST_F(InstancesTest, DefaultRecordIsNeverInTheTable) {
  CRun_ProcInfo& def = Registry().Default();
  EXPECT_EQ(def.iProcID, 0);
  EXPECT_EQ(&Registry().RecordOrDefault(nullptr), &def);
  Create();
  CBusyHolder info = Registry().Find(1);
  EXPECT_EQ(&Registry().RecordOrDefault(info.get()), info.get());
  EXPECT_FALSE(Registry().Find(0));
}

// The count goes 1, then 2 with a second holder, and stays 2 when that one is moved, as the
// moved-from holder lets go. The assignment first finds the record again and then drops the old
// hold, so it ends at 2. Leaving the block gives 1, and resetting twice gives 0 both times.
TEST_F(InstancesTest, HoldersCountTheirUsers) {
  const int iProcID = Create();
  CBusyHolder first = Registry().Find(iProcID);
  CRun_ProcInfo& info = *first;
  EXPECT_EQ(info.BusyCount(), 1);
  {
    CBusyHolder second = Registry().Find(iProcID);
    CBusyHolder moved = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(info.BusyCount(), 2);
    moved = Registry().Find(iProcID);
    EXPECT_EQ(info.BusyCount(), 2) << "assigning lowers what the holder held";
  }
  EXPECT_EQ(info.BusyCount(), 1);
  first.reset();
  EXPECT_EQ(info.BusyCount(), 0);
  first.reset();
  EXPECT_EQ(info.BusyCount(), 0);
}

TEST_F(InstancesTest, DestroyWaitsForTheCallThatUsesTheInstance) {
  const int iProcID = Create();
  // Must be taken before the request, since the handle cannot be found afterwards. The reference
  // below is valid only while this holder keeps the record in use.
  CBusyHolder call = Registry().Find(iProcID); // a call running on this instance
  CRun_ProcInfo& info = *call;
  Registry().RequestDestroy(iProcID);
  WaitForStop(info);
  ASSERT_TRUE(info.bStop) << "the destroy thread asks the running call to end";

  // While the destroy waits, the record is intact and the rest of the
  // module goes on: no other call waits for this destroy.
  EXPECT_EQ(info.outputs.Set(1, "Still", "here", -1), ZEB_OK);
  EXPECT_FALSE(Registry().Find(iProcID));
  const int iOther = Create();
  EXPECT_GT(iOther, iProcID);
  EXPECT_TRUE(Registry().Find(iOther));
  EXPECT_EQ(Logs().find("[Resource] ZEB_Destroy (1) Thread End"), std::string::npos);

  // Has to come before the join: the destroy thread waits for this holder, so joining first would
  // block for good. The record must not be touched from here on.
  call.reset(); // the call returns
  Registry().JoinDestroyThreads();
  EXPECT_NE(Logs().find("[Resource] ZEB_Destroy (1) Thread End"), std::string::npos);
}

// The second request for handle 1 is already one for an unknown handle. Zero, negative and never
// issued handles take the same path, and none of them may be reported as a leak.
TEST_F(InstancesTest, DestroyingAnUnknownHandleOnlyLogs) {
  Create();
  for (int iProcID : {1, 1, 7, 0, -3}) Registry().RequestDestroy(iProcID);
  Registry().JoinDestroyThreads();
  const std::string szLogs = Logs();
  for (const char* szLine :
       {"[Resource] ZEB_Destroy (7) Thread Begin|", "[Resource] ZEB_Destroy (7) Thread End|",
        "[Resource] ZEB_Destroy (-3) Thread End|"})
    EXPECT_NE(szLogs.find(szLine), std::string::npos) << szLine;
  EXPECT_EQ(szLogs.find("[Memory Leak]"), std::string::npos);
}

TEST_F(InstancesTest, ManyThreadsCreateAndDestroyAtOnce) {
  const int iThreads = 8, iEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < iThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < iEach; ++i) {
        const int iProcID = Registry().Create(); // the last Create() below covers these
        ASSERT_GT(iProcID, 0);
        CBusyHolder info = Registry().Find(iProcID);
        ASSERT_TRUE(info);
        Run_InputAdd(*info, "Key", "Value");
        // The request must return without waiting for the record to be free. This thread is itself
        // a holder until the end of the round, so a waiting request would block it forever.
        Registry().RequestDestroy(iProcID); // while this thread still holds it
      }
    });
  for (auto& thread : threads) thread.join();
  Registry().JoinDestroyThreads();
  // 8 threads with 10 instances each use up 80 handles, so the next is 81. A handle lost or given
  // out twice under contention would change that number.
  EXPECT_EQ(Create(), iThreads * iEach + 1);
}

} // namespace
