// The device works end to end against padsim: the request on the wire,
// the pad's answers judged, the answer cut into outputs, the signature as
// a bitmap file, the sign pad found by its search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "DeviceFixture.h"
#include "PtyPeer.h"
#include "SignImageBuilder.h"
#include "TestClock.h"
#include "devices/Equipment_RecvMachine.h"
#include "sign/Utility_SignToBMP.h"

namespace {

using namespace std::string_literals;
using devicetest::CPadsim;
using zebtest::ComPort;

// Used on both sides: as the configured key parameter and in sealing the test signature. The two
// have to match, or the work cannot open the pad's answer.
const std::string kKekA = "Kek#A-01";
// The port's own report of the lost line, then the link's.
const std::string kLineLost =
    "[Serial Controller] :: 이벤트를 기다리는 중에 오류가 발생. WaitCommEvent LastErr[5]\r\n"
    "[Serial Controller] Comm Port Close : Step[0], DataSize[0].\r\n";

// Writes bytes as padsim's records show them, in capital hex with single spaces, so "\x02\xA1"
// becomes "02 A1". The loop variable is unsigned because a negative char would index before the
// digits.
std::string HexRecord(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string ReadFile(const std::string& szPath) {
  // Binary mode keeps the bitmap's bytes as they are. A file that cannot be opened gives an empty
  // string, which the size check of the caller then reports.
  std::ifstream file(szPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Points the works at COM1, where most tests start their pad, and sends the bitmap into the test's
// own folder. The parameters are set after the base SetUp, and a test may override them before it
// runs its work.
class EquipmentWorkTest : public devicetest::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The sign and PIN pads and the MultiPAD have separate port settings. Both name COM1, so one
    // simulated pad at a time serves either kind of work.
    SetPara(PARA_Equipment_Port, ComPort(1));
    SetPara(PARA_SCR_Port, ComPort(1));
    SetPara(PARA_Equipment_TimeOut, "5000");
    SetPara(PARA_SignKeyA, kKekA);
    SetPara(PARA_SignBMPSavePath, BitmapPath());
  }
  std::string BitmapPath() const { return m_szFolder + "Signature.bmp"; }
};

// ---- Sign pad ----

// A drawing, its signature data sealed under the key the pad is given.
struct SSignature {
  signtest::Picture picture;
  std::string szKeyText = "5678901234567345";
  std::string szSealed;
};

SSignature Signature() {
  SSignature signature;
  // A zigzag of one point per column in rows 30 to 36: column 10 is set in row 33, since 10 % 7 is
  // 3. The changing rows make a shifted or mirrored picture show up in the comparison.
  for (int x = 10; x < 100; ++x) signature.picture.Set(x, 30 + x % 7);
  // The data key is derived from eight characters in the middle of the key text, from index 4:
  // "90123456". The work gets the full text as input and has to arrive at the same key.
  const signtest::Bytes dataKey = signtest::DataKeyOfText(signature.szKeyText.substr(4, 8), kKekA);
  // Compressed first and sealed afterwards, so the work has to undo the two steps in the opposite
  // order.
  signature.szSealed = signtest::Seal(signtest::CompressPicture(signature.picture), dataKey);
  return signature;
}

TEST_F(EquipmentWorkTest, ASignatureRequestEndsAsTheBitmapOfTheSignature) {
  const SSignature signature = Signature();
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--pad-confirms", "--sign-data", signature.szSealed,
                                 "--set", "Compress Method=10"});
  const RunSpec work = devicetest::SignRequestWork();
  ASSERT_EQ(RunWork(work, {{"Sign Data Encrypt Key", signature.szKeyText}, {"Msg 1", "Sign here"}}), 0)
      << Errors();
  EXPECT_EQ(Output("Compress Method"), "10");
  EXPECT_EQ(Output("Model No"), "P10");
  EXPECT_EQ(Output("Sign Data"), signature.szSealed);
  const std::string szFile = ReadFile(BitmapPath());
  // An assert, because a picture cannot be read from a file of the wrong size.
  ASSERT_EQ(szFile.size(), signtest::kFileSize);
  EXPECT_EQ(signtest::PictureOfFile(szFile, false), signature.picture);
  // The same data through the conversion directly gives the same file.
  std::filesystem::rename(BitmapPath(), BitmapPath() + ".pad");
  // The first bitmap has been renamed away, so the file read next can only come from this call.
  // The "10" is the compress method that the pad reported above.
  ASSERT_EQ(SignToBMP(signature.szKeyText, signature.szSealed, Info(), true, "10"), 0) << Errors();
  EXPECT_EQ(ReadFile(BitmapPath()), szFile);

  const std::string szRecord = pad.Record();
  // The length 0x52 is 82: command 1, key text 16, text 64 and ETX 1. "Sign here" has 9
  // characters, 7 blanks fill it to 16, and 48 more blanks complete the 64.
  std::string szRequest =
      "\x02\x00\x52\xA1"s + signature.szKeyText + "Sign here" + std::string(7 + 48, ' ') + "\x03";
  // The LRC starts at index 1, after STX, and runs through ETX, so it can be appended only when
  // the rest of the request is complete.
  szRequest += static_cast<char>(
      EquipmentLrc(reinterpret_cast<const std::uint8_t*>(szRequest.data()) + 1, szRequest.size() - 1));
  for (const std::string& szFrame :
       {"\x02\x00\x04\xA0\x31\x32\x03\xA4"s, szRequest, "\x02\x00\x02\x04\x03\x05"s})
    EXPECT_NE(szRecord.find("RX " + HexRecord(szFrame)), std::string::npos) << HexRecord(szFrame);
}

// ---- Sign pad search ----

TEST_F(EquipmentWorkTest, TheSearchTriesEveryPortAtFiveSpeedsAndStoresWhereThePadAnswers) {
  // COM1 and COM2 are silent lines; the pad on COM3 runs at 115200 Bd only.
  ptytest::CPty com1, com2;
  // The links in the ports folder make the two pseudo terminals appear as COM1 and COM2. They
  // accept what is written and answer nothing, so each try there has to run into its timeout.
  ASSERT_EQ(::symlink(com1.SlavePath().c_str(), (m_szFolder + "ports/COM1").c_str()), 0);
  ASSERT_EQ(::symlink(com2.SlavePath().c_str(), (m_szFolder + "ports/COM2").c_str()), 0);
  StartPadsim(3, {"--pad", "sign", "--speed", "115200"});
  const RunSpec work = devicetest::SearchWork();
  ASSERT_EQ(RunWork(work, {{"Max Port", "5"}}), 0) << Errors();
  EXPECT_EQ(Output("Port"), ComPort(3));
  EXPECT_EQ(Output("Baudrate"), "115200");
  // The search changes the configuration as well as its outputs, so later works use the port and
  // speed it found.
  EXPECT_EQ(Info().Para().GetPara(PARA_Equipment_Port), ComPort(3));
  EXPECT_EQ(Info().Para().GetPara(PARA_Equipment_Baudrate), "115200");
  EXPECT_EQ(Errors(), "") << "the silent tries are no errors of the search";
  const std::string kInitialise = "\x02\x00\x04\xA0\x31\x32\x03\xA4"s;
  // The configured port first, then each port at every speed.
  EXPECT_EQ(zebtest::Count(com1.ReceiveFor(100), kInitialise), 6u);
  // COM2 gets one initialise frame per speed, five in all. COM1 is also the configured port and is
  // tried once before that: 1 + 5 = 6.
  EXPECT_EQ(zebtest::Count(com2.ReceiveFor(100), kInitialise), 5u);
}

TEST_F(EquipmentWorkTest, ASearchWithoutPadFindsNothing) {
  const RunSpec work = devicetest::SearchWork();
  EXPECT_EQ(RunWork(work, {{"Max Port", "2"}}), -1);
  // A search that fails leaves the configured port as it was.
  EXPECT_EQ(Info().Para().GetPara(PARA_Equipment_Port), ComPort(1));
}

// ---- PIN pad ----

struct SPINCase {
  const char* szName;
  std::vector<std::string> args;
  // Chooses the work and its input: a message, for which an acknowledgement is the full answer, or
  // a PIN request, for which it is an error.
  bool bMessageWork;
  int iResult;
  std::string szErrors;
  std::string szPadRecord; // what the pad received after the request
};

TEST_F(EquipmentWorkTest, ThePINPadsAnswersAreJudgedByWhatTheWorkExpects) {
  // Short, because the case without ETX has to wait until the time is up.
  SetPara(PARA_Equipment_TimeOut, "300");
  const SPINCase cases[] = {
      {"a PIN block", {}, false, 0, "", ""},
      {"an acknowledgement where a PIN block is expected",
       {"--ack-only"},
       false,
       ZEB_ERR_UNEXPECTED_FRAME,
       "Serial Recv Type[ACK] Error\r\n",
       ""},
      {"a negative acknowledgement", {"--nak"}, false, ZEB_ERR_CAT_NAK, "Serial Recv NAK\r\n", ""},
      {"an acknowledged message", {}, true, 0, "", ""},
      {"a wrong LRC",
       {"--bad-check", "1"},
       false,
       ZEB_ERR_RECV_LRC,
       "LRC 불일치\r\nSerial Recv NAK\r\n",
       "RX 02 00 03 F7 06 03 F1"},
      {"a frame without ETX is dropped; the wait times out",
       {"--etx-missing"},
       false,
       ZEB_ERR_TIMEOUT,
       "Serial Recv TimeOut\r\n",
       "RX 02 00 03 F7 06 03 F1"},
      {"the line lost instead of an answer",
       {"--hangup-after", "0"},
       false,
       ZEB_ERR_PORT_CLOSED,
       kLineLost,
       "-- back on"},
  };
  for (const SPINCase& c : cases) {
    // Errors, inputs and outputs live in Info() across the cases. Without clearing them, an old
    // PIN block could pass for a new one, and old error text would spoil the comparison.
    Info().szError.clear();
    Info().inputs.clear();
    Info().outputs = COutputStore();
    std::vector<std::string> args = {"--pad", "pin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CPadsim& pad = StartPadsim(1, args);
    const RunSpec work = c.bMessageWork ? devicetest::MessageWork() : devicetest::PINRequestWork();
    const auto inputs = c.bMessageWork
                            ? std::vector<std::pair<std::string, std::string>>{{"Msg 1", "PIN please"}}
                            : std::vector<std::pair<std::string, std::string>>{{"PIN Kind", "00"}};
    EXPECT_EQ(RunWork(work, inputs), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szErrors) << c.szName;
    // A message work succeeds without a PIN block, so the output is checked only for PIN requests.
    if (c.iResult == 0 && !c.bMessageWork) {
      EXPECT_EQ(Output("PIN Block"), "1234FFFFFFFFFFFF") << c.szName;
    }
    // After a wrong LRC or a timeout this is the frame with F7 06 that the work sends to the pad;
    // its LRC is 00^03^F7^06^03 = F1. After a lost line it is the pad's own note that it is back.
    EXPECT_TRUE(pad.WaitForRecord(c.szPadRecord)) << c.szName;
    m_padsims.clear();
  }
  // Left by the case without ETX. The work's result there is a plain timeout, so the log alone
  // shows that a frame of 22 bytes arrived and was dropped.
  EXPECT_NE(Logs().find("Recv Data ETX Error : Step[2], DataSize[22]."), std::string::npos);
}

TEST_F(EquipmentWorkTest, EnterOnAPINRequestTellsThePadAndItsAnswerIsJudged) {
  CPadsim& pad = StartPadsim(1, {"--pad", "pin", "--wait-confirm"});
  const RunSpec work = devicetest::PINRequestWork();
  int iResult = -1;
  std::thread call([&] { iResult = RunWork(work, {{"PIN Kind", "00"}}); });
  // The outcome is kept and asserted only after the join. Leaving the test here would destroy a
  // joinable thread, which terminates the program, and would leave the work without its Enter.
  const bool bWaiting = pad.WaitForRecord("waiting for confirm");
  Info().exchangeSignal.RequestConfirm();
  call.join();
  ASSERT_TRUE(bWaiting);
  EXPECT_EQ(iResult, 0) << Errors();
  // Enter reaches the pad as F7 0C, and the exchange goes on: the PIN block that follows is judged
  // like any other answer.
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 03 F7 0C 03 FB"));
  EXPECT_EQ(Output("PIN Block"), "1234FFFFFFFFFFFF");
}

// ---- MultiPAD ----

struct SMultiPADCase {
  const char* szName;
  std::vector<std::string> args;
  int iResult;
  std::string szErrors;
  bool bCancelFrame;
};

// A wrong CRC ends with a cancel frame to the pad. An answer without data is reported as
// destroyed, although its frame is otherwise well formed.
TEST_F(EquipmentWorkTest, TheMultiPADsAnswersAreCheckedByTheirCRC) {
  const SMultiPADCase cases[] = {
      {"an answer", {"--answer", "0123"}, 0, "", false},
      {"an answer without data", {"--empty-answer"}, ZEB_ERR_RECV_DESTROYED, "Recv Data Destroy.\r\n", false},
      {"a wrong CRC", {"--bad-check", "1"}, ZEB_ERR_RECV_LRC, "CRC 불일치\r\nSerial Recv NAK\r\n", true},
      {"the line lost instead of an answer", {"--hangup-after", "0"}, ZEB_ERR_PORT_CLOSED, kLineLost, false},
  };
  // The request, its CRC computed here.
  std::string szRequest = "\x02\x00\xE1\x41\x0E\x01\x31\x00\x01Q"s;
  // The CRC is worked out bit by bit here and not with the program's Crc16, so an error there
  // would show in the request on the wire. The loop starts at index 1 because STX is not covered.
  std::uint16_t crc = 0;
  for (std::size_t i = 1; i < szRequest.size(); ++i) {
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(szRequest[i]) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  szRequest += std::string{static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF), '\x03'};
  for (const SMultiPADCase& c : cases) {
    Info().szError.clear();
    // A new store, so that the "State" of an earlier case cannot be read again.
    Info().outputs = COutputStore();
    std::vector<std::string> args = {"--pad", "multipad"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CPadsim& pad = StartPadsim(1, args);
    const RunSpec work = devicetest::StateQuestionWork();
    EXPECT_EQ(RunWork(work, {}), c.iResult) << c.szName;
    EXPECT_EQ(Errors(), c.szErrors) << c.szName;
    if (c.iResult == 0) {
      EXPECT_EQ(Output("State"), "0123") << c.szName;
    }
    // The request is the same in every case, also where the answer is bad or the line is lost,
    // because it goes out before the pad reacts.
    EXPECT_TRUE(pad.WaitForRecord("RX " + HexRecord(szRequest))) << c.szName;
    // A header with length 0 and no data. Its CRC, E6 B7, covers the eight bytes from 00 0B to 00
    // 00.
    const std::string szCancel = "RX 02 00 0B 01 0E 01 31 00 00 E6 B7 03";
    if (c.bCancelFrame) {
      EXPECT_TRUE(pad.WaitForRecord(szCancel)) << c.szName;
    }
    m_padsims.clear();
  }
}

struct STimeOutCase {
  const char* szWork;
  int iTimeOutMs;
};

// The MultiPAD's waits are timed by the work's name; on a test clock the
// wait for exactly that long is seen, and its passing ends the work.
TEST_F(EquipmentWorkTest, TheMultiPADWaitsAsLongAsItsWorkAllows) {
  // Three different values, so that each wait can be traced to one setting. The key-down and state
  // works have their own; the payment request falls back to the general equipment timeout.
  SetPara(PARA_SCR_TimeOut_KeyDown, "5001");
  SetPara(PARA_SCR_TimeOut_State, "1002");
  SetPara(PARA_Equipment_TimeOut, "60003");
  zebtest::CTestClock clock;
  // The clock is a local object while the signal belongs to Info(), so the system clock has to be
  // put back before the test ends.
  Info().exchangeSignal.UseClock(clock);
  const STimeOutCase cases[] = {
      {"SecurityCardRead/KeyDown_Info_E111", 5001},
      {"SecurityCardRead/State_Question_E141", 1002},
      {"SecurityCardRead/PaymentRequest_E121", 60003},
  };
  for (const STimeOutCase& c : cases) {
    Info().szError.clear();
    StartPadsim(1, {"--pad", "multipad", "--silence"});
    RunSpec work = devicetest::StateQuestionWork();
    // Only the name changes and the rest of the work stays the same, which shows that the name
    // alone selects the timeout.
    work.szName = c.szWork;
    int iResult = 0;
    std::thread call([&] { iResult = RunWork(work, {}); });
    // Time passes on the test clock, so the 60003 ms case does not take a real minute. The join
    // after it works because the passing of that time ends the work.
    EXPECT_TRUE(clock.Pass(static_cast<std::uint64_t>(c.iTimeOutMs))) << c.szWork;
    call.join();
    EXPECT_EQ(iResult, ZEB_ERR_TIMEOUT) << c.szWork;
    EXPECT_EQ(Errors(), "Serial Recv TimeOut\r\n") << c.szWork;
    m_padsims.clear();
  }
  Info().exchangeSignal.UseClock(zeb::platform::SystemClock());
}

TEST_F(EquipmentWorkTest, EscCancelsAMultiPADExchangeAndEnterIsIgnored) {
  CPadsim& pad = StartPadsim(1, {"--pad", "multipad", "--silence"});
  const RunSpec work = devicetest::StateQuestionWork();
  // Long enough that the timeout cannot end the exchange first. The pad is silent, so the cancel
  // is all that can.
  SetPara(PARA_SCR_TimeOut_State, "20000");
  int iResult = 0;
  std::thread call([&] { iResult = RunWork(work, {}); });
  const bool bAsked = pad.WaitForRecord("-- request");
  // Enter is requested before ESC. Had it been acted on, the result or the error text would differ
  // from those of a plain cancel.
  Info().exchangeSignal.RequestConfirm();
  Info().exchangeSignal.RequestCancel();
  call.join();
  // Checked after the join, so that a failure never leaves the thread running.
  ASSERT_TRUE(bAsked);
  EXPECT_EQ(iResult, ZEB_ERR_POS_CANCEL);
  EXPECT_EQ(Errors(), "Serial POS Cancel\r\n");
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 0B 01 0E 01 31 00 00 E6 B7 03"));
}

} // namespace
