/*
 * Checks how received bytes are cut into fields and turned into output text, and how a result rule
 * then judges the outputs. The analyser tests describe a frame as field groups, pass the bytes
 * through Analyse and read outputs, filed inputs and error text back from the instance behind
 * Info(). That instance is shared by the steps of a test, so tests expecting several errors in
 * turn clear szError or replace the instance. The round trip test takes its frames from the send
 * builder, which ties both directions together. The result rule tests set an output directly and
 * call Run_AnalyzeResult without analysing a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ZEB_Module.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_MakeSendMsg.h"

using namespace std::string_literals;
using enginetest::Bytes;
using enginetest::FieldRow;
using enginetest::MakeBody;
using enginetest::MakeFrame;
using enginetest::MakeResultGroup;
using enginetest::ResultRow;
using enginetest::Text;

namespace {

class RecvAnalyserTest : public enginetest::EngineTest {
protected:
  // The length is passed separately, so NUL bytes inside a frame count as data. The defaults stand
  // for a binary frame read from its first field with manual analysis off.
  int Analyse(const std::map<int, FieldGroup>& groups, const std::string& szFrame, int iStartOffset = 0,
              bool bBinaryFrame = true, bool bManualAnalysis = false) {
    return Run_AnalyzeRecvMsgGroups(Info(), groups, reinterpret_cast<const std::uint8_t*>(szFrame.data()),
                                    static_cast<int>(szFrame.size()), iStartOffset, bBinaryFrame,
                                    bManualAnalysis);
  }

  // The outputs of the keys, in order, as one line for a readable failure.
  std::string Outputs(std::initializer_list<const char*> keys) {
    std::string szLine;
    for (const char* szKey : keys) szLine += std::string(szKey) + "=" + Output(szKey) + "|";
    return szLine;
  }
};

// A terminal-style response: header, a variable field closed by FS, a fixed
// code, tail.
std::map<int, FieldGroup> TerminalResponse() {
  // Each row gives key, option code, length and, where present, a default. Option 63 has no fixed
  // width: Name may take up to 10 bytes and ends earlier at the FS that follows it.
  return MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2}},
                   {{"Name", 63, 10}, {"FS", 11, 1, "1C"}, {"Response Code", 58, 4}},
                   {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}});
}

// The first frame is cut as 02, D1, ABC, 1C, 0000, 03, 7F. Where FS is missing, Name still stops
// before 03, FS comes out empty and ETX is read from that same byte. With no delimiter at all,
// ABCDEF gives Name its maximum of 4 bytes and leaves EF for Next. Option 68 stops at no delimiter
// and returns the bytes as hexadecimal text.
TEST_F(RecvAnalyserTest, FramesCutByTheirDelimiters) {
  // Some literals below are split after a hex escape, because an escape swallows every hexadecimal
  // digit that follows: joined, 02 and D1ABC would be read as one number.
  struct Case {
    const char* szName;
    std::map<int, FieldGroup> groups;
    std::string szFrame;
    std::vector<std::pair<const char*, std::string>> outputs;
  } cases[] = {
      {"variable field closed by FS",
       TerminalResponse(),
       "\x02"
       "D1ABC\x1C"
       "0000\x03\x7F",
       {{"STX", "02"},
        {"Work Type", "D1"},
        {"Name", "ABC"},
        {"FS", "1C"},
        {"Response Code", "0000"},
        {"ETX", "03"},
        {"LRC", "7F"}}},
      {"variable field closed by CR",
       MakeBody({{"Name", 63, 10}, {"CR", 12, 1, "0D"}, {"Rest", 58, 2}}),
       "AB\rXY",
       {{"Name", "AB"}, {"CR", "0D"}, {"Rest", "XY"}}},
      {"variable field before ETX, separator missing",
       MakeFrame({}, {{"Name", 63, 10}, {"FS", 11, 1, "1C"}}, {{"ETX", 2, 1, "03"}}),
       "ABC\x03",
       {{"Name", "ABC"}, {"FS", ""}, {"ETX", "03"}}},
      {"variable field without a delimiter takes its maximum",
       MakeBody({{"Name", 63, 4}, {"Next", 58, 2}}),
       "ABCDEF",
       {{"Name", "ABCD"}, {"Next", "EF"}}},
      {"variable field at the end of the frame",
       MakeBody({{"Code", 58, 2}, {"Name", 64, 10}}),
       "00 tail",
       {{"Code", "00"}, {"Name", " tail"}}},
      {"rest fields take everything",
       MakeBody({{"Code", 58, 2}, {"Data", 68, 100}}),
       "00\x1C\x03\x0D",
       {{"Code", "00"}, {"Data", "1C030D"}}},
      {"padded text kept as received",
       MakeBody({{"Amount", 58, 4}, {"Card", 42, 37}}),
       "12  1234=5678\x1C",
       {{"Amount", "12  "}, {"Card", "1234=5678"}}},
      {"bytes after the last field ignored", MakeBody({{"Code", 58, 2}}), "00garbage", {{"Code", "00"}}},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Analyse(c.groups, c.szFrame), ZEB_OK) << c.szName << ": " << Errors();
    for (const auto& [szKey, szValue] : c.outputs)
      EXPECT_EQ(Output(szKey), szValue) << c.szName << " " << szKey;
  }
  // One check covers all cases, as the loop does not clear the error text.
  EXPECT_EQ(Errors(), "");
}

TEST_F(RecvAnalyserTest, OutputsAreReadableByFieldIndex) {
  ASSERT_EQ(Analyse(TerminalResponse(), "\x02"
                                        "D1ABC\x1C"
                                        "8035\x03\x7F"),
            0);
  // An index is the base of the group plus the position in it, counted from 1: 30003 is the third
  // body field, Response Code, and 20002 the second header field, Work Type.
  EXPECT_EQ(Output("30003"), "8035");
  EXPECT_EQ(Output("20002"), "D1");
  char szBuffer[8] = {};
  // The call that copies into a caller's buffer accepts an index too; 30001 is Name.
  EXPECT_EQ(Run_OutputGet(Info(), "30001", szBuffer, sizeof szBuffer), ZEB_OK);
  EXPECT_STREQ(szBuffer, "ABC");
}

// Bytes 01 02 are 1 * 256 + 2 = 258 in big-endian order and 2 * 256 + 1 = 513 in little-endian
// order. Four bytes FF FF FF FE are read as a signed number, hence -2. Of five bytes 01 00 00 00
// 07 the low 32 bits remain, which gives 7. Base64 text in a fixed field ends at its padding, so
// the four spaces are not decoded.
TEST_F(RecvAnalyserTest, ConversionsBack) {
  struct Case {
    const char* szName;
    FieldRow row;
    // A std::string because the bytes may include NUL; a literal holding NUL needs the s suffix,
    // or it would end there.
    std::string szBytes;
    std::string szOutput;
  } cases[] = {
      {"big-endian", {"N", 55, 2}, "\x01\x02", "258"},
      {"little-endian", {"N", 56, 2}, "\x01\x02", "513"},
      {"big-endian negative", {"N", 55, 4}, "\xFF\xFF\xFF\xFE", "-2"},
      {"big-endian wider than 32 bits keeps the low bits", {"N", 55, 5}, "\x01\x00\x00\x00\x07"s, "7"},
      {"serial number", {"Serial", 48, 1}, "\x2D", "45"},
      {"hexadecimal upper case", {"MAC", 57, 3}, "\x0a\xbc\xff", "0ABCFF"},
      {"base64 up to the first space", {"B", 61, 8}, "YWJj    ", "abc"},
      {"base64 variable", {"B", 65, 8}, "YWI=", "ab"},
      {"text right-aligned kept padded", {"Serial", 37, 6}, "000123", "000123"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Analyse(MakeBody({c.row}), c.szBytes), ZEB_OK) << c.szName << ": " << Errors();
    EXPECT_EQ(Output(c.row.szKey), c.szOutput) << c.szName;
  }
}

TEST_F(RecvAnalyserTest, TextFormDelimitersAreBackQuotedHex) {
  // In the text form a delimiter is a back quote and two hexadecimal digits. Name stops in front
  // of it but does not consume it, and since no FS field follows, Rest begins with the delimiter
  // itself.
  ASSERT_EQ(Analyse(MakeBody({{"Name", 63, 20}, {"Rest", 66, 20}}), "ABC`1Cnext", 0, false), ZEB_OK)
      << Errors();
  EXPECT_EQ(Output("Name"), "ABC");
  EXPECT_EQ(Output("Rest"), "`1Cnext");
  ASSERT_EQ(Analyse(MakeBody({{"Name", 63, 20}}), "AB`0dCD", 0, false), ZEB_OK);
  EXPECT_EQ(Output("Name"), "AB") << "digits compared without regard to case";
  ASSERT_EQ(Analyse(MakeBody({{"Name", 63, 20}}),
                    "AB\x1C"
                    "CD",
                    0, false),
            0);
  EXPECT_EQ(Output("Name"), "AB\x1C"
                            "CD")
      << "a raw FS is no delimiter in the text form";
}

TEST_F(RecvAnalyserTest, ShortFrames) {
  // Code takes 4 of the 10 bytes, so the fixed Name finds 6 where it needs 10. The Data Length in
  // the message is what remains, not the size of the frame.
  EXPECT_EQ(Analyse(MakeBody({{"Code", 58, 4}, {"Name", 58, 10}}), "0000ABCDEF"), ZEB_ERR_FIELD_LENGTH);
  EXPECT_EQ(Errors(), "[Error Length : Field[Name] Length[10] > Data Length[6]\r\n");
  EXPECT_EQ(Output("Code"), "0000") << "outputs before the failure stay";
  // An output that was never set reads as this marker, which keeps it apart from an output that
  // exists but is empty.
  EXPECT_EQ(Output("Name"), "<absent>");
}

TEST_F(RecvAnalyserTest, FieldsBeyondTheEndOfAVariableFrame) {
  // An empty separator before a missing ETX, and a variable field with
  // nothing left: length 0, no error.
  ASSERT_EQ(Analyse(MakeBody({{"Code", 58, 2}, {"FS", 11, 1, "1C"}, {"Name", 63, 10}}), "00"), ZEB_OK)
      << Errors();
  EXPECT_EQ(Output("FS"), "");
  EXPECT_EQ(Output("Name"), "");
}

TEST_F(RecvAnalyserTest, StartOffsetPassesOverLeadingFields) {
  const std::map<int, FieldGroup> groups =
      MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2}}, {{"Amount", 58, 4}});
  // The offset counts bytes of the layout, not of the frame: 3 covers STX (1) and Work Type (2),
  // so the frame begins directly with Amount.
  ASSERT_EQ(Analyse(groups, "1000", 3, true, true), ZEB_OK) << Errors();
  EXPECT_EQ(Output("Amount"), "1000");
  EXPECT_EQ(Output("STX"), "<absent>");

  // Offset 2 less STX leaves 1, and less Work Type leaves -1. The skipping has to end at exactly
  // 0, that is, on a field boundary.
  EXPECT_EQ(Analyse(groups, "X1000", 2, true, true), ZEB_ERR_GENERAL) << "an offset inside a field";
  EXPECT_EQ(Errors(), "0 != Offset[-1]\r\n");
  // The next check compares the whole error text, so the first message must go.
  Info().szError.clear();
  EXPECT_EQ(Analyse(groups, "021000", -1, true, true), ZEB_ERR_GENERAL);
  EXPECT_EQ(Errors(), "0 != Offset[-1]\r\n");
}

// With option 43 the output holds what was received, while the filed input of the same key
// receives card data 1 from the instance.
TEST_F(RecvAnalyserTest, ResponseFieldFilesTheSystemValue) {
  Info().szCardData1 = "1111222233334444=";
  ASSERT_EQ(Analyse(MakeBody({{"Card Data", 43, 37}}), "5555="), ZEB_OK);
  EXPECT_EQ(Output("Card Data"), "5555=");
  EXPECT_EQ(Filed("Card Data"), "1111222233334444=");
}

TEST_F(RecvAnalyserTest, UnknownOptionCodeStopsTheAnalysis) {
  EXPECT_EQ(Analyse(MakeBody({{"Code", 58, 2}, {"X", 70, 1}}), "00X"), ZEB_ERR_GENERAL);
  // The Korean message says that a missing implementation of enumFieldOption was found.
  EXPECT_EQ(Errors(), "enumFieldOption 구현 누락이 발견되었다.\r\n");
}

// Nested groups: a length field and the deeper fields it counts.
std::map<int, FieldGroup> NestedResponse(int iLengthOption, int iLengthWidth) {
  // The last number of a row is its depth. A and B at depth 1 are counted by Len, and C at depth 0
  // ends the group. B is variable with no delimiter after it, so the group length alone keeps it
  // from taking C as well.
  return MakeBody({{"Len", iLengthOption, iLengthWidth},
                   {"A", 58, 2, nullptr, 1},
                   {"B", 63, 9, nullptr, 1},
                   {"C", 58, 1}});
}

TEST_F(RecvAnalyserTest, NestedGroupsRoundTripTheBuilder) {
  struct Case {
    int iLengthOption;
    int iLengthWidth;
    // A and B hold 2 + 3 = 5 bytes. A length sent as text is read back with its zeros, a binary
    // one as a plain number.
    const char* szLengthOutput;
  } cases[] = {{49, 3, "005"}, {52, 2, "5"}, {53, 2, "5"}};
  for (const Case& c : cases) {
    // Inputs outlive a build, and the builder files the computed length under Len, so each case
    // starts from none.
    Info().inputStorage.clear();
    File("A", "AB");
    File("B", "XYZ");
    File("C", "C");
    const auto groups = NestedResponse(c.iLengthOption, c.iLengthWidth);
    SecureBytes frame;
    ASSERT_EQ(Run_MakeSendMsgGroups(Info(), groups, frame), ZEB_OK) << Errors();
    ASSERT_EQ(Analyse(groups, Text(frame)), ZEB_OK) << c.iLengthOption << ": " << Errors();
    EXPECT_EQ(Output("Len"), c.szLengthOutput) << c.iLengthOption;
    EXPECT_EQ(Output("A"), "AB");
    EXPECT_EQ(Output("B"), "XYZ");
    EXPECT_EQ(Output("C"), "C");
  }
}

TEST_F(RecvAnalyserTest, NestedGroupLengthInBlocksAndToTheEnd) {
  // Option 50 counts blocks of 15 bytes: 01 gives Blocks the letters A to O and leaves Z for
  // After.
  ASSERT_EQ(Analyse(MakeBody({{"Count", 50, 2}, {"Blocks", 66, 40, nullptr, 1}, {"After", 58, 1}}),
                    "01ABCDEFGHIJKLMNOZ"),
            0)
      << Errors();
  EXPECT_EQ(Output("Blocks"), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(Output("After"), "Z");

  // The 99 does not limit or fail the group, although just 10 bytes follow it.
  ASSERT_EQ(Analyse(MakeBody({{"Len", 51, 2}, {"Rest", 66, 40, nullptr, 1}}), "99everything"), ZEB_OK)
      << Errors();
  EXPECT_EQ(Output("Rest"), "everything") << "option 51 reads the group to the end";
}

TEST_F(RecvAnalyserTest, NestedGroupErrors) {
  struct Case {
    const char* szName;
    std::string szFrame;
    bool bManualAnalysis;
    int iResult;
    std::string szError;
  } cases[] = {
      {"group longer than the data", "009ABXYZC", false, ZEB_ERR_GROUP_LENGTH,
       "[Error GroupLength : Group Length[9] > Remaining Length[6]"},
      {"group not used up", "006AB12345C", false, ZEB_ERR_GROUP_REMAINING,
       "[Error GroupLength Remaining : Group Length[6], Remaining Length[1]"},
  };
  // In the first case the length says 9, but 6 bytes follow it. In the second A and B use 2 + 3 of
  // the 6 bytes, so 1 is left over when the group ends.
  for (const Case& c : cases) {
    Info().szError.clear();
    // B is a fixed field here, so the leftover of the group stays unread.
    const auto groups =
        MakeBody({{"Len", 49, 3}, {"A", 58, 2, nullptr, 1}, {"B", 58, 3, nullptr, 1}, {"C", 58, 1}});
    EXPECT_EQ(Analyse(groups, c.szFrame, 0, true, c.bManualAnalysis), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szError + "\r\n") << c.szName;
  }
}

TEST_F(RecvAnalyserTest, ManualAnalysisPassesOverTheRestOfAGroup) {
  const auto groups =
      MakeBody({{"Len", 49, 3}, {"A", 58, 2, nullptr, 1}, {"B", 58, 3, nullptr, 1}, {"C", 58, 1}});
  // The group is AB123x. A and B leave the x unread, and manual analysis skips it instead of
  // reporting a remaining length of 1.
  ASSERT_EQ(Analyse(groups, "006AB123xC", 0, true, true), ZEB_OK) << Errors();
  EXPECT_EQ(Output("B"), "123");
  EXPECT_EQ(Output("C"), "C") << "the field after the group starts after the group";
}

// --- Result rule ------------------------------------------------------------

class ResultRuleTest : public enginetest::EngineTest {
protected:
  // Puts the rule into the receive groups under GROUP_RESULT and makes m_work the current work.
  // Outputs have to be set before the call, because the judgement runs at once.
  int Judge(const std::vector<ResultRow>& rows, bool bRecv = true) {
    m_work.bRecv = bRecv;
    m_work.RecvGroups = MakeBody({{"Response Code", 58, 4}});
    m_work.RecvGroups[GROUP_RESULT] = MakeResultGroup(rows);
    Info().pCurrentRunSpec = &m_work;
    return Run_AnalyzeResult(Info());
  }
  // Sets the output under the index and name of the one body field that Judge declares.
  void SetOutput(const char* szKey, const char* szValue) { Info().outputs.Set(30001, szKey, szValue, -1); }

  // A member, because the instance keeps a pointer to it and a test may call Run_AnalyzeResult
  // again after Judge has returned.
  RunSpec m_work;
};

TEST_F(ResultRuleTest, Cases) {
  // A row holds key, compared value and iReturn. With iReturn 0 the output must equal the value,
  // or ZEB_ERR_RESULT_RULE results. With another iReturn a match is the failure and returns that
  // number, so -77 for 8035, while a mismatch passes on to the next row. A No Comparison row ends
  // the judgement with success: the row after it would fail, as its output does not exist.
  struct Case {
    const char* szName;
    std::vector<ResultRow> rows;
    const char* szReceived; // absent: the output does not exist
    int iResult;
    std::string szError;
  } cases[] = {
      {"equal", {{"Response Code", "0000", 0}}, "0000", ZEB_OK, ""},
      {"not equal",
       {{"Response Code", "0000", 0}},
       "8035",
       ZEB_ERR_RESULT_RULE,
       "[Error] Compare Key[Response Code] Value[0000]."},
      {"non-zero iReturn matched",
       {{"Response Code", "8035", -77}},
       "8035",
       -77,
       "[Error] Compare Key[Response Code] Value[8035]."},
      {"non-zero iReturn not matched passes", {{"Response Code", "8035", -77}}, "0000", ZEB_OK, ""},
      {"non-zero entry then a failing one",
       {{"Response Code", "9999", -77}, {"Response Code", "0001", 0}},
       "0000",
       ZEB_ERR_RESULT_RULE,
       "[Error] Compare Key[Response Code] Value[0001]."},
      {"No Comparison",
       {{"No Comparison", "No Comparison", -1}, {"Response Code", "1", 0}},
       nullptr,
       ZEB_OK,
       ""},
      {"empty required matches anything", {{"Response Code", "", 0}}, "zzzz", ZEB_OK, ""},
      {"empty required, output missing",
       {{"Response Code", "", 0}},
       nullptr,
       ZEB_ERR_RESULT_RULE,
       "[Error] Not Find Compare Key[Response Code]."},
      {"required absent",
       {{"Response Code", nullptr, 0}},
       "0000",
       ZEB_ERR_RESULT_RULE,
       "[Error] Compare Key[Response Code] Value[null]."},
      {"required absent with non-zero iReturn passes", {{"Response Code", nullptr, 5}}, "0000", ZEB_OK, ""},
  };
  for (const Case& c : cases) {
    // A new instance per case removes the outputs of the case before; otherwise the cases with a
    // missing output would find an old one.
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
    if (c.szReceived) SetOutput("Response Code", c.szReceived);
    EXPECT_EQ(Judge(c.rows), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szError.empty() ? "" : c.szError + "\r\n") << c.szName;
  }
}

TEST_F(ResultRuleTest, NoRuleOrNoResponseAlwaysPasses) {
  SetOutput("Response Code", "8035");
  // The output 8035 breaks this rule, so each pass below comes from the one condition that was
  // taken away.
  EXPECT_EQ(Judge({{"Response Code", "0000", 0}}, false), ZEB_OK) << "bRecv 0";
  EXPECT_EQ(Judge({}), ZEB_OK) << "empty rule";
  m_work.RecvGroups.erase(GROUP_RESULT);
  // Called directly, because Judge would put the rule group back.
  EXPECT_EQ(Run_AnalyzeResult(Info()), ZEB_OK) << "no rule group";
  Info().pCurrentRunSpec = nullptr;
  EXPECT_EQ(Run_AnalyzeResult(Info()), ZEB_OK) << "no current work";
  // The counter-check: with response, rule and current work in place again, the same output fails.
  EXPECT_EQ(Judge({{"Response Code", "0000", 0}}), ZEB_ERR_RESULT_RULE);
}

} // namespace
