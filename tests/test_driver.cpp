// The driver's dispatch by interface type, for types the catalogue has no
// work of.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "ZEB_Module.h"
#include "module/Run.h"

using enginetest::EngineTest;

namespace {

class DriverTest : public EngineTest {
protected:
  // Takes a plain int so that numbers outside the enumeration, such as -1, can be tried. The run
  // information keeps the address of m_spec, so the spec is a member and outlives the call.
  int RunType(int iRun_Interface) {
    m_spec.szName = "Test/Work";
    m_spec.iRun_Interface = static_cast<enumRunInterface>(iRun_Interface);
    Info().pCurrentRunSpec = &m_spec;
    return Run_Unit(Info());
  }
  RunSpec m_spec;
};

TEST_F(DriverTest, NoActionTypeSucceedsWithoutTouchingAnything) {
  EXPECT_EQ(RunType(18), ZEB_OK);
  EXPECT_EQ(Errors(), "");
  EXPECT_TRUE(Info().send.empty());
}

TEST_F(DriverTest, TypesWithoutAnInterfaceAreRefused) {
  for (int iType : {0, 14, 19, -1}) {
    // Drops the text of the round before, because the whole text is compared below.
    Info().szError.clear();
    EXPECT_EQ(RunType(iType), ZEB_ERR_UNSUPPORTED_INTERFACE) << iType;
    EXPECT_EQ(Errors(),
              "[Run_Interface] RunSpec[Test/Work], iRun_Interface[" + std::to_string(iType) + "]\r\n");
  }
  // The search text stops before the line number, so moving code in the driver does not break it.
  EXPECT_NE(Logs().find("iRun_Interface[14]\t\t\t[file:Run, func:Run_Unit, line:"), std::string::npos);
}

} // namespace
