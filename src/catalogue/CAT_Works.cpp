// The terminal works of process "PaymentTerminal", in catalogue order.
#include <array>
#include <cstddef>

#include "catalogue/CAT_Catalogue.h"

namespace zeb::catalogue {
namespace {

using InputList = std::span<const SRunInputDefault>;
using RuleList = std::span<const RFG_ReturnResult>;

// ---- Input defaults ----

constexpr SRunInputDefault kReceiptPrintFlag{"Receipt Print Flag", "~1"};

// Written with its element type and size because std::to_array cannot deduce an array from an
// empty braced list. Preset accepts it with N = 0 and then yields a single entry, the work type.
constexpr std::array<SRunInputDefault, 0> kNoFurther{};
// The lists below pair request keys with starting texts. FieldDefault later finds a field's text
// here by exact, case-sensitive key, so a key spelled differently leaves the field without this
// default. The order of entries does not affect the message, whose layout comes from the field
// lists. std::to_array fixes the size at compile time, which Preset needs to deduce N. This list
// serves both print works, F3 and EP.
constexpr auto kPrintInputs = std::to_array<SRunInputDefault>({{"DATA", ""}});
constexpr auto kSignInputs =
    std::to_array<SRunInputDefault>({{"CAT ID", ""}, {"Transaction Serial Number", ""}, {"Card Data", ""}});
// The guide text of Read/PIN_UP also speaks of KEY Index, TPK Data and Card Data. They have no
// entry here, so fields with those keys get a null default unless the option table gives them a
// fixed text.
constexpr auto kPinInputs = std::to_array<SRunInputDefault>({{"CAT ID", ""}, {"PIN Kind", ""}});
// Handed to Util/BMP2Data without passing through Preset, so no "Work Type" default is supplied.
// The same holds for kHexInputs and kSearchInputs.
constexpr auto kBmpInputs = std::to_array<SRunInputDefault>({{"BMP File", ""}});
constexpr auto kImageSingleInputs =
    std::to_array<SRunInputDefault>({{"Size", ""}, {"Width", ""}, {"Height", ""}, {"ImageData", ""}});
// Holds the keys of the single upload plus "Index". The two lists are independent, so a key needed
// by both uploads has to be added twice.
constexpr auto kImageMultiInputs = std::to_array<SRunInputDefault>(
    {{"Index", ""}, {"Size", ""}, {"Width", ""}, {"Height", ""}, {"ImageData", ""}});
constexpr auto kHexInputs = std::to_array<SRunInputDefault>({{"Hex", ""}});
// The text "~256" is passed on unchanged, since FieldDefault returns the pointer and does not
// interpret the leading "~". The "~1" of kReceiptPrintFlag is treated the same way.
constexpr auto kSearchInputs = std::to_array<SRunInputDefault>({{"Limit", "~256"}});
// Shared by D6 and D8, so an edit here changes both works. kReceiptPrintFlag is a single constant,
// and altering it moves the default in every list that ends with it.
constexpr auto kCreditAuthInputs =
    std::to_array<SRunInputDefault>({{"Business Number", ""}, {"Transaction Amount", ""}, kReceiptPrintFlag});
// The credit cancels D7 and D9 use the same CardRequestCredit body as the authorizations. What
// separates the two kinds is the work type and this list, which adds the number and date of the
// original authorization.
constexpr auto kCreditCancelInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Transaction Amount", ""},
    {"Original Authorization Number", ""},
    {"Original Authorization Date", ""},
    kReceiptPrintFlag,
});
constexpr auto kCashReceiptAuthInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Transaction Type", ""},
    {"Transaction Amount", ""},
    kReceiptPrintFlag,
});
// Adds three keys to the authorization list: the original number, the original date and "Cancel
// Reason". That makes seven entries with the print flag, so kInputs_K7 holds eight.
constexpr auto kCashReceiptCancelInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Transaction Type", ""},
    {"Transaction Amount", ""},
    {"Original Authorization Number", ""},
    {"Original Authorization Date", ""},
    {"Cancel Reason", ""},
    kReceiptPrintFlag,
});
// An inquiry presets neither "Transaction Amount" nor "Point Transaction Type", although it uses
// the same PointRequest body as the other point works. Fields with those keys are therefore left
// without a default from this list.
constexpr auto kPointInquiryInputs =
    std::to_array<SRunInputDefault>({{"Business Number", ""}, {"Point Card Type", ""}, kReceiptPrintFlag});
// Serves M1, MS and M3. Saving and using points differ here in the work type alone, so a key meant
// for one of them needs a list of its own.
constexpr auto kPointAuthInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Transaction Amount", ""},
    {"Point Transaction Type", ""},
    {"Point Card Type", ""},
    kReceiptPrintFlag,
});
// Counterpart for the cancels M2, MR and M4, with the original authorization number and date
// added.
constexpr auto kPointCancelInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Transaction Amount", ""},
    {"Original Authorization Number", ""},
    {"Original Authorization Date", ""},
    {"Point Transaction Type", ""},
    {"Point Card Type", ""},
    kReceiptPrintFlag,
});
// Has the same four keys as kCashReceiptAuthInputs but is a separate list, so a change to one does
// not reach the other.
constexpr auto kCashICPurchaseInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Transaction Type", ""},
    {"Transaction Amount", ""},
    kReceiptPrintFlag,
});
// Serves the refund A2 and the result inquiries A3 and A4, which point back to an earlier
// transaction by its date and unique number. "Transaction Type", preset for A1 and A5, is absent
// here.
constexpr auto kCashICOriginalInputs = std::to_array<SRunInputDefault>({
    {"Business Number", ""},
    {"Original Authorization Date", ""},
    {"Original IC Transaction Unique Number", ""},
    {"Transaction Amount", ""},
    kReceiptPrintFlag,
});
constexpr auto kCashICBalanceInputs =
    std::to_array<SRunInputDefault>({{"Business Number", ""}, {"Transaction Type", ""}, kReceiptPrintFlag});
// Carries no print flag, unlike the lists of the other works that go through the terminal's
// network.
constexpr auto kDownloadInputs =
    std::to_array<SRunInputDefault>({{"Business Number", ""}, {"CAT Serial Number", ""}});

// The work type comes first, as the fixed value of "Work Type".
template <std::size_t N>
constexpr std::array<SRunInputDefault, N + 1> Preset(const char* szWorkType,
                                                     const std::array<SRunInputDefault, N>& further) {
  // Slot 0 is kept for the work type and the rest move up by one. For D6 the list has N = 3, so
  // entries 0 to 2 land in slots 1 to 3 and the result has four entries.
  std::array<SRunInputDefault, N + 1> inputs{};
  // FieldDefault takes the first match with a non-null value, so from this position the work type
  // wins over a second "Work Type" entry that might stand in the further list.
  inputs[0] = {"Work Type", szWorkType};
  for (std::size_t i = 0; i < N; ++i) inputs[i + 1] = further[i];
  return inputs;
}

// These arrays have static storage duration, which matters because Work receives a span over them
// and not a copy. The two-letter suffix repeats the literal passed to Preset, and the two must
// stay in step.
constexpr auto kInputs_EE = Preset("EE", kNoFurther);
constexpr auto kInputs_F3 = Preset("F3", kPrintInputs);
constexpr auto kInputs_EP = Preset("EP", kPrintInputs);
constexpr auto kInputs_MO = Preset("MO", kNoFurther);
// "UE" is also the required text in kWorkType_UE, and "UP" below is paired with kWorkType_UP in
// the same way. Changing a code means changing its rule too.
constexpr auto kInputs_UE = Preset("UE", kSignInputs);
constexpr auto kInputs_UP = Preset("UP", kPinInputs);
constexpr auto kInputs_IU = Preset("IU", kImageSingleInputs);
constexpr auto kInputs_IN = Preset("IN", kImageMultiInputs);
// Authorization and cancel codes alternate from here to D9, and each must be paired with the list
// of its own kind. A mix-up would still compile, because Preset accepts a list of whatever length.
constexpr auto kInputs_D6 = Preset("D6", kCreditAuthInputs);
constexpr auto kInputs_D7 = Preset("D7", kCreditCancelInputs);
constexpr auto kInputs_D8 = Preset("D8", kCreditAuthInputs);
constexpr auto kInputs_D9 = Preset("D9", kCreditCancelInputs);
constexpr auto kInputs_K6 = Preset("K6", kCashReceiptAuthInputs);
constexpr auto kInputs_K7 = Preset("K7", kCashReceiptCancelInputs);
constexpr auto kInputs_MQ = Preset("MQ", kPointInquiryInputs);
constexpr auto kInputs_M1 = Preset("M1", kPointAuthInputs);
constexpr auto kInputs_M2 = Preset("M2", kPointCancelInputs);
constexpr auto kInputs_MS = Preset("MS", kPointAuthInputs);
constexpr auto kInputs_MR = Preset("MR", kPointCancelInputs);
constexpr auto kInputs_M3 = Preset("M3", kPointAuthInputs);
constexpr auto kInputs_M4 = Preset("M4", kPointCancelInputs);
constexpr auto kInputs_A1 = Preset("A1", kCashICPurchaseInputs);
constexpr auto kInputs_A3 = Preset("A3", kCashICOriginalInputs);
constexpr auto kInputs_A2 = Preset("A2", kCashICOriginalInputs);
constexpr auto kInputs_A4 = Preset("A4", kCashICOriginalInputs);
constexpr auto kInputs_A5 = Preset("A5", kCashICBalanceInputs);
constexpr auto kInputs_DL = Preset("DL", kDownloadInputs);

// ---- Result rules ----

constexpr RFG_ReturnResult kNoComparison[] = {{"No Comparison", "No Comparison", -1}};
// Used by the works that go through the terminal's network: the field "Response Code" is paired
// with the text "0000" and the number 0. The text is compared as characters, so its four digits
// matter.
constexpr RFG_ReturnResult kResponseCode[] = {{"Response Code", "0000", 0}};
// The signature and PIN works are judged by the work type in place of a response code. The
// required text is the same code that Preset supplies as the request default.
constexpr RFG_ReturnResult kWorkType_UE[] = {{"Work Type", "UE", 0}};
constexpr RFG_ReturnResult kWorkType_UP[] = {{"Work Type", "UP", 0}};
// For works with bRecv false, whose runtime copy gets no result group. Giving it to a receiving
// work would stop the module at verification.
constexpr RuleList kNoRule{};

// ---- Frames ----

struct SFrame {
  // One direction of an exchange, split the way the runtime copy groups its fields. An empty list
  // means that the part has no fields and a length of 0.
  FieldList header;
  FieldList body;
  FieldList tail;
};

// For messages that consist of a body alone, such as the SYS signals and the local conversions
// under Util.
SFrame Link(FieldList body) { return {{}, body, {}}; }
// Without an argument the body is empty and the tail follows the header directly, as in the
// request of Util/CashBoxOpen.
SFrame Framed(FieldList body = {}) { return {Header, body, Tail}; }
// Marks a direction without a message. SYS/EOT has it as request because the terminal speaks
// first, and SYS/UserCancel has it as response because no answer is read.
const SFrame kNoFrame{};

// Lets a table row give its values in reading order, with the long description last, while the
// result follows the member order of SRunSpec.
SRunSpec Work(const char* szName, enumRunInterface iRun_Interface, bool bRecv, InputList inputs,
              RuleList rule, const SFrame& request, const SFrame& response, const char* szDescription) {
  // The values are matched by position. Request and response alternate for header, body and tail,
  // and both sides have the same type, so swapping a pair would compile and silently exchange the
  // two directions.
  return {szName,       szDescription, inputs,       rule,          request.header, response.header,
          request.body, response.body, request.tail, response.tail, iRun_Interface, bRecv};
}

} // namespace

std::span<const SRunSpec> TerminalWorks() {
  // Built once, on the first call, and kept until the program ends. CDBRunCheck copies the rows in
  // this order, and a name repeated here or equal to a process name stops the module. With bRecv
  // false the response column is not copied: Print/FreeStyle_F3 passes Framed(), yet its runtime
  // copy has no receive groups.
  static const SRunSpec works[] = {
      // Work, interface type, response, input defaults, result rule, request, response, description.
      Work("SYS/NAK", RUN_INTERFACE_CAT_SINGLE, true, {}, kNoComparison, Link(Nak), Link(NakResult),
           "수신측에서 데이터 분석에 에러로 판단하여 데이터 요청\r\n"
           "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n"),
      Work("SYS/CATCancel", RUN_INTERFACE_CAT_SINGLE, true, {}, kNoComparison, kNoFrame, Link(Dle),
           "CAT에서 취소(종료) 신호.\r\n"
           "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n"),
      Work("SYS/UserCancel", RUN_INTERFACE_CAT_SINGLE, false, {}, kNoRule, Link(UserCancel), kNoFrame,
           "POS에서 CAT에 동작의 취소명령을 한다.\r\n"
           "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n"),
      Work("SYS/EOT", RUN_INTERFACE_CAT_SINGLE, true, {}, kNoComparison, kNoFrame, Link(Eot),
           "CAT에서 완료(종료) 신호.\r\n"
           "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n"),
      Work("SYS/ReadyCheck", RUN_INTERFACE_CAT_SINGLE, true, {}, kNoComparison, Link(Enq), Link(Ack),
           "POS에서 CAT에 준비 상태 체크.\r\n"
           "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n"),
      Work("SYS/DLE_Message", RUN_INTERFACE_CAT_SINGLE, true, kInputs_EE, kNoComparison, kNoFrame,
           Link(DleMessage),
           "CAT에서 오류상황(DLE) 발생시, 추가로 오류 메시도 전송 한다.\r\n"
           "DLE 응답을 받은 뒤 오류 메시지는 ZEB_Output() 으로 응답 키 \"DLE Message\" 를 읽는다.\r\n"
           "[POS 개발사는 특별한 경우 제외하고 해당 사항 없습니다.]\r\n"),
      Work("Print/FreeStyle_F3", RUN_INTERFACE_CAT_SET_DATA_SIZE, false, kInputs_F3, kNoRule,
           Framed(FreeStylePrint), Framed(), "Free-Style 인쇄#GuideSeparator#\r\n - 기능 확장"),
      Work("Print/EpsonData_EP", RUN_INTERFACE_CAT_SET_DATA_SIZE, false, kInputs_EP, kNoRule,
           Framed(EpsonPrint), Framed(), "Epson Data 인쇄#GuideSeparator#\r\n"),
      Work("Util/CashBoxOpen", RUN_INTERFACE_CAT_SET, false, kInputs_MO, kNoRule, Framed(), Framed(),
           "금전함 열기"),
      Work("Read/Sign_UE", RUN_INTERFACE_CAT_SET, true, kInputs_UE, kWorkType_UE, Framed(SignRequest),
           Framed(SignResponse),
           "SignPAD 전자서명 데이터 읽기#GuideSeparator#\r\n"
           "주1) 사인패드 연결 실패 시, 단말기는 DLE 를 전송한다.\r\n"),
      Work("Read/PIN_UP", RUN_INTERFACE_CAT_SET, true, kInputs_UP, kWorkType_UP, Framed(PinRequest),
           Framed(PinResponse),
           "PIN 입력 받기#GuideSeparator#\r\n"
           "주1) PIN Kind 에 따라 CAT ID, KEY Index, TPK Data, Card Data 의 사용 여부가 정해진다.\r\n"
           "주2) 암호화하는 PIN 은 단말기가 PIN 패드로 전달한다. POS 가 KEY Index, TPK Data 를 공란으로 "
           "두고 CAT ID 가 단말기 자신의 번호이면 단말기의 Key Index 와 TPK 를 사용하고, 그렇지 않으면 "
           "DLE 로 응답한다.\r\n"
           "주3) PIN 패드가 없으면 단말기에서 직접 PIN 을 입력 받는다.\r\n"
           "주4) PIN Kind\r\n"
           " 0 : 비밀번호 (암호화)\r\n"
           " 1 : 계좌번호\r\n"
           " 2 : 주민등록번호 또는 휴대폰번호\r\n"
           " 3 : EMV PIN (암호화)\r\n"
           " 4 : 기타\r\n"),
      Work("Util/BMP2Data", RUN_INTERFACE_CAT_BMP2DATA, true, kBmpInputs, kNoComparison, Link(BmpInput),
           Link(BmpOutput), "단색 BMP 파일을 CAT 데이타 전환"),
      Work("Upload/ImageUploadSingle", RUN_INTERFACE_CAT_SET, false, kInputs_IU, kNoRule,
           Framed(ImageUploadSingle), Framed(),
           "이미지 업로드#GuideSeparator#\r\n"
           "프리스타일 전표 인쇄시 필요한 고정 이미지 파일을 미리 CAT 단말기에 저장하는 기능입니다."),
      Work("Upload/ImageUploadMulti", RUN_INTERFACE_CAT_SET, false, kInputs_IN, kNoRule,
           Framed(ImageUploadMulti), Framed(),
           "이미지 업로드#GuideSeparator#\r\n"
           "프리스타일 전표 인쇄시 필요한 고정 이미지 파일 다수를 미리 CAT 단말기에 저장하는 기능입니다."),
      Work("Util/HexToAscii", RUN_INTERFACE_CAT_HEX_TO_ASCII, true, kHexInputs, kNoComparison, Link(HexInput),
           Link(HexOutput),
           "Hex Array/String 을 Ascii String 값으로 변환#GuideSeparator#\r\n"
           "Free-Style 인쇄의 문자입력을 쉽게 하고자 추가된 기능이다.\r\n"
           "(입력을 Hex 스타일의 Ascii 값으로 받으므로.)"),
      Work("Util/SearchCAT", RUN_INTERFACE_CAT_SEARCH_CAT, true, kSearchInputs, kNoComparison,
           Link(SearchInput), Link(SearchOutput),
           "CAT 단말기 연결 포트 찾기#GuideSeparator#\r\n"
           "각 포트에 단말기 확인 명령을 보내서 응답이 오는지 확인한다."),
      Work("RurezaruRizi_Tell/CreditAuth_D6", RUN_INTERFACE_CAT_SET, true, kInputs_D6, kResponseCode,
           Framed(CardRequestCredit), Framed(TransactionResponseCredit),
           "단말기 네트워크를 이용하는, 신용 승인 거래"),
      Work("RurezaruRizi_Tell/CreditCancel_D7", RUN_INTERFACE_CAT_SET, true, kInputs_D7, kResponseCode,
           Framed(CardRequestCredit), Framed(TransactionResponseCredit),
           "단말기 네트워크를 이용하는, 신용 취소 거래"),
      Work("RurezaruRizi_Tell/CreditAuth_JCB_D8", RUN_INTERFACE_CAT_SET, true, kInputs_D8, kResponseCode,
           Framed(CardRequestCredit), Framed(TransactionResponseCredit),
           "단말기 네트워크를 이용하는, 신용 승인 거래 (JCB, UnionPay)"),
      Work("RurezaruRizi_Tell/CreditCancel_JCB_D9", RUN_INTERFACE_CAT_SET, true, kInputs_D9, kResponseCode,
           Framed(CardRequestCredit), Framed(TransactionResponseCredit),
           "단말기 네트워크를 이용하는, 신용 취소 거래 (JCB, UnionPay)"),
      Work("RurezaruRizi_Tell/CashReceiptAuth_K6", RUN_INTERFACE_CAT_SET, true, kInputs_K6, kResponseCode,
           Framed(CardRequestCashReceipt), Framed(TransactionResponseCashReceipt),
           "단말기 네트워크를 이용하는, 현금영수증 승인 거래"),
      Work("RurezaruRizi_Tell/CashReceiptCancel_K7", RUN_INTERFACE_CAT_SET, true, kInputs_K7, kResponseCode,
           Framed(CardRequestCashReceipt), Framed(TransactionResponseCashReceipt),
           "단말기 네트워크를 이용하는, 현금영수증 취소 거래"),
      Work("RurezaruRizi_Tell/PointInquiry_MQ", RUN_INTERFACE_CAT_SET, true, kInputs_MQ, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, 포인트 조회 거래"),
      Work("RurezaruRizi_Tell/PointSaveAuth_M1", RUN_INTERFACE_CAT_SET, true, kInputs_M1, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, 포인트 적립 거래#GuideSeparator#\r\n"
           " - 주의: Point Card Type(Point 카드 구분) 에 따라서 할인 또는 사용 으로 동작할 수 있습니다."),
      Work("RurezaruRizi_Tell/PointSaveCancel_M2", RUN_INTERFACE_CAT_SET, true, kInputs_M2, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, 포인트 적립 취소 거래"),
      Work("RurezaruRizi_Tell/PointSaveAuth_MS", RUN_INTERFACE_CAT_SET, true, kInputs_MS, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, OCB 포인트 적립 거래"),
      Work("RurezaruRizi_Tell/PointSaveCancel_MR", RUN_INTERFACE_CAT_SET, true, kInputs_MR, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, OCB 포인트 적립 취소 거래"),
      Work("RurezaruRizi_Tell/PointUseAuth_M3", RUN_INTERFACE_CAT_SET, true, kInputs_M3, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, 포인트 사용 거래"),
      Work("RurezaruRizi_Tell/PointUseCancel_M4", RUN_INTERFACE_CAT_SET, true, kInputs_M4, kResponseCode,
           Framed(PointRequest), Framed(TransactionResponsePoint),
           "단말기 네트워크를 이용하는, 포인트 사용 취소 거래"),
      Work("RurezaruRizi_Tell/CashIC_Purchase_A1", RUN_INTERFACE_CAT_SET, true, kInputs_A1, kResponseCode,
           Framed(CashICRequest), Framed(CashICResponse), "단말기 네트워크를 이용하는, 현금IC 구매 거래"),
      Work("RurezaruRizi_Tell/CashIC_PurchaseInquiry_A3", RUN_INTERFACE_CAT_SET, true, kInputs_A3,
           kResponseCode, Framed(CashICRequest), Framed(CashICResponse),
           "단말기 네트워크를 이용하는, 현금IC 구매 결과 조회 거래"),
      Work("RurezaruRizi_Tell/CashIC_Refund_A2", RUN_INTERFACE_CAT_SET, true, kInputs_A2, kResponseCode,
           Framed(CashICRequest), Framed(CashICResponse), "단말기 네트워크를 이용하는, 현금IC 환불 거래"),
      Work("RurezaruRizi_Tell/CashIC_RefundInquiry_A4", RUN_INTERFACE_CAT_SET, true, kInputs_A4,
           kResponseCode, Framed(CashICRequest), Framed(CashICResponse),
           "단말기 네트워크를 이용하는, 현금IC 환불 결과 조회 거래"),
      Work("RurezaruRizi_Tell/CashIC_BalanceInquiry_A5", RUN_INTERFACE_CAT_SET, true, kInputs_A5,
           kResponseCode, Framed(CashICRequest), Framed(CashICResponse),
           "단말기 네트워크를 이용하는, 현금IC 잔액 조회 거래"),
      Work("RurezaruRizi_Tell/CATDataDownload_DL", RUN_INTERFACE_CAT_SET, true, kInputs_DL, kResponseCode,
           Framed(DownloadRequest), Framed(DownloadResponse),
           "단말기 네트워크를 이용하는, 복수 사업자 CAT Data Download 기능"),
  };
  // The span takes its length from the array, so a new row needs no count to be updated. It stays
  // valid because the array is static.
  return works;
}

} // namespace zeb::catalogue
