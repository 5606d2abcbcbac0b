/*
 * Runs whole works through CRun_Interface::Run_Unit, with a canned peer in place of a terminal or
 * host. Inputs are filed in a CRun_ProcInfo, checked against the work's send groups and built into
 * a frame; the response is then split by the receive groups and judged by the result rule. The
 * tests look at how far a run got: the exchange count, the filed inputs, the outputs with "_Send"
 * and "_Recv", the error text and the log. The CRun_ProcInfo keeps a pointer to the work, which
 * must therefore outlive the run.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "ZEB_Module.h"
#include "engine/Run_Interface.h"
#include "engine/Run_MakeSendMsg.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

using namespace std::string_literals;
using enginetest::Bytes;
using enginetest::MakeBody;
using enginetest::MakeFrame;
using enginetest::MakeResultGroup;
using enginetest::Text;

namespace {

// The peer: builds the frame from the work's request fields and answers
// with a canned response.
class CTestPeer : public CRun_Interface {
public:
  explicit CTestPeer(std::string szResponse) : m_response(Bytes(szResponse)) {}
  // Lets a test prove that a run failed before the exchange (0) and not after it.
  int iExchanges = 0;

protected:
  int Run_MakeSendMsg(CRun_ProcInfo& info) override {
    info.send.clear();
    return Run_MakeSendMsgGroups(info, info.pCurrentRunSpec->SendGroups, info.send);
  }
  // Reports success even for an empty response, so noticing a missing answer is left to Run_Unit.
  int Run_SendRecv(CRun_ProcInfo& info) override {
    ++iExchanges;
    info.recv = m_response;
    return 0;
  }

private:
  SecureBytes m_response;
};

const char* const kCard = "9410123412341234";

class PipelineTest : public enginetest::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetLogOptionText("PR.TR.SY.");
    // A terminal credit work: amount and card data in, response code out.
    m_work.szName = "Test/Credit";
    m_work.iRun_Interface = RUN_INTERFACE_CAT_SET;
    m_work.bRecv = true;
    // A row gives a field's name, type and length and, in some rows, a preset. Control characters
    // are preset in hex, so "02" becomes one byte, while the work type "D1" is sent as two
    // characters.
    m_work.SendGroups = MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2, "D1"}},
                                  {{"Amount", 60, 8, ""}, {"Card Data", 43, 37}, {"FS", 11, 1, "1C"}},
                                  {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}});
    m_work.RecvGroups =
        MakeFrame({{"STX", 1, 1, "02"}, {"Work Type", 58, 2}},
                  {{"Response Code", 58, 4}, {"Message", 63, 20}}, {{"ETX", 2, 1, "03"}, {"LRC", 44, 1}});
    // A run counts as successful if the response code is "0000"; otherwise it ends with
    // ZEB_ERR_RESULT_RULE.
    m_work.RecvGroups[GROUP_RESULT] = MakeResultGroup({{"Response Code", "0000", 0}});
    UseWork(m_work);
  }

  // Keeps the address of the work, so a local RunSpec must live until the run is over. It also
  // drops earlier inputs and switches to binary frames, so a text test has to clear bBinaryFrame
  // after this call.
  void UseWork(const RunSpec& work) {
    Info().pCurrentRunSpec = &work;
    Info().inputStorage.clear();
    Info().bBinaryFrame = true;
  }

  void Input(const char* szKey, const char* szValue) {
    ASSERT_EQ(Run_InputAdd(Info(), szKey, szValue), ZEB_OK);
  }

  int RunUnit(const std::string& szResponse, int* pExchanges = nullptr) {
    CTestPeer peer(szResponse);
    const int iResult = peer.Run_Unit(Info());
    if (pExchanges) *pExchanges = peer.iExchanges;
    return iResult;
  }

  // Goes through unsigned char, since a negative char would be widened and print more than two
  // digits.
  static std::string Hex(const std::string& szBytes) {
    std::string szHex;
    for (unsigned char c : szBytes) szHex += StringFormat("%02X", c);
    return szHex;
  }

  RunSpec m_work;
};

// The literal is split after \x02 because a hex escape would also swallow the following "D1". The
// s suffix keeps the zero byte at the end, which a plain C string would lose.
const std::string kApproved = "\x02"
                              "D10000APPROVED\x03\x00"s;

TEST_F(PipelineTest, CreditWorkRunsAllSteps) {
  Input("Amount", "1000");
  Input("Card Data", kCard);
  Input("@/Common/LogPeriod", "7");
  int iExchanges = 0;
  ASSERT_EQ(RunUnit(kApproved, &iExchanges), ZEB_OK) << Errors();
  EXPECT_EQ(iExchanges, 1);

  // The amount 1000 is filled up to 8 digits, giving "D1" and "00001000". The card number goes out
  // with "=" added, followed by the separator, the end byte and a check byte that is 00 here.
  const std::string szSent = "\x02"
                             "D100001000"s +
                             kCard + "=\x1C\x03\x00"s;
  EXPECT_EQ(Text(Info().send), szSent);
  EXPECT_EQ(Output("Response Code"), "0000");
  EXPECT_EQ(Output("Message"), "APPROVED");
  EXPECT_EQ(Output("_Send"), Hex(szSent));
  // Two digits per byte: the final zero byte must be included, so the hex text is not cut there as
  // the logged receive length is.
  EXPECT_EQ(Output("_Send").size(), 2 * szSent.size());
  EXPECT_EQ(Output("_Recv"), Hex(kApproved));

  std::string szLogPeriod;
  ASSERT_EQ(Info().Para().GetThreadData("/Common/LogPeriod", szLogPeriod), ZEB_OK);
  EXPECT_EQ(szLogPeriod, "7");
  EXPECT_EQ(Filed("@/Common/LogPeriod"), "<absent>") << "an override is no field input";
  EXPECT_EQ(Filed("Amount"), "1000");
  EXPECT_EQ(Info().szCardData1, std::string(kCard) + "=");

  const std::string szLog = Logs();
  // The list shows the length of an input and not its value, so 16 stands for the card number.
  // Keys are in byte order, which puts "@" before the letters.
  EXPECT_NE(szLog.find("[InputList] @/Common/LogPeriod[1];Amount[4];Card Data[16];|"), std::string::npos)
      << szLog;
  EXPECT_NE(szLog.find(StringFormat("[TRAN] Send[%d]: [...]|", static_cast<int>(szSent.size()))),
            std::string::npos)
      << szLog;
  // The response has 17 bytes; 1 + 2 + 4 + 8 + 1 = 16 come before the zero.
  EXPECT_NE(szLog.find("[TRAN] Recv[16]: [...]|"), std::string::npos) << "counted up to the first zero byte";
  EXPECT_EQ(szLog.find(kCard), std::string::npos) << "a terminal frame never reaches the log";
  EXPECT_EQ(szLog.find(Hex(kCard)), std::string::npos);
}

// The inputs are handled in key order, so a key sorting after the failing one must not be filed.
// "Bogus" fails after "Amount" and before "Card Data". The exchange count of 0 shows that no frame
// went out.
TEST_F(PipelineTest, InputAnalysisStopsAtTheFirstFailure) {
  struct Case {
    const char* szName;
    std::vector<std::pair<const char*, const char*>> inputs;
    int iResult;
    std::string szLastError;
    const char* szNotFiled; // a key sorting after the failure
  } cases[] = {
      {"unknown option path",
       {{"@/No/Such", "1"}, {"Amount", "1000"}},
       ZEB_ERR_UNKNOWN_OPTION,
       "[Error SetThreadData] szKey[@/No/Such] not find",
       "Amount"},
      {"input for no field",
       {{"Amount", "1000"}, {"Bogus", "1"}, {"Card Data", kCard}},
       ZEB_ERR_NO_MATCH,
       "[Error : Input Key Miss.] CurrentKey[Bogus]",
       "Card Data"},
      {"process information refuses the input",
       {{"Card Data", " 1234"}, {"FS", "1C"}},
       ZEB_ERR_INPUT_VALUE,
       "[Error : Input ProcInfo Set] Key[Card Data], iType[43]",
       "FS"},
  };
  for (const Case& c : cases) {
    // A new information block drops the errors and filed inputs of the previous case. UseWork must
    // follow, as the pointer to the work went with the old block.
    m_pInfo = std::make_unique<CRun_ProcInfo>(2);
    UseWork(m_work);
    for (const auto& [szKey, szValue] : c.inputs) Input(szKey, szValue);
    int iExchanges = 0;
    EXPECT_EQ(RunUnit(kApproved, &iExchanges), c.iResult) << c.szName;
    EXPECT_EQ(iExchanges, 0) << c.szName;
    EXPECT_TRUE(Errors().ends_with(c.szLastError + "\r\n")) << c.szName << ": " << Errors();
    EXPECT_EQ(Filed(c.szNotFiled), "<absent>") << c.szName;
  }
}

TEST_F(PipelineTest, DateTimeOfTheWrongLengthIsRefused) {
  RunSpec work = m_work;
  work.SendGroups[GROUP_BODY] = enginetest::MakeGroup(GROUP_BODY, {{"Transaction Date", 36, 14}});
  UseWork(work);
  // Ten digits for a field of 14: the value is refused, not filled up.
  Input("Transaction Date", "2015081014");
  EXPECT_EQ(RunUnit(kApproved), ZEB_ERR_GENERAL);
  EXPECT_EQ(Errors(), "[Error : Input ProcInfo Set] Key[Transaction Date], iType[36]\r\n");
}

TEST_F(PipelineTest, EmptyRequestIsRefusedBeforeTheExchange) {
  RunSpec work;
  work.iRun_Interface = RUN_INTERFACE_CAT_SINGLE;
  // With no input for its single field the frame stays empty. It is still logged with length 0
  // before the run is refused.
  work.SendGroups = MakeBody({{"Optional", 62, 4}});
  UseWork(work);
  int iExchanges = 0;
  EXPECT_EQ(RunUnit(kApproved, &iExchanges), ZEB_ERR_EMPTY_REQUEST);
  EXPECT_EQ(iExchanges, 0);
  EXPECT_EQ(Errors(), "Input Send Data Null\r\n");
  EXPECT_NE(Logs().find("[TRAN] Send[0]: []|"), std::string::npos) << Logs();
}

TEST_F(PipelineTest, EmptyResponse) {
  Input("Amount", "1000");
  EXPECT_EQ(RunUnit(""), ZEB_ERR_NO_RESPONSE);
  EXPECT_EQ(Errors(), "[Error : Recv Data Empty]\r\n");
  // The frames are published after the response has been received, so a run without an answer
  // leaves no "_Send".
  EXPECT_EQ(Output("_Send"), "<absent>");
  EXPECT_NE(Logs().find("[TRAN] Recv[0]: []|"), std::string::npos);

  // A work that expects no response: nothing to analyse, no "_Recv".
  m_pInfo = std::make_unique<CRun_ProcInfo>(2);
  RunSpec work = m_work;
  // Without an expected response the same empty answer counts as success, and "_Send" is
  // published.
  work.bRecv = false;
  work.RecvGroups.clear();
  UseWork(work);
  Input("Amount", "1000");
  EXPECT_EQ(RunUnit(""), ZEB_OK) << Errors();
  EXPECT_EQ(Output("_Recv"), "<absent>");
  EXPECT_EQ(Output("_Send").size(), 2 * Info().send.size());
}

TEST_F(PipelineTest, ResultRuleJudgesAfterTheFramesArePublished) {
  Input("Amount", "1000");
  const std::string szDeclined = "\x02"
                                 "D18035DECLINED\x03\x00"s;
  // The rule is applied last: the run fails, yet the caller still gets the code 8035 and both
  // frames to find out why.
  EXPECT_EQ(RunUnit(szDeclined), ZEB_ERR_RESULT_RULE);
  EXPECT_EQ(Errors(), "[Error] Compare Key[Response Code] Value[0000].\r\n");
  EXPECT_EQ(Output("Response Code"), "8035");
  EXPECT_EQ(Output("_Recv"), Hex(szDeclined));
}

TEST_F(PipelineTest, AnalysisErrorEndsTheRun) {
  Input("Amount", "1000");
  // The three bytes are used up by the start byte and the work type, which leaves 0 for the 4
  // characters of the response code.
  EXPECT_EQ(RunUnit("\x02"
                    "D1"),
            ZEB_ERR_FIELD_LENGTH);
  EXPECT_EQ(Errors(), "[Error Length : Field[Response Code] Length[4] > Data Length[0]\r\n");
  EXPECT_EQ(Output("_Send"), "<absent>");
}

TEST_F(PipelineTest, TextFramesArePublishedAsTheyAre) {
  RunSpec work;
  work.iRun_Interface = RUN_INTERFACE_NET_A4;
  work.bRecv = true;
  work.SendGroups = MakeBody({{"Text", 63, 20}});
  work.RecvGroups = MakeBody({{"Rest", 66, 100}});
  UseWork(work);
  // Must come after UseWork, which sets the flag. Frames are then published as text instead of
  // hex, so "ABC\0DEF" ends at its zero byte.
  Info().bBinaryFrame = false;
  Input("Text", "HELLO");
  ASSERT_EQ(RunUnit("ABC\0DEF"s), ZEB_OK) << Errors();
  EXPECT_EQ(Output("_Send"), "HELLO");
  EXPECT_EQ(Output("_Recv"), "ABC") << "up to the first zero byte";
  EXPECT_NE(Logs().find("[TRAN] Send[5]: [HELLO]|"), std::string::npos) << Logs();
  EXPECT_NE(Logs().find("[TRAN] Recv[3]: [ABC]|"), std::string::npos) << Logs();
}

TEST_F(PipelineTest, HostFramesAreLoggedWithTheCardDataMasked) {
  const std::string szTrack = std::string(kCard) + "=99121010000000000000123";
  // The first two and last four digits of the card number stay readable, as do the last three
  // characters of the track.
  const std::string szMasked = "94**********1234=********************123";
  struct Case {
    int iRun_Interface;
    bool bBinaryFrame;
    std::string szLogged;
  } cases[] = {
      {1, false, szMasked},
      {2, true,
       [&] {
         // Binary frames are logged as hex, so the masking has to come before the conversion: a
         // masked digit shows as "2A;", the code of the asterisk.
         std::string szHex;
         for (unsigned char c : szMasked) szHex += StringFormat("%02X;", c);
         return szHex;
       }()},
  };
  for (const Case& c : cases) {
    m_pInfo = std::make_unique<CRun_ProcInfo>(2);
    SetLogOptionText("PR.TR.SY.");
    RunSpec work;
    work.iRun_Interface = static_cast<enumRunInterface>(c.iRun_Interface);
    work.SendGroups = MakeBody({{"Track", 63, 60}});
    UseWork(work);
    Info().bBinaryFrame = c.bBinaryFrame;
    Input("Track", szTrack.c_str());
    // The work does not ask for a response, so the empty answer is accepted and the run ends
    // normally.
    ASSERT_EQ(RunUnit(""), ZEB_OK) << Errors();
    const std::string szLog = Logs();
    EXPECT_NE(szLog.find(StringFormat("[TRAN] Send[%d]: [%s]|", static_cast<int>(szTrack.size()),
                                      c.szLogged.c_str())),
              std::string::npos)
        << szLog;
    EXPECT_EQ(szLog.find(kCard), std::string::npos);
    EXPECT_EQ(Text(Info().send), szTrack) << "only the log copy is masked";
  }
}

// The factory answers a type it has no interface for with null, so callers have to test the
// pointer before running a unit.
TEST(InterfaceFactory, NoInterfaceForAnUnbuiltType) {
  for (int iType : {-1, 0, 14, 18, 19}) EXPECT_EQ(CreateRunInterface(iType), nullptr) << iType;
}

} // namespace
