// The terminal work interfaces without a terminal: the finished request
// (derived sizes, escaping, LRC), the response's escaping undone, the
// signature bitmap after a response, and the exchange's tear-down when the
// send buffer is empty or the port does not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "EngineFixture.h"
#include "SignImageBuilder.h"
#include "ZEB_Module.h"
#include "cat/Run_Interface_CAT.h"
#include "catalogue/DB_Run_Make.h"
#include "sign/Utility_SignToBMP.h"
#include "support/DB_Parameter.h"

namespace {

using namespace std::string_literals;
using enginetest::Bytes;
using enginetest::MakeFrame;
using enginetest::Text;

// The pipeline's steps, callable one by one.
class CExposedCAT : public CRun_I_CATSet {
public:
  using CRun_I_CAT::Run_AnalyzeRecvMsg;
  using CRun_I_CAT::Run_MakeSendMsg;
  using CRun_I_CATSet::Run_SendRecv;
};

// Two different keys, so that using the wrong one fails: the signature read is sealed with A, the
// signature of a credit response with B.
const std::string kKekA = "Kek#A-01";
const std::string kKekB = "kekB-002";

// XORs everything between the first byte and the last, which is the LRC's own place, then sets bit
// 0x20. For 02 'M' 'O' 03 and a place holder that is 4D ^ 4F ^ 03 = 01, and with the bit 21.
std::uint8_t Lrc(const std::string& szFrame) {
  std::uint8_t c = 0;
  // Written as i + 1 < size because size - 1 would wrap round for an empty frame.
  for (std::size_t i = 1; i + 1 < szFrame.size(); ++i) c ^= static_cast<std::uint8_t>(szFrame[i]);
  return c | 0x20;
}

// A response frame as a terminal lays it out: control fields as their
// bytes, fixed text fields padded, every other field as given (or empty).
SecureBytes ResponseFrame(const RunSpec& work, const std::map<std::string, std::string>& values) {
  std::string szFrame;
  for (const auto& [iGroup, group] : work.RecvGroups) {
    // Groups from this index on are not part of the frame's bytes.
    if (iGroup >= GROUP_FRAME_LIMIT) continue;
    for (const RunField& field : group.fields) {
      const auto it = values.find(field.szKey);
      // A field without a given value adds nothing to the frame, except that control fields get
      // their byte and fixed text its padding.
      std::string szValue = it != values.end() ? it->second : "";
      switch (field.iOption) {
      case 1:
        szValue = "\x02";
        break;
      case 2:
        szValue = "\x03";
        break;
      case 11:
        szValue = "\x1c";
        break;
      case 44:
        // Lrc() leaves out the last byte, so a blank is appended to stand in the LRC's place;
        // otherwise ETX would drop out of the sum.
        szValue = std::string(1, static_cast<char>(Lrc(szFrame + " ")));
        break;
      case 58:
        // Pads a short value with blanks and cuts a long one to the field's length.
        szValue.resize(static_cast<std::size_t>(field.iLength), ' ');
        break;
      default:
        break;
      }
      szFrame += szValue;
    }
  }
  return Bytes(szFrame);
}

class CATInterfaceTest : public enginetest::EngineTest {
protected:
  // The base class goes first because it provides the Info() that the following lines fill.
  void SetUp() override {
    EngineTest::SetUp();
    Info().bBinaryFrame = true;
    Info().Para().SetPara(PARA_SignKeyA, kKekA, 0);
    Info().Para().SetPara(PARA_SignKeyB, kKekB, 0);
  }

  // Only the address of the work is kept, so the RunSpec must outlive every step run on it.
  // Clearing the inputs keeps values filed for an earlier case out of the next one.
  void UseWork(const RunSpec& work) {
    Info().pCurrentRunSpec = &work;
    Info().inputStorage.clear();
  }
  void UseWork(const char* szName) {
    const RunSpec* pWork = CDBRunCheck::Instance().DBRun_FindRunSpec(&Info(), "PaymentTerminal", szName);
    ASSERT_NE(pWork, nullptr) << szName;
    UseWork(*pWork);
  }

  std::string BitmapPath() const { return m_szFolder + "SignImage.bmp"; }
  bool BitmapExists() const { return std::filesystem::exists(BitmapPath()); }
  void WriteStaleBitmap() const { std::ofstream(BitmapPath(), std::ios::binary) << "old"; }

  // Places an output directly, so that PostCleaning() can be tried without analysing a response
  // first.
  void SetOutput(const char* szKey, const std::string& szValue) {
    Info().outputs.Set(-1, szKey, szValue.data(), static_cast<int>(szValue.size()));
  }
  void SetTransactionSignOutputs(const std::string& szValue) {
    for (const char* szKey : {"Sign Compress Method", "Sign MAC Value", "Sign Data", "Sign Image Create Key"})
      SetOutput(szKey, szValue);
  }

  // Runs the response step on the given bytes as though they had just been received.
  int Analyze(const SecureBytes& response) {
    Info().recv = response;
    return m_cat.Run_AnalyzeRecvMsg(Info());
  }

  CExposedCAT m_cat;
};

// A work of its own interface type: STX, work type, DATA SIZE and DATA,
// ETX, LRC.
RunSpec DataWork(int iType) {
  RunSpec work;
  work.szName = "Test/Data";
  work.iRun_Interface = static_cast<enumRunInterface>(iType);
  work.bRecv = true;
  // DATA SIZE and DATA sit in the repeatable middle part; the size is filed or derived, depending
  // on the interface type under test.
  work.SendGroups =
      MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2, "T9"}}, {{"DATA SIZE", 54, 4}, {"DATA", 67, 64}},
                {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}});
  work.RecvGroups = MakeFrame({}, {{"DATA", 67, 64}});
  return work;
}

// ---- Request ----

TEST_F(CATInterfaceTest, PrintWorkSendsTheByteCountOfItsData) {
  // The filed size of 9999 is wrong on purpose. Eight hex digits make four bytes, so the frame
  // must say 0004 and the filed value must become 4.
  UseWork("Print/FreeStyle_F3");
  File("DATA", "41424344");
  File("DATA SIZE", "9999");
  ASSERT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_OK) << Errors();
  // The literal is split because F would otherwise be read as a further digit of the escape \x02.
  // The question mark only holds the LRC's place and does not enter its calculation.
  std::string szExpected = "\x02"
                           "F30004ABCD\x03?";
  szExpected.back() = static_cast<char>(Lrc(szExpected));
  EXPECT_EQ(Text(Info().send), szExpected);
  EXPECT_EQ(Filed("DATA SIZE"), "4");
}

// Two data bytes plus five give the size 7.
TEST_F(CATInterfaceTest, DataWorkOfTypeSixCountsFiveBytesMore) {
  const RunSpec work = DataWork(6);
  UseWork(work);
  File("DATA", "0A0B");
  ASSERT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_OK) << Errors();
  EXPECT_EQ(Filed("DATA SIZE"), "7");
  // Skips STX and the two work type characters, then takes four size digits and the two data
  // bytes.
  EXPECT_EQ(Text(Info().send).substr(3, 6), "0007\x0a\x0b");
}

// A control byte and '#' itself are sent as '#' followed by the byte plus 0x40: 02 becomes "#B"
// and 23 becomes "#c", while 41 and 7F pass unchanged. Unlike type six, this type leaves the filed
// size of 0 as it is.
TEST_F(CATInterfaceTest, TypeEightEscapesControlBytesAndSharpInTheData) {
  const RunSpec work = DataWork(8);
  UseWork(work);
  File("DATA", "0241237f");
  File("DATA SIZE", "0");
  ASSERT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_OK) << Errors();
  EXPECT_EQ(Filed("DATA"), "23424123637F");
  std::string szExpected = "\x02T90000#BA#c\x7f\x03?";
  szExpected.back() = static_cast<char>(Lrc(szExpected));
  EXPECT_EQ(Text(Info().send), szExpected);

  // Three digits cannot form whole bytes, so the request fails and no part of it may be left in
  // the send buffer.
  UseWork(work);
  File("DATA", "ABC");
  File("DATA SIZE", "0");
  EXPECT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_ERR_HEX_ODD);
  EXPECT_EQ(Errors(), "[Error Len] : Ascii2Hex() Input Len[3]\r\n");
  EXPECT_TRUE(Info().send.empty());
}

// The LRC is calculated only for a frame that starts with STX and has ETX just before its last
// byte. In the other layouts the LRC field keeps its zero, and the frame of two bytes, which has
// no LRC field, goes out unchanged.
TEST_F(CATInterfaceTest, LrcIsSetOnlyWhenEtxIsSecondToLast) {
  UseWork("Util/CashBoxOpen");
  ASSERT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_OK) << Errors();
  EXPECT_EQ(Text(Info().send), "\x02MO\x03\x21");

  struct Layout {
    const char* szCase;
    std::map<int, FieldGroup> groups;
    std::string szExpected;
  };
  const Layout layouts[] = {
      {"no ETX", MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2, "AB"}}, {}, {{"LRC", 44, 1}}),
       "\x02"
       "AB\x00"s},
      {"no STX", MakeFrame({{"Work Type", 58, 2, "AB"}}, {}, {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}}),
       "AB\x03\x00"s},
      {"two bytes", MakeFrame({{"STX", 1, 1, "02"}}, {}, {{"ETX", 2, 1, "03"}}), "\x02\x03"s},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.szCase);
    RunSpec work;
    work.iRun_Interface = RUN_INTERFACE_CAT_SET;
    work.SendGroups = layout.groups;
    UseWork(work);
    ASSERT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_OK) << Errors();
    EXPECT_EQ(Text(Info().send), layout.szExpected);
  }
}

// ---- Response ----

TEST_F(CATInterfaceTest, TypeEightUnescapesTheResponseDataAndSkipsTheBitmap) {
  // The reverse of the request: "#B" turns back into 02 and "#c" into 23.
  const RunSpec work = DataWork(8);
  UseWork(work);
  WriteStaleBitmap();
  // The signature outputs exist but are empty, a state in which the credit response below removes
  // the old bitmap. That the file survives here is therefore due to the interface type.
  SetTransactionSignOutputs("");
  ASSERT_EQ(Analyze(Bytes("#BA#c\x7f")), ZEB_OK) << Errors();
  EXPECT_EQ(Output("DATA"), "0241237F");
  EXPECT_EQ(Output("30001"), "0241237F") << "by its index as well";
  EXPECT_TRUE(BitmapExists()) << "no signature step for type 8";

  // With field option 63 the three characters reach the unescaping step as text instead of hex
  // digits, and their odd number makes it fail.
  RunSpec textWork = work;
  textWork.RecvGroups = MakeFrame({}, {{"DATA", 63, 64}});
  UseWork(textWork);
  EXPECT_EQ(Analyze(Bytes("ABC")), ZEB_ERR_HEX_ODD);
  EXPECT_EQ(Errors(), "[Error Len] : Ascii2Hex() Input Len[3]\r\n");
}

// An approval without a signature is a normal result. It must still remove the bitmap, or the
// picture of an earlier customer would pass for this one's; the empty compress method shows in the
// log only.
TEST_F(CATInterfaceTest, CreditResponseWithoutSignatureSucceedsAndRemovesTheOldBitmap) {
  UseWork("RurezaruRizi_Tell/CreditAuth_D6");
  WriteStaleBitmap();
  const SecureBytes response =
      ResponseFrame(*Info().pCurrentRunSpec,
                    {{"Work Type", "D6"}, {"Business Number", "1234567890"}, {"Response Code", "0000"}});
  EXPECT_EQ(Analyze(response), ZEB_OK) << Errors();
  EXPECT_EQ(Output("Sign Data"), "");
  EXPECT_EQ(Errors(), "");
  EXPECT_FALSE(BitmapExists());
  EXPECT_NE(Logs().find("[Error] Data szCompressMethod_2 Len[0]"), std::string::npos);
}

TEST_F(CATInterfaceTest, CreditResponseWithSignatureWritesTheBitmap) {
  using namespace signtest;
  UseWork("RurezaruRizi_Tell/CreditAuth_D6");
  Picture picture;
  // A slanted line from (0, 0) to (127, 63), so that swapped or mirrored axes would give a
  // different picture.
  for (int x = 0; x < 128; ++x) picture.Set(x, x / 2);
  // Qualified because the plain name means the frame helper from enginetest here.
  const signtest::Bytes dataKey = {1, 2, 3, 4, 5, 6, 7, 8};
  // Escaping comes last, since encrypted bytes can take any value, including those of the frame's
  // control characters.
  const signtest::Bytes sealed = Escape(Encrypt(CompressPicture(picture), dataKey));
  const SecureBytes response =
      ResponseFrame(*Info().pCurrentRunSpec, {{"Work Type", "D6"},
                                              {"Response Code", "0000"},
                                              {"Sign Compress Method", "00"},
                                              {"Sign MAC Value", std::string(32, 'M')},
                                              {"Sign Data", std::string(sealed.begin(), sealed.end())},
                                              {"Sign Image Create Key", HexImageKey(dataKey, kKekB)}});
  ASSERT_EQ(Analyze(response), ZEB_OK) << Errors();
  EXPECT_TRUE(PictureOfFile(zebtest::ReadText(BitmapPath()), false) == picture);
}

// With key B emptied the conversion cannot work, yet the transaction itself has gone through, so
// PostCleaning() returns ZEB_OK and the caller sees no error text.
TEST_F(CATInterfaceTest, FailedConversionAfterATransactionIsLoggedOnly) {
  UseWork("RurezaruRizi_Tell/CreditAuth_D6");
  Info().Para().SetPara(PARA_SignKeyB, "", 0);
  SetTransactionSignOutputs("");
  SetOutput("Sign Compress Method", "00");
  SetOutput("Sign Data", "0011223344556677");
  SetOutput("Sign Image Create Key", "0011223344556677");
  EXPECT_EQ(m_cat.PostCleaning(Info()), ZEB_OK);
  EXPECT_EQ(Errors(), "");
  EXPECT_NE(Logs().find("[Error] Sign key-encryption key not configured"), std::string::npos);
}

// Signature values among the outputs do not matter for this work: the stale bitmap stays, where
// the credit work would have replaced or removed it.
TEST_F(CATInterfaceTest, WithoutSignatureFieldsNothingIsTouched) {
  UseWork("Util/HexToAscii");
  WriteStaleBitmap();
  SetOutput("Sign Compress Method", "00");
  SetOutput("Sign Data", "00");
  EXPECT_EQ(m_cat.PostCleaning(Info()), ZEB_OK);
  EXPECT_TRUE(BitmapExists());
}

// ---- Signature read ----

class SignReadTest : public CATInterfaceTest {
protected:
  void SetUp() override {
    CATInterfaceTest::SetUp();
    UseWork("Read/Sign_UE");
  }

  // The response of a signature read with the drawing, sealed under the
  // data key behind the eight key characters.
  SecureBytes SignResponse(const std::string& szKeyText, const std::string& szMethod = "10") {
    // The data key is derived from the card's key characters and key A, so the response opens only
    // if the code under test picks the same eight characters.
    const signtest::Bytes sealed = signtest::Escape(
        signtest::Encrypt(signtest::CompressPicture(Drawing()), signtest::DataKeyOfText(szKeyText, kKekA)));
    return ResponseFrame(*Info().pCurrentRunSpec, {{"Work Type", "UE"},
                                                   {"Compress Method", szMethod},
                                                   {"Hash Data", std::string(32, 'H')},
                                                   {"Sign Data", std::string(sealed.begin(), sealed.end())}});
  }

  // Forty points on a diagonal from (40, 10) to (79, 49).
  static signtest::Picture Drawing() {
    signtest::Picture picture;
    for (int y = 10; y < 50; ++y) picture.Set(y + 30, y);
    return picture;
  }
};

// The number ends at '=' or at the end of the input. From A123456789 the last character 9 is
// dropped and the eight before it are 12345678; a leading letter is thus left out, and all three
// inputs give the same key.
TEST_F(SignReadTest, KeyIsTheEightCharactersBeforeTheLastOneOfTheCardNumber) {
  for (const char* szCard : {"123456789=2512", "A123456789=2512", "X123456789"}) {
    SCOPED_TRACE(szCard);
    UseWork("Read/Sign_UE");
    File("Card Data", szCard);
    ASSERT_EQ(Analyze(SignResponse("12345678")), ZEB_OK) << Errors();
    EXPECT_TRUE(signtest::PictureOfFile(zebtest::ReadText(BitmapPath()), false) == Drawing());
  }
  EXPECT_EQ(Errors(), "");
}

// Eight key characters and the one after them make nine, and only eight stand before '='. The
// stale bitmap is still there afterwards because the length is checked first.
TEST_F(SignReadTest, CardNumberTooShortFailsBeforeAnyBitmapWork) {
  WriteStaleBitmap();
  File("Card Data", "12345678=2512");
  EXPECT_EQ(Analyze(SignResponse("12345678")), ZEB_ERR_GENERAL);
  EXPECT_EQ(Errors(), "[Error : Input Value Length Lack] Key[Card Data], 9 > DataLen[8]\r\n");
  EXPECT_TRUE(BitmapExists());
  EXPECT_EQ(Logs().find("12345678"), std::string::npos) << "no card number in the log";
}

// Here the picture is the purpose of the work, so a refused compress method is returned as its
// result, where a credit approval would only log it.
TEST_F(SignReadTest, FailedConversionIsTheWorksResult) {
  File("Card Data", "123456789=2512");
  EXPECT_EQ(Analyze(SignResponse("12345678", "12")), SIGN_BMP_ERROR);
  EXPECT_EQ(Errors(), "[Error] szCompressMethod_2[12]\r\n[Error] Sign BMP Save.\r\n");
}

// ---- Exchange tear-down ----

TEST_F(CATInterfaceTest, ExchangeReleasesPortAndWindowOnEveryEarlyExit) {
  // No request has been built, so the send buffer is empty and the exchange must end before it
  // needs a port.
  UseWork("Util/CashBoxOpen");
  EXPECT_EQ(m_cat.Run_SendRecv(Info()), ZEB_ERR_EMPTY_REQUEST);
  EXPECT_EQ(Errors(), "Input Send Data Null\r\n");
  EXPECT_EQ(Info().BusyCount(), 0) << "the status window let go of the instance";

  // A configured port that does not exist.
  std::filesystem::create_directory(m_szFolder + "ports");
  // The port name resolves to a link in the module folder whose target does not exist, so opening
  // fails whatever ports the machine has.
  std::filesystem::create_symlink(m_szFolder + "nowhere", m_szFolder + "ports/COM7");
  Info().Para().SetPara(PARA_CAT_Port, "\\\\.\\COM7", 0);
  // Drops the text of the first failure, so that the check below proves a new one.
  Info().szError.clear();
  ASSERT_EQ(m_cat.Run_MakeSendMsg(Info()), ZEB_OK);
  EXPECT_EQ(m_cat.Run_SendRecv(Info()), ZEB_ERR_PORT_OPEN);
  EXPECT_NE(Errors(), "");
  EXPECT_EQ(Info().BusyCount(), 0);
  EXPECT_TRUE(Info().recv.empty());
}

} // namespace
