// The boundary of the shared library: an exception inside the module (here
// an allocation that fails) never reaches the caller. The call returns its
// documented failure code and the ERR. log names the entry point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "ApiCalls.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

// Set by a test: the next allocation of this thread fails. Other threads of
// the module (destroy threads) allocate as usual.
thread_local bool t_bFailNextAllocation = false;

} // namespace

// The program's allocation functions, which the module uses too.
void* operator new(std::size_t nSize) {
  if (t_bFailNextAllocation) {
    t_bFailNextAllocation = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(nSize == 0 ? 1 : nSize)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class EntryGuardTest : public zebtest::ModuleFolderTest {};

TEST_F(EntryGuardTest, AFailedAllocationGivesTheDocumentedCodeAndAnErrLine) {
  const int iProcID = zebtest::NewInstance({{"Hex", "AB"}});
  ASSERT_GT(iProcID, 0);
  struct Case {
    const char* szEntry;
    int iExpected;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"ZEB_Creat", ZEB_ERR_INSTANCE_INIT, [] { return ZEB_Creat(); }},
      {"ZEB_Input", ZEB_ERR_GENERAL, [&] { return ZEB_Input(iProcID, "A key longer than sixteen", "1"); }},
      {"ZEB_Output", ZEB_ERR_GENERAL,
       [&] { return ZEB_Output(iProcID, "Transaction Serial Number", nullptr, 0); }},
      {"ZEB_Execute", ZEB_ERR_GENERAL,
       [&] { return ZEB_Execute(iProcID, "PaymentTerminal/Util/HexToAscii"); }},
      {"ZEB_Cancel", ZEB_ERR_GENERAL, [&] { return ZEB_Cancel(iProcID); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szEntry);
    t_bFailNextAllocation = true;
    EXPECT_EQ(c.call(), c.iExpected);
    t_bFailNextAllocation = false;
    EXPECT_NE(Logs().find(std::string("[") + c.szEntry + "] Exception[std::bad_alloc]"), std::string::npos);
  }
  // The instance survived every failed call.
  EXPECT_EQ(zebtest::Output(iProcID, "Transaction Serial Number"), std::to_string(iProcID));

  // A destroy takes the handle at once, whatever happens after.
  t_bFailNextAllocation = true;
  EXPECT_EQ(ZEB_Destroy(iProcID), ZEB_ERR_GENERAL);
  t_bFailNextAllocation = false;
  EXPECT_NE(Logs().find("[ZEB_Destroy] Exception[std::bad_alloc]"), std::string::npos);
  EXPECT_EQ(ZEB_Destroy(iProcID), ZEB_OK);
}

} // namespace
