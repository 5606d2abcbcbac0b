// Works files through the public interface, as an installation has them in
// <module folder>/works/ at the first call: a good file's works run and are
// in the guide, a refused file's work tells its first execution why, and
// the built-in works stay usable. Each case runs in a process of its own,
// so each first call reads its own folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "ApiCalls.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

using zebtest::NewInstance;
using zebtest::Output;

// SetUp fills the works folder with an accepted file, a refused one and a copy of the example file
// before a test makes its first call. The tests then execute works by their full path, process
// name first, or run "Guide" with a process name to list its works and with a "SpecName" to show
// one work's fields. All three files are present in every test, so the accepted and built-in works
// are tested beside the refused one.
constexpr const char* kGood = R"({"works":[{"process":"Equipment","name":"Test/Nothing","interface":18,
  "bRecv":false,"description":"\uC544\uBB34\uAC83\uB3C4 \uC548\uD568",
  "request":{"30000":[{"key":"Value","label":"\uAC12","option":63,"length":10,"description":""}]}}]})";
// Its field has option 99 but neither label nor description, and the refusal names that lack.
constexpr const char* kBad =
    R"({"works":[{"process":"Equipment","name":"Bad/Work","interface":18,"bRecv":false,
  "request":{"30000":[{"key":"Value","label":"","option":99,"length":10,"description":""}]}}]})";

class WorksFileApiTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    const std::string szWorks = m_szFolder + "works/";
    ::mkdir(szWorks.c_str(), 0700);
    // Each temporary stream closes with its statement, so the files are complete before the module
    // reads them.
    std::ofstream(szWorks + "10-good.json") << kGood;
    std::ofstream(szWorks + "20-bad.json") << kBad;
    std::ofstream(szWorks + "30-host.json") << zebtest::ReadText(EXAMPLES_WORKS_DIR "/10-host.json");
  }
};

TEST_F(WorksFileApiTest, AGoodFilesWorkRunsAndIsInTheGuide) {
  // The work's field "Value" is left out on purpose of no input at all, and the execution still
  // succeeds.
  const int iProcID = NewInstance({});
  EXPECT_EQ(ZEB_Execute(iProcID, "Equipment/Test/Nothing"), ZEB_OK) << Output(iProcID, "ErrorInfo");

  const int iGuide = NewInstance({{"ProcessName", "Equipment"}});
  ASSERT_EQ(ZEB_Execute(iGuide, "Guide"), ZEB_OK);
  // The refused work names the same process, so a count of 1 also shows that it is not listed.
  EXPECT_EQ(Output(iGuide, "Size"), "1");
  EXPECT_EQ(Output(iGuide, "Name_0"), "Test/Nothing");
  EXPECT_EQ(Output(iGuide, "Description_0"), "아무것도 안함");

  const int iLayout = NewInstance({{"ProcessName", "Equipment"}, {"SpecName", "Test/Nothing"}});
  ASSERT_EQ(ZEB_Execute(iLayout, "Guide"), ZEB_OK);
  // Fields are numbered from their group's key: the first one under "30000" is 30001.
  EXPECT_EQ(Output(iLayout, "SendF_Index_0"), "30001");
  // The label stands in brackets; the field's own description is empty, so only line ends follow.
  EXPECT_EQ(Output(iLayout, "SendF_Description_0"), "[값]\r\n\r\n");

  const int iHost = NewInstance({{"ProcessName", "ZEB_Server"}});
  ASSERT_EQ(ZEB_Execute(iHost, "Guide"), ZEB_OK);
  EXPECT_EQ(Output(iHost, "Size"), "7");
  for (int iID : {iProcID, iGuide, iLayout, iHost}) ZEB_Destroy(iID);
}

TEST_F(WorksFileApiTest, ARefusedWorkTellsItsFirstExecutionWhy) {
  const int iProcID = NewInstance({});
  EXPECT_EQ(ZEB_Execute(iProcID, "Equipment/Bad/Work"), ZEB_ERR_UNKNOWN_WORK);
  const std::string szErrors = Output(iProcID, "ErrorInfo");
  // The two literals form one text, so the reason must follow directly after the line for the
  // missing key.
  EXPECT_NE(szErrors.find("[Miss WorkKey] : Key[Equipment/Bad/Work]\r\n"
                          "[Refused WorkKey] : Key[Equipment/Bad/Work], File[20-bad.json], Work[Bad/Work], "
                          "Field[Value] : 가이드 타입에 설명이 없다. Name[Value], Index[30001]\r\n"),
            std::string::npos)
      << szErrors;
  EXPECT_NE(Logs().find("[ERR.]\t[Works File] File[20-bad.json], Work[Bad/Work], Field[Value] : "),
            std::string::npos);
  ZEB_Destroy(iProcID);
}

TEST_F(WorksFileApiTest, BuiltInWorksStayUsable) {
  // "AB" is the bytes 41 and 42, hence "4142" below.
  const int iProcID = NewInstance({{"Hex", "AB"}});
  EXPECT_EQ(ZEB_Execute(iProcID, "PaymentTerminal/Util/HexToAscii"), ZEB_OK) << Output(iProcID, "ErrorInfo");
  EXPECT_EQ(Output(iProcID, "Ascii"), "4142");
  ZEB_Destroy(iProcID);
}

} // namespace
