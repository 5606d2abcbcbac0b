/*
 * Checks the bytes the send builder makes from field groups, the exact message when it refuses an
 * input, and that the receive analyser reads the built bytes back. Values reach the builder as
 * inputs filed by key or as system values set on the instance before the build. The builder also
 * writes to the instance: it files system values and computed lengths as inputs and can change
 * time-outs. Since these would carry over, table-driven tests clear inputStorage before each case.
 * Most tests go through Build, which uses a new buffer each time; those about the buffer itself
 * call the builder directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ZEB_Module.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_MakeSendMsg.h"
#include "support/DB_Parameter.h"

using namespace std::string_literals;
using enginetest::Bytes;
using enginetest::FieldRow;
using enginetest::MakeBody;
using enginetest::MakeFrame;
using enginetest::Text;

namespace {

// One field, with or without an input, and the bytes it becomes.
struct FieldCase {
  const char* szName;
  FieldRow row;
  const char* szInput; // absent: no input
  // A std::string, so that expected frames can contain NUL bytes; such literals carry the s
  // suffix.
  std::string szFrame;
};

class SendBuilderTest : public enginetest::EngineTest {
protected:
  // A failed build leaves its buffer as it was, and the buffer is new here, so szFrame comes back
  // empty on an error.
  int Build(const std::map<int, FieldGroup>& groups, std::string& szFrame) {
    SecureBytes out;
    const int iResult = Run_MakeSendMsgGroups(Info(), groups, out);
    szFrame = Text(out);
    return iResult;
  }

  // Builds each row as the sole body field, so the frame is exactly the bytes of that field.
  void ExpectFrames(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
      // Many rows share a key. Without this, a value filed for one case, by the test or by the
      // builder, would be the input of the next.
      Info().inputStorage.clear();
      if (c.szInput) File(c.row.szKey, c.szInput);
      std::string szFrame;
      EXPECT_EQ(Build(MakeBody({c.row}), szFrame), ZEB_OK) << c.szName << ": " << Errors();
      EXPECT_EQ(szFrame, c.szFrame) << c.szName;
    }
    EXPECT_EQ(Errors(), "");
  }
};

TEST_F(SendBuilderTest, FixedControlBytes) {
  // The defaults of codes 1 to 12 spell bytes in hexadecimal, so 0B01 becomes two bytes, while
  // codes 13 and 15 send their text as it stands. An input equal to the fixed text is accepted.
  // LRC and CRC hold zero bytes of the field's width at this stage.
  ExpectFrames({
      {"STX", {"STX", 1, 1, "02"}, nullptr, "\x02"},
      {"ETX", {"ETX", 2, 1, "03"}, nullptr, "\x03"},
      {"EOT", {"EOT", 3, 1, "04"}, nullptr, "\x04"},
      {"ENQ", {"ENQ", 4, 1, "05"}, nullptr, "\x05"},
      {"ACK", {"ACK", 5, 1, "06"}, nullptr, "\x06"},
      {"DLE", {"DLE", 6, 1, "10"}, nullptr, "\x10"},
      {"NAK", {"NAK", 7, 1, "15"}, nullptr, "\x15"},
      {"two-byte constant 8", {"C8", 8, 2, "0B01"}, nullptr, "\x0B\x01"},
      {"two-byte constant 9", {"C9", 9, 2, "0E01"}, nullptr, "\x0E\x01"},
      {"NUL", {"NUL", 10, 1, "00"}, nullptr, "\x00"s},
      {"FS", {"FS", 11, 1, "1C"}, nullptr, "\x1C"},
      {"CR", {"CR", 12, 1, "0D"}, nullptr, "\x0D"},
      {"constant text 13", {"C13", 13, 2, "A4"}, nullptr, "A4"},
      {"constant text 15 padded", {"C15", 15, 2, "S"}, nullptr, "S "},
      {"the fixed text given as input", {"STX", 1, 1, "02"}, "02", "\x02"},
      {"LRC placeholder", {"LRC", 44, 1}, nullptr, "\x00"s},
      {"CRC placeholder", {"CRC", 45, 2}, nullptr, "\x00\x00"s},
  });
}

// The default decides how an input is treated. With a leading tilde it is used when no input is
// given and may be replaced: ~1 sends 1, or 0 if 0 is filed. Without the tilde it is fixed, and an
// input has to be the same text. A row with no default is optional and is filled up when no input
// exists.
TEST_F(SendBuilderTest, TextFields) {
  // For codes such as 58, 59 and 60 the length is the exact width and short values are filled; for
  // 63, 64 and 66 it is a maximum and nothing is added. Code 62 has its full width with data and
  // vanishes without. Code 28 cuts a long value, where 58 would refuse it.
  ExpectFrames({
      {"58 left, space fill", {"A", 58, 10}, "ABC", "ABC       "},
      {"59 right, space fill", {"A", 59, 4}, "7", "   7"},
      {"60 right, zero fill", {"A", 60, 6}, "123", "000123"},
      {"54 right, zero fill", {"DATA SIZE", 54, 4}, "4", "0004"},
      {"58 no input: all fill", {"A", 58, 3}, nullptr, "   "},
      {"58 only spaces pass", {"A", 58, 3}, "   ", "   "},
      {"overridable default", {"Flag", 58, 1, "~1"}, nullptr, "1"},
      {"overridable default given", {"Flag", 58, 1, "~1"}, "0", "0"},
      {"fixed default, no input", {"Work Type", 58, 2, "D1"}, nullptr, "D1"},
      {"fixed default, same input", {"Work Type", 58, 2, "D1"}, "D1", "D1"},
      {"63 variable", {"A", 63, 20}, "ABC", "ABC"},
      {"64 variable, leading space", {"A", 64, 20}, " 12", " 12"},
      {"66 variable", {"A", 66, 20}, "rest", "rest"},
      {"62 with data", {"A", 62, 4}, "AB", "AB  "},
      {"62 without data", {"A", 62, 4}, nullptr, ""},
      {"28 cut to the width", {"A", 28, 10}, "ABCDEFGHIJK", "ABCDEFGHIJ"},
      {"29 padded", {"A", 29, 4}, "AB", "AB  "},
      {"42 before the first =", {"Card", 42, 37}, "1234=5678", "1234"},
      {"42 without =", {"Card", 42, 37}, "1234", "1234"},
  });
}

TEST_F(SendBuilderTest, HexadecimalFields) {
  // The length counts bytes, not digits: 0A1B fills a MAC of length 2. Code 57 demands its exact
  // width but accepts no input at all and then sends zeros, whereas an empty 67 adds nothing.
  ExpectFrames({
      {"67 variable", {"DATA", 67, 10}, "0A1B", "\x0A\x1B"},
      {"67 lower case", {"DATA", 67, 10}, "0a1b", "\x0A\x1B"},
      {"68 variable", {"DATA", 68, 10}, "FF00", "\xFF\x00"s},
      {"67 empty", {"DATA", 67, 10}, nullptr, ""},
      {"57 exact", {"MAC", 57, 2}, "0A1B", "\x0A\x1B"},
      {"57 empty", {"MAC", 57, 2}, nullptr, "\x00\x00"s},
      {"46 given", {"CRC", 46, 2}, "ABCD", "\xAB\xCD"},
  });
}

TEST_F(SendBuilderTest, BinaryFields) {
  // 258 is 0x0102, so big-endian sends 01 02, little-endian 02 01, and a single byte keeps 02.
  // Reading stops at the first character that is no digit, so 12ab is 12, or 0C. Fields wider than
  // 32 bits repeat the sign: -1 becomes six FF bytes and 258 gets four leading zeros.
  ExpectFrames({
      {"55 big-endian", {"N", 55, 2}, "258", "\x01\x02"},
      {"56 little-endian", {"N", 56, 2}, "258", "\x02\x01"},
      {"55 one byte keeps the low byte", {"N", 55, 1}, "258", "\x02"},
      {"55 negative", {"N", 55, 4}, "-2", "\xFF\xFF\xFF\xFE"},
      {"56 no input", {"N", 56, 2}, nullptr, "\x00\x00"s},
      {"56 leading digits only", {"N", 56, 2}, "12ab", "\x0C\x00"s},
      {"55 wider than 32 bits", {"N", 55, 6}, "-1", "\xFF\xFF\xFF\xFF\xFF\xFF"},
      {"55 wider, positive", {"N", 55, 6}, "258", "\x00\x00\x00\x00\x01\x02"s},
  });
}

TEST_F(SendBuilderTest, Base64Fields) {
  // The length counts encoded characters: abc becomes the 4 characters YWJj, and code 61 fills the
  // other 4 with spaces.
  ExpectFrames({
      {"61 fixed, space fill", {"B", 61, 8}, "abc", "YWJj    "},
      {"61 empty", {"B", 61, 4}, nullptr, "    "},
      {"65 variable", {"B", 65, 8}, "ab", "YWI="},
  });
}

TEST_F(SendBuilderTest, CardDataFields) {
  Info().szCardData1 = "9410123412341234=";
  Info().szCardData2 = "2222";
  // Codes 38, 39 and 43 take the card data of the instance and pass over the input. Code 42 uses
  // the caller's value and cuts it at the equals sign, so 5555=12 sends 5555.
  ExpectFrames({
      {"38 always card data 1", {"Track", 38, 20}, "ignored", "9410123412341234=   "},
      {"39 always card data 2", {"Track2", 39, 6}, nullptr, "2222  "},
      {"43 variable card data 1", {"Card", 43, 37}, "ignored", "9410123412341234="},
      {"42 the caller's value before =", {"Card", 42, 37}, "5555=12", "5555"},
  });
}

TEST_F(SendBuilderTest, SystemValues) {
  CRun_ProcInfo& info = Info();
  info.szHeaderItem[0] = "07";
  // Items 1 to 5 become the letters b to f. Codes 16 to 21 read items 0 to 5, so code 17 sends b
  // and code 21 sends f.
  for (int i = 1; i < 6; ++i) info.szHeaderItem[i] = std::string(1, static_cast<char>('a' + i));
  info.szCATID = "CAT00001";
  info.szBusinessNumber = "1234567890";
  info.szPOSSerialNumber = "POS1";
  info.szDeveloperInfo = "DEVELOPER-INFO";
  info.szRetailStoreInfo = "STORE";
  info.szKeyIndex = "K1";
  info.szTPKData = "TPKDATA";
  info.szTransactionDateTime = "20150810143000";
  info.szTransactionSerialNumber = "123";
  // A filed input takes precedence over the system value for code 25, but code 41 sends the module
  // version whatever is filed. Code 35 leaves out the two century digits that code 36 keeps.
  ExpectFrames({
      {"16 header item 1", {"H1", 16, 4}, nullptr, "0007"},
      {"17 header item 2", {"H2", 17, 2}, nullptr, "b "},
      {"21 header item 6", {"H6", 21, 1}, nullptr, "f"},
      {"22 unchanged", {"X", 22, 2}, nullptr, "  "},
      {"25 CAT ID", {"CAT ID", 25, 10}, nullptr, "CAT00001  "},
      {"25 given input wins", {"CAT ID", 25, 8}, "CAT99999", "CAT99999"},
      {"26 business number", {"BN", 26, 10}, nullptr, "1234567890"},
      {"27 POS serial number", {"PS", 27, 4}, nullptr, "POS1"},
      {"28 developer info cut", {"DI", 28, 9}, nullptr, "DEVELOPER"},
      {"29 retail store info", {"RS", 29, 6}, nullptr, "STORE "},
      {"30 key index variable", {"KI", 30, 8}, nullptr, "K1"},
      {"31 TPK data variable", {"TPK", 31, 16}, nullptr, "TPKDATA"},
      {"35 date without century", {"Date", 35, 12}, nullptr, "150810143000"},
      {"36 date and time", {"DateTime", 36, 14}, nullptr, "20150810143000"},
      {"37 serial number zero filled", {"Serial", 37, 6}, nullptr, "000123"},
      {"40 unchanged without net cancel", {"Orig", 40, 6}, "991231", "991231"},
      {"41 module version always", {"Version", 41, 20}, "x", "ZEB_Module_v20150810"},
  });

  // Under net cancel, code 40 no longer sends the filed value but a part of the transaction date
  // and time chosen by width: 6 drops the century, 8 and 10 take that many digits from the start.
  info.bNetCancel = true;
  ExpectFrames({
      {"40 date view of 6", {"Orig", 40, 6}, "991231", "150810"},
      {"40 date view of 8", {"Orig", 40, 8}, nullptr, "20150810"},
      {"40 date view of 10", {"Orig", 40, 10}, nullptr, "2015081014"},
  });
  // The instance keeps the view made last, here the one of width 10.
  EXPECT_EQ(info.szDateView, "2015081014");
}

TEST_F(SendBuilderTest, SystemValueIsFiledUnderTheFieldKey) {
  Info().szTransactionDateTime = "20150810143000";
  std::string szFrame;
  // An empty default marks a field as required, unlike a row with no default. The system value
  // satisfies that demand, and the optional Amount becomes four zeros.
  ASSERT_EQ(Build(MakeBody({{"Transaction Date", 36, 14, ""}, {"Amount", 60, 4}}), szFrame), ZEB_OK)
      << Errors();
  EXPECT_EQ(szFrame, "201508101430000000");
  EXPECT_EQ(Filed("Transaction Date"), "20150810143000") << "a required field filled by the system value";
  EXPECT_EQ(Filed("Amount"), "<absent>") << "no system value, nothing filed";
}

TEST_F(SendBuilderTest, SystemValueDoesNotReplaceAFiledInput) {
  Info().szCATID = "CAT00001";
  std::string szFrame;
  ASSERT_EQ(Build(MakeBody({{"CAT ID", 25, 8}}), szFrame), ZEB_OK);
  // With nothing filed under the key, the system value is filed there.
  EXPECT_EQ(Filed("CAT ID"), "CAT00001");
  // Card data 1 replaces the filed value in the frame; the filed value stays.
  Info().szCardData1 = "1111=";
  File("Card", "2222=");
  ASSERT_EQ(Build(MakeBody({{"Card", 43, 37}}), szFrame), ZEB_OK);
  // The frame and the filed input part here: code 43 sends card data 1, yet the caller's value
  // under Card is not overwritten.
  EXPECT_EQ(szFrame, "1111=");
  EXPECT_EQ(Filed("Card"), "2222=");
}

TEST_F(SendBuilderTest, TimeOutFieldSetsBothTimeOutsForThisInstance) {
  std::string szFrame;
  ASSERT_EQ(Build(MakeBody({{"TimeOut", 47, 1}}), szFrame), ZEB_OK) << Errors();
  // Without an input the field sends 1E, which is 30. Both time-outs become 30 * 1000 + 5000 =
  // 35000.
  EXPECT_EQ(szFrame, "\x1E");
  EXPECT_EQ(Info().Para().GetPara(PARA_Equipment_TimeOut), "35000");
  EXPECT_EQ(Info().Para().GetPara(PARA_CAT_TimeOut), "35000");
  EXPECT_EQ(Filed("TimeOut"), "1E");

  // A new key is used, because the first build has filed 1E under TimeOut. 3C is 60, which gives
  // 60 * 1000 + 5000 = 65000.
  File("TimeOut2", "3C");
  ASSERT_EQ(Build(MakeBody({{"TimeOut2", 47, 1}}), szFrame), ZEB_OK) << Errors();
  EXPECT_EQ(szFrame, "\x3C");
  EXPECT_EQ(Info().Para().GetPara(PARA_CAT_TimeOut), "65000");
}

TEST_F(SendBuilderTest, SerialNumberIsReducedModulo255PowerWidth) {
  // The modulus is 255 to the power of the width, not 256, so one byte holds 0 to 254 and the
  // serial 255 wraps to 0. The remainder is sent in big-endian order: 4975 is 0x136F, hence 13 6F.
  // In four bytes 999999 is below the modulus and stays 0x000F423F.
  struct Case {
    const char* szSerial;
    int iWidth;
    std::string szFrame;
  } cases[] = {
      {"300", 1, "\x2D"}, // 300 mod 255 = 45
      {"254", 1, "\xFE"},
      {"255", 1, "\x00"s},
      {"-1", 1, "\xFE"},                // reduced into 0 to 254
      {"70000", 2, "\x13\x6F"},         // 70000 mod 65025 = 4975
      {"16581375", 3, "\x00\x00\x00"s}, // 255^3
      {"999999", 4, "\x00\x0F\x42\x3F"s},
  };
  for (const Case& c : cases) {
    // The build files the serial number under Serial. Left there, it would be taken as an input in
    // place of the next szTransactionSerialNumber.
    Info().inputStorage.clear();
    Info().szTransactionSerialNumber = c.szSerial;
    std::string szFrame;
    ASSERT_EQ(Build(MakeBody({{"Serial", 48, c.iWidth}}), szFrame), ZEB_OK) << Errors();
    EXPECT_EQ(szFrame, c.szFrame) << c.szSerial << " in " << c.iWidth;
  }
  Info().inputStorage.clear();
  File("Serial", "511");
  std::string szFrame;
  ASSERT_EQ(Build(MakeBody({{"Serial", 48, 1}}), szFrame), ZEB_OK);
  // 511 = 2 * 255 + 1, so 1 is sent.
  EXPECT_EQ(szFrame, "\x01") << "an input is reduced as well";
}

// Each case: the fields, the inputs, the result and the exact message.
struct ErrorCase {
  const char* szName;
  // The fields in frame order; they receive the indexes 30001, 30002 and so on that the messages
  // name.
  std::vector<FieldRow> rows;
  std::vector<std::pair<const char*, const char*>> inputs;
  int iResult;
  // Without the closing carriage return and line feed, which the check adds.
  std::string szError;
};

// In the length messages SpecLen is the length in the field row. FieldLen is that same width for
// fixed fields but follows the data in variable ones, so ABCD in a variable field of 3 reports 3,
// 4, 4. DataLen is measured after conversion: 0A0B counts 2 bytes, and abc in Base64 counts 4
// characters. Control character positions count from 0. A long input refused by a fixed field is
// shown with its first six characters and stars for the rest, so a card number does not reach the
// error text in full.
TEST_F(SendBuilderTest, ErrorsStopTheBuildWithTheirMessage) {
  const std::vector<ErrorCase> cases = {
      {"required input missing",
       {{"Amount", 60, 10, ""}},
       {},
       ZEB_ERR_INPUT_MISSING,
       "[Required Input] : Index[30001], Name[Amount]"},
      {"required input empty",
       {{"Amount", 60, 10, ""}},
       {{"Amount", ""}},
       ZEB_ERR_INPUT_MISSING,
       "[Required Input] : Index[30001], Name[Amount]"},
      {"fixed input differs",
       {{"Code", 58, 2}, {"Work Type", 58, 2, "D1"}},
       {{"Work Type", "D2"}},
       ZEB_ERR_INPUT_DUPLICATE,
       "[Fixed Input] : Index[30002], Name[Work Type], Value[D1]!=Input[D2]"},
      {"text overflow",
       {{"Name", 58, 10}},
       {{"Name", "ABCDEFGHIJK"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Length Overflow] Key[30001::Name], SpecLen[10], FieldLen[10], DataLen[11]"},
      {"variable overflow",
       {{"Name", 63, 3}},
       {{"Name", "ABCD"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Length Overflow] Key[30001::Name], SpecLen[3], FieldLen[4], DataLen[4]"},
      {"hex overflow",
       {{"Data", 67, 1}},
       {{"Data", "0A0B"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Length Overflow] Key[30001::Data], SpecLen[1], FieldLen[2], DataLen[2]"},
      {"base64 overflow",
       {{"B", 61, 3}},
       {{"B", "abc"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Length Overflow] Key[30001::B], SpecLen[3], FieldLen[3], DataLen[4]"},
      {"leading space",
       {{"Name", 58, 5}},
       {{"Name", " 12"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value First position space character] Key[30001::Name], SpecLen[5], FieldLen[5], "
       "DataLen[3]"},
      {"leading space in a variable field",
       {{"Name", 63, 5}},
       {{"Name", " 12"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value First position space character] Key[30001::Name], SpecLen[5], FieldLen[3], "
       "DataLen[3]"},
      {"odd hexadecimal text",
       {{"Data", 67, 4}},
       {{"Data", "0A1"}},
       ZEB_ERR_HEX_ODD,
       "[Error Len] : Ascii2Hex() Input Len[3]"},
      {"length mismatch",
       {{"MAC", 57, 2}},
       {{"MAC", "0A"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Length Mismatch] Key[30001::MAC], SpecLen[2], FieldLen[2], DataLen[1]"},
      {"card number given to a fixed field",
       {{"Work Type", 58, 2, "D1"}},
       {{"Work Type", "4111111111111111"}},
       ZEB_ERR_INPUT_DUPLICATE,
       "[Fixed Input] : Index[30001], Name[Work Type], Value[D1]!=Input[411111**********]"},
      // A control byte in a text value would cut the frame or rewrite the
      // fields after it.
      {"field separator in an amount",
       {{"Transaction Amount", 60, 12}},
       {{"Transaction Amount", "12\x1c"
                               "000"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Control Character] Key[30001::Transaction Amount], Position[2], Byte[0x1C]"},
      {"end of text in a variable field",
       {{"Name", 63, 10}},
       {{"Name", "AB\x03"
                 "C"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Control Character] Key[30001::Name], Position[2], Byte[0x03]"},
      {"line feed in a right-aligned field",
       {{"Name", 59, 5}},
       {{"Name", "\n"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Control Character] Key[30001::Name], Position[0], Byte[0x0A]"},
      {"delete in a card data field",
       {{"Card", 42, 37}},
       {{"Card", "9409\x7f"
                 "=1234"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input Value Control Character] Key[30001::Card], Position[4], Byte[0x7F]"},
      {"option code 0", {{"X", 0, 1}}, {}, ZEB_ERR_GENERAL, "enumFieldOption 구현 누락이 발견되었다."},
      {"option code 69", {{"X", 69, 1}}, {}, ZEB_ERR_GENERAL, "enumFieldOption 구현 누락이 발견되었다."},
  };
  for (const ErrorCase& c : cases) {
    // Both are cleared because the message is compared as a whole and several cases use the same
    // key.
    Info().szError.clear();
    Info().inputStorage.clear();
    for (const auto& [szKey, szValue] : c.inputs) File(szKey, szValue);
    std::map<int, FieldGroup> groups = MakeBody({});
    // Raised before each use, so the first field gets the group base plus 1.
    int iIndex = GROUP_BODY;
    for (const FieldRow& row : c.rows) {
      RunField field;
      field.iIndex = ++iIndex;
      field.szKey = row.szKey;
      field.iOption = row.iOption;
      field.iLength = row.iLength;
      field.szDefault = row.szDefault;
      groups[GROUP_BODY].fields.push_back(field);
    }
    // A second broken field after the failing one is never examined.
    groups[GROUP_TAIL].fields.push_back(RunField{40001, "Tail", nullptr, "", 0, 0, 1, nullptr, 0});
    // The buffer is filled beforehand to show that a failure leaves no partial frame. In the fixed
    // input case the field Code is already built when Work Type fails, and still nothing of it
    // appears.
    SecureBytes out = Bytes("previous");
    EXPECT_EQ(Run_MakeSendMsgGroups(Info(), groups, out), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szError + "\r\n") << c.szName;
    EXPECT_EQ(Text(out), "previous") << c.szName << ": the send buffer keeps its content";
  }
}

// Fields whose option codes carry binary data keep their own rules, and a
// request that stays inside the module takes any text bytes.
TEST_F(SendBuilderTest, BinaryFieldsAndLocalRequestsTakeControlBytes) {
  // The check for control characters looks at text that enters the frame as it is. Hexadecimal
  // input is plain digits, and Base64 turns the bytes 1C 03 10 into HAMQ. Bytes from 0x80 up do
  // not count as control characters, so Korean text passes.
  ExpectFrames({
      {"hexadecimal data spelling FS and ETX", {"Data", 67, 4}, "1C03", "\x1c\x03"},
      {"base64 of control bytes", {"B", 65, 8}, "\x1c\x03\x10", "HAMQ"},
      {"high bytes of Korean text", {"Name", 63, 4}, "\xc7\xd1", "\xc7\xd1"},
  });
  File("Hex", "\x1c\x03");
  SecureBytes out;
  // ETextBytes::Any lifts the check for this call; by default code 63 refuses such bytes.
  EXPECT_EQ(Run_MakeSendMsgGroups(Info(), MakeBody({{"Hex", 63, 8}}), out, ETextBytes::Any), ZEB_OK)
      << Errors();
  EXPECT_EQ(Text(out), "\x1c\x03");
}

TEST_F(SendBuilderTest, RequiredSystemValueAndOnlySpacesPass) {
  std::string szFrame;
  EXPECT_EQ(Build(MakeBody({{"Transaction Date", 36, 14, ""}}), szFrame), ZEB_OK) << Errors();
  // The test sets no date and time, so the text is not known in advance and just its length can be
  // compared.
  EXPECT_EQ(szFrame.size(), 14u);
  // The rule against a leading space spares a value made of nothing but spaces.
  File("Name", "   ");
  EXPECT_EQ(Build(MakeBody({{"Name", 58, 3}}), szFrame), ZEB_OK) << Errors();
  EXPECT_EQ(Errors(), "");
}

TEST_F(SendBuilderTest, GroupsInFrameOrderWithVariableAndOmittedFields) {
  std::map<int, FieldGroup> groups = MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2, "D1"}},
                                               {{"Name", 63, 20}, {"FS", 11, 1, "1C"}, {"Opt", 62, 4}},
                                               {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}});
  // The result rule sits in the same map as the frame groups but must add no bytes.
  groups[GROUP_RESULT] = enginetest::MakeResultGroup({{"Response Code", "0000", 0}});
  File("Name", "ABC");
  std::string szFrame;
  ASSERT_EQ(Build(groups, szFrame), ZEB_OK) << Errors();
  // Header, body and tail follow one another: 02, D1, ABC, 1C, 03, 00. Opt has no input and leaves
  // no gap between FS and ETX, and the last byte is the LRC placeholder.
  EXPECT_EQ(szFrame, "\x02"
                     "D1ABC\x1C\x03\x00"s);
}

TEST_F(SendBuilderTest, EmptyFrameLeavesTheBufferAlone) {
  SecureBytes out = Bytes("previous");
  // An empty frame is a success, so ZEB_OK alone does not tell a caller that the buffer has new
  // content.
  EXPECT_EQ(Run_MakeSendMsgGroups(Info(), MakeBody({{"Opt", 62, 4}}), out), ZEB_OK);
  EXPECT_EQ(Text(out), "previous");
  File("Opt", "AB");
  EXPECT_EQ(Run_MakeSendMsgGroups(Info(), MakeBody({{"Opt", 62, 4}}), out), ZEB_OK);
  // A frame with content replaces the old bytes and is not appended to them.
  EXPECT_EQ(Text(out), "AB  ");
}

TEST_F(SendBuilderTest, NestedLengthFields) {
  struct Case {
    const char* szName;
    int iLengthOption;
    int iLengthWidth;
    std::string szPrefix; // the length field's bytes
  } cases[] = {
      {"49 byte count as text", 49, 3, "005"},
      {"51 byte count as text", 51, 2, "05"},
      {"52 big-endian", 52, 2, "\x00\x05"s},
      {"53 little-endian", 53, 2, "\x05\x00"s},
  };
  for (const Case& c : cases) {
    // The computed length is filed under Len, so it would otherwise be present as an input in the
    // next case.
    Info().inputStorage.clear();
    File("A", "AB");
    File("B", "XYZ");
    std::string szFrame;
    ASSERT_EQ(Build(MakeBody({{"Len", c.iLengthOption, c.iLengthWidth},
                              {"A", 58, 2, nullptr, 1},
                              {"B", 63, 9, nullptr, 1},
                              {"C", 58, 1, "~C"}}),
                    szFrame),
              0)
        << c.szName << ": " << Errors();
    // The group is AB and XYZ, 2 + 3 = 5 bytes. C has depth 0 and is not counted, and the length
    // field does not count itself.
    EXPECT_EQ(szFrame, c.szPrefix + "ABXYZC") << c.szName;
    // The filed length is the plain number, whatever width or byte order the frame uses.
    EXPECT_EQ(Filed("Len"), "5") << c.szName;
  }
}

TEST_F(SendBuilderTest, NestedLengthInBlocksAndTwoLevels) {
  File("Blocks", "0123456789ABCDEF0123456789ABCD"); // 30 bytes: 2 blocks of 15
  std::string szFrame;
  ASSERT_EQ(Build(MakeBody({{"Count", 50, 2}, {"Blocks", 63, 40, nullptr, 1}}), szFrame), ZEB_OK) << Errors();
  EXPECT_EQ(szFrame, "020123456789ABCDEF0123456789ABCD");

  Info().inputStorage.clear();
  File("Inner", "XY");
  File("Outer", "P");
  // InnerLen counts XY, which is 2. OuterLen counts everything deeper than itself: P (1), the
  // InnerLen field (2) and XY (2), together 5. The inner length field is thus part of the outer
  // group, while After lies outside both.
  ASSERT_EQ(Build(MakeBody({{"OuterLen", 49, 2},
                            {"Outer", 58, 1, nullptr, 1},
                            {"InnerLen", 49, 2, nullptr, 1},
                            {"Inner", 63, 5, nullptr, 2},
                            {"After", 58, 1, "~Z"}}),
                  szFrame),
            0)
      << Errors();
  EXPECT_EQ(szFrame, "05P02XYZ");
  EXPECT_EQ(Filed("InnerLen"), "2");
  EXPECT_EQ(Filed("OuterLen"), "5");
}

TEST_F(SendBuilderTest, Field02DryRunLearnsTheLayoutOnly) {
  RunField field;
  field.szKey = "Serial";
  field.iOption = 37;
  field.iLength = 6;
  SFieldSettings settings;
  // This call gets no instance, so it can report fill, alignment and conversion but has no value
  // to offer.
  ASSERT_EQ(Run_MakeSendMsgFieldLayout(field, settings), ZEB_OK);
  EXPECT_EQ(settings.cFill, '0');
  EXPECT_FALSE(settings.bLeftAligned);
  EXPECT_EQ(settings.iConversion, CONVERSION_TEXT);
  EXPECT_EQ(settings.szValue, "") << "no system value without an instance";
  field.iOption = 56;
  // The settings object is used again, so the fill 0 character left by code 37 has to be
  // overwritten by a zero byte.
  ASSERT_EQ(Run_MakeSendMsgFieldLayout(field, settings), ZEB_OK);
  EXPECT_EQ(settings.iConversion, CONVERSION_LITTLE_ENDIAN);
  EXPECT_EQ(settings.cFill, 0);
  field.iOption = 69;
  EXPECT_EQ(Run_MakeSendMsgFieldLayout(field, settings), ZEB_ERR_GENERAL);
  // The refusal is reported by the return value alone; no message reaches the instance.
  EXPECT_EQ(Errors(), "");
}

// Every option code, one field in a frame of its own as the catalogue copies
// it: the bytes it is built into, and the value the receive analyser reads
// back from exactly these bytes.
TEST_F(SendBuilderTest, EveryCodeBuildsItsBytesAndReadsThemBack) {
  struct Case {
    int iOption;
    int iLength;
    const char* szInput; // absent: no input
    std::string szFrame;
    // Needed where the analyser returns something else than the input, for instance with its fill:
    // ab in four bytes reads back as ab and two spaces. A case with no input must give it, or
    // there would be nothing to compare with.
    const char* szRead; // absent: the input
  };
  // The length codes 49 to 53 stand alone here with no deeper field, so they count 0: text forms
  // read back with all their zeros, binary forms as a single 0.
  const Case cases[] = {
      {1, 1, nullptr, "\x02", "02"},
      {2, 1, nullptr, "\x03", "03"},
      {3, 1, nullptr, "\x04", "04"},
      {4, 1, nullptr, "\x05", "05"},
      {5, 1, nullptr, "\x06", "06"},
      {6, 1, nullptr, "\x10", "10"},
      {7, 1, nullptr, "\x15", "15"},
      {8, 2, nullptr, "\x0B\x01", "0B01"},
      {9, 2, nullptr, "\x0E\x01", "0E01"},
      {10, 1, nullptr, "\x00"s, "00"},
      {11, 1, nullptr, "\x1C", "1C"},
      {12, 1, nullptr, "\x0D", "0D"},
      {13, 2, nullptr, "A4", "A4"},
      {14, 2, nullptr, "A5", "A5"},
      {15, 2, nullptr, "S ", "S "},
      {16, 4, "7", "0007", "0007"},
      {17, 2, "b", "b ", "b "},
      {18, 2, "c", "c ", "c "},
      {19, 2, "d", "d ", "d "},
      {20, 2, "e", "e ", "e "},
      {21, 2, "f", "f ", "f "},
      {22, 2, "ab", "ab", nullptr},
      {23, 2, "ab", "ab", nullptr},
      {24, 2, "ab", "ab", nullptr},
      {25, 2, "ab", "ab", nullptr},
      {26, 2, "ab", "ab", nullptr},
      {27, 2, "ab", "ab", nullptr},
      {28, 2, "abc", "ab", "ab"},
      {29, 2, "abc", "ab", "ab"},
      {30, 8, "ab", "ab", nullptr},
      {31, 8, "ab", "ab", nullptr},
      {32, 2, "ab", "ab", nullptr},
      {33, 2, "ab", "ab", nullptr},
      {34, 2, "ab", "ab", nullptr},
      {35, 2, "ab", "ab", nullptr},
      {36, 2, "ab", "ab", nullptr},
      {37, 4, "12", "0012", "0012"},
      {38, 2, "ignored", "41", "41"},
      {39, 2, "ignored", "42", "42"},
      {40, 2, "ab", "ab", nullptr},
      {41, 20, "x", "ZEB_Module_v20150810", "ZEB_Module_v20150810"},
      {42, 8, "12=34", "12", "12"},
      {43, 8, "ignored", "41", "41"},
      {44, 1, nullptr, "\x00"s, "00"},
      {45, 2, nullptr, "\x00\x00"s, "0000"},
      {46, 2, "ABCD", "\xAB\xCD", nullptr},
      {47, 1, "3C", "\x3C", nullptr},
      {48, 2, "258", "\x01\x02", nullptr},
      {49, 3, nullptr, "000", "000"},
      {50, 2, nullptr, "00", "00"},
      {51, 2, nullptr, "00", "00"},
      {52, 2, nullptr, "\x00\x00"s, "0"},
      {53, 2, nullptr, "\x00\x00"s, "0"},
      {54, 4, "4", "0004", "0004"},
      {55, 2, "258", "\x01\x02", nullptr},
      {56, 2, "258", "\x02\x01", nullptr},
      {57, 2, "0A1B", "\x0A\x1B", nullptr},
      {58, 4, "ab", "ab  ", "ab  "},
      {59, 4, "7", "   7", "   7"},
      {60, 6, "123", "000123", "000123"},
      {61, 8, "abc", "YWJj    ", nullptr},
      {62, 4, "AB", "AB  ", "AB  "},
      {63, 8, "ab", "ab", nullptr},
      {64, 8, " 12", " 12", nullptr},
      {65, 8, "ab", "YWI=", nullptr},
      {66, 20, "rest", "rest", nullptr},
      {67, 10, "0A1B", "\x0A\x1B", nullptr},
      {68, 10, "FF00", "\xFF\x00"s, nullptr},
  };
  ASSERT_EQ(std::size(cases), 68u);
  Info().szCardData1 = "41";
  Info().szCardData2 = "42";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Together with the count above, this makes a left out, doubled or misplaced code fail at
    // once.
    ASSERT_EQ(c.iOption, static_cast<int>(i) + 1) << "one case per code, in code order";
    const SRunFields body[] = {{1, "F", "F", c.iOption, c.iLength, ""}};
    // The same body serves as request and response, so one row defines both the building and the
    // reading.
    const RunSpec run =
        DBRun_MakeRunSpec({"Test/Code", "", {}, {}, {}, {}, body, body, {}, {}, RUN_INTERFACE_CAT_SET, true});
    Info().inputStorage.clear();
    // Every case uses the key F, so an old output could hide that the analyser produced none.
    Info().outputs.byName.clear();
    if (c.szInput) File("F", c.szInput);
    std::string szFrame;
    EXPECT_EQ(Build(run.SendGroups, szFrame), ZEB_OK) << c.iOption << ": " << Errors();
    EXPECT_EQ(szFrame, c.szFrame) << c.iOption;
    // The analyser reads the expected bytes and not the built ones, so a fault in building does
    // not also show up as a fault in reading.
    EXPECT_EQ(Run_AnalyzeRecvMsgGroups(Info(), run.RecvGroups,
                                       reinterpret_cast<const std::uint8_t*>(c.szFrame.data()),
                                       static_cast<int>(c.szFrame.size()), 0, true, false),
              ZEB_OK)
        << c.iOption << ": " << Errors();
    EXPECT_EQ(Output("F"), c.szRead ? c.szRead : c.szInput) << c.iOption;
  }
  EXPECT_EQ(Errors(), "");
}

} // namespace
