// The work catalogue: runtime copies, the 35 terminal works against layouts
// written out here again from the protocol tables, the Option works, the
// registry's lookups and the verification that stops a broken catalogue.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "GuideTestSupport.h"
#include "TestSupport.h"
#include "ZEB_Module.h"
#include "catalogue/CAT_Catalogue.h"
#include "catalogue/DB_Run_Make.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "guide/Run_Guide.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"
#include "support/Utility.h"

using zebtest::ModuleFolderTest;

namespace {

// ---- Expected layouts ----

// One field as the layout tables write it; "FS" rows are the separators,
// numbered FS1, FS2, ... in the order of their layout.
struct Row {
  // A row's position in its table is part of the expectation: the checks derive the field index
  // from it, so an inserted row moves the index of each row after it. The fourth row of a body is
  // expected at 30004.
  const char* szKey;
  const char* szLabel = ""; // empty: the label is the key
  // The defaults 11 and 1 describe the one-byte separator, which is why {"FS"} alone is a complete
  // row. The other rows give their own code and length.
  int iOption = 11;
  int iLength = 1;
};
using Rows = std::vector<Row>;

// Expected at 20001 and 20002 in the framed works. The header is 1 + 2 = 3 bytes long, but body
// offsets do not continue from it; each group starts again at 0.
const Rows kH = {{"STX", "", 1, 1}, {"Work Type", "업무구분", 58, 2}};
const Rows kT = {{"ETX", "", 2, 1}, {"LRC", "", 44, 1}};

const Rows kNak = {{"NAK", "", 7, 1}};
const Rows kNakResult = {{"NAK Result", "", 67, 4096}};
const Rows kDle = {{"DLE", "", 6, 1}};
// The three bytes need three different keys, because verification stops on a repeated field name
// and outputs are looked up by key. ControlCharacter strips the digit again to find the byte.
const Rows kUserCancel = {{"DLE1", "", 6, 1}, {"DLE2", "", 6, 1}, {"DLE3", "", 6, 1}};
const Rows kEot = {{"EOT", "", 3, 1}};
const Rows kEnq = {{"ENQ", "", 4, 1}};
const Rows kAck = {{"ACK", "", 5, 1}};
// The complete frame from STX to LRC sits in the body here, because the work is listed with Link.
// Its "Work Type" is therefore expected at 30002 instead of 20002, and the header and tail groups
// stay empty.
const Rows kDleMessage = {{"STX", "", 1, 1},
                          {"Work Type", "업무구분", 58, 2},
                          {"FS"},
                          {"DLE Message", "DLE 메시지", 63, 1024},
                          {"FS"},
                          {"ETX", "", 2, 1},
                          {"LRC", "", 44, 1}};
const Rows kFreeStyle = {{"DATA SIZE", "", 54, 4}, {"DATA", "", 67, 8192}};
const Rows kEpson = {{"DATA SIZE", "", 54, 4}, {"DATA", "", 67, 4096}};
// The first three data fields follow each other without separators, so only their lengths tell
// where each starts: offset 1, then 1 + 8 = 9, then 9 + 6 = 15.
const Rows kSignRequest = {{"FS"},
                           {"CAT ID", "단말기번호", 58, 8},
                           {"Transaction Serial Number", "거래일련번호", 58, 6},
                           {"Card Data", "신분정보", 42, 21},
                           {"FS"},
                           {"Msg 1", "메시지 1", 63, 16},
                           {"FS"},
                           {"Msg 2", "메시지 2", 63, 16},
                           {"FS"},
                           {"Msg 3", "메시지 3", 63, 16},
                           {"FS"},
                           {"Msg 4", "메시지 4", 63, 16},
                           {"FS"}};
const Rows kSignResponse = {{"FS"},
                            {"LCD Type", "", 58, 1},
                            {"Define Function", "", 58, 2},
                            {"Model No", "", 58, 3},
                            {"SW Version", "", 58, 2},
                            {"Compress Method", "", 58, 2},
                            {"FS"},
                            {"Hash Data", "", 63, 32},
                            {"FS"},
                            {"Sign Data", "Sign 데이터", 67, 1536},
                            {"FS"}};
const Rows kPinRequest = {{"FS"}, {"CAT ID", "단말기번호", 58, 8}, {"FS"}, {"KEY Index", "", 63, 2},
                          {"FS"}, {"TPK Data", "", 63, 32},        {"FS"}, {"Card Data", "신분정보", 42, 37},
                          {"FS"}, {"PIN Kind", "", 63, 2},         {"FS"}, {"Msg 1", "메시지 1", 63, 16},
                          {"FS"}, {"Msg 2", "메시지 2", 63, 16},   {"FS"}};
const Rows kPinResponse = {{"FS"}, {"KEY Index", "", 63, 2}, {"FS"}, {"PIN Block", "", 63, 16}, {"FS"}};
const Rows kBmpInput = {{"BMP File", "", 63, 1024}};
const Rows kBmpOutput = {{"Size", "", 63, 10},   {"FS"}, {"Width", "", 63, 10},       {"FS"},
                         {"Height", "", 63, 10}, {"FS"}, {"ImageData", "", 63, 8192}, {"FS"}};
const Rows kImageSingle = {
    {"Size", "", 60, 4}, {"Width", "", 56, 2}, {"Height", "", 56, 2}, {"ImageData", "", 67, 4096}};
const Rows kImageMulti = {{"Index", "", 60, 2},  {"FS"},
                          {"Size", "", 60, 4},   {"Width", "", 56, 2},
                          {"Height", "", 56, 2}, {"ImageData", "", 67, 4096}};
const Rows kHexInput = {{"Hex", "", 64, 40960}, {"FS"}, {"HexLen", "", 63, 4}};
const Rows kHexOutput = {{"Ascii", "", 63, 81920}, {"FS"}, {"AsciiLen", "", 63, 4}, {"FS"}};
const Rows kSearchInput = {{"Limit", "", 63, 3}};
const Rows kSearchOutput = {{"Port", "", 63, 10}, {"FS"}, {"Baudrate", "", 63, 10}, {"FS"}};

const Row kInstallment = {"Installment Period", "할부기간", 63, 2};
const Row kCashReceiptType = {"Transaction Type", "거래종류", 63, 2};
const Row kPointType = {"Point Transaction Type", "Point 거래 구분", 63, 2};

// index4 is the one row that differs between the credit and the cash receipt request, and it lands
// at 30004. The body has 13 data rows of 124 bytes together and 12 separators, which gives the
// total of 136 checked further down.
Rows CardRequest(const Row& index4) {
  return {{"FS"},
          {"Business Number", "사업자 번호", 58, 10},
          {"FS"},
          index4,
          {"FS"},
          {"Transaction Amount", "거래금액", 63, 10},
          {"FS"},
          {"Service Amount", "봉사료", 63, 9},
          {"FS"},
          {"Tax Amount", "세금", 60, 9},
          {"Taxable Amount", "과세", 60, 9},
          {"Non-Taxable Amount", "비과세", 60, 9},
          {"FS"},
          {"Original Authorization Number", "원 승인번호", 63, 12},
          {"FS"},
          {"Original Authorization Date", "원 승인일자", 63, 8},
          {"FS"},
          {"Receipt Print Flag", "전표출력 FLAG", 63, 1},
          {"FS"},
          {"User Data", "사용자데이터", 63, 36},
          {"FS"},
          {"Cancel Reason", "취소사유", 63, 1},
          {"FS"},
          {"Select CAT ID", "복수 사업자 단말기 번호 선택", 63, 8},
          {"FS"}};
}

// index8 lands at 30008. The common part alternates 26 data rows with 27 separators, 53 rows in
// all; the credit form adds 8 more and reaches 61.
Rows TransactionResponse(const Row& index8, bool bCredit) {
  Rows rows = {{"FS"}, {"Business Number", "사업자 번호", 58, 10},
               {"FS"}, {"Response Code", "응답코드", 63, 4},
               {"FS"}, {"Card Data", "신분정보", 43, 37},
               {"FS"}, index8,
               {"FS"}, {"Authorization Date", "승인일자", 63, 14},
               {"FS"}, {"Original Authorization Date", "원 승인일자", 63, 8},
               {"FS"}, {"Transaction Amount", "거래금액", 63, 10},
               {"FS"}, {"Authorization Number", "승인번호", 63, 12},
               {"FS"}, {"Issuer Code", "발급사코드", 63, 3},
               {"FS"}, {"Merchant Number", "가맹점번호", 63, 15},
               {"FS"}, {"DDC Flag", "", 63, 1},
               {"FS"}, {"Notice", "", 63, 20},
               {"FS"}, {"Acquirer Code", "매입사코드", 63, 3},
               {"FS"}, {"Display", "화면표시", 63, 67},
               {"FS"}, {"Point Customer Name", "포인트 고객명", 63, 10},
               {"FS"}, {"Point Title Type", "포인트 타이틀 구분", 63, 2},
               {"FS"}, {"Point Add", "적립포인트", 63, 10},
               {"FS"}, {"Point Usable", "가용포인트", 63, 10},
               {"FS"}, {"Point Save", "누적포인트", 63, 10},
               {"FS"}, {"Point Merchant", "가맹점포인트", 63, 10},
               {"FS"}, {"Notification", "알림", 63, 112},
               {"FS"}, {"Cash Receipt Authorization Number", "현금영수증승인번호", 63, 12},
               {"FS"}, {"Cash Receipt Notice", "Cash현금영수증 알림", 63, 56},
               {"FS"}, {"CAT ID", "단말기번호", 63, 12},
               {"FS"}, {"Issuer Name", "발급사명", 63, 16},
               {"FS"}, {"Acquirer Name", "매입사명", 63, 16},
               {"FS"}};
  // The common part already ends with a separator, so the added rows begin with data. Their
  // separators go on counting as FS28 to FS31.
  if (bCredit)
    rows.insert(rows.end(), {{"Sign Compress Method", "Sign 압축방식", 63, 2},
                             {"FS"},
                             {"Sign MAC Value", "Sign 해쉬 값", 63, 32},
                             {"FS"},
                             {"Sign Data", "Sign 데이터", 67, 1536},
                             {"FS"},
                             {"Sign Image Create Key", "", 63, 16},
                             {"FS"}});
  return rows;
}

const Rows kPointRequest = {{"FS"}, {"Business Number", "사업자 번호", 58, 10},
                            {"FS"}, {"Point Transaction Type", "Point 거래 구분", 63, 2},
                            {"FS"}, {"Transaction Amount", "거래금액", 63, 10},
                            {"FS"}, {"Original Authorization Number", "원 승인번호", 63, 12},
                            {"FS"}, {"Original Authorization Date", "원 승인일자", 63, 8},
                            {"FS"}, {"Point Card Type", "Point 카드 구분", 63, 2},
                            {"FS"}, {"Goods Code", "상품 코드", 63, 4},
                            {"FS"}, {"Receipt Print Flag", "전표출력 FLAG", 63, 1},
                            {"FS"}, {"User Data", "사용자데이터", 63, 36},
                            {"FS"}, {"Select CAT ID", "복수 사업자 단말기 번호 선택", 63, 8},
                            {"FS"}};
const Rows kCashICRequest = {{"FS"}, {"Business Number", "사업자 번호", 58, 10},
                             {"FS"}, {"Transaction Type", "거래종류", 63, 2},
                             {"FS"}, {"Original Authorization Date", "원 승인일자", 63, 8},
                             {"FS"}, {"Original IC Transaction Unique Number", "원 IC거래고유번호", 63, 13},
                             {"FS"}, {"Transaction Amount", "거래금액", 63, 9},
                             {"FS"}, {"Receipt Print Flag", "전표출력 FLAG", 63, 1},
                             {"FS"}, {"Select CAT ID", "복수 사업자 단말기 번호 선택", 63, 8},
                             {"FS"}};
const Rows kCashICResponse = {{"FS"}, {"Business Number", "사업자 번호", 58, 10},
                              {"FS"}, {"Response Code", "응답코드", 63, 4},
                              {"FS"}, {"Card Serial Number", "카드일련번호", 63, 16},
                              {"FS"}, {"Merchant Acquirer Code", "IC매입기관코드", 63, 3},
                              {"FS"}, {"Merchant Acquirer Name", "IC매입기관명", 63, 16},
                              {"FS"}, {"IC Issuer Code", "IC발급기관코드", 63, 3},
                              {"FS"}, {"IC Issuer Name", "IC발급기관명", 63, 16},
                              {"FS"}, {"IC Authorization Date", "IC승인일시", 63, 14},
                              {"FS"}, {"IC Balance", "IC잔액", 63, 25},
                              {"FS"}, {"IC Transaction Unique Number", "IC 거래고유번호", 63, 13},
                              {"FS"}, {"Transaction Unique Number", "거래고유번호", 63, 12},
                              {"FS"}, {"IC Merchant Control Number", "IC가맹점관리번호", 63, 15},
                              {"FS"}, {"Withdrawal Account Number", "출력용 출금 계좌번호", 63, 20},
                              {"FS"}, {"CashIC Random Number", "현금IC 난수 값", 63, 32},
                              {"FS"}, {"Display", "화면표시", 63, 64},
                              {"FS"}, {"Notice", "", 63, 20},
                              {"FS"}, {"Notification", "알림", 63, 112},
                              {"FS"}, {"CAT ID", "단말기번호", 63, 12},
                              {"FS"}};
const Rows kDownloadRequest = {{"FS"},
                               {"Business Number", "사업자 번호", 58, 10},
                               {"FS"},
                               {"CAT Serial Number", "단말기 일련번호", 58, 10},
                               {"FS"}};
const Rows kDownloadResponse = {{"FS"}, {"Response Code", "응답코드", 58, 4},
                                {"FS"}, {"Business Number", "사업자 번호", 58, 10},
                                {"FS"}, {"CAT ID", "단말기번호", 58, 8},
                                {"FS"}, {"Representative Name", "대표자 명", 63, 10},
                                {"FS"}, {"Merchant Name", "가맹점 명", 63, 30},
                                {"FS"}, {"Merchant Address", "가맹점 주소", 63, 40},
                                {"FS"}, {"Merchant Phone Number", "가맹점 전화번호", 63, 12},
                                {"FS"}, {"Agent Phone Number", "대리점 전화번호", 63, 12},
                                {"FS"}};

// ---- Expected works ----

struct Frame {
  // When this is false the header and tail groups are still expected to exist at runtime, but
  // without fields.
  bool bFramed = false; // common header and tail around the body
  Rows body;
};
Frame Link(const Rows& body) { return {false, body}; }
// Called without a body it gives a frame of header and tail alone: 1 + 2 + 1 + 1 = 5 bytes.
Frame Framed(const Rows& body = {}) { return {true, body}; }
// Stands for a direction without any bytes, in contrast to Framed(), which still has header and
// tail. As a request it is checked as three empty groups.
const Frame kNothing{};

// Picks the expected result rule. NC wants a single "No Comparison" entry with the number -1, RC
// wants "Response Code" to be "0000", WT wants "Work Type" to repeat the work's own code, the last
// two with the number 0. NONE goes with the works whose bRecv is false, since a work with a
// response but no rule does not pass verification.
enum Rule { NONE, NC, RC, WT };

using Presets = std::vector<std::pair<const char*, const char*>>;
// A leading "~" marks a default that the input may override. The guide shows this one as '1',
// while a value without the mark is shown as fixed.
const std::pair<const char*, const char*> kPrintFlag = {"Receipt Print Flag", "~1"};

// For a work with bRecv false the response given here is compared with the static record alone,
// because the runtime copy has no receive groups then.
struct ExpectedWork {
  const char* szName;
  int iType;
  bool bRecv;
  const char* szCode; // fixed "Work Type"; nullptr for the works without one
  Rule rule;
  Frame request;
  Frame response;
  Presets presets; // after "Work Type", in order
};

// An empty preset value means that the field is required. It is not the same as leaving the field
// out of the list, which means that it has no default at all.
const Presets kCreditAuth = {{"Business Number", ""}, {"Transaction Amount", ""}, kPrintFlag};
const Presets kCreditCancel = {{"Business Number", ""},
                               {"Transaction Amount", ""},
                               {"Original Authorization Number", ""},
                               {"Original Authorization Date", ""},
                               kPrintFlag};
const Presets kPointAuth = {{"Business Number", ""},
                            {"Transaction Amount", ""},
                            {"Point Transaction Type", ""},
                            {"Point Card Type", ""},
                            kPrintFlag};
const Presets kPointCancel = {{"Business Number", ""},
                              {"Transaction Amount", ""},
                              {"Original Authorization Number", ""},
                              {"Original Authorization Date", ""},
                              {"Point Transaction Type", ""},
                              {"Point Card Type", ""},
                              kPrintFlag};
const Presets kCashICOriginal = {{"Business Number", ""},
                                 {"Original Authorization Date", ""},
                                 {"Original IC Transaction Unique Number", ""},
                                 {"Transaction Amount", ""},
                                 kPrintFlag};

// The order matters: the tests compare entry i with work i of the catalogue. The first 16 works
// are the SYS, Print, Util, Read and Upload ones; the 19 under RurezaruRizi_Tell follow, and the
// guide text test relies on that boundary.
std::vector<ExpectedWork> ExpectedWorks() {
  const Frame credit = Framed(CardRequest(kInstallment));
  const Frame creditResponse = Framed(TransactionResponse(kInstallment, true));
  const Frame cashReceipt = Framed(CardRequest(kCashReceiptType));
  const Frame cashReceiptResponse = Framed(TransactionResponse(kCashReceiptType, false));
  const Frame point = Framed(kPointRequest);
  const Frame pointResponse = Framed(TransactionResponse(kPointType, false));
  const Frame cashIC = Framed(kCashICRequest);
  const Frame cashICResponse = Framed(kCashICResponse);
  const std::string szTell = "RurezaruRizi_Tell/";
  return {
      {"SYS/NAK", 3, true, nullptr, NC, Link(kNak), Link(kNakResult), {}},
      {"SYS/CATCancel", 3, true, nullptr, NC, kNothing, Link(kDle), {}},
      {"SYS/UserCancel", 3, false, nullptr, NONE, Link(kUserCancel), kNothing, {}},
      {"SYS/EOT", 3, true, nullptr, NC, kNothing, Link(kEot), {}},
      {"SYS/ReadyCheck", 3, true, nullptr, NC, Link(kEnq), Link(kAck), {}},
      {"SYS/DLE_Message", 3, true, "EE", NC, kNothing, Link(kDleMessage), {}},
      {"Print/FreeStyle_F3", 7, false, "F3", NONE, Framed(kFreeStyle), Framed(), {{"DATA", ""}}},
      {"Print/EpsonData_EP", 7, false, "EP", NONE, Framed(kEpson), Framed(), {{"DATA", ""}}},
      {"Util/CashBoxOpen", 4, false, "MO", NONE, Framed(), Framed(), {}},
      {"Read/Sign_UE",
       4,
       true,
       "UE",
       WT,
       Framed(kSignRequest),
       Framed(kSignResponse),
       {{"CAT ID", ""}, {"Transaction Serial Number", ""}, {"Card Data", ""}}},
      {"Read/PIN_UP",
       4,
       true,
       "UP",
       WT,
       Framed(kPinRequest),
       Framed(kPinResponse),
       {{"CAT ID", ""}, {"PIN Kind", ""}}},
      {"Util/BMP2Data", 9, true, nullptr, NC, Link(kBmpInput), Link(kBmpOutput), {{"BMP File", ""}}},
      {"Upload/ImageUploadSingle",
       4,
       false,
       "IU",
       NONE,
       Framed(kImageSingle),
       Framed(),
       {{"Size", ""}, {"Width", ""}, {"Height", ""}, {"ImageData", ""}}},
      {"Upload/ImageUploadMulti",
       4,
       false,
       "IN",
       NONE,
       Framed(kImageMulti),
       Framed(),
       {{"Index", ""}, {"Size", ""}, {"Width", ""}, {"Height", ""}, {"ImageData", ""}}},
      {"Util/HexToAscii", 10, true, nullptr, NC, Link(kHexInput), Link(kHexOutput), {{"Hex", ""}}},
      {"Util/SearchCAT", 11, true, nullptr, NC, Link(kSearchInput), Link(kSearchOutput), {{"Limit", "~256"}}},
      {"RurezaruRizi_Tell/CreditAuth_D6", 4, true, "D6", RC, credit, creditResponse, kCreditAuth},
      {"RurezaruRizi_Tell/CreditCancel_D7", 4, true, "D7", RC, credit, creditResponse, kCreditCancel},
      {"RurezaruRizi_Tell/CreditAuth_JCB_D8", 4, true, "D8", RC, credit, creditResponse, kCreditAuth},
      {"RurezaruRizi_Tell/CreditCancel_JCB_D9", 4, true, "D9", RC, credit, creditResponse, kCreditCancel},
      {"RurezaruRizi_Tell/CashReceiptAuth_K6",
       4,
       true,
       "K6",
       RC,
       cashReceipt,
       cashReceiptResponse,
       {{"Business Number", ""}, {"Transaction Type", ""}, {"Transaction Amount", ""}, kPrintFlag}},
      {"RurezaruRizi_Tell/CashReceiptCancel_K7",
       4,
       true,
       "K7",
       RC,
       cashReceipt,
       cashReceiptResponse,
       {{"Business Number", ""},
        {"Transaction Type", ""},
        {"Transaction Amount", ""},
        {"Original Authorization Number", ""},
        {"Original Authorization Date", ""},
        {"Cancel Reason", ""},
        kPrintFlag}},
      {"RurezaruRizi_Tell/PointInquiry_MQ",
       4,
       true,
       "MQ",
       RC,
       point,
       pointResponse,
       {{"Business Number", ""}, {"Point Card Type", ""}, kPrintFlag}},
      {"RurezaruRizi_Tell/PointSaveAuth_M1", 4, true, "M1", RC, point, pointResponse, kPointAuth},
      {"RurezaruRizi_Tell/PointSaveCancel_M2", 4, true, "M2", RC, point, pointResponse, kPointCancel},
      {"RurezaruRizi_Tell/PointSaveAuth_MS", 4, true, "MS", RC, point, pointResponse, kPointAuth},
      {"RurezaruRizi_Tell/PointSaveCancel_MR", 4, true, "MR", RC, point, pointResponse, kPointCancel},
      {"RurezaruRizi_Tell/PointUseAuth_M3", 4, true, "M3", RC, point, pointResponse, kPointAuth},
      {"RurezaruRizi_Tell/PointUseCancel_M4", 4, true, "M4", RC, point, pointResponse, kPointCancel},
      {"RurezaruRizi_Tell/CashIC_Purchase_A1",
       4,
       true,
       "A1",
       RC,
       cashIC,
       cashICResponse,
       {{"Business Number", ""}, {"Transaction Type", ""}, {"Transaction Amount", ""}, kPrintFlag}},
      {"RurezaruRizi_Tell/CashIC_PurchaseInquiry_A3", 4, true, "A3", RC, cashIC, cashICResponse,
       kCashICOriginal},
      {"RurezaruRizi_Tell/CashIC_Refund_A2", 4, true, "A2", RC, cashIC, cashICResponse, kCashICOriginal},
      {"RurezaruRizi_Tell/CashIC_RefundInquiry_A4", 4, true, "A4", RC, cashIC, cashICResponse,
       kCashICOriginal},
      {"RurezaruRizi_Tell/CashIC_BalanceInquiry_A5",
       4,
       true,
       "A5",
       RC,
       cashIC,
       cashICResponse,
       {{"Business Number", ""}, {"Transaction Type", ""}, kPrintFlag}},
      {"RurezaruRizi_Tell/CATDataDownload_DL",
       4,
       true,
       "DL",
       RC,
       Framed(kDownloadRequest),
       Framed(kDownloadResponse),
       {{"Business Number", ""}, {"CAT Serial Number", ""}}},
  };
}

// The control and constant codes carry their own text: what it makes of the
// frame is checked on real frames below.
bool IsControlCode(int iOption) { return iOption >= 1 && iOption <= 15; }

// The default a field of another code must carry: the first preset of the
// same key.
std::optional<std::string> ExpectedDefault(const ExpectedWork& work, const std::string& szKey) {
  // The code is kept apart from the presets, so it has to be looked up first. For CreditAuth_D6
  // "Work Type" gives "D6", "Receipt Print Flag" gives "~1" and "Transaction Amount" gives "".
  if (work.szCode != nullptr && szKey == "Work Type") return work.szCode;
  for (const auto& [szPresetKey, szValue] : work.presets)
    if (szKey == szPresetKey) return szValue;
  // No preset is reported as nullopt, never as "", because an empty string already means a
  // required field.
  return std::nullopt;
}

// Turns a null pointer into a visible word, so that comparisons tell an absent text from an empty
// one and no std::string is built from null.
std::string Text(const char* sz) { return sz ? sz : "(absent)"; }

// Compares one group, field by field, and returns the lengths' sum.
int ExpectGroup(const ExpectedWork& work, const std::map<int, FieldGroup>& groups, int iGroup,
                const Rows& rows, const std::string& szWhere) {
  auto it = groups.find(iGroup);
  EXPECT_NE(it, groups.end()) << szWhere << " group " << iGroup;
  // EXPECT_NE records the failure but goes on, so the function has to leave here before the
  // iterator is dereferenced. Returning 0 keeps the caller's sum usable.
  if (it == groups.end()) return 0;
  const std::vector<RunField>& fields = it->second.fields;
  EXPECT_EQ(fields.size(), rows.size()) << szWhere << " group " << iGroup;
  int iOffset = 0, iSeparator = 0;
  // Bounded by both lists, because the size check above does not stop the function when they
  // differ.
  for (std::size_t i = 0; i < rows.size() && i < fields.size(); ++i) {
    const Row& row = rows[i];
    const RunField& field = fields[i];
    // Separators are numbered within their group: the second "FS" row of a body becomes "FS2". The
    // count starts over with each call, as the runtime keys do for each group.
    const std::string szKey =
        std::strcmp(row.szKey, "FS") == 0 ? "FS" + std::to_string(++iSeparator) : row.szKey;
    const std::string szLabel = *row.szLabel ? row.szLabel : szKey;
    const std::string szAt = szWhere + " " + std::to_string(iGroup + int(i) + 1) + " " + szKey;
    // The index is the group's base plus the position counted from one, so the first body field is
    // 30000 + 0 + 1 = 30001.
    EXPECT_EQ(field.iIndex, iGroup + int(i) + 1) << szAt;
    EXPECT_EQ(Text(field.szKey), szKey) << szAt;
    EXPECT_EQ(Text(field.szLabel), szLabel) << szAt;
    EXPECT_EQ(field.iOption, row.iOption) << szAt;
    EXPECT_EQ(field.iLength, row.iLength) << szAt;
    // The offset is the sum of the lengths before the field in the same group. In the credit
    // request FS1 is at 0, "Business Number" at 1 and FS2 at 1 + 10 = 11.
    EXPECT_EQ(field.iOffset, iOffset) << szAt;
    EXPECT_EQ(field.iLevel, 0) << szAt;
    EXPECT_NE(field.szDescription, nullptr) << szAt;
    // A control code supplies its own default text, which these tables do not hold. The check
    // byte's code 44 is not one of them, so "LRC" is checked here and must have no default.
    if (!IsControlCode(row.iOption)) {
      const std::optional<std::string> szDefault = ExpectedDefault(work, szKey);
      EXPECT_EQ(Text(field.szDefault), szDefault ? *szDefault : "(absent)") << szAt;
    }
    iOffset += row.iLength;
  }
  EXPECT_EQ(it->second.iTotalLength, iOffset) << szWhere << " group " << iGroup;
  return iOffset;
}

// Returns the direction's running total after its last field.
int ExpectDirection(const ExpectedWork& work, const std::map<int, FieldGroup>& groups, const Frame& frame,
                    const std::string& szWhere) {
  // An unframed direction is compared with an empty list and not skipped: its header and tail
  // groups must be present, with no fields and a total length of 0.
  const Rows none;
  int iTotal = ExpectGroup(work, groups, GROUP_HEADER, frame.bFramed ? kH : none, szWhere);
  iTotal += ExpectGroup(work, groups, GROUP_BODY, frame.body, szWhere);
  iTotal += ExpectGroup(work, groups, GROUP_TAIL, frame.bFramed ? kT : none, szWhere);
  return iTotal;
}

// The map iterates in ascending key order, so comparing this list checks at once which groups
// exist and that there are no others.
std::vector<int> GroupNumbers(const std::map<int, FieldGroup>& groups) {
  std::vector<int> numbers;
  for (const auto& entry : groups) numbers.push_back(entry.first);
  return numbers;
}

std::size_t FieldCount(const std::map<int, FieldGroup>& groups) {
  std::size_t n = 0;
  // The result rule is stored as one more group behind the frame groups. Its entries are
  // conditions and not bytes of the message, so they must not be counted.
  for (const auto& [iGroup, group] : groups)
    if (iGroup < GROUP_FRAME_LIMIT) n += group.fields.size();
  return n;
}

const RunField& FieldAt(const RunSpec& runSpec, bool bRecv, int iIndex) {
  const auto& groups = bRecv ? runSpec.RecvGroups : runSpec.SendGroups;
  // The integer division drops the position and leaves the group: 30004 / 10000 * 10000 = 30000. A
  // missing group throws from at(), a missing index at the end. The reference returned points into
  // runSpec and must not outlive it.
  for (const auto& field : groups.at(iIndex / 10000 * 10000).fields)
    if (field.iIndex == iIndex) return field;
  throw std::runtime_error("no field " + std::to_string(iIndex));
}

// ---- The same layouts as the guide lists them ----

// Type text and default hint of the option codes this catalogue uses.
struct GuideText {
  // Both ends are inclusive. Only the first entry spans several codes; the others cover a single
  // one.
  int iFirst, iLast;
  const char* szType;
  const char* szHint;
};
const GuideText kGuideTexts[] = {
    {1, 12, "HEX 고정", ""},
    {42, 42, "Char 가변길이\r\n데이터에 '=' 이전 까지만 사용", ""},
    {43, 43, "Char 가변길이\r\n데이터에 '=' 없으면 끝에 '=' 붙임", ""},
    {44, 44, "HEX 길이 고정", "'STX'...'ETX''LRC' 이면 시스템 값"},
    {54, 54, "Char 우정렬 채움 0", "없으면 시스템 값"},
    {56, 56, "HEX Little Endian", "10진수 입력 하세요"},
    {58, 58, "Char 좌정렬 채움 Space", ""},
    {60, 60, "Char 우정렬 채움 0", ""},
    {63, 63, "Char 가변길이", ""},
    {64, 64, "Char 가변길이", "첫 자리 Space 허용"},
    {67, 67, "HEX 가변길이", ""},
};

// Throws when no entry covers the code, so a layout that starts to use another option code needs
// an entry in the table above before the guide test can pass.
const GuideText& GuideTextOf(int iOption) {
  for (const GuideText& text : kGuideTexts)
    if (iOption >= text.iFirst && iOption <= text.iLast) return text;
  throw std::runtime_error("no guide text for option " + std::to_string(iOption));
}

// The guide's default column: the hint, "required", an overridable or a
// fixed value.
std::string GuideDefault(const std::optional<std::string>& szDefault, const std::string& szHint) {
  // Four outcomes: no default gives the hint, "" gives the word for required with the hint in
  // brackets if there is one, "~256" gives '256', and "D6" gives 'D6' followed by the word for
  // fixed. The empty case must come before the look at the first character.
  if (!szDefault) return szHint;
  if (szDefault->empty()) return szHint.empty() ? "필수값" : "필수값\r\n(" + szHint + ")";
  if ((*szDefault)[0] == '~') return "'" + szDefault->substr(1) + "'";
  return "'" + *szDefault + "' 고정";
}

using GuideOutput = std::function<std::string(const std::string&)>;

// Compares the guide's list of one direction with the frame's rows.
void ExpectGuideDirection(const GuideOutput& out, const ExpectedWork& work, const Frame& frame,
                          const char* szDirection, const RunSpec& runSpec) {
  const Rows none;
  const std::string szPrefix = szDirection;
  // These two run on through header, body and tail, unlike the index and the separator number,
  // which start over with each group. In a framed credit request FS1 is field 2 and its running
  // total is 1 + 2 + 1 = 4.
  int iField = 0, iTotal = 0;
  for (const auto& [iGroup, pRows] :
       {std::pair{GROUP_HEADER, frame.bFramed ? &kH : &none}, std::pair{GROUP_BODY, &frame.body},
        std::pair{GROUP_TAIL, frame.bFramed ? &kT : &none}}) {
    int iSeparator = 0;
    for (std::size_t i = 0; i < pRows->size(); ++i, ++iField) {
      const Row& row = (*pRows)[i];
      const std::string szKey =
          std::strcmp(row.szKey, "FS") == 0 ? "FS" + std::to_string(++iSeparator) : row.szKey;
      const std::string szAt = std::string(work.szName) + " " + szPrefix + " " + szKey;
      const std::string szN = "_" + std::to_string(iField);
      iTotal += row.iLength;
      EXPECT_EQ(out(szPrefix + "_Name" + szN), szKey) << szAt;
      EXPECT_EQ(out(szPrefix + "_Index" + szN), std::to_string(iGroup + int(i) + 1)) << szAt;
      EXPECT_EQ(out(szPrefix + "_Length" + szN), std::to_string(row.iLength)) << szAt;
      EXPECT_EQ(out(szPrefix + "_TotalLength" + szN), std::to_string(iTotal)) << szAt;
      const GuideText& text = GuideTextOf(row.iOption);
      EXPECT_EQ(out(szPrefix + "_Type" + szN), text.szType) << szAt;
      // For a control code the expected text is taken from the runtime field, so this compares the
      // guide with the runtime copy; whether the text itself is right is checked by the frame
      // test. FieldAt is reached only for rows that exist, so a direction without rows never looks
      // into missing groups.
      const std::optional<std::string> szDefault =
          IsControlCode(row.iOption)
              ? std::optional<std::string>(
                    Text(FieldAt(runSpec, szPrefix == "RecvF", iGroup + int(i) + 1).szDefault))
              : ExpectedDefault(work, szKey);
      EXPECT_EQ(out(szPrefix + "_Default" + szN), GuideDefault(szDefault, text.szHint)) << szAt;
    }
  }
  // The count also has to be written for a direction without fields, where it is "0".
  EXPECT_EQ(out(szPrefix + "_Size"), std::to_string(iField)) << work.szName;
}

class CatalogueGuideTest : public guidetest::InstanceTest {};

class CatalogueTest : public ModuleFolderTest {
protected:
  // Passes no instance, which the registry accepts; a mismatch would then go to the log alone.
  const CDBRunCheck::RunSpecList& Terminal() {
    return CDBRunCheck::Instance().DBRun_GetRunSpecList(nullptr, PROCESS_PAYMENT_TERMINAL);
  }
  const RunSpec& Work(const char* szName) {
    const RunSpec* pSpec =
        CDBRunCheck::Instance().DBRun_FindRunSpec(nullptr, PROCESS_PAYMENT_TERMINAL, szName);
    // Throwing ends the test with the name of the work, where going on would dereference a null
    // pointer.
    if (pSpec == nullptr) throw std::runtime_error(std::string("no work ") + szName);
    return *pSpec;
  }
};

} // namespace

// ---- The terminal works ----

TEST_F(CatalogueTest, EveryTerminalWorkMatchesItsLayouts) {
  const std::vector<ExpectedWork> expected = ExpectedWorks();
  const CDBRunCheck::RunSpecList& works = Terminal();
  // Both sizes must hold before the loop, because it reads the two lists with the same index.
  ASSERT_EQ(works.size(), 35u);
  ASSERT_EQ(expected.size(), 35u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedWork& want = expected[i];
    const RunSpec& runSpec = works[i];
    const std::string szWhere = want.szName;
    EXPECT_EQ(Text(runSpec.szName), want.szName) << "work " << i + 1;
    // The expected types are plain numbers, so a change to the values of the interface constants
    // also shows up here.
    EXPECT_EQ(runSpec.iRun_Interface, want.iType) << szWhere;
    EXPECT_EQ(runSpec.bRecv, want.bRecv) << szWhere;

    EXPECT_EQ(GroupNumbers(runSpec.SendGroups), (std::vector<int>{GROUP_HEADER, GROUP_BODY, GROUP_TAIL}))
        << szWhere;
    ExpectDirection(want, runSpec.SendGroups, want.request, szWhere + " request");
    // Such a work has no receive groups at all, not even empty ones, although its static record
    // may still name a header and a tail. There is nothing more to compare, so the loop goes on to
    // the next work.
    if (!want.bRecv) {
      EXPECT_TRUE(runSpec.RecvGroups.empty()) << szWhere;
      continue;
    }
    EXPECT_EQ(GroupNumbers(runSpec.RecvGroups),
              (std::vector<int>{GROUP_HEADER, GROUP_BODY, GROUP_TAIL, GROUP_RESULT}))
        << szWhere;
    ExpectDirection(want, runSpec.RecvGroups, want.response, szWhere + " response");

    const std::vector<RunField>& rule = runSpec.RecvGroups.at(GROUP_RESULT).fields;
    ASSERT_EQ(rule.size(), 1u) << szWhere;
    // WT takes the required value from the work itself: for Read/Sign_UE the response must carry
    // "UE" as its "Work Type". The three branches build the same tuple type, which the conditional
    // operator needs.
    const auto [szKey, szRequired, iReturn] = want.rule == NC
                                                  ? std::tuple("No Comparison", "No Comparison", -1)
                                              : want.rule == RC ? std::tuple("Response Code", "0000", 0)
                                                                : std::tuple("Work Type", want.szCode, 0);
    EXPECT_EQ(Text(rule[0].szKey), szKey) << szWhere;
    EXPECT_EQ(Text(rule[0].szDefault), szRequired) << szWhere;
    // In a rule entry iIndex does not hold a field position but the number given with the rule: -1
    // for "No Comparison", otherwise 0.
    EXPECT_EQ(rule[0].iIndex, iReturn) << szWhere;
    EXPECT_EQ(rule[0].iOption, 0) << szWhere;
    EXPECT_EQ(rule[0].szLabel, nullptr) << szWhere;
  }
}

namespace {

// The protocol's control characters, by the names the layouts give their
// fields ("DLE1", "FS3": the name before the number).
char ControlCharacter(const std::string& szKey) {
  static const std::map<std::string, char> characters = {{"STX", 0x02}, {"ETX", 0x03}, {"EOT", 0x04},
                                                         {"ENQ", 0x05}, {"ACK", 0x06}, {"DLE", 0x10},
                                                         {"NAK", 0x15}, {"FS", 0x1C}};
  // "DLE3" is cut at its first digit to "DLE". For "STX" the search finds no digit, and substr
  // then takes the whole key. An unknown name gives '?', 0x3F, which can never match a byte
  // gathered as a control byte, so the frame test fails on it.
  const auto it = characters.find(szKey.substr(0, szKey.find_first_of("0123456789")));
  return it == characters.end() ? '?' : it->second;
}

// The rows of one direction in frame order, the separators numbered.
std::vector<std::pair<std::string, int>> FrameKeys(const Frame& frame) {
  // Keeps the same numbering as the runtime keys, since the frame test uses these keys to look up
  // the values read back.
  std::vector<std::pair<std::string, int>> keys;
  const Rows none;
  for (const Rows* pRows : {frame.bFramed ? &kH : &none, &frame.body, frame.bFramed ? &kT : &none}) {
    int iSeparator = 0;
    for (const Row& row : *pRows)
      keys.emplace_back(std::strcmp(row.szKey, "FS") == 0 ? "FS" + std::to_string(++iSeparator) : row.szKey,
                        row.iOption);
  }
  return keys;
}

// A value of the field's kind that holds no control byte: binary and
// hexadecimal codes get the bytes "11".
std::string PlainInput(int iOption) {
  // 12593 is 0x3131, so a two-byte field holds 0x31 0x31 whichever byte comes first. Codes 67 and
  // 68 take hexadecimal text, where "3131" stands for the same two bytes. None of these is below
  // 0x20, so a control byte found in the frame can only come from the layout.
  if (iOption == 55 || iOption == 56) return "12593";
  if (iOption == 67 || iOption == 68) return "3131";
  return "1";
}

class CatalogueFrameTest : public guidetest::InstanceTest {
protected:
  // Builds the direction's frame from the runtime layout, every field
  // without a fixed value given a plain input, and reads it back with the
  // same layout.
  std::string RoundTrip(const std::map<int, FieldGroup>& groups, const std::string& szWhere) {
    // Inputs are stored by key and many works share keys, so values left from the previous frame
    // would slip into this one.
    Reset();
    for (const auto& [iGroup, group] : groups)
      for (const RunField& field : group.fields) {
        // Fixed means present, not empty and without the "~" mark. "D6" is left alone, while
        // fields with "", "~1" or no default get an input.
        const bool bFixed = field.szDefault && *field.szDefault && *field.szDefault != '~';
        // Left without input are the rule entries, which are no frame fields, the fixed values,
        // the check byte and the control bytes, whose own text is under test.
        if (iGroup >= GROUP_FRAME_LIMIT || bFixed || field.iOption == 44 || IsControlCode(field.iOption))
          continue;
        const std::string szValue = PlainInput(field.iOption);
        SecureBytes value(szValue.begin(), szValue.end());
        // The stored value ends with a zero byte, so it is appended to the characters before they
        // go into the storage.
        value.push_back(0);
        Info().inputStorage[field.szKey] = value;
      }
    SecureBytes frame;
    // The send builder is used for response layouts too. That gives a response frame to read back
    // without any terminal attached.
    EXPECT_EQ(Run_MakeSendMsgGroups(Info(), groups, frame), ZEB_OK) << szWhere << ": " << Info().szError;
    EXPECT_EQ(Run_AnalyzeRecvMsgGroups(Info(), groups, frame.data(), static_cast<int>(frame.size()), 0, true,
                                       false),
              ZEB_OK)
        << szWhere << ": " << Info().szError;
    return std::string(frame.begin(), frame.end());
  }
};

} // namespace

// Every frame of the catalogue, built and read back: its control bytes are
// the characters its layout names, in order, and read back as themselves.
TEST_F(CatalogueFrameTest, EveryTerminalFrameCarriesItsControlBytes) {
  for (const ExpectedWork& work : ExpectedWorks()) {
    const RunSpec* pSpec =
        CDBRunCheck::Instance().DBRun_FindRunSpec(nullptr, PROCESS_PAYMENT_TERMINAL, work.szName);
    ASSERT_NE(pSpec, nullptr) << work.szName;
    for (const bool bRecv : {false, true}) {
      const Frame& layout = bRecv ? work.response : work.request;
      // The response rows of such a work belong to the static record only; its RecvGroups are
      // empty and would have nothing to build.
      if (bRecv && !work.bRecv) continue;
      const std::string szWhere = std::string(work.szName) + (bRecv ? " response" : " request");
      const std::string szFrame = RoundTrip(bRecv ? pSpec->RecvGroups : pSpec->SendGroups, szWhere);
      const std::vector<std::pair<std::string, int>> keys = FrameKeys(layout);
      std::string szWanted;
      // Two checks share this loop: szWanted gathers the control bytes in frame order for the
      // comparison below, and each control field read back must give its byte as hexadecimal text,
      // 1C for a separator.
      for (const auto& [szKey, iOption] : keys)
        if (IsControlCode(iOption)) {
          szWanted += ControlCharacter(szKey);
          const std::uint8_t cByte = static_cast<std::uint8_t>(ControlCharacter(szKey));
          EXPECT_EQ(Output(szKey), TextOf(HexText(&cByte, 1))) << szWhere << " " << szKey;
        }
      // The check byte is the link's to fill in.
      const bool bCheckByte = !keys.empty() && keys.back().first == "LRC";
      // The last byte of a frame with an "LRC" field is cut off, since its value is not settled
      // here and could itself lie below 0x20 and be taken for a control byte.
      const std::string szCovered = bCheckByte ? szFrame.substr(0, szFrame.size() - 1) : szFrame;
      std::string szControls;
      // The cast to an unsigned byte matters: where char is signed, a byte from 0x80 up would be
      // negative and pass for a control byte.
      for (const char c : szCovered)
        if (static_cast<std::uint8_t>(c) < 0x20) szControls += c;
      EXPECT_EQ(szControls, szWanted) << szWhere;
      if (layout.bFramed) {
        EXPECT_EQ(szFrame.front(), ControlCharacter("STX")) << szWhere;
        // The code follows the STX directly, as bytes 1 and 2. A framed work must therefore have
        // an szCode, because a null pointer cannot be compared with a string.
        EXPECT_EQ(szFrame.substr(1, 2), work.szCode) << szWhere;
      }
    }
  }
}

TEST_F(CatalogueGuideTest, TheGuideListsEveryTerminalWorkAsItsLayouts) {
  for (const ExpectedWork& work : ExpectedWorks()) {
    // Clears the inputs and outputs of the previous work; otherwise a field that the guide failed
    // to write could be answered by the value of an earlier, longer list.
    Reset();
    Input("ProcessName", PROCESS_PAYMENT_TERMINAL);
    Input("SpecName", work.szName);
    ASSERT_EQ(Run_Guide(Info()), ZEB_OK) << work.szName;
    const GuideOutput out = [this](const std::string& szKey) { return Out(szKey); };
    const RunSpec* pSpec =
        CDBRunCheck::Instance().DBRun_FindRunSpec(nullptr, PROCESS_PAYMENT_TERMINAL, work.szName);
    ASSERT_NE(pSpec, nullptr) << work.szName;
    ExpectGuideDirection(out, work, work.request, "SendF", *pSpec);
    // Without a response the guide must list zero receive fields, even where the static record
    // names a framed response.
    ExpectGuideDirection(out, work, work.bRecv ? work.response : kNothing, "RecvF", *pSpec);
  }
}

TEST_F(CatalogueTest, StaticRecordsKeepPresetsAndIgnoredResponses) {
  const std::vector<ExpectedWork> expected = ExpectedWorks();
  const std::span<const SRunSpec> table = zeb::catalogue::TerminalWorks();
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedWork& want = expected[i];
    const SRunSpec& record = table[i];
    Presets presets;
    // In the static record the work code is an ordinary preset and comes first; the expected table
    // keeps it apart, so it is put back in front. CreditAuth_D6 thus has 1 + 3 = 4 presets.
    if (want.szCode) presets.push_back({"Work Type", want.szCode});
    presets.insert(presets.end(), want.presets.begin(), want.presets.end());
    // Stops before the loop below would read past the end of the shorter list.
    ASSERT_EQ(record.inputDefaults.size(), presets.size()) << want.szName;
    for (std::size_t k = 0; k < presets.size(); ++k) {
      EXPECT_STREQ(record.inputDefaults[k].szKey, presets[k].first) << want.szName;
      EXPECT_STREQ(record.inputDefaults[k].szValue, presets[k].second) << want.szName;
    }
    EXPECT_EQ(record.resultRule.size(), want.rule == NONE ? 0u : 1u) << want.szName;
    // Works without a response still name the common header and tail.
    const std::size_t nFrame = want.response.bFramed ? 2 : 0;
    EXPECT_EQ(record.recvHeader.size(), nFrame) << want.szName;
    EXPECT_EQ(record.recvBody.size(), want.response.body.size()) << want.szName;
    EXPECT_EQ(record.recvTail.size(), nFrame) << want.szName;
  }
}

TEST_F(CatalogueTest, FieldCountsAndTotalsOfTheTransactionWorks) {
  const RunSpec& credit = Work("RurezaruRizi_Tell/CreditAuth_D6");
  // 29 is 2 header, 25 body and 2 tail fields. The response count of 65 is 2 + 61 + 2; the result
  // rule is not part of it.
  EXPECT_EQ(FieldCount(credit.SendGroups), 29u);
  EXPECT_EQ(FieldCount(credit.RecvGroups), 65u);
  EXPECT_EQ(credit.RecvGroups.at(GROUP_BODY).fields.size(), 61u);
  // The 13 data fields of the request take 124 bytes at their full lengths, and the 12 separators
  // add one byte each.
  EXPECT_EQ(credit.SendGroups.at(GROUP_BODY).iTotalLength, 136);
  EXPECT_EQ(FieldAt(credit, true, 30004).szKey, std::string("Response Code"));

  for (const char* szName : {"RurezaruRizi_Tell/CashReceiptAuth_K6", "RurezaruRizi_Tell/CashReceiptCancel_K7",
                             "RurezaruRizi_Tell/PointInquiry_MQ"}) {
    const FieldGroup& body = Work(szName).RecvGroups.at(GROUP_BODY);
    // These responses lack the 8 signature rows of the credit form, 61 - 8 = 53, so the last field
    // is separator 27.
    ASSERT_EQ(body.fields.size(), 53u) << szName;
    EXPECT_EQ(body.fields.back().szKey, std::string("FS27")) << szName;
  }

  // The cash box request is header and tail only: 1, 3, 4, 5 bytes.
  const RunSpec& cashBox = Work("Util/CashBoxOpen");
  // Adds up across the groups, whereas the iOffset of a field counts within its group only.
  std::vector<int> totals;
  int iTotal = 0;
  for (const auto& [iGroup, group] : cashBox.SendGroups)
    for (const RunField& field : group.fields) totals.push_back(iTotal += field.iLength);
  EXPECT_EQ(totals, (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(CatalogueTest, DefaultsOfTheDocumentedExamples) {
  // One row for each kind of default: a control byte's own text, the fixed work code, an
  // overridable value, a required field, and no default. "Work Type" appears with both directions
  // because a preset reaches the response copy as well.
  struct Case {
    const char* szWork;
    int iIndex;
    bool bRecv;
    const char* szKey;
    const char* szDefault; // nullptr: absent
  } cases[] = {
      {"RurezaruRizi_Tell/CreditAuth_D6", 20001, false, "STX", "02"},
      {"RurezaruRizi_Tell/CreditAuth_D6", 20002, false, "Work Type", "D6"},
      {"RurezaruRizi_Tell/CreditAuth_D6", 20002, true, "Work Type", "D6"},
      {"RurezaruRizi_Tell/CreditAuth_D6", 30018, false, "Receipt Print Flag", "~1"},
      {"RurezaruRizi_Tell/CreditAuth_D6", 30002, false, "Business Number", ""},
      {"RurezaruRizi_Tell/CreditAuth_D6", 30020, false, "User Data", nullptr},
      {"RurezaruRizi_Tell/CreditAuth_D6", 30001, false, "FS1", "1C"},
      {"RurezaruRizi_Tell/CreditAuth_D6", 40001, false, "ETX", "03"},
      {"RurezaruRizi_Tell/CreditAuth_D6", 40002, false, "LRC", nullptr},
      {"Util/SearchCAT", 30001, false, "Limit", "~256"},
      {"Read/Sign_UE", 30002, false, "CAT ID", ""},
      {"Upload/ImageUploadSingle", 30002, false, "Width", ""},
      {"SYS/DLE_Message", 30002, true, "Work Type", "EE"},
      {"SYS/UserCancel", 30003, false, "DLE3", "10"},
  };
  for (const Case& c : cases) {
    const RunField& field = FieldAt(Work(c.szWork), c.bRecv, c.iIndex);
    EXPECT_EQ(Text(field.szKey), c.szKey) << c.szWork << " " << c.iIndex;
    EXPECT_EQ(Text(field.szDefault), Text(c.szDefault)) << c.szWork << " " << c.iIndex;
  }
  // The second header field starts after the one-byte STX. An empty description is kept as "" and
  // does not become null.
  const RunField& workType = FieldAt(Work("Read/PIN_UP"), false, 20002);
  EXPECT_EQ(workType.iOffset, 1);
  EXPECT_STREQ(workType.szDescription, "");
}

// Compares labels as raw bytes, so a catalogue source stored or compiled with another character
// set fails here even though the text looks right in an editor.
TEST_F(CatalogueTest, LabelsAreCP949) {
  struct Case {
    const char* szWork;
    int iIndex;
    const char* szBytes;
  } cases[] = {
      {"RurezaruRizi_Tell/CreditAuth_D6", 20002, "\xBE\xF7\xB9\xAB\xB1\xB8\xBA\xD0"}, // 업무구분
      {"RurezaruRizi_Tell/CreditAuth_D6", 30004, "\xC0\xC0\xB4\xE4\xC4\xDA\xB5\xE5"}, // 응답코드
      {"Read/Sign_UE", 30004, "\xBD\xC5\xBA\xD0\xC1\xA4\xBA\xB8"},                    // 신분정보
      {"RurezaruRizi_Tell/PointInquiry_MQ", 30046,
       "Cash\xC7\xF6\xB1\xDD\xBF\xB5\xBC\xF6\xC1\xF5 \xBE\xCB\xB8\xB2"}, // Cash현금영수증 알림
  };
  for (const Case& c : cases) {
    // Three of the cases read the response layout. The Sign_UE case reads the request, where index
    // 30004 is the card data.
    const bool bRecv = std::string(c.szWork) != "Read/Sign_UE";
    EXPECT_EQ(Text(FieldAt(Work(c.szWork), bRecv, c.iIndex).szLabel), c.szBytes)
        << c.szWork << " " << c.iIndex;
  }
  // Checks this test's own literals: the Korean texts in the tables above must also compile to
  // CP949 bytes, or their comparison with the catalogue would mean nothing.
  EXPECT_STREQ("업무구분", "\xBE\xF7\xB9\xAB\xB1\xB8\xBA\xD0");
}

TEST_F(CatalogueTest, GuideTextsOfWorksAndFields) {
  // Ends with a line break, as the catalogue text does. It is used both to build one expected
  // description and to check the end of another.
  const char* const szNotConcerned = "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n";
  EXPECT_EQ(Text(Work("SYS/NAK").szDescription),
            std::string("수신측에서 데이터 분석에 에러로 판단하여 데이터 요청\r\n") + szNotConcerned);
  EXPECT_STREQ(Work("Print/FreeStyle_F3").szDescription, "Free-Style 인쇄#GuideSeparator#\r\n - 기능 확장");
  EXPECT_STREQ(Work("Util/CashBoxOpen").szDescription, "금전함 열기");
  EXPECT_STREQ(
      Work("RurezaruRizi_Tell/PointSaveAuth_M1").szDescription,
      "단말기 네트워크를 이용하는, 포인트 적립 거래#GuideSeparator#\r\n - 주의: Point Card Type(Point 카드 "
      "구분) 에 따라서 할인 또는 사용 으로 동작할 수 있습니다.");
  EXPECT_STREQ(Work("RurezaruRizi_Tell/CATDataDownload_DL").szDescription,
               "단말기 네트워크를 이용하는, 복수 사업자 CAT Data Download 기능");

  const std::string szDleMessage = Work("SYS/DLE_Message").szDescription;
  EXPECT_TRUE(szDleMessage.starts_with("CAT에서 오류상황(DLE) 발생시, 추가로 오류 메시도 전송 한다.\r\n"));
  EXPECT_NE(szDleMessage.find("DLE Message"), std::string::npos);
  EXPECT_TRUE(szDleMessage.ends_with(szNotConcerned));
  EXPECT_TRUE(std::string(Work("Read/PIN_UP").szDescription).starts_with("PIN 입력 받기#GuideSeparator#"));

  const CDBRunCheck::RunSpecList& works = Terminal();
  // Starts at 16 because the first 16 works do not run over the terminal's network. A work
  // inserted before that point moves the boundary, and this number must move with it.
  for (std::size_t i = 16; i < works.size(); ++i)
    EXPECT_TRUE(std::string(works[i].szDescription).starts_with("단말기 네트워크를 이용하는, "))
        << works[i].szName;

  EXPECT_STREQ(FieldAt(Work("Util/BMP2Data"), true, 30001).szDescription,
               "Size : Width(hex data len) + Height(hex data len) + Data(hex data len)");

  // The last separator of the FS bodies carries the compatibility rule.
  const std::string szRule = Work("Read/Sign_UE").SendGroups.at(GROUP_BODY).fields.back().szDescription;
  EXPECT_FALSE(szRule.empty());
  for (const char* szName : {"Read/Sign_UE", "Read/PIN_UP", "RurezaruRizi_Tell/CreditAuth_D6",
                             "RurezaruRizi_Tell/CashIC_Purchase_A1", "RurezaruRizi_Tell/PointInquiry_MQ",
                             "RurezaruRizi_Tell/CATDataDownload_DL"})
    for (const auto* pGroups : {&Work(szName).SendGroups, &Work(szName).RecvGroups})
      EXPECT_EQ(pGroups->at(GROUP_BODY).fields.back().szDescription, szRule) << szName;
}

// ---- The Option works ----

TEST_F(CatalogueTest, OptionWorksListEverySetting) {
  const CDBRunCheck::RunSpecList& works =
      CDBRunCheck::Instance().DBRun_GetRunSpecList(nullptr, PROCESS_OPTION);
  ASSERT_EQ(works.size(), 2u);
  EXPECT_STREQ(works[0].szName, "Save");
  EXPECT_STREQ(works[1].szName, "Load");
  const std::string szExample =
      "\r\n - 해당 명령에만 동작하는 옵션은 '@' + 키 입니다.\r\n  예) ZEB_Input(iPID, "
      "\"@/Common/LogPeriod\", \"30\");";
  EXPECT_EQ(Text(works[0].szDescription),
            "옵션 값을 저장한다.#GuideSeparator#\r\n - 아직 기능 구현 미완" + szExample);
  EXPECT_EQ(Text(works[1].szDescription),
            "옵션 값을 읽어온다.#GuideSeparator#\r\n - 아직 기능 구현 미완" + szExample);

  // Unlike the terminal works, these have a body group in RecvGroups although bRecv is false, and
  // neither direction has a header or tail.
  for (const RunSpec& runSpec : works) {
    EXPECT_EQ(runSpec.iRun_Interface, 18);
    EXPECT_FALSE(runSpec.bRecv);
    ASSERT_EQ(GroupNumbers(runSpec.SendGroups), std::vector<int>{GROUP_BODY});
    ASSERT_EQ(GroupNumbers(runSpec.RecvGroups), std::vector<int>{GROUP_BODY});
    for (const FieldGroup* pBody : {&runSpec.SendGroups.at(GROUP_BODY), &runSpec.RecvGroups.at(GROUP_BODY)}) {
      // The length -1 and the index -1 go with fields that are settings and not places in a frame,
      // so no offsets are added up either.
      EXPECT_EQ(pBody->iTotalLength, -1);
      ASSERT_EQ(pBody->fields.size(), 51u); // settings 8 to 58
      for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) {
        // The fields follow the setting IDs without gaps, so ID minus first ID is the position:
        // setting 8 is field 0 and setting 58 is field 50. A setting added in the middle moves the
        // ones after it.
        const RunField& field = pBody->fields[iID - PARA_FIRST_SETTING];
        const SParaEntry* pEntry = CParameter::FindByID(iID);
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(Text(field.szKey), pEntry->szOptionPath) << iID;
        EXPECT_EQ(Text(field.szDescription), pEntry->szDescription) << iID;
        EXPECT_EQ(field.iIndex, -1);
        // This 58 is the option code of the layouts, not the ID of the last setting, which has the
        // same number.
        EXPECT_EQ(field.iOption, 58);
        EXPECT_EQ(field.iLength, 0);
        EXPECT_EQ(field.iOffset, 0);
        EXPECT_EQ(field.szLabel, nullptr);
        EXPECT_EQ(field.szDefault, nullptr);
      }
      // Written-out paths tie a few IDs to their settings. The loop above takes its expectation
      // from the parameter table itself, so by itself it would not notice two entries that had
      // been swapped there.
      EXPECT_STREQ(pBody->fields[0].szKey, "/Common/TransactionSerialNumber");
      EXPECT_STREQ(pBody->fields[PARA_LogPeriod - 8].szKey, "/Common/LogPeriod");
      EXPECT_STREQ(pBody->fields[PARA_TimeOut_Connect - 8].szKey, "/ZEB_Server/Common/TimeOut/Connect");
      EXPECT_STREQ(pBody->fields[PARA_SCR_Port - 8].szKey, "/Equipment/SCR/Port");
      EXPECT_STREQ(pBody->fields[PARA_A5_Test_Port - 8].szKey, "/ZEB_Server/A5/Test_Port");
    }
  }
}

// ---- Runtime copies ----

namespace {

constexpr SRunFields kTestHeader[] = {{1, "STX", "STX", 1, 1, ""}, {2, "Work Type", "업무구분", 58, 2, ""}};
// The lengths 1, 6, 20 and 1 give the offsets 0, 1, 7 and 27 and the total 28. The null label and
// null description of "Note" show how each of them is copied.
constexpr SRunFields kTestBody[] = {
    {1, "FS1", "FS1", 11, 1, ""},
    {2, "Amount", "Amount", 60, 6, "amount"},
    {3, "Note", nullptr, 63, 20, nullptr},
    {4, "Flag", "Flag", 63, 1, ""},
};
constexpr SRunFields kTestTail[] = {{1, "ETX", "ETX", 2, 1, ""}, {2, "LRC", "LRC", 44, 1, ""}};
// Built to bring the lookup rules into conflict: "STX" competes with its code's own text, the
// first "Amount" has no value and is passed over, the second wins and the third comes too late.
// "Flag" has a value that is present but empty.
constexpr SRunInputDefault kTestInputs[] = {
    {"Work Type", "T1"}, {"STX", "99"},   {"Amount", nullptr},
    {"Amount", "~100"},  {"Amount", "5"}, {"Flag", ""},
};
// Two entries, so that their order and a number other than 0 and -1 can be checked too.
constexpr RFG_ReturnResult kTestRule[] = {{"Response Code", "0000", 0}, {"Work Type", "T1", -5}};

// Both directions share the same tables, so one list of expected fields serves for the request and
// the response. The record refers to arrays with static storage and may be returned freely.
SRunSpec TestSpec(bool bRecv) {
  return {"Test/Copy", "desc",    kTestInputs, kTestRule, kTestHeader,           kTestHeader,
          kTestBody,   kTestBody, kTestTail,   kTestTail, RUN_INTERFACE_CAT_SET, bRecv};
}

} // namespace

TEST(RunSpecCopyTest, GroupsIndexesOffsetsAndDefaults) {
  const SRunSpec runSpec = TestSpec(true);
  const RunSpec run = DBRun_MakeRunSpec(runSpec);
  // Compares the addresses, not the characters. The runtime copy points to the static record's
  // texts, so those texts have to live as long as the copy does.
  EXPECT_EQ(run.szName, runSpec.szName) << "the name is taken over, not copied";
  EXPECT_EQ(run.szDescription, runSpec.szDescription);
  EXPECT_EQ(run.iRun_Interface, 4);
  EXPECT_TRUE(run.bRecv);

  struct Want {
    int iIndex, iOffset;
    const char* szKey;
    const char* szDefault;
  };
  const std::vector<Want> want = {
      {20001, 0, "STX", "02"}, // the code's text wins over a preset
      {20002, 1, "Work Type", "T1"}, {30001, 0, "FS1", "1C"},
      {30002, 1, "Amount", "~100"}, // first preset whose value is present
      {30003, 7, "Note", nullptr},   {30004, 27, "Flag", ""},
      {40001, 0, "ETX", "03"},       {40002, 1, "LRC", nullptr},
  };
  for (const auto* pGroups : {&run.SendGroups, &run.RecvGroups}) {
    std::vector<Want> got;
    // The receive side also has the rule group, which is checked separately below; without this
    // condition its two entries would make the counts differ.
    for (const auto& [iGroup, group] : *pGroups)
      if (iGroup < GROUP_FRAME_LIMIT)
        for (const RunField& field : group.fields)
          got.push_back({field.iIndex, field.iOffset, field.szKey, field.szDefault});
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      // The index and offset are checked for both directions with the same numbers: 30003 for
      // "Note" is the third body field, and its offset is 1 + 6 = 7.
      EXPECT_EQ(got[i].iIndex, want[i].iIndex);
      EXPECT_EQ(got[i].iOffset, want[i].iOffset) << want[i].szKey;
      EXPECT_STREQ(got[i].szKey, want[i].szKey);
      EXPECT_EQ(Text(got[i].szDefault), Text(want[i].szDefault)) << want[i].szKey;
    }
    EXPECT_EQ(pGroups->at(GROUP_HEADER).iTotalLength, 3);
    EXPECT_EQ(pGroups->at(GROUP_BODY).iTotalLength, 28);
    EXPECT_EQ(pGroups->at(GROUP_TAIL).iTotalLength, 2);
  }
  const RunField& note = run.SendGroups.at(GROUP_BODY).fields[2];
  // A missing label stays null, while a missing description becomes "". Code that prints a label
  // has to allow for null.
  EXPECT_EQ(note.szLabel, nullptr);
  EXPECT_STREQ(note.szDescription, "");
  EXPECT_STREQ(run.SendGroups.at(GROUP_BODY).fields[1].szDescription, "amount");

  const std::vector<RunField>& rule = run.RecvGroups.at(GROUP_RESULT).fields;
  ASSERT_EQ(rule.size(), 2u);
  // The number of the rule moves into iIndex, its required value into szDefault. The other members
  // are filled with neutral values, and the group's length is 0 because it takes no room in the
  // frame.
  EXPECT_EQ(rule[1].iIndex, -5);
  EXPECT_STREQ(rule[1].szKey, "Work Type");
  EXPECT_STREQ(rule[1].szDefault, "T1");
  EXPECT_EQ(rule[1].szLabel, nullptr);
  EXPECT_STREQ(rule[1].szDescription, "");
  EXPECT_EQ(rule[1].iOption, 0);
  EXPECT_EQ(rule[1].iLength, 0);
  EXPECT_EQ(run.RecvGroups.at(GROUP_RESULT).iTotalLength, 0);
}

// The record still holds response tables and a result rule here; bRecv alone decides that they are
// left out of the copy.
TEST(RunSpecCopyTest, WithoutResponseTheResponseSideIsDropped) {
  const RunSpec run = DBRun_MakeRunSpec(TestSpec(false));
  EXPECT_TRUE(run.RecvGroups.empty());
  EXPECT_EQ(run.SendGroups.size(), 3u);
}

TEST(RunSpecCopyTest, BodyWithoutHeaderStartsAtItsGroup) {
  SRunSpec runSpec = TestSpec(true);
  runSpec.sendHeader = {};
  runSpec.sendTail = {};
  const RunSpec run = DBRun_MakeRunSpec(runSpec);
  // An empty table still gives a group, so code that reads a send group by its number with at()
  // finds it.
  ASSERT_EQ(GroupNumbers(run.SendGroups), (std::vector<int>{GROUP_HEADER, GROUP_BODY, GROUP_TAIL}));
  EXPECT_TRUE(run.SendGroups.at(GROUP_HEADER).fields.empty());
  EXPECT_EQ(run.SendGroups.at(GROUP_HEADER).iTotalLength, 0);
  // The body index comes from the group's base, not from the number of fields before it, so
  // leaving out the header does not change 30001.
  EXPECT_EQ(run.SendGroups.at(GROUP_BODY).fields[0].iIndex, 30001);
  EXPECT_EQ(run.SendGroups.at(GROUP_BODY).fields[0].iOffset, 0);
}

// The code's own text wins over a preset of the same key for every control
// and constant code, and only for those: the frame shows which one won.
TEST_F(CatalogueFrameTest, EveryControlCodeKeepsItsOwnText) {
  // Static, because the fields keep pointers to their keys. The number in each key is the option
  // code it is paired with.
  static const char* const szKeys[] = {"C1", "C2",  "C3",  "C4",  "C5",  "C6",  "C7",  "C8",
                                       "C9", "C10", "C11", "C12", "C13", "C14", "C15", "C16"};
  std::vector<SRunFields> body;
  std::vector<SRunInputDefault> presets;
  for (int i = 0; i < 16; ++i) {
    const int iOption = i + 1;
    // Codes 8, 9, 13, 14 and 16 take two bytes and the other eleven take one: 5 * 2 + 11 = 21, the
    // length given with the expected text.
    const bool bTwoBytes = iOption == 8 || iOption == 9 || iOption == 13 || iOption == 14 || iOption == 16;
    body.push_back({i + 1, szKeys[i], "", iOption, bTwoBytes ? 2 : 1, ""});
    // The same preset is offered to each code. Where "XX" turns up in the frame, the preset has
    // won.
    presets.push_back({szKeys[i], "XX"});
  }
  SRunSpec runSpec = TestSpec(false);
  runSpec.sendHeader = runSpec.sendTail = {};
  // The vectors are complete before they are assigned, because the record only refers to their
  // elements; growing one of them afterwards could leave it pointing to released memory.
  runSpec.sendBody = body;
  runSpec.inputDefaults = presets;
  const RunSpec run = DBRun_MakeRunSpec(runSpec);
  SecureBytes frame;
  ASSERT_EQ(Run_MakeSendMsgGroups(Info(), run.SendGroups, frame), ZEB_OK) << Info().szError;
  // Code 16 is the first one outside the control range, so the frame ends with its "XX". The
  // length has to be given because code 10 yields a zero byte that would end the string early. The
  // literal is split so that the 'A' is not read as part of \x0D.
  EXPECT_EQ(std::string(frame.begin(), frame.end()), std::string("\x02\x03\x04\x05\x06\x10\x15"
                                                                 "\x0B\x01\x0E\x01\x00\x1C\x0D"
                                                                 "A4A5S"
                                                                 "XX",
                                                                 21));
}

// ---- Registry lookups ----

TEST_F(CatalogueTest, ProcessesInByteOrder) {
  // Two of the processes hold no works but are registered all the same. That makes a lookup in
  // them an ordinary miss instead of an unknown process.
  std::vector<std::pair<std::string, std::size_t>> got;
  for (const auto& [szName, works] : CDBRunCheck::Instance().Processes())
    got.push_back({szName, works.size()});
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::size_t>>{
                     {"Equipment", 0}, {"Option", 2}, {"PaymentTerminal", 35}, {"ZEB_Server", 0}}));
}

TEST_F(CatalogueTest, WorkKeysSplitAtTheFirstMatchingProcess) {
  // The process has to match exactly, including case, and be followed directly by a slash;
  // otherwise the process part is empty and the whole key becomes the name. Only the first slash
  // separates, so a work name keeps its own. "ZEB_Server/" is split as well and leaves an empty
  // name.
  struct Case {
    const char* szKey;
    const char* szProcess;
    const char* szName;
  } cases[] = {
      {"PaymentTerminal/Util/SearchCAT", "PaymentTerminal", "Util/SearchCAT"},
      {"PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6", "PaymentTerminal",
       "RurezaruRizi_Tell/CreditAuth_D6"},
      {"Option/Save", "Option", "Save"},
      {"Util/SearchCAT", "", "Util/SearchCAT"},
      {"paymentterminal/Util/SearchCAT", "", "paymentterminal/Util/SearchCAT"},
      {"PaymentTerminalX/Util/SearchCAT", "", "PaymentTerminalX/Util/SearchCAT"},
      {"PaymentTerminal", "", "PaymentTerminal"},
      {"ZEB_Server/", "ZEB_Server", ""},
  };
  for (const Case& c : cases) {
    const auto [szProcess, szName] = CDBRunCheck::Instance().DBRun_SplitWorkKey(c.szKey);
    EXPECT_EQ(szProcess, c.szProcess) << c.szKey;
    EXPECT_EQ(szName, c.szName) << c.szKey;
  }
}

TEST_F(CatalogueTest, LookupsCompareExactlyAndReportUnknownProcesses) {
  const CDBRunCheck& registry = CDBRunCheck::Instance();
  CRun_ProcInfo info(1);
  const RunSpec* pSearch = registry.DBRun_FindRunSpec(&info, "PaymentTerminal", "Util/SearchCAT");
  ASSERT_NE(pSearch, nullptr);
  EXPECT_EQ(pSearch->iRun_Interface, 11);
  EXPECT_NE(registry.DBRun_FindRunSpec(&info, "Option", "Load"), nullptr);
  // One trailing space or a different case is enough for a miss; the lookup neither trims nor
  // folds names.
  EXPECT_EQ(registry.DBRun_FindRunSpec(&info, "PaymentTerminal", "Util/SearchCAT "), nullptr);
  EXPECT_EQ(registry.DBRun_FindRunSpec(&info, "PaymentTerminal", "util/searchcat"), nullptr);
  // "Equipment" is known but holds no works, so the answer is null without any message. The caller
  // has to tell the user about a missing work itself.
  EXPECT_EQ(registry.DBRun_FindRunSpec(&info, "Equipment", "Util/SearchCAT"), nullptr);
  EXPECT_EQ(info.szError, "") << "a known process reports nothing";

  // An empty process name counts as unknown. The message names DBRun_GetRunSpecList because the
  // search for a single work gets its list there.
  EXPECT_EQ(registry.DBRun_FindRunSpec(&info, "", "Util/SearchCAT"), nullptr);
  EXPECT_TRUE(registry.DBRun_GetRunSpecList(&info, "paymentterminal").empty());
  // Messages are appended, not replaced: both failed lookups are present, each closed by a line
  // break, with the process name between the brackets.
  EXPECT_EQ(info.szError, "[Mismatch] : DBRun_GetRunSpecList()\r\n"
                          "[Mismatch] : DBRun_GetRunSpecList(paymentterminal)\r\n");
  EXPECT_NE(Logs().find("[Mismatch] : DBRun_GetRunSpecList(paymentterminal)\t\t\t[file:DB_Run_Make, "
                        "func:DBRun_GetRunSpecList, line:"),
            std::string::npos);

  // Without an instance the mismatch only goes to the log.
  EXPECT_TRUE(registry.DBRun_GetRunSpecList(nullptr, "Nowhere").empty());
  EXPECT_NE(Logs().find("[Mismatch] : DBRun_GetRunSpecList(Nowhere)\t\t\t[file:DB_Run_Make"),
            std::string::npos);
}

// ---- Verification ----

namespace {

using zeb::catalogue::FieldList;
using zeb::catalogue::Header;
using zeb::catalogue::Tail;

// Each of the tables down to kWideBinary breaks one rule and is otherwise valid, so the stop that
// follows can be traced to that rule. This one repeats a name that the common header already uses.
constexpr SRunFields kWorkTypeInBody[] = {{1, "Work Type", "업무구분", 58, 2, ""}};
constexpr SRunFields kKoreanKey[] = {{1, "카드", "", 58, 2, ""}};
constexpr SRunFields kReservedKey[] = {{1, "@/Common/LogPeriod", "", 58, 2, ""}};
constexpr SRunFields kRepeatedIndex[] = {{1, "First", "", 58, 2, ""}, {1, "Second", "", 58, 2, ""}};
constexpr SRunFields kUnknownOption[] = {{1, "Strange", "", 99, 2, ""}};
// Endian fields may be at most 4 bytes wide, so 5 is the smallest width that has to be refused.
constexpr SRunFields kWideBinary[] = {{1, "Width", "", 56, 5, ""}};
constexpr SRunFields kPlainBody[] = {{1, "Value", "", 63, 10, ""}};
constexpr RFG_ReturnResult kRule[] = {{"No Comparison", "No Comparison", -1}};
// The null value is the error here. An entry that compares nothing still has to give a text, as
// kRule does.
constexpr RFG_ReturnResult kRuleWithoutValue[] = {{"Response Code", nullptr, 0}};

// Puts the body between the catalogue's real header and tail, so names are checked against the
// whole frame. The response body is passed on even when bRecv is false, which the test of ignored
// responses makes use of.
SRunSpec TestWork(const char* szName, FieldList sendBody, bool bRecv = false,
                  std::span<const RFG_ReturnResult> rule = {}, FieldList recvBody = {}) {
  return {szName, "", {}, rule, Header, Header, sendBody, recvBody, Tail, Tail, RUN_INTERFACE_CAT_SET, bRecv};
}

// True when one log line holds the stop's function label and message.
bool HasKillLine(const std::string& szLogs, const std::string& szFunc, const std::string& szMessage) {
  std::istringstream lines(szLogs);
  // Place and message must be on the same line; finding them on two different lines would not show
  // that this check caused the stop. The line number is left open.
  const std::string szPlace = "[PGM_KILL : file:DB_Run_Make, func:" + szFunc + ", line:";
  for (std::string szLine; std::getline(lines, szLine);)
    if (szLine.find(szPlace) != std::string::npos && szLine.find("] = msg:" + szMessage) != std::string::npos)
      return true;
  return false;
}

// Plain substring search for the death tests. The messages contain square brackets, parentheses
// and dots, which a regular expression would take as operators.
class ContainsText : public testing::MatcherInterface<const std::string&> {
public:
  explicit ContainsText(std::string szText) : m_szText(std::move(szText)) {}
  bool MatchAndExplain(const std::string& szValue, testing::MatchResultListener*) const override {
    return szValue.find(m_szText) != std::string::npos;
  }
  void DescribeTo(std::ostream* os) const override { *os << "contains " << m_szText; }

private:
  std::string m_szText;
};

testing::Matcher<const std::string&> Contains(const std::string& szText) {
  // MakeMatcher takes ownership of the object, so it is not deleted here.
  return testing::MakeMatcher(new ContainsText(szText));
}

// GoogleTest runs suites whose names end in DeathTest before the others. This lowers the chance
// that threads from other tests exist when a child process is forked.
class VerificationDeathTest : public ModuleFolderTest {};

} // namespace

TEST_F(VerificationDeathTest, BrokenDefinitionsStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast"); // the child logs into this test's folder
  struct Case {
    const char* szCase;
    // Held as a list because the duplicate-name case needs two works at once; the other cases pass
    // one.
    std::vector<SRunSpec> works;
    const char* szFunc;
    std::string szMessage;
  };
  // Shared by two cases: a Korean key is refused in the request and in the response with the same
  // message.
  const std::string szHangeul =
      "Key[카드] 한글로 하면 안된다.(영문윈도우에서 인식안됨, Web경우 회피가 안됨.)";
  // Each case names the function that must report the stop, so a definition refused by another
  // check, or for another reason, counts as a failure. The index case expects 30001, the runtime
  // index, although the table says 1.
  const Case cases[] = {
      {"field name of the header repeated in the body",
       {TestWork("Test/WorkType", kWorkTypeInBody)},
       "Verification_SRunSpec_SRunFields",
       "Field List에서 Name[Work Type]가 중복된다."},
      {"Korean request key", {TestWork("Test/Korean", kKoreanKey)}, "PGM_KILL_Hangeul", szHangeul},
      {"Korean response key",
       {TestWork("Test/KoreanResponse", kPlainBody, true, kRule, kKoreanKey)},
       "PGM_KILL_Hangeul",
       szHangeul},
      {"reserved @",
       {TestWork("Test/Reserved", kReservedKey)},
       "Verification_SRunSpec_SRunFields",
       "예약어 @ 는 스펙에 사용하면 안된다. Name[@/Common/LogPeriod]."},
      {"repeated index",
       {TestWork("Test/Index", kRepeatedIndex)},
       "Verification_SRunSpec_SRunFields",
       "Field List에서 Name[Second]의 Index[30001]가 중복된다."},
      {"unknown option code",
       {TestWork("Test/Option", kUnknownOption)},
       "Verification_SRunSpec_SRunFields",
       "가이드 타입에 설명이 없다. Name[Strange], Index[30001]"},
      {"binary field wider than 4 bytes",
       {TestWork("Test/Binary", kWideBinary)},
       "Verification_SRunSpec_SRunFields",
       "내부 데이터 처리에서 4byte 넘는 endian 스펙 처리는 구현되지 않았다."},
      {"response without result rule",
       {TestWork("Test/NoRule", kPlainBody, true)},
       "Verification_SRunSpec",
       "Spec[Test/NoRule] RFG_ReturnResult 을 정의 하지 않음."},
      {"result entry without value",
       {TestWork("Test/NoValue", kPlainBody, true, kRuleWithoutValue)},
       "Verification_SRunSpec",
       "Spec[Test/NoValue] RFG_ReturnResult::szRequired 을 정의 하지 않음."},
      {"host work without its message head",
       {SRunSpec{
           "Test/Host", "", {}, {}, Header, Header, kPlainBody, {}, Tail, Tail, RUN_INTERFACE_NET_A5, false}},
       "Verification_SRunSpec",
       "Spec[Test/Host] SendGroup[10000] 을 정의 하지 않음."},
      {"duplicate work name",
       {TestWork("Test/Same", kPlainBody), TestWork("Test/Same", kPlainBody)},
       "CDBRunCheck::Verification",
       "Work List에서 Name[Test/Same]가 중복된다."},
      {"work named like a process",
       {TestWork("ZEB_Server", kPlainBody)},
       "CDBRunCheck::Verification",
       "Work List에서 Name[ZEB_Server]가 중복된다."},
  };
  for (const Case& c : cases) {
    // The registry is built in a child process, which has to die with the message on its error
    // output. The parent lives on and can run the next case.
    EXPECT_DEATH(CDBRunCheck registry(c.works), Contains("PGM_KILL: " + c.szMessage)) << c.szCase;
    // The child's log stays in the test folder after its death, so the parent can read there what
    // was written before the stop.
    EXPECT_TRUE(HasKillLine(Logs(), c.szFunc, c.szMessage)) << c.szCase;
  }
}

TEST_F(VerificationDeathTest, WhatVerificationAccepts) {
  // The ignored response of a work without one, names shared between
  // request and response, and a Korean work name all pass.
  const std::vector<SRunSpec> works = {
      TestWork("Test/IgnoredResponse", kPlainBody, false, {}, kKoreanKey),
      TestWork("Test/SameNames", kPlainBody, true, kRule, kPlainBody),
      TestWork("Test/한글", kPlainBody),
      {},
  };
  // Built as a local object and not through Instance(), so the shared registry keeps the real
  // catalogue. Reaching the next line already shows that verification let these works pass.
  const CDBRunCheck registry(works);
  EXPECT_EQ(registry.DBRun_GetRunSpecList(nullptr, PROCESS_PAYMENT_TERMINAL).size(), 3u)
      << "an empty slot is skipped";
  // The two Option works are present although the list passed in holds none: the registry adds
  // them on its own.
  EXPECT_EQ(registry.DBRun_GetRunSpecList(nullptr, PROCESS_OPTION).size(), 2u);
}

TEST_F(VerificationDeathTest, FirstCallsFromManyThreadsBuildOnce) {
  // In this style the child starts the test program again instead of continuing as a copy of the
  // parent, so a registry that an earlier test has built does not exist there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The race runs in a fresh process, where the registry does not exist yet.
  EXPECT_EXIT(
      {
        SetLogOptionText("SY.");
        const int iThreads = 8;
        std::mutex gateLock;
        std::condition_variable gate;
        int iArrived = 0;
        std::vector<const CDBRunCheck*> seen(iThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < iThreads; ++t)
          threads.emplace_back([&, t] {
            {
              // The gate holds the threads back until all eight have started. Without it the first
              // could finish building before the last one runs, and nothing would be raced.
              std::unique_lock lock(gateLock);
              if (++iArrived == iThreads) gate.notify_all();
              // The condition is tested again after each wake-up, which covers spurious ones, and
              // it lets the last thread pass without waiting.
              gate.wait(lock, [&] { return iArrived == iThreads; });
            }
            // Each thread writes its own element and the vector is sized beforehand, so no lock is
            // needed; the joins come before the values are read. Equal addresses alone would not
            // reveal a second build, so the "Verification OK" lines in the log are counted too.
            // The child removes its folder itself, because _Exit skips the fixture's clean-up.
            seen[t] = &CDBRunCheck::Instance();
          });
        for (auto& thread : threads) thread.join();
        bool bSame = true;
        for (const CDBRunCheck* p : seen) bSame = bSame && p == seen[0];
        const std::string szLogs = Logs();
        std::size_t nBuilt = 0;
        for (std::size_t at = szLogs.find("[CDBRunCheck] Verification OK"); at != std::string::npos;
             at = szLogs.find("[CDBRunCheck] Verification OK", at + 1))
          ++nBuilt;
        zebtest::RemoveTree(m_szFolder);
        std::_Exit(bSame && nBuilt == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
