// Manual analysis of hand-made terminal frames: automatic matching against
// every work of the real catalogue, and decoding by a named work.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "GuideTestSupport.h"
#include "ZEB_Module.h"
#include "guide/Run_Guide.h"
#include "module/ModuleCalls.h"

namespace {

// Kept as a string of its own because a hex escape takes in all hex digits that follow, so writing
// \x1c directly before 1234567890 would not give this byte. It must stay above the bodies below,
// which are built from it in order of definition.
const std::string FS = "\x1c";

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& szText, int iCount) {
  std::string szOut;
  for (int i = 0; i < iCount; ++i) szOut += szText;
  return szOut;
}

// STX, work type, body, ETX and the check byte of a terminal frame.
std::string TerminalFrame(const std::string& szWorkType, const std::string& szBody) {
  std::string szFrame = "\x02" + szWorkType + szBody + "\x03";
  unsigned char cCheck = 0;
  // The check byte is the XOR of all bytes after STX, ETX included, which is why the loop starts
  // at 1. For work type D6 with an empty body, 44 ^ 36 ^ 03 gives 71 in hex.
  for (std::size_t i = 1; i < szFrame.size(); ++i) cCheck ^= static_cast<unsigned char>(szFrame[i]);
  return szFrame + static_cast<char>(cCheck);
}

// Gives the two capital hex digits per byte in which binary frames are entered. The loop variable
// is unsigned, because a negative char would be widened and print more than two digits.
std::string HexText(const std::string& szBytes) {
  std::string szHex;
  char szPair[3];
  for (unsigned char c : szBytes) {
    std::snprintf(szPair, sizeof szPair, "%02X", c);
    szHex += szPair;
  }
  return szHex;
}

// Used on hex text to get lower-case digits. The inner cast is needed because tolower is undefined
// for negative values.
std::string LowerCase(std::string szText) {
  for (char& c : szText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return szText;
}

// Body of a credit approval request as the terminal receives it.
const std::string kCreditRequestBody = FS + "1234567890" + FS + "00" + FS + "1004" + FS + FS + "000000000" +
                                       "000000091" + "000000913" + FS + FS + FS + "1" + FS + FS + FS + FS;

// Body of a credit approval response: the first sixteen fields filled, the
// remaining 22 variable fields empty between their separators.
const std::string kCreditResponseBody = FS + "1234567890" + FS + "0000" + FS + "123456******1234" + FS +
                                        "00" + FS + "20240105123456" + FS + FS + "1004" + FS +
                                        "AUTH12345678" + Repeat(FS, 23);

// A point inquiry with few fields filled: separators in a row mean empty fields between them.
const std::string kPointInquiryBody =
    FS + "1234567890" + FS + FS + FS + FS + FS + "01" + FS + FS + "1" + FS + FS + FS;

// Fixture for the two uses of Run_ManualAnalyze. Without SpecName it compares the frame with the
// catalogue and lists candidates; with SpecName it decodes the frame by that work into outputs.
class ManualAnalyzeTest : public guidetest::InstanceTest {
protected:
  int Analyze(const std::string& szProcess, const std::string& szFrameText) {
    Input("ProcessName", szProcess);
    Input("AnalyzeData", szFrameText);
    return Run_ManualAnalyze(Info());
  }
  // Adds the three inputs that name the work, the side and the starting byte. They belong
  // together: a SpecName without its offset is rejected, as RejectedCalls shows.
  int AnalyzeAs(const std::string& szSpec, const std::string& szMode, const std::string& szOffset,
                const std::string& szFrameText) {
    Input("SpecName", szSpec);
    Input("SpecMode", szMode);
    Input("SpecOffset", szOffset);
    return Analyze("PaymentTerminal", szFrameText);
  }

  // Collects the name and side of each candidate in the order written, so that a whole list can be
  // compared at once. It relies on a successful match run, since without a number in Size the
  // conversion throws.
  std::vector<std::pair<std::string, std::string>> Candidates() const {
    std::vector<std::pair<std::string, std::string>> candidates;
    const int iSize = std::stoi(Out("Size"));
    for (int i = 0; i < iSize; ++i) {
      const std::string n = std::to_string(i);
      candidates.emplace_back(Out("Name_" + n), Out("Mode_" + n));
    }
    return candidates;
  }
};

// Request and response begin with the same STX and work type, and matching does not tell them
// apart by their bodies. Either frame therefore lists both sides of the work with equal scores,
// Send first.
TEST_F(ManualAnalyzeTest, CreditApprovalFramesMatchBothSidesOfTheCreditWork) {
  for (const std::string& szBody : {kCreditRequestBody, kCreditResponseBody}) {
    Reset();
    ASSERT_EQ(ZEB_OK, Analyze("PaymentTerminal", HexText(TerminalFrame("D6", szBody))));
    EXPECT_EQ("2", Out("Size"));
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ("RurezaruRizi_Tell/CreditAuth_D6", Out("Name_" + n));
      EXPECT_EQ("1100000000", Out("MatchLevel_" + n));
      EXPECT_EQ("0", Out("Offset_" + n));
    }
    EXPECT_EQ("Send", Out("Mode_0"));
    EXPECT_EQ("Recv", Out("Mode_1"));
    EXPECT_FALSE(Output("Name_2"));
    EXPECT_TRUE(Info().bBinaryFrame);
    EXPECT_TRUE(Info().szError.empty());
  }
}

// Only candidates with the best score are listed. The first digit of the score stands for a
// matching STX and the second for a matching work type, so 1100000000 means both. When no work
// type fits, the 48 layouts that begin with STX all tie.
TEST_F(ManualAnalyzeTest, BestScoreDecidesWhichCandidatesAreListed) {
  struct Case {
    const char* szWhat;
    std::string szFrameText;
    const char* szSize;
    const char* szScore;
    const char* szFirstName;
    const char* szFirstMode;
  };
  // In lower case MQ becomes 4d51, which the matcher does not take for 4D51, while STX is 02
  // either way, so only the STX digit remains. In 034436 the first byte is wrong but the two after
  // it are D6, which leaves just the second digit and the two sides of that work.
  const Case cases[] = {
      {"point inquiry", HexText(TerminalFrame("MQ", kPointInquiryBody)), "2", "1100000000",
       "RurezaruRizi_Tell/PointInquiry_MQ", "Send"},
      {"lower-case digits miss the work type", LowerCase(HexText(TerminalFrame("MQ", kPointInquiryBody))),
       "48", "1000000000", "SYS/DLE_Message", "Recv"},
      {"unknown work type", HexText(TerminalFrame("ZZ", kCreditRequestBody)), "48", "1000000000",
       "SYS/DLE_Message", "Recv"},
      {"terminal's cancel message", HexText(TerminalFrame("EE", FS + "ERROR" + FS)), "1", "1100000000",
       "SYS/DLE_Message", "Recv"},
      {"STX alone", "02", "48", "1000000000", "SYS/DLE_Message", "Recv"},
      {"work type without STX", "034436" + HexText(kCreditRequestBody), "2", "0100000000",
       "RurezaruRizi_Tell/CreditAuth_D6", "Send"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szWhat);
    Reset();
    ASSERT_EQ(ZEB_OK, Analyze("PaymentTerminal", c.szFrameText));
    ASSERT_EQ(c.szSize, Out("Size"));
    // Goes through the whole list and not just its first entry: a candidate with a lower score
    // must not be in it.
    for (int i = 0; i < std::stoi(c.szSize); ++i)
      EXPECT_EQ(c.szScore, Out("MatchLevel_" + std::to_string(i)));
    EXPECT_EQ(c.szFirstName, Out("Name_0"));
    EXPECT_EQ(c.szFirstMode, Out("Mode_0"));
  }
}

// Pins the full list behind the 48: 10 layouts named one by one and 19 transactions with two sides
// each, 10 + 38. A work added to the catalogue with an STX has to be added here at its place.
TEST_F(ManualAnalyzeTest, UnknownWorkTypeListsEveryLayoutWithSTXInCatalogueOrder) {
  ASSERT_EQ(ZEB_OK, Analyze("PaymentTerminal", HexText(TerminalFrame("ZZ", kCreditRequestBody))));
  std::vector<std::pair<std::string, std::string>> expected = {
      {"SYS/DLE_Message", "Recv"},
      {"Print/FreeStyle_F3", "Send"},
      {"Print/EpsonData_EP", "Send"},
      {"Util/CashBoxOpen", "Send"},
      {"Read/Sign_UE", "Send"},
      {"Read/Sign_UE", "Recv"},
      {"Read/PIN_UP", "Send"},
      {"Read/PIN_UP", "Recv"},
      {"Upload/ImageUploadSingle", "Send"},
      {"Upload/ImageUploadMulti", "Send"},
  };
  const char* const transactions[] = {
      "CreditAuth_D6",       "CreditCancel_D7",         "CreditAuth_JCB_D8",
      "CreditCancel_JCB_D9", "CashReceiptAuth_K6",      "CashReceiptCancel_K7",
      "PointInquiry_MQ",     "PointSaveAuth_M1",        "PointSaveCancel_M2",
      "PointSaveAuth_MS",    "PointSaveCancel_MR",      "PointUseAuth_M3",
      "PointUseCancel_M4",   "CashIC_Purchase_A1",      "CashIC_PurchaseInquiry_A3",
      "CashIC_Refund_A2",    "CashIC_RefundInquiry_A4", "CashIC_BalanceInquiry_A5",
      "CATDataDownload_DL",
  };
  for (const char* szWork : transactions) {
    expected.emplace_back(std::string("RurezaruRizi_Tell/") + szWork, "Send");
    expected.emplace_back(std::string("RurezaruRizi_Tell/") + szWork, "Recv");
  }
  // Comparing the vectors checks length, names, sides and order together.
  EXPECT_EQ(expected, Candidates());
}

// A frame that fits nothing is a normal result: the call succeeds and Size says 0.
TEST_F(ManualAnalyzeTest, FrameMatchingNoWorkGivesSizeZero) {
  ASSERT_EQ(ZEB_OK, Analyze("PaymentTerminal", HexText("\x15")));
  EXPECT_EQ("0", Out("Size"));
  EXPECT_FALSE(Output("Name_0"));
}

// Both processes are accepted for analysis although neither yields a candidate. The hex frame is
// marked as binary and the plain host text is not, so the flag is set without any match.
TEST_F(ManualAnalyzeTest, ProcessesWithoutWorksMatchNothing) {
  ASSERT_EQ(ZEB_OK, Analyze("Equipment", HexText(TerminalFrame("D6", kCreditRequestBody))));
  EXPECT_EQ("0", Out("Size"));
  EXPECT_TRUE(Info().bBinaryFrame);

  Reset();
  ASSERT_EQ(ZEB_OK, Analyze("ZEB_Server", "0100A4 raw host frame"));
  EXPECT_EQ("0", Out("Size"));
  EXPECT_FALSE(Info().bBinaryFrame);
}

// Separates missing input from a process that cannot be analysed. An empty AnalyzeData counts as
// missing. Option exists in the catalogue but is turned down just like a name in the wrong case.
TEST_F(ManualAnalyzeTest, RejectedCalls) {
  struct Case {
    const char* szProcess;
    const char* szFrame;
    const char* szSpec;
    int iResult;
    const char* szError;
  };
  const Case cases[] = {
      {nullptr, "02", nullptr, ZEB_ERR_INPUT_MISSING,
       "[Error Not Exist] : ProcessName, SpecName, AnalyzeData\r\n"},
      {"PaymentTerminal", "", nullptr, ZEB_ERR_INPUT_MISSING,
       "[Error Not Exist] : ProcessName, SpecName, AnalyzeData\r\n"},
      {"Option", "02", nullptr, ZEB_ERR_NO_MATCH, "[Error Mismatch] : ProcessName\r\n"},
      {"paymentterminal", "02", nullptr, ZEB_ERR_NO_MATCH, "[Error Mismatch] : ProcessName\r\n"},
      {"PaymentTerminal", "02", "RurezaruRizi_Tell/CreditAuth_D6", ZEB_ERR_INPUT_MISSING,
       "[Error Not Exist] : SpecName, SpecMode, SpecOffset\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szError);
    Reset();
    if (c.szProcess) Input("ProcessName", c.szProcess);
    if (c.szSpec) Input("SpecName", c.szSpec);
    // Entered in each case so that in the last one SpecOffset is the only input lacking. Without a
    // SpecName it changes nothing.
    Input("SpecMode", "Send");
    Input("AnalyzeData", c.szFrame);
    EXPECT_EQ(c.iResult, Run_ManualAnalyze(Info()));
    EXPECT_EQ(c.szError, Info().szError);
    EXPECT_FALSE(Output("Size"));
  }
  // The two errors come from different places: the process is refused in the constructor, the
  // incomplete work inputs later in AnalyzeData.
  EXPECT_NE(std::string::npos, Logs().find("[Error Mismatch] : ProcessName\t\t\t[file:Run_Guide_AnalyzeData, "
                                           "func:CRun_Guide_AnalyzeData::Run_Guide_AnalyzeData"));
  EXPECT_NE(std::string::npos, Logs().find("[Error Not Exist] : SpecName, SpecMode, SpecOffset\t\t\t"
                                           "[file:Run_Guide_AnalyzeData, func:AnalyzeData, "));
}

// Each field becomes an output under its own name. STX and ETX come out as hex digits and the text
// fields as characters. An empty field such as Issuer Name is still written, with an empty text.
TEST_F(ManualAnalyzeTest, NamedWorkDecodesTheResponseIntoOutputs) {
  const std::string szFrame = HexText(TerminalFrame("D6", kCreditResponseBody));
  ASSERT_EQ(ZEB_OK, AnalyzeAs("RurezaruRizi_Tell/CreditAuth_D6", "Recv", "0", szFrame));
  EXPECT_EQ("02", Out("STX"));
  EXPECT_EQ("D6", Out("Work Type"));
  EXPECT_EQ("1234567890", Out("Business Number"));
  EXPECT_EQ("0000", Out("Response Code"));
  EXPECT_EQ("123456******1234", Out("Card Data"));
  EXPECT_EQ("AUTH12345678", Out("Authorization Number"));
  EXPECT_EQ("", Out("Issuer Name"));
  EXPECT_EQ("03", Out("ETX"));
  // The instance keeps pointing to the work used for decoding. No Size is written, as this is no
  // candidate list.
  EXPECT_STREQ("RurezaruRizi_Tell/CreditAuth_D6", Info().pCurrentRunSpec->szName);
  EXPECT_FALSE(Output("Size"));
}

// Decoding takes lower-case digits, which the matching above does not recognise in a work type.
// The three amounts stand together without separators and are split by their length of nine, so
// the third part, 000000913, is the non-taxable one.
TEST_F(ManualAnalyzeTest, NamedWorkDecodesTheRequestWithLowerCaseDigits) {
  const std::string szFrame = LowerCase(HexText(TerminalFrame("D6", kCreditRequestBody)));
  ASSERT_EQ(ZEB_OK, AnalyzeAs("RurezaruRizi_Tell/CreditAuth_D6", "Send", "0", szFrame));
  EXPECT_EQ("D6", Out("Work Type"));
  EXPECT_EQ("1004", Out("Transaction Amount"));
  EXPECT_EQ("000000913", Out("Non-Taxable Amount"));
  EXPECT_EQ("1", Out("Receipt Print Flag"));
}

// The offset counts bytes of the layout: 1 for STX and 2 for the work type make 3. Fields passed
// over are not written at all, and the first byte of the data belongs to the field after them.
TEST_F(ManualAnalyzeTest, OffsetPassesOverTheLeadingFields) {
  // A body captured without its header: STX and the work type are skipped.
  const std::string szFrame = HexText(kCreditResponseBody + "\x03\x7f");
  ASSERT_EQ(ZEB_OK, AnalyzeAs("RurezaruRizi_Tell/CreditAuth_D6", "Recv", "3", szFrame));
  EXPECT_FALSE(Output("STX"));
  EXPECT_FALSE(Output("Work Type"));
  EXPECT_EQ("0000", Out("Response Code"));
}

TEST_F(ManualAnalyzeTest, NamedWorkErrors) {
  // Five digits cannot be paired into bytes. The call fails before decoding, so not even STX is
  // written although its two digits are complete.
  EXPECT_EQ(ZEB_ERR_HEX_ODD, AnalyzeAs("RurezaruRizi_Tell/CreditAuth_D6", "Send", "0", "02443"));
  EXPECT_EQ("[Error Len] : Ascii2Hex() Input Len[5]\r\n", Info().szError);
  EXPECT_FALSE(Output("STX"));
  EXPECT_NE(std::string::npos, Logs().find("[Error Len] : Ascii2Hex() Input Len[5]\t\t\t"
                                           "[file:Run_Guide_AnalyzeData, func:AnalyzeData2, "));

  Reset();
  // A work name that does not exist is not reported: the result is ZEB_OK with no outputs and no
  // error text. A caller can tell only by the missing fields.
  EXPECT_EQ(ZEB_OK, AnalyzeAs("RurezaruRizi_Tell/NoSuchWork", "Send", "0", "024436"));
  EXPECT_TRUE(Info().outputs.byName.empty());
  EXPECT_TRUE(Info().szError.empty());
}

// The same matching reached by its public name Manual_Analyze. Only the process and the frame are
// added, so the result is a candidate list, read before the handle is destroyed.
TEST_F(ManualAnalyzeTest, ManualAnalyzeThroughTheEntryPoints) {
  const int iProcID = Run_Creat();
  ASSERT_GT(iProcID, 0);
  ASSERT_EQ(ZEB_OK, Run_InputAdd("ProcessName", "PaymentTerminal", iProcID));
  const std::string szFrame = HexText(TerminalFrame("D6", kCreditResponseBody));
  ASSERT_EQ(ZEB_OK, Run_InputAdd("AnalyzeData", szFrame.c_str(), iProcID));
  EXPECT_EQ(ZEB_OK, Run_Execute(iProcID, "Manual_Analyze"));
  EXPECT_EQ("2", guidetest::ReadOutput(iProcID, "Size"));
  EXPECT_EQ("Recv", guidetest::ReadOutput(iProcID, "Mode_1"));
  Run_Destroy(iProcID);
}

} // namespace
