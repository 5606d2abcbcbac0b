// The terminal link's edge cases through the C entry points: the simulator
// misbehaves in one way per case, and the case names the result, the
// messages in "ErrorInfo" and what the simulator heard from the module.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CatsimFixture.h"
#include "ZEB_Module.h"

namespace {

using zebtest::Count;
using zebtest::Inputs;
using zebtest::NewInstance;
using zebtest::Output;
using Fragments = std::vector<std::pair<std::string, std::size_t>>; // text, how often
using Outputs = std::vector<std::pair<std::string, std::string>>;

constexpr int kTerminalPort = 3;
constexpr const char* kCredit = "RurezaruRizi_Tell/CreditAuth_D6";

struct SLinkCase {
  const char* szName;
  std::vector<std::string> catsim; // the simulator's behaviour
  const char* szAmount;            // the built-in triggers answer by amount
  Inputs settings;                 // "@" overrides of the module's settings
  int iResult;
  Fragments errors; // in "ErrorInfo"
  Fragments heard;  // in catsim's record
  Outputs outputs;
  const char* szWork = kCredit;
};

// Each case: its name, the simulator's behaviour, the amount, the module's
// settings and the result; then the messages, what the simulator heard, and
// outputs (a text with a count of 0 must not be there).
// clang-format off
const SLinkCase kCases[] = {
    {"BadLrcThreeTimesThenGood", {"--bad-lrc", "3"}, "12000", {}, ZEB_OK,
     {},
     {{"RX 15 | NAK: the response again", 3}, {"frame D6 response, repeat 3", 1}, {"ends: completed", 1}},
     {{"Response Code", "0000"}}},
    {"BadLrcFourTimes", {}, "1011", {}, ZEB_ERR_CAT_NAK,
     {{"LRC 불일치\r\n", 4}, {"Serial Recv NAK\r\n", 1}},
     {{"RX 15 | NAK: the response again", 3}, {"RX 15 | NAK; no more repeats", 1}},
     {}},
    {"NakInsteadOfResponse", {}, "1009", {}, ZEB_ERR_CAT_NAK,
     {{"Serial Recv NAK\r\n", 1}, {"LRC 불일치", 0}},
     {{"NAK instead of a response", 1}, {"RX 15", 0}},
     {}},
    {"DleWithTheReason", {}, "1005", {}, ZEB_ERR_CAT_CANCEL,
     {{"Serial Recv CAT Cancel\r\n", 1}, {"[CAT DLE Msg] Work[EE], Msg[고객이 거래를 취소하였습니다]\r\n", 1}},
     {{"DLE: the terminal cancels", 1}, {"RX 10 10 10", 0}},
     {{"Work Type", "EE"}, {"DLE Message", "고객이 거래를 취소하였습니다"}}},
    {"DleAlone", {}, "1006", {{"@/PaymentTerminal/TimeOut_RecvDLEMsg", "300"}}, ZEB_ERR_CAT_CANCEL,
     {{"Serial Recv CAT Cancel\r\n", 1},
      {"[Fail] CAT DLE MSG Recv :: Ret[-7003, 0xFFFFE4A5], Reason[RecvTimeOut].\r\n", 1}},
     {{"DLE: the terminal cancels", 1}, {"RX 10 10 10", 0}},
     {{"DLE Message", "<-3003>"}}},
    {"EotInsteadOfResponse", {}, "1008", {}, ZEB_ERR_EARLY_EOT,
     {{"Serial Recv CAT EOT, Received the wrong end signal.\r\n", 1}},
     {{"answered EOT", 1}},
     {}},
    {"Silence", {}, "1007", {{"@/PaymentTerminal/TimeOut", "1000"}}, ZEB_ERR_TIMEOUT,
     {{"Serial Recv TimeOut\r\n", 1}},
     {{"RX 10 10 10 | DLE DLE DLE: the POS cancels", 1}},
     {}},
    {"TrickleSlowerThanTheFrameTimeOut", {"--trickle", "20"}, "12000",
     {{"@/PaymentTerminal/TimeOut_RecvComplete", "200"}, {"@/PaymentTerminal/TimeOut", "1500"}}, ZEB_ERR_TIMEOUT,
     {{"Serial Recv TimeOut\r\n", 1}, {"LRC 불일치", 0}},
     {{"frame D6 response, trickled", 1}, {"RX 10 10 10 | DLE DLE DLE: the POS cancels", 1}},
     {}},
    {"TrickleWithinTheFrameTimeOut", {"--trickle", "2"}, "12000", {}, ZEB_OK,
     {},
     {{"ends: completed", 1}},
     {{"Response Code", "0000"}}},
    {"NoiseBeforeStx", {"--noise", "FF0005"}, "12000", {}, ZEB_OK,
     {},
     {{"noise, then frame D6 response", 1}, {"RX 15", 0}},
     {{"Response Code", "0000"}}},
    {"EtxInsideTheText", {"--etx-inside"}, "12000", {}, ZEB_ERR_CAT_NAK,
     {{"LRC 불일치\r\n", 4}, {"Serial Recv NAK\r\n", 1}},
     {{"ETX inside the text", 4}, {"RX 15 | NAK", 4}},
     {}},
    {"DeclineCode", {}, "1004", {}, ZEB_ERR_RESULT_RULE,
     {{"[Error] Compare Key[Response Code] Value[0000].\r\n", 1}},
     {{"ends: completed", 1}},
     {{"Response Code", "8035"}, {"Display", "한도초과 - 카드사에 문의하세요"}}},
    {"SpeedMismatch", {"--speed", "19200"}, "12000", {}, ZEB_ERR_TIMEOUT,
     {{"Serial Recv TimeOut\r\n", 1}},
     {{"line noise: the POS runs the line at 9600 Bd, the terminal at 19200 Bd; ignored", 2}, {"RX 05 | ENQ", 0}},
     {}},
    {"SpeedMatched", {"--speed", "19200"}, "12000", {{"@/PaymentTerminal/Baudrate", "19200"}}, ZEB_OK,
     {},
     {{"RX 05 | ENQ", 1}, {"ends: completed", 1}},
     {}},
    {"EnquiryRefused", {"--enq-nak"}, "12000", {}, ZEB_ERR_CAT_NAK,
     {{"Serial Recv NAK\r\n", 1}},
     {{"NAK to the ENQ", 1}, {"frame D6", 0}},
     {}},
    {"NoEotAfterTheAck", {"--no-eot"}, "12000", {}, ZEB_ERR_TIMEOUT,
     {{"Serial Recv TimeOut\r\n", 1}},
     {{"RX 06 | ACK", 1}, {"RX 10 10 10 | DLE DLE DLE: the POS cancels", 1}},
     {}},
    // The link takes the ACK for the answer; the response layout then finds
    // nothing to cut.
    {"AckInsteadOfResponse", {"--ack"}, "12000", {}, ZEB_ERR_FIELD_LENGTH,
     {{"[Error Length : Field[Work Type] Length[2] > Data Length[0]\r\n", 1}},
     {{"ends: completed", 1}},
     {}},
    // The terminal hangs up right after its EOT: the approval stands.
    {"HangUpRightAfterTheEot", {"--once"}, "12000", {}, ZEB_OK,
     {},
     {{"ends: completed", 1}},
     {{"Response Code", "0000"}}},
    {"HangUpAfterTheOnlyExchange", {"--count", "1"}, "12000", {}, ZEB_OK,
     {},
     {{"ends: completed", 1}},
     {{"Response Code", "0000"}}},
    // A control byte in a text input would let it rewrite other fields.
    {"FieldSeparatorInTheAmount", {}, "12\x1c" "000", {}, ZEB_ERR_INPUT_VALUE,
     {{"[Error : Input Value Control Character] Key[30006::Transaction Amount], Position[2], Byte[0x1C]\r\n", 1}},
     {{"RX 05", 0}},
     {}},
    // Settings that are no number in their range end the work before
    // anything goes on the line.
    {"TimeOutNotANumber", {}, "12000", {{"@/PaymentTerminal/TimeOut", "abc"}}, ZEB_ERR_INPUT_VALUE,
     {{"[Error Setting] /PaymentTerminal/TimeOut[abc] is not a whole number from 1 to 2147483647\r\n", 1}},
     {{"RX 05", 0}},
     {}},
    {"TimeOutNegative", {}, "12000", {{"@/PaymentTerminal/TimeOut", "-1"}}, ZEB_ERR_INPUT_VALUE,
     {{"[Error Setting] /PaymentTerminal/TimeOut[-1] is not a whole number from 1 to 2147483647\r\n", 1}},
     {{"RX 05", 0}},
     {}},
    {"TimeOutZero", {}, "12000", {{"@/PaymentTerminal/TimeOut", "0"}}, ZEB_ERR_INPUT_VALUE,
     {{"[Error Setting] /PaymentTerminal/TimeOut[0] is not a whole number from 1 to 2147483647\r\n", 1}},
     {{"RX 05", 0}},
     {}},
    {"BaudrateBeyond32Bits", {}, "12000", {{"@/PaymentTerminal/Baudrate", "4294976896"}}, ZEB_ERR_INPUT_VALUE,
     {{"[Error Setting] /PaymentTerminal/Baudrate[429497****] is not a whole number from 1 to 4294967295\r\n",
       1}},
     {{"RX 05", 0}},
     {}},
    {"ResponseWhereOnlyEotIsDue", {"--rule", "work=F3 : respond"}, nullptr, {{"DATA", "41420A"}}, ZEB_ERR_UNEXPECTED_FRAME,
     {{"Serial Recv Type[LRC] Error\r\n", 1}},
     {{"frame F3 response", 1}},
     {}, "Print/FreeStyle_F3"},
};
// clang-format on

void PrintTo(const SLinkCase& c, std::ostream* pOut) { *pOut << c.szName; }

class LinkTest : public zebtest::CatsimTest {
protected:
  static Inputs OnTerminalPort(Inputs inputs) {
    inputs.emplace_back("@/PaymentTerminal/Port", zebtest::ComPort(kTerminalPort));
    return inputs;
  }
  static Inputs Credit(const char* szAmount) {
    return OnTerminalPort({{"Business Number", "1234567890"}, {"Transaction Amount", szAmount}});
  }
};

class LinkEdgeCase : public LinkTest, public ::testing::WithParamInterface<SLinkCase> {};

TEST_P(LinkEdgeCase, EndsWithItsResult) {
  const SLinkCase& c = GetParam();
  zebtest::CCatsim& terminal = StartCatsim(kTerminalPort, c.catsim);
  Inputs inputs = c.szAmount ? Credit(c.szAmount) : OnTerminalPort({});
  inputs.insert(inputs.end(), c.settings.begin(), c.settings.end());
  const int iProcID = NewInstance(inputs);
  EXPECT_EQ(ZEB_Execute(iProcID, ("PaymentTerminal/" + std::string(c.szWork)).c_str()), c.iResult);

  const std::string szErrors = Output(iProcID, "ErrorInfo");
  if (c.errors.empty()) {
    EXPECT_EQ(szErrors, "<-3003>") << "no error";
  }
  for (const auto& [szText, nCount] : c.errors)
    EXPECT_EQ(Count(szErrors, szText), nCount) << szText << szErrors;
  for (const auto& [szKey, szValue] : c.outputs) EXPECT_EQ(Output(iProcID, szKey), szValue) << szKey;
  ZEB_Destroy(iProcID);

  terminal.Stop();
  const std::string szRecord = terminal.Record();
  for (const auto& [szText, nCount] : c.heard)
    EXPECT_EQ(Count(szRecord, szText), nCount) << szText << szRecord;
}

INSTANTIATE_TEST_SUITE_P(Link, LinkEdgeCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SLinkCase>& info) { return info.param.szName; });

// The port is opened exclusively: a second instance that wants it while the
// first waits for the terminal is refused, and gets it once it is free.
TEST_F(LinkTest, ASecondInstanceIsRefusedThePortWhileTheFirstUsesIt) {
  zebtest::CCatsim& terminal = StartCatsim(kTerminalPort);
  const int iFirst = NewInstance(Credit("1007")); // the terminal stays silent
  int iFirstResult = 0;
  std::thread first(
      [&] { iFirstResult = ZEB_Execute(iFirst, ("PaymentTerminal/" + std::string(kCredit)).c_str()); });
  const bool bWaiting = terminal.WaitForRecord("no answer (silence)");

  const int iSecond = NewInstance(OnTerminalPort({}));
  EXPECT_EQ(ZEB_Execute(iSecond, "PaymentTerminal/SYS/ReadyCheck"), ZEB_ERR_PORT_OPEN);
  const std::string szErrors = Output(iSecond, "ErrorInfo");
  ZEB_Cancel(iFirst);
  first.join();
  ASSERT_TRUE(bWaiting);
  EXPECT_EQ(Count(szErrors, "[Serial Controller] :: CreateFile(), GetLastError() == ACCESS_DENIED\r\n"), 1u)
      << szErrors;
  EXPECT_EQ(Count(szErrors, "[Serial Controller] :: COM Port Open 중에 오류... [" +
                                zebtest::ComPort(kTerminalPort) + "]["),
            1u)
      << szErrors;
  EXPECT_EQ(iFirstResult, ZEB_ERR_POS_CANCEL);

  const int iThird = NewInstance(OnTerminalPort({}));
  EXPECT_EQ(ZEB_Execute(iThird, "PaymentTerminal/SYS/ReadyCheck"), ZEB_OK) << Output(iThird, "ErrorInfo");
  for (int iProcID : {iFirst, iSecond, iThird}) ZEB_Destroy(iProcID);
}

// Read while the exchange runs: the default stands in, with an ERR. line.
TEST_F(LinkTest, ASettingReadDuringTheExchangeFallsBackToItsDefaultWithAnErrorLine) {
  // Trickled, the frame spans several passes and so takes a frame deadline.
  StartCatsim(kTerminalPort, {"--trickle", "2"});
  Inputs inputs = Credit("12000");
  inputs.emplace_back("@/PaymentTerminal/TimeOut_RecvComplete", "5s");
  const int iProcID = NewInstance(inputs);
  EXPECT_EQ(ZEB_Execute(iProcID, ("PaymentTerminal/" + std::string(kCredit)).c_str()), ZEB_OK);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), "<-3003>");
  ZEB_Destroy(iProcID);
  EXPECT_NE(
      Logs().find("[Error Setting] /PaymentTerminal/TimeOut_RecvComplete[5s] is not a whole number from 1 "
                  "to 2147483647, default[5000] used\t\t\t[file:CAT_Settings"),
      std::string::npos)
      << Logs();
}

// Only device paths and COM names are opened: nothing relative to the
// working folder, nothing that climbs out of a folder.
TEST_F(LinkTest, PortNamesOtherThanDevicePathsAndComNamesAreRefused) {
  for (const char* szPort : {"../../etc/passwd", "ttyS0", "/dev/../etc/passwd", "COM0", ""}) {
    const int iProcID = NewInstance({{"@/PaymentTerminal/Port", szPort}});
    EXPECT_EQ(ZEB_Execute(iProcID, "PaymentTerminal/SYS/ReadyCheck"), ZEB_ERR_PORT_OPEN) << szPort;
    EXPECT_EQ(Output(iProcID, "ErrorInfo"),
              std::string("[Serial Controller] :: Port name refused, neither a device path nor COMn: [") +
                  szPort + "]\r\n")
        << szPort;
    ZEB_Destroy(iProcID);
  }
}

} // namespace
