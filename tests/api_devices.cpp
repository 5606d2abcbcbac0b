// The device works of examples/works/20-devices.json through the public
// interface against the pad simulator, as a POS runs them: the frames on the
// wire, Enter and ESC from the POS, the pad's wrong answers, the sign pad
// search, the composite works running their device works in instances of
// their own, and the signature's bitmap. Each case runs in a process of its
// own, so each first call reads its own works folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ApiCalls.h"
#include "CatsimFixture.h"
#include "MuteTerminal.h"
#include "PadsimProcess.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

using namespace std::string_literals;
using zebtest::ComPort;
using zebtest::CPadsim;
using zebtest::Inputs;
using zebtest::NewInstance;
using zebtest::Output;

// Given both to the helper that seals the signature and to the module that opens it, so the two
// must stay the same.
const std::string kKek = "Kek#A-01";
// Frames as the simulator records them. 02 opens, two bytes hold the length of what follows up to
// and including 03, and the last byte is the XOR of everything after the 02. Here the length is 4
// (A0 31 32 03) and 00^04^A0^31^32^03 = A4.
const std::string kInitialise = "RX 02 00 04 A0 31 32 03 A4";
const std::string kEnd = "RX 02 00 02 04 03 05";
// Same layout with only a command byte: 00^02^A2^03 = A3, and AC in its place gives AD.
const std::string kSignConfirm = "RX 02 00 02 A2 03 A3";
const std::string kSignCancel = "RX 02 00 02 AC 03 AD";
constexpr const char* kSignRequest = "Equipment/SYS/Read/SignRequest_A1";

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  // Unsigned, because a signed byte such as A1 would be negative and c >> 4 would index before the
  // digits.
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

class DeviceApiTest : public zebtest::CatsimTest {
protected:
  void SetUp() override {
    CatsimTest::SetUp();
    ::mkdir((m_szFolder + "works").c_str(), 0700);
    // The unnamed stream closes at the end of the statement, so the file is complete before a test
    // makes its first call.
    std::ofstream(m_szFolder + "works/20-devices.json")
        << zebtest::ReadText(EXAMPLES_WORKS_DIR "/20-devices.json");
  }
  void TearDown() override {
    m_padsims.clear();
    CatsimTest::TearDown();
  }

  CPadsim& StartPadsim(int iComPort, const std::vector<std::string>& args) {
    // Held by pointer, so a reference handed out stays valid when another pad makes the vector
    // grow; clearing m_padsims ends it.
    m_padsims.push_back(std::make_unique<CPadsim>(m_szFolder, iComPort, args));
    EXPECT_NE(m_padsims.back()->Device(), "") << "padsim did not start";
    return *m_padsims.back();
  }

  // The sealed signature data of the helper's drawing for the key text; the
  // bitmap the module makes of it goes to Expected.bmp.
  std::string SealedSignature(const std::string& szKeyText) {
    std::string szOut;
    // The run also writes Expected.bmp, so ExpectedBitmap names a finished file only after this
    // call.
    EXPECT_EQ(zebtest::RunProgram({SIGN_DATA_HELPER, szKeyText, kKek, ExpectedBitmap()}, &szOut), 0);
    return szOut.substr(0, szOut.find('\n'));
  }
  std::string ExpectedBitmap() const { return m_szFolder + "Expected.bmp"; }
  std::string Bitmap() const { return m_szFolder + "Signature.bmp"; }

  // The overrides a signature needs: the pad's port, the key-encryption key,
  // the bitmap's path.
  Inputs SignSettings() const {
    return {{"@/Equipment/Port", ComPort(1)},
            {"@/Common/SignKeyA", kKek},
            {"@/Common/SignBMPSavePath", Bitmap()}};
  }

  std::string StrokeFile(const std::string& szLines) const {
    const std::string szPath = m_szFolder + "strokes.txt";
    std::ofstream(szPath) << szLines;
    return szPath;
  }

  std::vector<std::unique_ptr<CPadsim>> m_padsims;
};

Inputs With(Inputs inputs, const Inputs& more) {
  // Appends without looking for duplicates: a key in both lists stays in twice, the one from more
  // last.
  inputs.insert(inputs.end(), more.begin(), more.end());
  return inputs;
}

} // namespace

// ---- Sign pad ----

TEST_F(DeviceApiTest, ASignatureRequestEndsAsTheBitmapWithTheExactFramesOnTheWire) {
  const std::string szKey = "5678890123456345";
  const std::string szSealed = SealedSignature(szKey);
  // With --pad-confirms the pad ends the signing itself, so no ZEB_Confirm and no second thread
  // are needed.
  CPadsim& pad = StartPadsim(
      1, {"--pad", "sign", "--pad-confirms", "--sign-data", szSealed, "--set", "Compress Method=10"});
  const int iProcID =
      NewInstance(With(SignSettings(), {{"Sign Data Encrypt Key", szKey}, {"Msg 1", "Sign here"}}));
  ASSERT_EQ(ZEB_Execute(iProcID, kSignRequest), ZEB_OK) << Output(iProcID, "ErrorInfo");
  EXPECT_EQ(Output(iProcID, "Sign Data"), szSealed);
  EXPECT_EQ(Output(iProcID, "Compress Method"), "10");
  EXPECT_EQ(zebtest::ReadText(Bitmap()), zebtest::ReadText(ExpectedBitmap()));
  // The length 52 hex is 82: command 1, key 16, messages 64 and the closing 03. "Sign here" has 9
  // characters, 7 spaces fill it to 16 and 48 more blank the rest of the 64. The s suffix keeps
  // the 00 byte, at which a plain literal would end.
  std::string szRequest = "\x02\x00\x52\xA1"s + szKey + "Sign here" + std::string(7 + 48, ' ') + "\x03";
  unsigned char cLrc = 0;
  for (std::size_t i = 1; i < szRequest.size(); ++i) cLrc ^= static_cast<unsigned char>(szRequest[i]);
  szRequest += static_cast<char>(cLrc);
  const std::string szRecord = pad.Record();
  const std::size_t nInit = szRecord.find(kInitialise);
  const std::size_t nRequest = szRecord.find("RX " + Hex(szRequest));
  const std::size_t nEnd = szRecord.find(kEnd);
  ASSERT_NE(nInit, std::string::npos);
  ASSERT_NE(nRequest, std::string::npos);
  ASSERT_NE(nEnd, std::string::npos);
  EXPECT_TRUE(nInit < nRequest && nRequest < nEnd) << szRecord;
  ZEB_Destroy(iProcID);
}

TEST_F(DeviceApiTest, AfterTheStrokesZEB_ConfirmAsksForTheSignature) {
  const std::string szKey = "5678890123456345";
  // Without --pad-confirms the pad waits after the strokes until the POS confirms.
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--strokes", StrokeFile("10 10\n11 11\n"), "--sign-data",
                                 SealedSignature(szKey), "--set", "Compress Method=10"});
  const int iProcID = NewInstance(With(SignSettings(), {{"Sign Data Encrypt Key", szKey}}));
  // Starts as a failure, so an execution that stored nothing could not pass.
  int iResult = -1;
  std::thread call([&] { iResult = ZEB_Execute(iProcID, kSignRequest); });
  // Confirming earlier could miss the point at which the pad waits. The outcome is kept and
  // asserted after the join, since an early return would destroy a thread that is still joinable.
  const bool bWaiting = pad.WaitForRecord("waiting for confirm");
  EXPECT_EQ(ZEB_Confirm(iProcID), ZEB_OK);
  call.join();
  ASSERT_TRUE(bWaiting);
  EXPECT_EQ(iResult, ZEB_OK) << Output(iProcID, "ErrorInfo");
  EXPECT_TRUE(pad.WaitForRecord(kSignConfirm));
  EXPECT_EQ(zebtest::Count(Logs(), "Comm chk Rcv. iRet : 5"), 2u) << "each point shown";
  EXPECT_NE(Logs().find("Serial POS Confirm"), std::string::npos);
  ZEB_Destroy(iProcID);
}

TEST_F(DeviceApiTest, ZEB_CancelDuringTheSignatureTellsThePad) {
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--strokes", StrokeFile("10 10\n")});
  const int iProcID = NewInstance(With(SignSettings(), {{"Sign Data Encrypt Key", "5678890123456345"}}));
  int iResult = 0;
  std::thread call([&] { iResult = ZEB_Execute(iProcID, kSignRequest); });
  const bool bWaiting = pad.WaitForRecord("waiting for confirm");
  EXPECT_EQ(ZEB_Cancel(iProcID), ZEB_OK);
  call.join();
  ASSERT_TRUE(bWaiting);
  // The cancel shows on three sides: the result code, the frame to the pad and the error text.
  EXPECT_EQ(iResult, ZEB_ERR_POS_CANCEL);
  EXPECT_TRUE(pad.WaitForRecord(kSignCancel));
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "Serial POS Cancel\r\n");
  ZEB_Destroy(iProcID);
}

struct SInitialiseCase {
  const char* szName;
  const char* szOption;
  int iResult;
  std::string szErrorInfo;
};

TEST_F(DeviceApiTest, TheInitialiseFramesWrongAnswers) {
  const SInitialiseCase cases[] = {
      {"a point message", "--point-for-ack", ZEB_ERR_UNEXPECTED_ANSWER,
       "Unknown iCommandID : CommandID[B1], Recv Size[6]\r\n"},
      {"a wrong LRC", "--bad-check", ZEB_ERR_RECV_LRC, "LRC 불일치\r\nSerial Recv NAK\r\n"},
  };
  for (const SInitialiseCase& c : cases) {
    std::vector<std::string> args = {"--pad", "sign", c.szOption};
    if (std::string(c.szOption) == "--bad-check") args.push_back("1");
    StartPadsim(1, args);
    const int iProcID = NewInstance(With(SignSettings(), {{"Sign Data Encrypt Key", "5678890123456345"}}));
    EXPECT_EQ(ZEB_Execute(iProcID, kSignRequest), c.iResult) << c.szName;
    EXPECT_EQ(Output(iProcID, "ErrorInfo"), c.szErrorInfo) << c.szName;
    ZEB_Destroy(iProcID);
    // Ends this pad, so the next round can take COM1 again.
    m_padsims.clear();
  }
}

TEST_F(DeviceApiTest, TheSearchFindsThePadOnCOM3At115200AfterFiveSpeedsOnCOM1AndCOM2) {
  // Silent ports: they open, so the search has to wait out the silence at each speed, and they
  // keep the bytes heard.
  CMuteTerminal com1, com2;
  ASSERT_EQ(::symlink(com1.SlavePath().c_str(), (m_szFolder + "ports/COM1").c_str()), 0);
  ASSERT_EQ(::symlink(com2.SlavePath().c_str(), (m_szFolder + "ports/COM2").c_str()), 0);
  StartPadsim(3, {"--pad", "sign", "--speed", "115200"});
  // The limit lies one above the pad's port, so the search must stop at its find and not at the
  // end of the range.
  const int iProcID = NewInstance({{"Max Port", "4"}});
  ASSERT_EQ(ZEB_Execute(iProcID, "Equipment/Util/SearchEquipment"), ZEB_OK) << Output(iProcID, "ErrorInfo");
  EXPECT_EQ(Output(iProcID, "Port"), ComPort(3));
  EXPECT_EQ(Output(iProcID, "Baudrate"), "115200");
  EXPECT_EQ(zebtest::StoredSetting("/Equipment/Port"), ComPort(3));
  EXPECT_EQ(zebtest::StoredSetting("/Equipment/Baudrate"), "115200");
  // Each try: the initialise frame, and the cancel frame after its silence.
  const std::string szTry = "\x02\x00\x04\xA0\x31\x32\x03\xA4\x02\x00\x02\xAC\x03\xAD"s;
  // szTry is kInitialise and kSignCancel as raw bytes, 8 and 6 of them. COM1 hears it six times,
  // once for the configured port and speed and once for each of five speeds; COM2 hears it five
  // times.
  std::string szSixTries, szFiveTries;
  for (int i = 0; i < 5; ++i) szFiveTries += szTry;
  szSixTries = szFiveTries + szTry; // the configured port and speed first
  EXPECT_TRUE(com1.HearUntil(szSixTries));
  EXPECT_EQ(zebtest::Count(com1.Heard(), szTry), 6u);
  EXPECT_TRUE(com2.HearUntil(szFiveTries));
  EXPECT_EQ(zebtest::Count(com2.Heard(), szTry), 5u);
  ZEB_Destroy(iProcID);
}

// ---- PIN pad and MultiPAD ----

TEST_F(DeviceApiTest, APINPadsAcknowledgementWhereThePINBelongsIsRefused) {
  StartPadsim(1, {"--pad", "pin", "--ack-only"});
  const int iProcID = NewInstance({{"@/Equipment/Port", ComPort(1)}, {"PIN Kind", "00"}});
  // The acknowledgement is an answer in the wrong place, so it is refused by its type and not as a
  // checksum error.
  EXPECT_EQ(ZEB_Execute(iProcID, "Equipment/SYS/Read/PINRequest_F700"), ZEB_ERR_UNEXPECTED_FRAME);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "Serial Recv Type[ACK] Error\r\n");
  ZEB_Destroy(iProcID);
}

TEST_F(DeviceApiTest, TheMultiPADsAnswerAndItsWrongCRC) {
  {
    StartPadsim(1, {"--pad", "multipad", "--answer", "0123"});
    const int iProcID = NewInstance({{"@/Equipment/SCR/Port", ComPort(1)}});
    ASSERT_EQ(ZEB_Execute(iProcID, "Equipment/SecurityCardRead/State_Question_E141"), ZEB_OK)
        << Output(iProcID, "ErrorInfo");
    EXPECT_EQ(Output(iProcID, "State"), "0123");
    ZEB_Destroy(iProcID);
    // The first pad must leave COM1 before the second takes it.
    m_padsims.clear();
  }
  CPadsim& pad = StartPadsim(1, {"--pad", "multipad", "--bad-check", "1"});
  const int iProcID = NewInstance({{"@/Equipment/SCR/Port", ComPort(1)}});
  // A CRC mismatch returns the same code as an LRC one; the error text tells them apart.
  EXPECT_EQ(ZEB_Execute(iProcID, "Equipment/SecurityCardRead/State_Question_E141"), ZEB_ERR_RECV_LRC);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "CRC 불일치\r\nSerial Recv NAK\r\n");
  // The length 0B hex is 11, the count of all bytes after the 02 with its own two; in the sign
  // pad's frames those two are not counted.
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 0B 01 0E 01 31 00 00 E6 B7 03"));
  ZEB_Destroy(iProcID);
}

// ---- Composite works ----

TEST_F(DeviceApiTest, ACompositeSignatureInRealModeRunsItsDeviceWorkInRealModeAndEndsAsTheBitmap) {
  const std::string szKey = "5678890123456345"; // 12345678, ...890123456, serial 12345
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--pad-confirms", "--sign-data", SealedSignature(szKey),
                                 "--set", "Compress Method=10"});
  // The key in szKey is built from these: the last four of CAT ID (5678), the last nine of the
  // card number before the = (890123456) and the last three of the serial number (345), 4 + 9 + 3
  // = 16 characters.
  const int iProcID = NewInstance(With(SignSettings(), {{"CAT ID", "12345678"},
                                                        {"Card Data", "1234567890123456=2512"},
                                                        {"Transaction Serial Number", "12345"},
                                                        {"Msg 1", "Sign here"}}));
  ASSERT_EQ(ZEB_Execute(iProcID, "RealEquipment/ReadCustomize/SignRequest"), ZEB_OK)
      << Output(iProcID, "ErrorInfo");
  // The RealEquipment prefix carries over to the device work that the composite starts.
  EXPECT_NE(Logs().find("[ZEB_Execute] [RealEquipment/SYS/Read/SignRequest_A1] Begin"), std::string::npos);
  EXPECT_EQ(Output(iProcID, "Compress Method"), "10");
  EXPECT_EQ(Output(iProcID, "Model No"), "P10");
  EXPECT_EQ(zebtest::ReadText(Bitmap()), zebtest::ReadText(ExpectedBitmap()));
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 52 A1 " + Hex(szKey)));
  ZEB_Destroy(iProcID);
}

TEST_F(DeviceApiTest, ACompositeSignatureRefusesACardNumberOfEightCharacters) {
  // No pad runs. The part before the = has 8 characters, one short of the nine the key takes, so
  // the work fails without needing a device.
  const int iProcID = NewInstance({{"CAT ID", "12345678"}, {"Card Data", "12345678=2512"}});
  EXPECT_EQ(ZEB_Execute(iProcID, "Equipment/ReadCustomize/SignRequest"), ZEB_ERR_GENERAL);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"),
            "[Error : Input Value Length Lack] Key[Card Data], 9 > DataLen[8]\r\n");
  ZEB_Destroy(iProcID);
}

TEST_F(DeviceApiTest, ACompositePINRequestShowsTheMessagesAndBlanksTheFill) {
  // The device works take the stored settings: the pad on the default port.
  CPadsim& pad = StartPadsim(1, {"--pad", "pin"});
  const int iProcID = NewInstance(
      {{"Encryption Option", "0"}, {"PIN Kind", "01"}, {"KEY Index", "07"}, {"Msg 1", "PIN please"}});
  ASSERT_EQ(ZEB_Execute(iProcID, "Equipment/ReadCustomize/PINRequest"), ZEB_OK)
      << Output(iProcID, "ErrorInfo");
  EXPECT_EQ(Output(iProcID, "KEY Index"), "07");
  // Sixteen characters: the four digits and twelve spaces.
  EXPECT_EQ(Output(iProcID, "PIN Block"), "1234            ");
  // The record gives sizes in place of the contents here: 23 hex is 35 and 05 is 5, each matching
  // its length field.
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 23 F8 [35 bytes]"));
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 05 F7 [5 bytes]"));
  ZEB_Destroy(iProcID);
}

TEST_F(DeviceApiTest, ACompositePINRequestRefusesAnUnknownEncryptionOption) {
  // A pad is running, so a missing device can't explain the failure; the option's value does.
  StartPadsim(1, {"--pad", "pin"});
  const int iProcID = NewInstance({{"Encryption Option", "2"}, {"PIN Kind", "01"}});
  EXPECT_EQ(ZEB_Execute(iProcID, "Equipment/ReadCustomize/PINRequest"), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "[Error : Input Value] Encryption Option[2]\r\n");
  ZEB_Destroy(iProcID);
}
