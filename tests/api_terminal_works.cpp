// Every work of process "PaymentTerminal" through the C entry points against
// the terminal simulator: the inputs its required fields need, the result,
// the request as the simulator decoded it with its own layouts, and field by
// field the outputs of one work of each response layout. The logs carry the
// frames' lengths only and never the test card's number.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CatsimFixture.h"
#include "ZEB_Module.h"

namespace {

using zebtest::Inputs;
using zebtest::NewInstance;
using zebtest::Output;
using Outputs = std::vector<std::pair<std::string, std::string>>;

constexpr int kTerminalPort = 3;
constexpr const char* kNotThere = "<-3003>";

// The test card, in the inputs of the signature and PIN reads.
constexpr const char* kCardData = "9409151234561234=2512";
constexpr const char* kCardNumber = "9409151234561234";
// The same digits as the port trace writes bytes.
constexpr const char* kCardNumberTrace = "39;34;30;39;31;35;31;32;33;34;35;36;31;32;33;34;";

// The signature a terminal sends for the card above: a cross of 96 and 48
// dots, compressed "NULL+RLE" and sealed with the data key behind the
// card's key text under the key-encryption key A below (compress method
// "10"), made once with the terminal's procedure.
constexpr const char* kSignKeyA = "ZEBKEK_A";
constexpr const char* kSignData =
    "A23D64DF94792F5A235C92235897234D34234A8BEB306FAA234450B53234234E7FBB32673058";
constexpr const char* kSignHash = "0123456789ABCDEF0123456789ABCDEF";

// catsim's answer to "Read/Sign_UE" carries that signature.
std::string SignatureRule() {
  return std::string("work=UE : set \"Compress Method\"=10 \"Hash Data\"=") + kSignHash +
         " \"Sign Data\"=" + kSignData;
}

Inputs Join(Inputs first, const Inputs& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const Inputs kMerchant = {{"Business Number", "1234567890"}};
const Inputs kOriginal = {{"Original Authorization Number", "30000001"},
                          {"Original Authorization Date", "20240102"}};
const Inputs kCredit = Join(kMerchant, {{"Transaction Amount", "12000"}});
const Inputs kCreditCancel = Join(kCredit, kOriginal);
const Inputs kCashReceipt = Join(kMerchant, {{"Transaction Type", "00"}, {"Transaction Amount", "5000"}});
const Inputs kCashReceiptCancel = Join(Join(kCashReceipt, kOriginal), {{"Cancel Reason", "1"}});
const Inputs kPointInquiry = Join(kMerchant, {{"Point Card Type", "01"}});
const Inputs kPointSave =
    Join(kPointInquiry, {{"Transaction Amount", "5000"}, {"Point Transaction Type", "01"}});
const Inputs kPointSaveCancel = Join(kPointSave, kOriginal);
const Inputs kPointUse =
    Join(kPointInquiry, {{"Transaction Amount", "100"}, {"Point Transaction Type", "1"}});
const Inputs kPointUseCancel = Join(kPointUse, kOriginal);
const Inputs kCashIC = kCashReceipt; // the same fields
const Inputs kCashICFollowUp = Join(kMerchant, {{"Original Authorization Date", "20240102"},
                                                {"Original IC Transaction Unique Number", "2024010200001"},
                                                {"Transaction Amount", "5000"}});
const Inputs kBalance = Join(kMerchant, {{"Transaction Type", "00"}});
const Inputs kDownload = Join(kMerchant, {{"CAT Serial Number", "0000012345"}});
const Inputs kSignRead = {
    {"CAT ID", "90012345"}, {"Transaction Serial Number", "000001"}, {"Card Data", kCardData}};
const Inputs kPinRead = {{"CAT ID", "90012345"}, {"PIN Kind", "0"}, {"Card Data", kCardData}};
const Inputs kImage = {{"Size", "12"}, {"Width", "8"}, {"Height", "2"}, {"ImageData", "FFFFFFFFFFFFFFFF"}};
const Inputs kImageIndexed = Join({{"Index", "01"}}, kImage);

// What catsim answers, field by field (its documented response values).
const Outputs kCreditOutputs = {
    {"Work Type", "D6"},
    {"Business Number", "1234567890"},
    {"Response Code", "0000"},
    {"Card Data", "940915******1234"},
    {"Installment Period", "00"},
    {"Authorization Date", zebtest::kCatsimNow},
    {"Original Authorization Date", ""},
    {"Transaction Amount", "12000"},
    {"Authorization Number", "30000001"},
    {"Issuer Code", "07"},
    {"Merchant Number", "00951234567"},
    {"DDC Flag", "D"},
    {"Notice", "정상승인"},
    {"Acquirer Code", "07"},
    {"Display", "정상 승인되었습니다"},
    {"Point Customer Name", "홍길동"},
    {"Point Title Type", "01"},
    {"Point Add", "+150"},
    {"Point Usable", "+12500"},
    {"Point Save", "+12650"},
    {"Point Merchant", "+0"},
    {"Notification", "이용해 주셔서 감사합니다"},
    {"Cash Receipt Authorization Number", ""},
    {"Cash Receipt Notice", "현금영수증 문의 국번없이 126"},
    {"CAT ID", "90012345"},
    {"Issuer Name", "국민카드"},
    {"Acquirer Name", "국민카드"},
    {"Sign Compress Method", ""},
    {"Sign MAC Value", ""},
    {"Sign Data", ""},
    {"Sign Image Create Key", ""},
};
// 53 fields: the transaction type in place of the installment period, no
// signature.
const Outputs kCashReceiptOutputs = {
    {"Work Type", "K6"},
    {"Business Number", "1234567890"},
    {"Response Code", "0000"},
    {"Card Data", "940915******1234"},
    {"Transaction Type", "00"},
    {"Installment Period", kNotThere},
    {"Transaction Amount", "5000"},
    {"Authorization Number", "30000001"},
    {"Display", "정상 승인되었습니다"},
    {"Cash Receipt Notice", "현금영수증 문의 국번없이 126"},
    {"Acquirer Name", "국민카드"},
    {"Sign Compress Method", kNotThere},
    {"Sign Data", kNotThere},
};
const Outputs kPointOutputs = {
    {"Work Type", "MQ"},
    {"Business Number", "1234567890"},
    {"Response Code", "0000"},
    {"Card Data", "940915******1234"},
    {"Point Transaction Type", "1"}, // none given: the terminal takes "1"
    {"Installment Period", kNotThere},
    {"Authorization Date", zebtest::kCatsimNow},
    {"Transaction Amount", ""},
    {"Authorization Number", "30000001"},
    {"Point Customer Name", "홍길동"},
    {"Point Title Type", "01"},
    {"Point Add", "+150"},
    {"Point Usable", "+12500"},
    {"Point Save", "+12650"},
    {"Point Merchant", "+0"},
    {"Notification", "이용해 주셔서 감사합니다"},
    {"CAT ID", "90012345"},
    {"Sign Data", kNotThere},
};
const Outputs kCashICOutputs = {
    {"Work Type", "A1"},
    {"Business Number", "1234567890"},
    {"Response Code", "0000"},
    {"Card Serial Number", "9410001234567890"},
    {"Merchant Acquirer Code", "088"},
    {"Merchant Acquirer Name", "신한은행"},
    {"IC Issuer Code", "004"},
    {"IC Issuer Name", "국민은행"},
    {"IC Authorization Date", zebtest::kCatsimNow},
    {"IC Balance", "125000"},
    {"IC Transaction Unique Number", "2024010200001"},
    {"Transaction Unique Number", "100000000001"},
    {"IC Merchant Control Number", "000000012345678"},
    {"Withdrawal Account Number", "110-***-***456"},
    {"CashIC Random Number", "0123456789ABCDEF0123456789ABCDEF"},
    {"Display", "정상 처리되었습니다"},
    {"Notice", "현금IC 정상"},
    {"Notification", "이용해 주셔서 감사합니다"},
    {"CAT ID", "90012345"},
};
const Outputs kDownloadOutputs = {
    {"Work Type", "DL"},
    {"Response Code", "0000"},
    {"Business Number", "1234567890"},
    {"CAT ID", "90012345"},
    {"Representative Name", "홍길동"},
    {"Merchant Name", "벨모라 테스트 상점"},
    {"Merchant Address", "서울특별시 중구 세종대로 110"},
    {"Merchant Phone Number", "0212345678"},
    {"Agent Phone Number", "0215881234"},
};
const Outputs kPinOutputs = {{"Work Type", "UP"}, {"KEY Index", "01"}, {"PIN Block", "8F3A2C19D04B7E65"}};
// STX "F3", the byte count the module derived, the data, ETX, LRC; the
// terminal's EOT is all that came back.
const Outputs kPrintOutputs = {{"_Send", "0246333030303341420A037C"}, {"_Recv", "04"}};
const Outputs kSignOutputs = {{"Work Type", "UE"},
                              {"LCD Type", "G"},
                              {"Compress Method", "10"},
                              {"Hash Data", kSignHash},
                              {"Sign Data", kSignData}};
const Outputs kReadyOutputs = {{"_Send", "05"}, {"_Recv", "06"}};
const Outputs kRepeatOutputs = {{"NAK Result", "02444C"}}; // up to the first FS of the repeated frame
const Outputs kBitmapOutputs = {
    {"Size", "12"}, {"Width", "8"}, {"Height", "2"}, {"ImageData", "FFFFFFFFFFFFFFFF"}};
const Outputs kHexOutputs = {{"Ascii", "4142"}, {"AsciiLen", "4"}};
const Outputs kSearchOutputs = {{"Port", zebtest::ComPort(kTerminalPort)}, {"Baudrate", "9600"}};

struct SWork {
  const char* szWork; // below "PaymentTerminal/"
  Inputs inputs;      // "${FOLDER}" stands for the module folder
  int iResult;
  const char* szCode;             // the request's work type as catsim decodes it
  const Outputs* pOutputs;        // checked field by field
  const char* szHeard = nullptr;  // what else catsim's record shows
  const char* szError = nullptr;  // "ErrorInfo" after a failure
  const char* szBefore = nullptr; // a work run first on the same terminal
};

// The link-level works whose request is empty describe what the terminal
// sends; run by themselves they have nothing to send.
constexpr const char* kNothingToSend = "Input Send Data Null\r\n";

// clang-format off
const SWork kWorks[] = {
    {"SYS/NAK", {}, ZEB_OK, nullptr, &kRepeatOutputs, "RX 15 | NAK: the last frame again", nullptr,
     "RurezaruRizi_Tell/CATDataDownload_DL"},
    {"SYS/CATCancel", {}, ZEB_ERR_EMPTY_REQUEST, nullptr, nullptr, nullptr, kNothingToSend},
    {"SYS/UserCancel", {}, ZEB_OK, nullptr, nullptr, "RX 10 10 10 | DLE DLE DLE: the POS cancels"},
    {"SYS/EOT", {}, ZEB_ERR_EMPTY_REQUEST, nullptr, nullptr, nullptr, kNothingToSend},
    {"SYS/ReadyCheck", {}, ZEB_OK, nullptr, &kReadyOutputs, "RX 05 | ENQ"},
    {"SYS/DLE_Message", {}, ZEB_ERR_EMPTY_REQUEST, nullptr, nullptr, nullptr, kNothingToSend},
    {"Print/FreeStyle_F3", {{"DATA", "41420A"}}, ZEB_OK, "F3", &kPrintOutputs},
    {"Print/EpsonData_EP", {{"DATA", "1B4041420A"}}, ZEB_OK, "EP", nullptr},
    {"Util/CashBoxOpen", {}, ZEB_OK, "MO", nullptr},
    {"Read/Sign_UE", kSignRead, ZEB_OK, "UE", &kSignOutputs},
    {"Read/PIN_UP", kPinRead, ZEB_OK, "UP", &kPinOutputs},
    {"Util/BMP2Data", {{"BMP File", "${FOLDER}mono.bmp"}}, ZEB_OK, nullptr, &kBitmapOutputs},
    {"Upload/ImageUploadSingle", kImage, ZEB_OK, "IU", nullptr},
    {"Upload/ImageUploadMulti", kImageIndexed, ZEB_OK, "IN", nullptr},
    {"Util/HexToAscii", {{"Hex", "AB"}}, ZEB_OK, nullptr, &kHexOutputs},
    {"Util/SearchCAT", {}, ZEB_OK, nullptr, &kSearchOutputs, "RX 05 | ENQ"},
    {"RurezaruRizi_Tell/CreditAuth_D6", kCredit, ZEB_OK, "D6", &kCreditOutputs},
    {"RurezaruRizi_Tell/CreditCancel_D7", kCreditCancel, ZEB_OK, "D7", nullptr},
    {"RurezaruRizi_Tell/CreditAuth_JCB_D8", kCredit, ZEB_OK, "D8", nullptr},
    {"RurezaruRizi_Tell/CreditCancel_JCB_D9", kCreditCancel, ZEB_OK, "D9", nullptr},
    {"RurezaruRizi_Tell/CashReceiptAuth_K6", kCashReceipt, ZEB_OK, "K6", &kCashReceiptOutputs},
    {"RurezaruRizi_Tell/CashReceiptCancel_K7", kCashReceiptCancel, ZEB_OK, "K7", nullptr},
    {"RurezaruRizi_Tell/PointInquiry_MQ", kPointInquiry, ZEB_OK, "MQ", &kPointOutputs},
    {"RurezaruRizi_Tell/PointSaveAuth_M1", kPointSave, ZEB_OK, "M1", nullptr},
    {"RurezaruRizi_Tell/PointSaveCancel_M2", kPointSaveCancel, ZEB_OK, "M2", nullptr},
    {"RurezaruRizi_Tell/PointSaveAuth_MS", kPointSave, ZEB_OK, "MS", nullptr},
    {"RurezaruRizi_Tell/PointSaveCancel_MR", kPointSaveCancel, ZEB_OK, "MR", nullptr},
    {"RurezaruRizi_Tell/PointUseAuth_M3", kPointUse, ZEB_OK, "M3", nullptr},
    {"RurezaruRizi_Tell/PointUseCancel_M4", kPointUseCancel, ZEB_OK, "M4", nullptr},
    {"RurezaruRizi_Tell/CashIC_Purchase_A1", kCashIC, ZEB_OK, "A1", &kCashICOutputs},
    {"RurezaruRizi_Tell/CashIC_PurchaseInquiry_A3", kCashICFollowUp, ZEB_OK, "A3", nullptr},
    {"RurezaruRizi_Tell/CashIC_Refund_A2", kCashICFollowUp, ZEB_OK, "A2", nullptr},
    {"RurezaruRizi_Tell/CashIC_RefundInquiry_A4", kCashICFollowUp, ZEB_OK, "A4", nullptr},
    {"RurezaruRizi_Tell/CashIC_BalanceInquiry_A5", kBalance, ZEB_OK, "A5", nullptr},
    {"RurezaruRizi_Tell/CATDataDownload_DL", kDownload, ZEB_OK, "DL", &kDownloadOutputs},
};
// clang-format on

void PrintTo(const SWork& work, std::ostream* pOut) { *pOut << work.szWork; }

const SWork& FindWork(const std::string& szWork) {
  for (const SWork& work : kWorks)
    if (szWork == work.szWork) return work;
  throw std::invalid_argument(szWork);
}

// A monochrome bitmap 8 dots wide and 2 high, every bit 0.
void WriteMonochromeBitmap(const std::string& szPath) {
  auto le = [](std::ostream& out, std::uint32_t iValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i) out.put(static_cast<char>(iValue >> (8 * i)));
  };
  std::ofstream out(szPath, std::ios::binary);
  out << "BM";
  le(out, 62 + 8, 4);
  le(out, 0, 4);
  le(out, 62, 4);
  for (std::uint32_t iValue : {40u, 8u, 2u}) le(out, iValue, 4);
  le(out, 1, 2);
  le(out, 1, 2);
  for (int i = 0; i < 6; ++i) le(out, 0, 4);
  le(out, 0x00FFFFFF, 4); // palette: white, black
  le(out, 0, 4);
  le(out, 0, 4); // two rows of 4 bytes
  le(out, 0, 4);
}

std::string Expanded(std::string szValue, const std::string& szFolder) {
  static const std::string szPlaceholder = "${FOLDER}";
  if (const auto at = szValue.find(szPlaceholder); at != std::string::npos)
    szValue.replace(at, szPlaceholder.size(), szFolder);
  return szValue;
}

class TerminalWorksTest : public zebtest::CatsimTest {
protected:
  void SetUp() override {
    CatsimTest::SetUp();
    // Read when an instance is created: stored before the first one.
    ASSERT_TRUE(zebtest::StoreSetting("/Common/LogOption", "PR.TR.SY.COM.151001."));
    ASSERT_TRUE(zebtest::StoreSetting("/Common/SignKeyA", kSignKeyA));
    WriteMonochromeBitmap(m_szFolder + "mono.bmp");
    m_pTerminal = &StartCatsim(kTerminalPort, {"--rule", SignatureRule()});
  }

  // A new instance on the terminal's port that runs the work; its handle.
  int Run(const SWork& work, int& iResult) {
    Inputs inputs = {{"@/PaymentTerminal/Port", zebtest::ComPort(kTerminalPort)}};
    for (const auto& [szKey, szValue] : work.inputs)
      inputs.emplace_back(szKey, Expanded(szValue, m_szFolder));
    const int iProcID = NewInstance(inputs);
    iResult = ZEB_Execute(iProcID, ("PaymentTerminal/" + std::string(work.szWork)).c_str());
    return iProcID;
  }

  zebtest::CCatsim* m_pTerminal = nullptr;
};

class EveryTerminalWork : public TerminalWorksTest, public ::testing::WithParamInterface<SWork> {};

TEST_P(EveryTerminalWork, RunsAgainstTheSimulator) {
  const SWork& work = GetParam();
  if (work.szBefore) {
    int iBefore = 0;
    ZEB_Destroy(Run(FindWork(work.szBefore), iBefore));
    ASSERT_EQ(iBefore, ZEB_OK) << work.szBefore;
  }
  int iResult = 0;
  const int iProcID = Run(work, iResult);
  EXPECT_EQ(iResult, work.iResult);
  EXPECT_EQ(Output(iProcID, "ErrorInfo"), work.szError ? work.szError : kNotThere);
  if (work.pOutputs) {
    for (const auto& [szKey, szValue] : *work.pOutputs) EXPECT_EQ(Output(iProcID, szKey), szValue) << szKey;
  }

  m_pTerminal->Stop(); // everything it heard is recorded
  const std::string szRecord = m_pTerminal->Record();
  if (work.szCode) {
    EXPECT_NE(szRecord.find("frame " + std::string(work.szCode) + " (" + work.szWork + "), LRC ok"),
              std::string::npos)
        << szRecord;
    // Sizes and lengths the module put in agree with catsim's layouts.
    EXPECT_EQ(szRecord.find("does not fit its layout"), std::string::npos) << szRecord;
  }
  if (work.szHeard) {
    EXPECT_NE(szRecord.find(work.szHeard), std::string::npos) << szRecord;
  }
  if (!work.szCode && !work.szHeard) {
    EXPECT_EQ(szRecord.find(" RX "), std::string::npos) << "nothing went to the terminal";
  }

  const std::string szLogs = Logs();
  const std::string szSend = Output(iProcID, "_Send");
  if (szSend != kNotThere) {
    EXPECT_NE(szLogs.find("[TRAN] Send[" + std::to_string(szSend.size() / 2) + "]: [...]|"),
              std::string::npos);
  }
  static const std::regex lengthOnly(R"(\[TR\.\]\t\[TRAN\] (Send|Recv)\[[0-9]+\]: \[(\.\.\.)?\]\|)");
  std::istringstream lines(szLogs);
  std::string szFrameLines;
  for (std::string szLine; std::getline(lines, szLine);)
    if (szLine.find("[TRAN]") != std::string::npos && !std::regex_search(szLine, lengthOnly))
      szFrameLines += szLine + "\n";
  EXPECT_EQ(szFrameLines, "") << "frame contents in the log";
  EXPECT_EQ(szLogs.find(kCardNumber), std::string::npos);
  EXPECT_EQ(szLogs.find(kCardNumberTrace), std::string::npos);
  ZEB_Destroy(iProcID);
}

std::string WorkName(const ::testing::TestParamInfo<SWork>& info) {
  const std::string szWork = info.param.szWork;
  return szWork.substr(szWork.rfind('/') + 1);
}

INSTANTIATE_TEST_SUITE_P(PaymentTerminal, EveryTerminalWork, ::testing::ValuesIn(kWorks), WorkName);

// The table is the catalogue, work by work, as the guide lists it.
class TerminalWorkTable : public zebtest::ModuleFolderTest {};

TEST_F(TerminalWorkTable, HoldsTheCatalogueInItsOrder) {
  const int iProcID = ZEB_Creat();
  ASSERT_EQ(ZEB_Input(iProcID, "ProcessName", "PaymentTerminal"), ZEB_OK);
  ASSERT_EQ(ZEB_Execute(iProcID, "Guide"), ZEB_OK);
  ASSERT_EQ(Output(iProcID, "Size"), std::to_string(std::size(kWorks)));
  for (std::size_t i = 0; i < std::size(kWorks); ++i)
    EXPECT_EQ(Output(iProcID, "Name_" + std::to_string(i)), kWorks[i].szWork) << i;
  ZEB_Destroy(iProcID);
}

// The signature read turns the terminal's sealed data into the bitmap.
TEST_F(TerminalWorksTest, TheSignatureReadDrawsTheSignature) {
  int iResult = 0;
  ZEB_Destroy(Run(FindWork("Read/Sign_UE"), iResult));
  ASSERT_EQ(iResult, ZEB_OK);
  const std::string szFile = zebtest::ReadText(m_szFolder + "SignImage.bmp");
  ASSERT_EQ(szFile.size(), 1086u);
  EXPECT_EQ(szFile.substr(0, 2), "BM");
  // Rows bottom-up, 16 bytes each, leftmost dot in the top bit, ink 0.
  std::string szMismatches;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      const auto c = static_cast<unsigned char>(szFile[62 + (63 - y) * 16 + x / 8]);
      const bool bInk = ((c >> (7 - x % 8)) & 1) == 0;
      const bool bDrawn = (y == 32 && x >= 16 && x < 112) || (x == 64 && y >= 8 && y < 56);
      if (bInk != bDrawn) szMismatches += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  EXPECT_EQ(szMismatches, "");
}

} // namespace
