// The guide work: process list, work list and work layout from the real
// registry, and the type and default texts of the option codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuideTestSupport.h"
#include "ZEB_Module.h"
#include "catalogue/DB_Run_Make.h"
#include "guide/Run_Guide.h"
#include "module/ModuleCalls.h"

namespace {

// Fixture for tests that call Run_Guide directly on one instance. Output() is used to test whether
// a name was written at all and Out() to compare its text, so a missing output and an empty one
// stay distinct.
class GuideTest : public guidetest::InstanceTest {
protected:
  // Asks for the layout of one work and hands back the result code, so that the caller can stop on
  // a failure before reading outputs. An empty szSpec is still entered as an input, which differs
  // from never entering SpecName.
  int Layout(const std::string& szProcess, const std::string& szSpec) {
    Input("ProcessName", szProcess);
    Input("SpecName", szSpec);
    return Run_Guide(Info());
  }
};

// With no input the guide lists the processes. Byte order compares the raw characters, here the
// capitals E, O, P and Z, so a catalogue kept in another order would fail.
TEST_F(GuideTest, ProcessListNamesEveryProcessInByteOrder) {
  ASSERT_EQ(ZEB_OK, Run_Guide(Info()));
  EXPECT_EQ("4", Out("Size"));
  const std::vector<std::string> expected = {"Equipment", "Option", "PaymentTerminal", "ZEB_Server"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], Out("Name_" + std::to_string(i)));
  // A Size of 4 covers the indexes 0 to 3. Checking that the next one is absent shows that the
  // list ends where Size says it does.
  EXPECT_FALSE(Output("Name_4"));
  EXPECT_TRUE(Info().szError.empty());
}

// The choice between the three results starts with ProcessName: a valid SpecName alone still gives
// the process list, and no layout output may appear beside it.
TEST_F(GuideTest, SpecNameWithoutProcessNameIsIgnored) {
  Input("SpecName", "Util/CashBoxOpen");
  ASSERT_EQ(ZEB_OK, Run_Guide(Info()));
  EXPECT_EQ("4", Out("Size"));
  EXPECT_EQ("PaymentTerminal", Out("Name_2"));
  EXPECT_FALSE(Output("SendF_Size"));
}

// A process name alone gives its works, numbered 0 to 34 for a Size of 35. The order is that of
// the catalogue, so inserting a work shifts the numbers checked here.
TEST_F(GuideTest, WorkListOfTheTerminalInCatalogueOrder) {
  Input("ProcessName", "PaymentTerminal");
  ASSERT_EQ(ZEB_OK, Run_Guide(Info()));
  EXPECT_EQ("35", Out("Size"));
  EXPECT_EQ("SYS/NAK", Out("Name_0"));
  EXPECT_EQ("Util/CashBoxOpen", Out("Name_8"));
  EXPECT_EQ("RurezaruRizi_Tell/CATDataDownload_DL", Out("Name_34"));
  EXPECT_FALSE(Output("Name_35"));
  EXPECT_EQ("금전함 열기", Out("Description_8"));
  // Descriptions come whole, the title separator included.
  EXPECT_EQ("Free-Style 인쇄#GuideSeparator#\r\n - 기능 확장", Out("Description_6"));
  // The plain name without a number belongs to a layout, as the cash box test below reads it. Its
  // absence shows that only the list was written.
  EXPECT_FALSE(Output("Name"));
}

// An empty SpecName counts as none. Save coming before Load also shows that works are not sorted,
// since byte order would put Load first.
TEST_F(GuideTest, EmptySpecNameGivesTheWorkList) {
  ASSERT_EQ(ZEB_OK, Layout("Option", ""));
  EXPECT_EQ("2", Out("Size"));
  EXPECT_EQ("Save", Out("Name_0"));
  EXPECT_EQ("Load", Out("Name_1"));
  EXPECT_FALSE(Output("SendF_Size"));
}

// A known process with no works is a valid answer, not an error: the call succeeds with Size 0 and
// writes no numbered entries. An unknown process name, in contrast, fails and writes no Size.
TEST_F(GuideTest, ProcessWithoutWorksWritesOnlyItsSize) {
  Input("ProcessName", "Equipment");
  ASSERT_EQ(ZEB_OK, Run_Guide(Info()));
  EXPECT_EQ("0", Out("Size"));
  EXPECT_FALSE(Output("Name_0"));
  EXPECT_FALSE(Output("Description_0"));
}

// Checks each column of a short layout. The index restarts in every group: header fields count
// from 20001, body fields from 30001 and tail fields from 40001. This work has no body fields, so
// the index jumps from 20002 straight to 40001.
TEST_F(GuideTest, CashBoxOpenLayoutWithIndexesAndRunningTotals) {
  ASSERT_EQ(ZEB_OK, Layout("PaymentTerminal", "Util/CashBoxOpen"));
  EXPECT_EQ("Util/CashBoxOpen", Out("Name"));
  EXPECT_EQ("금전함 열기", Out("Description"));
  struct Row {
    const char* szName;
    const char* szIndex;
    const char* szType;
    const char* szLength;
    const char* szTotal;
    const char* szDefault;
  };
  // The total is the running sum of the lengths up to and including the row: 1, then 1 + 2 = 3,
  // then 3 + 1 = 4 and 4 + 1 = 5. It runs on across the groups while the index starts again.
  const Row rows[] = {
      {"STX", "20001", "HEX 고정", "1", "1", "'02' 고정"},
      {"Work Type", "20002", "Char 좌정렬 채움 Space", "2", "3", "'MO' 고정"},
      {"ETX", "40001", "HEX 고정", "1", "4", "'03' 고정"},
      {"LRC", "40002", "HEX 길이 고정", "1", "5", "'STX'...'ETX''LRC' 이면 시스템 값"},
  };
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(rows[i].szName);
    EXPECT_EQ(rows[i].szName, Out("SendF_Name_" + n));
    EXPECT_EQ(rows[i].szIndex, Out("SendF_Index_" + n));
    EXPECT_EQ(rows[i].szType, Out("SendF_Type_" + n));
    EXPECT_EQ(rows[i].szLength, Out("SendF_Length_" + n));
    EXPECT_EQ(rows[i].szTotal, Out("SendF_TotalLength_" + n));
    EXPECT_EQ(rows[i].szDefault, Out("SendF_Default_" + n));
    // Only the presence of the description is required here; its text is checked by the work type
    // test below.
    EXPECT_TRUE(Output("SendF_Description_" + n));
  }
  EXPECT_EQ("4", Out("SendF_Size"));
  EXPECT_FALSE(Output("SendF_Name_4"));
  // No response: the static record's header and tail are not listed.
  EXPECT_EQ("0", Out("RecvF_Size"));
  EXPECT_FALSE(Output("RecvF_Name_0"));
}

// Checks a long layout at its edges instead of field by field. Of the 29 request fields, positions
// 0 and 1 are the header, 2 to 26 the body and 27 and 28 the tail, so a field added or dropped
// anywhere moves the last name or its total.
TEST_F(GuideTest, CreditApprovalListsEveryFrameFieldButNotTheResultRule) {
  ASSERT_EQ(ZEB_OK, Layout("PaymentTerminal", "RurezaruRizi_Tell/CreditAuth_D6"));
  EXPECT_EQ("29", Out("SendF_Size"));
  EXPECT_EQ("65", Out("RecvF_Size"));
  EXPECT_EQ("LRC", Out("SendF_Name_28"));
  EXPECT_EQ("141", Out("SendF_TotalLength_28"));
  EXPECT_EQ("LRC", Out("RecvF_Name_64"));
  EXPECT_EQ("2104", Out("RecvF_TotalLength_64"));
  EXPECT_FALSE(Output("RecvF_Name_65"));

  // The body follows the header in the running total: FS1 is the 4th byte.
  EXPECT_EQ("FS1", Out("SendF_Name_2"));
  EXPECT_EQ("30001", Out("SendF_Index_2"));
  EXPECT_EQ("4", Out("SendF_TotalLength_2"));
  EXPECT_EQ("40001", Out("SendF_Index_27"));

  // Counts the name over the whole response. A second entry called Response Code, such as one
  // taken from a rule about the result, would raise the sum to 2 even if the field itself stood in
  // the right place.
  int iResponseCodes = 0;
  for (int i = 0; i < 65; ++i) iResponseCodes += Out("RecvF_Name_" + std::to_string(i)) == "Response Code";
  EXPECT_EQ(1, iResponseCodes);
  EXPECT_EQ("Response Code", Out("RecvF_Name_5"));
  // Position 5 comes after two header fields, which makes it the fourth body field and gives 30001
  // + 3 = 30004.
  EXPECT_EQ("30004", Out("RecvF_Index_5"));
}

// Shows the kinds of default text on real fields: a fixed value in quotes followed by its mark,
// the word for a required value, an empty text for an optional field, and a quoted value without
// the mark for a default that is not fixed. The separator's fixed value appears as the hex digits
// 1C.
TEST_F(GuideTest, DefaultTextsOfTheCreditRequest) {
  ASSERT_EQ(ZEB_OK, Layout("PaymentTerminal", "RurezaruRizi_Tell/CreditAuth_D6"));
  EXPECT_EQ("'D6' 고정", Out("SendF_Default_1"));
  EXPECT_EQ("'1C' 고정", Out("SendF_Default_2"));
  EXPECT_EQ("필수값", Out("SendF_Default_3")); // Business Number
  EXPECT_EQ("", Out("SendF_Default_5"));       // Installment Period, optional
  EXPECT_EQ("'1'", Out("SendF_Default_19"));   // Receipt Print Flag
  EXPECT_EQ("Receipt Print Flag", Out("SendF_Name_19"));
  EXPECT_EQ("'D6' 고정", Out("RecvF_Default_1"));
}

// A required field whose option code has a hint shows both: the word for required, a line break,
// then the hint in brackets. The type test below gets the same text from option 55 with an empty
// default.
TEST_F(GuideTest, RequiredDefaultShowsTheHintOfItsCode) {
  ASSERT_EQ(ZEB_OK, Layout("PaymentTerminal", "Upload/ImageUploadSingle"));
  EXPECT_EQ("Width", Out("SendF_Name_3"));
  EXPECT_EQ("필수값\r\n(10진수 입력 하세요)", Out("SendF_Default_3"));
  EXPECT_EQ("HEX Little Endian", Out("SendF_Type_3"));
}

// Goes through the registry itself and not a list of names, so a work added to the catalogue is
// checked as well. The description must equal the label and its line breaks exactly, and any text
// appended for a single work fails.
TEST_F(GuideTest, WorkTypeDescriptionIsItsLabelAlone) {
  int iWorksWithHeader = 0;
  for (const RunSpec& runSpec : CDBRunCheck::Instance().Processes().at("PaymentTerminal")) {
    auto header = runSpec.SendGroups.find(GROUP_HEADER);
    // Works that send no header fields have no work type at position 1, so the checks below would
    // not apply to them.
    if (header == runSpec.SendGroups.end() || header->second.fields.empty()) continue;
    ++iWorksWithHeader;
    // Names the work in a failure message, as all rounds of the loop share the same checks.
    SCOPED_TRACE(runSpec.szName);
    ASSERT_EQ(ZEB_OK, Layout("PaymentTerminal", runSpec.szName));
    EXPECT_EQ("Work Type", Out("SendF_Name_1"));
    EXPECT_EQ("[업무구분]\r\n\r\n", Out("SendF_Description_1"));
    // The next work has to be judged on its own inputs and outputs, not on those left by this one.
    Reset();
  }
  // Keeps the loop from passing by skipping works: if the header lookup found nothing, no check
  // above would run. The 26 are the 19 transactions plus 7 print, utility, read and upload works.
  EXPECT_EQ(26, iWorksWithHeader);
}

// Option works are described by the same outputs as frames, but their fields have no place in a
// frame: each index is -1 and each length 0. The names are paths such as /Common/LogPeriod.
TEST_F(GuideTest, OptionWorksListTheirOptionFields) {
  ASSERT_EQ(ZEB_OK, Layout("Option", "Save"));
  const int iSize = std::stoi(Out("SendF_Size"));
  // A size of zero would let the loop below pass without checking anything.
  ASSERT_GT(iSize, 0);
  // Equal sizes allow one index to serve both sides in the loop, which then requires the same name
  // at the same position.
  EXPECT_EQ(Out("SendF_Size"), Out("RecvF_Size"));
  EXPECT_EQ("/Common/LogPeriod", Out("SendF_Name_2"));
  for (int i = 0; i < iSize; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ("-1", Out("SendF_Index_" + n));
    EXPECT_EQ("Char 좌정렬 채움 Space", Out("SendF_Type_" + n));
    EXPECT_EQ("0", Out("SendF_Length_" + n));
    EXPECT_EQ(Out("SendF_Name_" + n), Out("RecvF_Name_" + n));
  }
}

// Names must match exactly: another case fails, and so does a work name with its process put in
// front. The process is looked up first, so the second case reports the process although its work
// name exists in PaymentTerminal.
TEST_F(GuideTest, UnknownProcessOrWorkIsReported) {
  struct Case {
    const char* szProcess;
    const char* szSpec;
    const char* szError;
  };
  const Case cases[] = {
      {"paymentterminal", nullptr, "[Error Not Exist] : ProcessName = paymentterminal\r\n"},
      {"paymentterminal", "Util/CashBoxOpen", "[Error Not Exist] : ProcessName = paymentterminal\r\n"},
      {"PaymentTerminal", "util/cashboxopen", "[Error Not Exist] : szSpecName = util/cashboxopen\r\n"},
      {"PaymentTerminal", "PaymentTerminal/Util/CashBoxOpen",
       "[Error Not Exist] : szSpecName = PaymentTerminal/Util/CashBoxOpen\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szError);
    Reset();
    Input("ProcessName", c.szProcess);
    // A null szSpec means that SpecName is not entered at all, which shows that an unknown process
    // fails in the work list as well as in the layout.
    if (c.szSpec) Input("SpecName", c.szSpec);
    EXPECT_EQ(ZEB_ERR_NO_MATCH, Run_Guide(Info()));
    EXPECT_EQ(c.szError, Info().szError);
    EXPECT_FALSE(Output("Size"));
    // The log holds the error without its closing line break, followed by tabs and the place it
    // came from. Cutting the last 2 characters removes that \r\n. The searched text stops after
    // the start of the function name, so what follows it in the log is free to vary.
    const std::string szLine = std::string(c.szError, std::strlen(c.szError) - 2) +
                               "\t\t\t[file:Run_Guide_MakeInfo, func:GuideMakeSpecList";
    EXPECT_NE(std::string::npos, Logs().find(szLine));
  }
}

// Runs the guide as a caller would: create, add inputs, execute, read, destroy. After a failure
// the error text can be read as the output ErrorInfo, which has to happen before the instance is
// destroyed.
TEST_F(GuideTest, GuideThroughTheEntryPointsPublishesItsError) {
  const int iProcID = Run_Creat();
  ASSERT_GT(iProcID, 0);
  ASSERT_EQ(ZEB_OK, Run_InputAdd("ProcessName", "paymentterminal", iProcID));
  EXPECT_EQ(ZEB_ERR_NO_MATCH, Run_Execute(iProcID, "Guide"));
  EXPECT_EQ("[Error Not Exist] : ProcessName = paymentterminal\r\n",
            guidetest::ReadOutput(iProcID, "ErrorInfo"));
  Run_Destroy(iProcID);

  // A second instance shows the successful case. ErrorInfo is then not written at all, which
  // ReadOutput reports as <missing>, and nothing of the first instance's error shows up here.
  const int iSecond = Run_Creat();
  ASSERT_EQ(ZEB_OK, Run_InputAdd("ProcessName", "PaymentTerminal", iSecond));
  ASSERT_EQ(ZEB_OK, Run_InputAdd("SpecName", "Util/CashBoxOpen", iSecond));
  EXPECT_EQ(ZEB_OK, Run_Execute(iSecond, "Guide"));
  EXPECT_EQ("'MO' 고정", guidetest::ReadOutput(iSecond, "SendF_Default_1"));
  EXPECT_EQ("<missing>", guidetest::ReadOutput(iSecond, "ErrorInfo"));
  Run_Destroy(iSecond);
}

// Builds a field for Guide_GetType in which only the option code and the default vary. A null
// default and an empty one must stay different on the way, because the first means no default and
// the second a required value.
RunField FieldWith(int iOption, const char* szDefault) {
  RunField field;
  field.iIndex = 30001;
  field.szKey = "Field";
  field.iOption = iOption;
  field.iLength = 4;
  field.szDefault = szDefault;
  return field;
}

// The first loop covers all codes from 1 to 68 for having texts; the table then pins the exact
// texts of a sample. A new code needs the upper limit here raised, or it goes unchecked and 69
// below fails.
TEST(GuideTypeTest, EveryOptionCodeHasATypeAndADefaultText) {
  struct Row {
    int iOption;
    const char* szType;
    const char* szHint;
  };
  const Row representative[] = {
      {1, "HEX 고정", ""},
      {12, "HEX 고정", ""},
      {15, "Char 고정", ""},
      {16, "Char 좌정렬 채움 Space", "없으면 시스템 값"},
      {25, "Char 좌정렬 채움 Space", ""},
      {31, "Char 가변길이", "없으면 시스템 값"},
      {37, "Char 우정렬 채움 0", "없으면 시스템 값"},
      {39, "Char 좌정렬 채움 Space\r\n데이터에 '=' 없으면 끝에 '=' 붙임", ""},
      {41, "Char 좌정렬 채움 Space", "ZEB_Module_v20150810"},
      {42, "Char 가변길이\r\n데이터에 '=' 이전 까지만 사용", ""},
      {46, "HEX 길이 고정", "'STX'...'CRC''ETX' 이면 시스템 값"},
      {47, "HEX TimeOut(s)", "1E"},
      {50, "Char 우정렬 채움 0", "시스템 값(/15)"},
      {53, "HEX Little Endian", "시스템 값"},
      {57, "HEX 길이 고정", "HEX 값 입력 하세요"},
      {59, "Char 우정렬 채움 Space", ""},
      {62, "데이터 없으면 버림\r\nChar 좌정렬 채움 Space", ""},
      {64, "Char 가변길이", "첫 자리 Space 허용"},
      {65, "Base64[Char] 좌정렬 채움 Space", "Char 값을 입력하세요.\r\n길이의 3/4가 최대길이"},
      {68, "HEX 가변길이", "버전 호환용"},
  };
  for (int iOption = 1; iOption <= 68; ++iOption) {
    SCOPED_TRACE(iOption);
    const auto szType = Guide_GetType(FieldWith(iOption, nullptr), GUIDE_TYPE);
    // Stops here if there is no text, since the next line looks into the result.
    ASSERT_TRUE(szType);
    EXPECT_FALSE(szType->empty());
    // Tests that a text exists, not that it has content: many codes have an empty hint, and that
    // still counts as known.
    EXPECT_TRUE(Guide_GetType(FieldWith(iOption, nullptr), GUIDE_DEFAULT));
  }
  for (const Row& row : representative) {
    SCOPED_TRACE(row.iOption);
    EXPECT_EQ(row.szType, Guide_GetType(FieldWith(row.iOption, nullptr), GUIDE_TYPE));
    EXPECT_EQ(row.szHint, Guide_GetType(FieldWith(row.iOption, nullptr), GUIDE_DEFAULT));
  }
  // The codes just outside the range and a negative one give no result at all. The default D6
  // makes the second check stricter, since a known code would turn it into a quoted fixed value.
  for (int iOption : {0, 69, -1}) {
    SCOPED_TRACE(iOption);
    EXPECT_FALSE(Guide_GetType(FieldWith(iOption, nullptr), GUIDE_TYPE));
    EXPECT_FALSE(Guide_GetType(FieldWith(iOption, "D6"), GUIDE_DEFAULT));
  }
}

// Calls Guide_GetType directly for each form of default, without the catalogue, so that a change
// of a work cannot hide a change of the rule.
TEST(GuideTypeTest, DefaultTextOfEachKindOfDefault) {
  struct Case {
    int iOption;
    const char* szDefault;
    const char* szText;
  };
  // Null gives the bare hint of the code, which may be empty, and an empty string gives the
  // required text. A leading ~ is taken off and the rest quoted without the fixed mark, so ~256
  // becomes '256' and a lone ~ becomes ''. Other text is quoted and marked as fixed; option 47
  // then shows 0A and not its own hint 1E.
  const Case cases[] = {
      {58, nullptr, ""},       {55, nullptr, "10진수 입력 하세요"},
      {58, "", "필수값"},      {55, "", "필수값\r\n(10진수 입력 하세요)"},
      {63, "~1", "'1'"},       {63, "~256", "'256'"},
      {58, "~", "''"},         {58, "D6", "'D6' 고정"},
      {47, "0A", "'0A' 고정"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szText);
    EXPECT_EQ(c.szText, Guide_GetType(FieldWith(c.iOption, c.szDefault), GUIDE_DEFAULT));
  }
}

// A mode other than type or default ends the process with the bad value in the message. The death
// checks run the call in a child process, so the test program itself goes on. The brackets are
// escaped because the expected message is a regular expression.
TEST(GuideTypeDeathTest, AnyOtherModeIsADefectOfTheModule) {
  EXPECT_DEATH(Guide_GetType(FieldWith(58, nullptr), 3), "iMode\\[3\\]");
  EXPECT_DEATH(Guide_GetType(FieldWith(58, nullptr), 0), "iMode\\[0\\]");
}

} // namespace
