// Frame layouts of the terminal works. Rows read like the layout tables:
// index, key, label (empty where it is the key itself), option code,
// length, guide text.
#include <algorithm>
#include <array>
#include <cstddef>

#include "catalogue/CAT_Catalogue.h"

namespace {

template <std::size_t N> constexpr std::array<SRunFields, N> Layout(const SRunFields (&rows)[N]) {
  std::array<SRunFields, N> fields{};
  for (std::size_t i = 0; i < N; ++i) {
    fields[i] = rows[i];
    if (*fields[i].szLabel == '\0') fields[i].szLabel = fields[i].szKey;
  }
  return fields;
}

template <std::size_t N, std::size_t M>
constexpr std::array<SRunFields, N + M> Concat(const std::array<SRunFields, N>& first,
                                               const std::array<SRunFields, M>& second) {
  std::array<SRunFields, N + M> fields{};
  std::copy(first.begin(), first.end(), fields.begin());
  std::copy(second.begin(), second.end(), fields.begin() + N);
  return fields;
}

// The one field in which related layouts differ.
struct SFieldName {
  const char* szKey;
  const char* szLabel;
  const char* szDescription;
};

// ---- Guide texts ----

constexpr const char* kStx =
    "전문의 시작.\r\n첫 STX 부터 LRC 까지 하나의 전문은 2초 이내에 완료 되어야 한다.";
constexpr const char* kEtx = "전문 데이터의 끝. 다음 바이트가 LRC 이다.";
constexpr const char* kLrc = "STX 다음 바이트부터 ETX 까지 모든 바이트를 XOR 한 값에 0x20 을 OR 한 값.\r\n"
                             "(STX 와 LRC 자신은 계산에 포함하지 않는다.)";
constexpr const char* kLastFS =
    "마지막 FS.\r\n"
    "프로토콜 호환 규칙 : 새 버전은 필드를 더 보낼 수 있으며, 받는 쪽이 모르는 필드는 "
    "무시한다.\r\n"
    "옛 버전은 필드를 덜 보낼 수 있으며, 빠진 필드는 기본값으로 처리한다.";

constexpr const char* kNak = "수신측에서 데이터 분석에 에러로 판단하여 데이터를 다시 요청한다.";
constexpr const char* kNakResult = "NAK 에 의해 다시 전송된 데이터";
constexpr const char* kDle = "CAT 에서 취소(종료)";
constexpr const char* kUserCancel = "DLE 3개를 연속으로 보내면 POS 에서 취소한다.";
constexpr const char* kEot = "CAT 에서 완료(종료)";
constexpr const char* kEnq = "준비 상태 요청";
constexpr const char* kAck = "ENQ 에 대한 유일한 정상 응답. ACK 이외의 응답은 오류이다.";
constexpr const char* kDleMessage = "CAT 에서 DLE 발생 시 추가로 전송하는 오류 메시지";

constexpr const char* kDataSize = "DATA 의 바이트 수 (DATA 로부터 계산된다)";
constexpr const char* kFreeStyleData =
    "인쇄 데이터 (HEX 문자열)\r\n"
    "제어 문자\r\n"
    " 0x0A : 줄 바꿈\r\n"
    " 0x0E : 가로 확대\r\n"
    " 0x0B : 세로 확대\r\n"
    " 0x0C : 밑줄\r\n"
    " 0x0D : 초기화 (앞의 제어 취소)\r\n"
    " 0x0F : 작은 글씨\r\n"
    " 0x10 : 반전\r\n"
    " 0x11 : 용지 자름\r\n"
    " 0x12 : 가운데 정렬\r\n"
    " 0x13 : 오른쪽 정렬\r\n"
    " 0x14 : 왼쪽 정렬\r\n"
    " 0x15 : 서명 이미지\r\n"
    " 0x16 : 바코드 이미지\r\n"
    " 0x17 : 일반 이미지\r\n"
    " 0x18 : 바코드 데이터 (code93)\r\n"
    " 0x19 : 바코드 데이터 (code39)\r\n"
    " 0x1D : 바코드 데이터 (code128)\r\n"
    " 0x1C : 이미지 업로드(다수)로 저장한 이미지\r\n"
    " 0x1F + 0x20 이상의 1바이트 : 확장 제어\r\n"
    "   0x1F 0x20 : 단말기 마지막 거래의 서명 인쇄, 뒤에 그 거래의 승인번호 20자리 (좌정렬, Space 채움)\r\n"
    "인쇄 데이터는 0x20 ~ 0x7E 와 한글이다.\r\n"
    "제어 문자가 없으면 작은 글씨, 왼쪽 정렬로 인쇄한다.\r\n"
    "제어 문자는 최대 9개까지 연속할 수 있다.\r\n"
    "제어 문자 뒤의 파라메터\r\n"
    " 0x15, 0x17 : 폭, 높이 (각 2바이트, Little Endian), X 위치 dot (2바이트, Little Endian), "
    "길이 4자리 (0000 ~ 4087), 길이 만큼의 데이터 (0x20 ~ 0x7E)\r\n"
    " 0x16 : 높이 (2바이트, Little Endian), 길이 4자리, 데이터\r\n"
    " 0x18, 0x19, 0x1D : 길이 4자리, 바코드 문자\r\n"
    " 0x1C : X 위치 (2바이트, Big Endian), 도트 비율 1바이트, 이미지 인덱스 2자리\r\n"
    "0x16, 0x17 의 길이가 0000 이면 단말기에 저장된 이미지를 인쇄한다 "
    "(0x17 은 이미지 업로드(단일)로 저장한 이미지). 저장된 이미지가 없으면 인쇄하지 않는다.";
constexpr const char* kEpsonData = "Epson 프린터 형식의 인쇄 데이터 (HEX 문자열)";

constexpr const char* kCardNumber = "카드 번호 ('=' 이전 까지만 사용)";
constexpr const char* kSignMessage = "서명 화면에 표시되는 메시지 (Msg 1 ~ Msg 4 가 각각 한 줄)";
constexpr const char* kLcdType = "G : 그래픽, C : 문자";
constexpr const char* kDefineFunction = "SP : 사인패드 + PIN 패드, PP : PIN 패드";
constexpr const char* kHashData = "서명 데이터의 해쉬 값 (MAC)";
constexpr const char* kSignData = "압축, 암호화, Escape 처리된 서명 데이터";

constexpr const char* kHexKey = "HEX 문자열. POS 에 없으면 공란으로 둔다.";
constexpr const char* kPinKind =
    "PIN 종류\r\n"
    " 0 : 비밀번호 (암호화)\r\n"
    " 1 : 계좌번호\r\n"
    " 2 : 주민등록번호 또는 휴대폰번호\r\n"
    " 3 : EMV PIN (암호화)\r\n"
    " 4 : 기타\r\n"
    "PIN 종류에 따라 CAT ID, KEY Index, TPK Data, Card Data 의 사용 여부가 정해진다.";
constexpr const char* kPinMessage = "PIN 입력 화면에 표시되는 메시지";
constexpr const char* kPinBlock = "HEX 문자열. 암호화하지 않는 PIN 종류이면 가변길이 일반 문자열.";

constexpr const char* kBmpFile = "단색 BMP 파일의 경로 + 이름 (최대 256 x 128 x 1)";
constexpr const char* kBmpSize = "Size : Width(hex data len) + Height(hex data len) + Data(hex data len)";
constexpr const char* kImageSize = "Width 부터 이미지 데이터 끝까지의 크기";
constexpr const char* kImageIndex = "프리스타일 인쇄에서 사용하는 이미지 인덱스 (제어 문자 0x1C)";
constexpr const char* kSearchLimit = "찾을 최대 포트 번호";

constexpr const char* kBusinessNumber = "가맹점 사업자 번호.\r\n"
                                        "단말기에 등록된 사업자 번호와 다르면 단말기가 오류로 응답한다.";
constexpr const char* kTotalAmount = "총 거래금액.\r\n"
                                     "거래금액 = 봉사료 + 세금 + 과세 + 비과세\r\n"
                                     "예) 12000 = 1000 + 1000 + 10000 + 0";
constexpr const char* kAmountPart = "거래금액의 구성 금액 (거래금액 = 봉사료 + 세금 + 과세 + 비과세)";
constexpr const char* kPointAmount = "적립 : 구매 금액, 사용 : 포인트 점수, 조회 : 사용하지 않음";
constexpr const char* kOriginalNumber = "취소할 거래의 원 승인번호. 승인 거래는 공란.";
constexpr const char* kOriginalDate = "취소할 거래의 원 승인일자 (YYYYMMDD). 승인 거래는 공란.";
constexpr const char* kReceiptPrintFlag = "1 : 단말기가 전표를 출력한 뒤 POS 로 데이터를 업로드한다.\r\n"
                                          "2 : POS 로 업로드가 실패한 경우에만 단말기가 전표를 출력한다.\r\n"
                                          "단말기의 POS 전표 출력 설정이 켜져 있을 때만 유효하다.";
constexpr const char* kUserData = "사용자 코드 4자리 + 자유 데이터";
constexpr const char* kCancelReason = "신용 거래는 사용하지 않는다.\r\n"
                                      "현금영수증 : 1 거래취소, 2 오류발급, 3 기타";
constexpr const char* kSelectCatId = "단말기를 함께 쓰는 복수 사업자 중 한 사업자의 단말기 번호.\r\n"
                                     "공란이면 사업자 번호가 대표 가맹점과 같을 때 진행한다.\r\n"
                                     "입력하면 사업자 번호와 단말기 번호가 CAT Data Download 로 받은 정보와 "
                                     "일치해야 한다.";
constexpr const char* kCashReceiptType = "00 : 소득공제 (소비자)\r\n"
                                         "01 : 지출증빙 (사업자)\r\n"
                                         "99 : 자진발급";
constexpr const char* kCashICType = "00 : 일반 거래\r\n"
                                    "01 : 간소화 거래 (PIN 입력 없음)";
constexpr const char* kPointTransactionType = "적립 : 01 현금, 02 신용, 03 체크, 04 자사, 05 기타\r\n"
                                              "사용 : 1 결제, 2 선물 (공란이면 1)";
constexpr const char* kPointCardType =
    "Point 카드 구분 (적립 / 할인 / 사용 / 조회 가능한 업무)\r\n"
    "01 : OCB(캐쉬백) - MS/MR, M1/M2 / M5/M6 / M3/M4 / MQ\r\n"
    "02 : 기타 포인트 카드사(SK, KT, LG) - 할인 M1/M2, 조회 MQ\r\n"
    "03 : 보너스 포인트 - 조회 MQ\r\n"
    "04 : OK 캐쉬백 플래티늄 서비스 (스피드메이트 가맹점 전용) - 조회 MQ\r\n"
    "06 : 로또 캐쉬백 - 조회 MQ\r\n"
    "mt : 복합 거래 - 조회 MQ\r\n"
    "nt : 복합 거래 (하나SK 더블 할인) - 조회 MQ\r\n"
    "ot : 복합 사용 거래 - 조회 MQ\r\n"
    "sp : 스퀘어원 포인트 - 조회 MQ\r\n"
    "bo : 본 포인트 - 적립 M1/M2, 사용 M3/M4, 조회 MQ\r\n"
    "VM : Velmora 통합 포인트 - 적립 M1/M2, 사용 M3/M4, 조회 MQ\r\n"
    "OH : OH 포인트 - 조회 MQ\r\n"
    "SK : SKT 멤버쉽 - 할인 M1/M2, 조회 MQ\r\n"
    "KT : KTF 멤버쉽 - 할인 M1/M2, 조회 MQ\r\n"
    "LG : LGT 멤버쉽 - 할인 M1/M2, 조회 MQ\r\n"
    "ET : 기타 이동통신사 - 조회 MQ\r\n"
    "MT : 모빌리언스 (휴대폰 결제) - 조회 MQ\r\n"
    "NF : NFC 쿠폰 - 조회 MQ";

constexpr const char* kResponseCode = "정상 : 0000";
constexpr const char* kMaskedCard = "마스킹된 카드 번호";
constexpr const char* kAuthorizationDate = "승인일시 (YYYYMMDDhhmmss)";
constexpr const char* kIssuerAcquirer =
    "발급사 / 매입사 코드 (2자리). 매입사별 발급사\r\n"
    " BC(01) : BC 01, 광주 23, 전북 24, 수협 11, 평화 14, 씨티(한미) 13, "
    "씨티(구 한미) 15, 신세계 30, 제주 22, 신협 17, 은련 18\r\n"
    " 국민(07) : 국민 07, 농협 12\r\n"
    " 농협(12) : 농협 12\r\n"
    " 외환(08) : 외환 08, 하나 27\r\n"
    " 하나(27) : 하나 27\r\n"
    " 삼성(03) : 삼성 03\r\n"
    " 신한(02) : 신한 02, 조흥 25\r\n"
    " 현대(04) : 현대 04\r\n"
    " 롯데(05) : 롯데 05, 롯데 19\r\n"
    " 해외 JCB, VISA, MASTER : 09 (신한, 삼성, 현대, 롯데, 하나SK, 국민, 농협 매입)";
constexpr const char* kDdcFlag = "D(0x44) : DDC\r\n"
                                 "E(0x45) : EDC (BC DDC)\r\n"
                                 "' '(0x20) : EDI";
constexpr const char* kDisplay =
    "거래 실패 시 화면에 표시할 문구.\r\n실패 시 POS 는 응답코드와 화면표시를 읽는다.";
constexpr const char* kSignedPoints = "부호 + 포인트";
constexpr const char* kNotification = "알림 (28자 4줄)";
constexpr const char* kCashReceiptNumber = "포인트와 현금영수증 복합 거래에서만 설정된다.";
constexpr const char* kNoSignature = "서명이 없으면 공란.";
constexpr const char* kSignImageKey = "서명이 없으면 공란. HEX 문자열.";
constexpr const char* kCardSerial = "카드 일련번호 (모바일 결제는 UICC ID)";
constexpr const char* kBalance = "잔액";
constexpr const char* kCashICOriginalDate =
    "원 승인일자 (YYYYMMDD). 구매 결과 조회, 환불, 환불 결과 조회에서만 사용한다.";
constexpr const char* kCashICOriginalNumber =
    "원 IC 거래고유번호. 구매 결과 조회, 환불, 환불 결과 조회에서만 사용한다.";

constexpr SFieldName kInstallmentPeriod{"Installment Period", "할부기간", ""};
constexpr SFieldName kCashReceiptTransactionType{"Transaction Type", "거래종류", kCashReceiptType};
constexpr SFieldName kPointTransactionTypeName{"Point Transaction Type", "Point 거래 구분",
                                               kPointTransactionType};

// ---- Common header and tail ----

constexpr auto kHeader = Layout({
    {1, "STX", "", 1, 1, kStx},
    {2, "Work Type", "업무구분", 58, 2, ""},
});

constexpr auto kTail = Layout({
    {1, "ETX", "", 2, 1, kEtx},
    {2, "LRC", "", 44, 1, kLrc},
});

// ---- Link-level bodies ----

constexpr auto kNakBody = Layout({{1, "NAK", "", 7, 1, kNak}});
constexpr auto kNakResultBody = Layout({{1, "NAK Result", "", 67, 4096, kNakResult}});
constexpr auto kDleBody = Layout({{1, "DLE", "", 6, 1, kDle}});
constexpr auto kUserCancelBody = Layout({
    {1, "DLE1", "", 6, 1, kUserCancel},
    {2, "DLE2", "", 6, 1, kUserCancel},
    {3, "DLE3", "", 6, 1, kUserCancel},
});
constexpr auto kEotBody = Layout({{1, "EOT", "", 3, 1, kEot}});
constexpr auto kEnqBody = Layout({{1, "ENQ", "", 4, 1, kEnq}});
constexpr auto kAckBody = Layout({{1, "ACK", "", 5, 1, kAck}});

constexpr auto kDleMessageFrame = Layout({
    {1, "STX", "", 1, 1, kStx},
    {2, "Work Type", "업무구분", 58, 2, ""},
    {3, "FS1", "", 11, 1, ""},
    {4, "DLE Message", "DLE 메시지", 63, 1024, kDleMessage},
    {5, "FS2", "", 11, 1, ""},
    {6, "ETX", "", 2, 1, kEtx},
    {7, "LRC", "", 44, 1, kLrc},
});

// ---- Printing ----

constexpr auto kFreeStylePrint = Layout({
    {1, "DATA SIZE", "", 54, 4, kDataSize},
    {2, "DATA", "", 67, 8192, kFreeStyleData},
});

constexpr auto kEpsonPrint = Layout({
    {1, "DATA SIZE", "", 54, 4, kDataSize},
    {2, "DATA", "", 67, 4096, kEpsonData},
});

// ---- Signature and PIN ----

constexpr auto kSignRequest = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "CAT ID", "단말기번호", 58, 8, ""},
    {3, "Transaction Serial Number", "거래일련번호", 58, 6, ""},
    {4, "Card Data", "신분정보", 42, 21, kCardNumber},
    {5, "FS2", "", 11, 1, ""},
    {6, "Msg 1", "메시지 1", 63, 16, kSignMessage},
    {7, "FS3", "", 11, 1, ""},
    {8, "Msg 2", "메시지 2", 63, 16, kSignMessage},
    {9, "FS4", "", 11, 1, ""},
    {10, "Msg 3", "메시지 3", 63, 16, kSignMessage},
    {11, "FS5", "", 11, 1, ""},
    {12, "Msg 4", "메시지 4", 63, 16, kSignMessage},
    {13, "FS6", "", 11, 1, kLastFS},
});

constexpr auto kSignResponse = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "LCD Type", "", 58, 1, kLcdType},
    {3, "Define Function", "", 58, 2, kDefineFunction},
    {4, "Model No", "", 58, 3, ""},
    {5, "SW Version", "", 58, 2, ""},
    {6, "Compress Method", "", 58, 2, ""},
    {7, "FS2", "", 11, 1, ""},
    {8, "Hash Data", "", 63, 32, kHashData},
    {9, "FS3", "", 11, 1, ""},
    {10, "Sign Data", "Sign 데이터", 67, 1536, kSignData},
    {11, "FS4", "", 11, 1, kLastFS},
});

constexpr auto kPinRequest = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "CAT ID", "단말기번호", 58, 8, ""},
    {3, "FS2", "", 11, 1, ""},
    {4, "KEY Index", "", 63, 2, kHexKey},
    {5, "FS3", "", 11, 1, ""},
    {6, "TPK Data", "", 63, 32, kHexKey},
    {7, "FS4", "", 11, 1, ""},
    {8, "Card Data", "신분정보", 42, 37, kCardNumber},
    {9, "FS5", "", 11, 1, ""},
    {10, "PIN Kind", "", 63, 2, kPinKind},
    {11, "FS6", "", 11, 1, ""},
    {12, "Msg 1", "메시지 1", 63, 16, kPinMessage},
    {13, "FS7", "", 11, 1, ""},
    {14, "Msg 2", "메시지 2", 63, 16, kPinMessage},
    {15, "FS8", "", 11, 1, kLastFS},
});

constexpr auto kPinResponse = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "KEY Index", "", 63, 2, kHexKey},
    {3, "FS2", "", 11, 1, ""},
    {4, "PIN Block", "", 63, 16, kPinBlock},
    {5, "FS3", "", 11, 1, kLastFS},
});

// ---- Utilities and image upload ----

constexpr auto kBmpInput = Layout({{1, "BMP File", "", 63, 1024, kBmpFile}});

constexpr auto kBmpOutput = Layout({
    {1, "Size", "", 63, 10, kBmpSize},
    {2, "FS1", "", 11, 1, ""},
    {3, "Width", "", 63, 10, ""},
    {4, "FS2", "", 11, 1, ""},
    {5, "Height", "", 63, 10, ""},
    {6, "FS3", "", 11, 1, ""},
    {7, "ImageData", "", 63, 8192, ""},
    {8, "FS4", "", 11, 1, ""},
});

constexpr auto kImageUploadSingle = Layout({
    {1, "Size", "", 60, 4, kImageSize},
    {2, "Width", "", 56, 2, ""},
    {3, "Height", "", 56, 2, ""},
    {4, "ImageData", "", 67, 4096, ""},
});

constexpr auto kImageUploadMulti = Layout({
    {1, "Index", "", 60, 2, kImageIndex},
    {2, "FS1", "", 11, 1, ""},
    {3, "Size", "", 60, 4, kImageSize},
    {4, "Width", "", 56, 2, ""},
    {5, "Height", "", 56, 2, ""},
    {6, "ImageData", "", 67, 4096, ""},
});

constexpr auto kHexInput = Layout({
    {1, "Hex", "", 64, 40960, ""},
    {2, "FS1", "", 11, 1, ""},
    {3, "HexLen", "", 63, 4, ""},
});

constexpr auto kHexOutput = Layout({
    {1, "Ascii", "", 63, 81920, ""},
    {2, "FS1", "", 11, 1, ""},
    {3, "AsciiLen", "", 63, 4, ""},
    {4, "FS2", "", 11, 1, ""},
});

constexpr auto kSearchInput = Layout({{1, "Limit", "", 63, 3, kSearchLimit}});

constexpr auto kSearchOutput = Layout({
    {1, "Port", "", 63, 10, ""},
    {2, "FS1", "", 11, 1, ""},
    {3, "Baudrate", "", 63, 10, ""},
    {4, "FS2", "", 11, 1, ""},
});

// ---- Network transactions ----

// Index 4 is the installment period (credit) or the transaction type
// (cash receipt).
constexpr auto CardRequest(SFieldName kind) {
  return Layout({
      {1, "FS1", "", 11, 1, ""},
      {2, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
      {3, "FS2", "", 11, 1, ""},
      {4, kind.szKey, kind.szLabel, 63, 2, kind.szDescription},
      {5, "FS3", "", 11, 1, ""},
      {6, "Transaction Amount", "거래금액", 63, 10, kTotalAmount},
      {7, "FS4", "", 11, 1, ""},
      {8, "Service Amount", "봉사료", 63, 9, kAmountPart},
      {9, "FS5", "", 11, 1, ""},
      {10, "Tax Amount", "세금", 60, 9, kAmountPart},
      {11, "Taxable Amount", "과세", 60, 9, kAmountPart},
      {12, "Non-Taxable Amount", "비과세", 60, 9, kAmountPart},
      {13, "FS6", "", 11, 1, ""},
      {14, "Original Authorization Number", "원 승인번호", 63, 12, kOriginalNumber},
      {15, "FS7", "", 11, 1, ""},
      {16, "Original Authorization Date", "원 승인일자", 63, 8, kOriginalDate},
      {17, "FS8", "", 11, 1, ""},
      {18, "Receipt Print Flag", "전표출력 FLAG", 63, 1, kReceiptPrintFlag},
      {19, "FS9", "", 11, 1, ""},
      {20, "User Data", "사용자데이터", 63, 36, kUserData},
      {21, "FS10", "", 11, 1, ""},
      {22, "Cancel Reason", "취소사유", 63, 1, kCancelReason},
      {23, "FS11", "", 11, 1, ""},
      {24, "Select CAT ID", "복수 사업자 단말기 번호 선택", 63, 8, kSelectCatId},
      {25, "FS12", "", 11, 1, kLastFS},
  });
}

// Index 8 is the installment period, the transaction type or the point
// transaction type. The credit works add the signature fields after FS27.
constexpr auto TransactionResponse(SFieldName kind, const char* szLastFS) {
  return Layout({
      {1, "FS1", "", 11, 1, ""},
      {2, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
      {3, "FS2", "", 11, 1, ""},
      {4, "Response Code", "응답코드", 63, 4, kResponseCode},
      {5, "FS3", "", 11, 1, ""},
      {6, "Card Data", "신분정보", 43, 37, kMaskedCard},
      {7, "FS4", "", 11, 1, ""},
      {8, kind.szKey, kind.szLabel, 63, 2, kind.szDescription},
      {9, "FS5", "", 11, 1, ""},
      {10, "Authorization Date", "승인일자", 63, 14, kAuthorizationDate},
      {11, "FS6", "", 11, 1, ""},
      {12, "Original Authorization Date", "원 승인일자", 63, 8, kOriginalDate},
      {13, "FS7", "", 11, 1, ""},
      {14, "Transaction Amount", "거래금액", 63, 10, ""},
      {15, "FS8", "", 11, 1, ""},
      {16, "Authorization Number", "승인번호", 63, 12, ""},
      {17, "FS9", "", 11, 1, ""},
      {18, "Issuer Code", "발급사코드", 63, 3, kIssuerAcquirer},
      {19, "FS10", "", 11, 1, ""},
      {20, "Merchant Number", "가맹점번호", 63, 15, ""},
      {21, "FS11", "", 11, 1, ""},
      {22, "DDC Flag", "", 63, 1, kDdcFlag},
      {23, "FS12", "", 11, 1, ""},
      {24, "Notice", "", 63, 20, ""},
      {25, "FS13", "", 11, 1, ""},
      {26, "Acquirer Code", "매입사코드", 63, 3, kIssuerAcquirer},
      {27, "FS14", "", 11, 1, ""},
      {28, "Display", "화면표시", 63, 67, kDisplay},
      {29, "FS15", "", 11, 1, ""},
      {30, "Point Customer Name", "포인트 고객명", 63, 10, ""},
      {31, "FS16", "", 11, 1, ""},
      {32, "Point Title Type", "포인트 타이틀 구분", 63, 2, ""},
      {33, "FS17", "", 11, 1, ""},
      {34, "Point Add", "적립포인트", 63, 10, kSignedPoints},
      {35, "FS18", "", 11, 1, ""},
      {36, "Point Usable", "가용포인트", 63, 10, kSignedPoints},
      {37, "FS19", "", 11, 1, ""},
      {38, "Point Save", "누적포인트", 63, 10, kSignedPoints},
      {39, "FS20", "", 11, 1, ""},
      {40, "Point Merchant", "가맹점포인트", 63, 10, kSignedPoints},
      {41, "FS21", "", 11, 1, ""},
      {42, "Notification", "알림", 63, 112, kNotification},
      {43, "FS22", "", 11, 1, ""},
      {44, "Cash Receipt Authorization Number", "현금영수증승인번호", 63, 12, kCashReceiptNumber},
      {45, "FS23", "", 11, 1, ""},
      {46, "Cash Receipt Notice", "Cash현금영수증 알림", 63, 56, ""},
      {47, "FS24", "", 11, 1, ""},
      {48, "CAT ID", "단말기번호", 63, 12, ""},
      {49, "FS25", "", 11, 1, ""},
      {50, "Issuer Name", "발급사명", 63, 16, ""},
      {51, "FS26", "", 11, 1, ""},
      {52, "Acquirer Name", "매입사명", 63, 16, ""},
      {53, "FS27", "", 11, 1, szLastFS},
  });
}

constexpr auto kCreditSignature = Layout({
    {54, "Sign Compress Method", "Sign 압축방식", 63, 2, kNoSignature},
    {55, "FS28", "", 11, 1, ""},
    {56, "Sign MAC Value", "Sign 해쉬 값", 63, 32, kNoSignature},
    {57, "FS29", "", 11, 1, ""},
    {58, "Sign Data", "Sign 데이터", 67, 1536, kNoSignature},
    {59, "FS30", "", 11, 1, ""},
    {60, "Sign Image Create Key", "", 63, 16, kSignImageKey},
    {61, "FS31", "", 11, 1, kLastFS},
});

constexpr auto kCardRequestCredit = CardRequest(kInstallmentPeriod);
constexpr auto kCardRequestCashReceipt = CardRequest(kCashReceiptTransactionType);
constexpr auto kTransactionResponseCredit =
    Concat(TransactionResponse(kInstallmentPeriod, ""), kCreditSignature);
constexpr auto kTransactionResponseCashReceipt = TransactionResponse(kCashReceiptTransactionType, kLastFS);
constexpr auto kTransactionResponsePoint = TransactionResponse(kPointTransactionTypeName, kLastFS);

constexpr auto kPointRequest = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
    {3, "FS2", "", 11, 1, ""},
    {4, "Point Transaction Type", "Point 거래 구분", 63, 2, kPointTransactionType},
    {5, "FS3", "", 11, 1, ""},
    {6, "Transaction Amount", "거래금액", 63, 10, kPointAmount},
    {7, "FS4", "", 11, 1, ""},
    {8, "Original Authorization Number", "원 승인번호", 63, 12, kOriginalNumber},
    {9, "FS5", "", 11, 1, ""},
    {10, "Original Authorization Date", "원 승인일자", 63, 8, kOriginalDate},
    {11, "FS6", "", 11, 1, ""},
    {12, "Point Card Type", "Point 카드 구분", 63, 2, kPointCardType},
    {13, "FS7", "", 11, 1, ""},
    {14, "Goods Code", "상품 코드", 63, 4, ""},
    {15, "FS8", "", 11, 1, ""},
    {16, "Receipt Print Flag", "전표출력 FLAG", 63, 1, kReceiptPrintFlag},
    {17, "FS9", "", 11, 1, ""},
    {18, "User Data", "사용자데이터", 63, 36, kUserData},
    {19, "FS10", "", 11, 1, ""},
    {20, "Select CAT ID", "복수 사업자 단말기 번호 선택", 63, 8, kSelectCatId},
    {21, "FS11", "", 11, 1, kLastFS},
});

constexpr auto kCashICRequest = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
    {3, "FS2", "", 11, 1, ""},
    {4, "Transaction Type", "거래종류", 63, 2, kCashICType},
    {5, "FS3", "", 11, 1, ""},
    {6, "Original Authorization Date", "원 승인일자", 63, 8, kCashICOriginalDate},
    {7, "FS4", "", 11, 1, ""},
    {8, "Original IC Transaction Unique Number", "원 IC거래고유번호", 63, 13, kCashICOriginalNumber},
    {9, "FS5", "", 11, 1, ""},
    {10, "Transaction Amount", "거래금액", 63, 9, ""},
    {11, "FS6", "", 11, 1, ""},
    {12, "Receipt Print Flag", "전표출력 FLAG", 63, 1, kReceiptPrintFlag},
    {13, "FS7", "", 11, 1, ""},
    {14, "Select CAT ID", "복수 사업자 단말기 번호 선택", 63, 8, kSelectCatId},
    {15, "FS8", "", 11, 1, kLastFS},
});

constexpr auto kCashICResponse = Layout({
    {1, "FS1", "", 11, 1, ""},        {2, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
    {3, "FS2", "", 11, 1, ""},        {4, "Response Code", "응답코드", 63, 4, kResponseCode},
    {5, "FS3", "", 11, 1, ""},        {6, "Card Serial Number", "카드일련번호", 63, 16, kCardSerial},
    {7, "FS4", "", 11, 1, ""},        {8, "Merchant Acquirer Code", "IC매입기관코드", 63, 3, ""},
    {9, "FS5", "", 11, 1, ""},        {10, "Merchant Acquirer Name", "IC매입기관명", 63, 16, ""},
    {11, "FS6", "", 11, 1, ""},       {12, "IC Issuer Code", "IC발급기관코드", 63, 3, ""},
    {13, "FS7", "", 11, 1, ""},       {14, "IC Issuer Name", "IC발급기관명", 63, 16, ""},
    {15, "FS8", "", 11, 1, ""},       {16, "IC Authorization Date", "IC승인일시", 63, 14, ""},
    {17, "FS9", "", 11, 1, ""},       {18, "IC Balance", "IC잔액", 63, 25, kBalance},
    {19, "FS10", "", 11, 1, ""},      {20, "IC Transaction Unique Number", "IC 거래고유번호", 63, 13, ""},
    {21, "FS11", "", 11, 1, ""},      {22, "Transaction Unique Number", "거래고유번호", 63, 12, ""},
    {23, "FS12", "", 11, 1, ""},      {24, "IC Merchant Control Number", "IC가맹점관리번호", 63, 15, ""},
    {25, "FS13", "", 11, 1, ""},      {26, "Withdrawal Account Number", "출력용 출금 계좌번호", 63, 20, ""},
    {27, "FS14", "", 11, 1, ""},      {28, "CashIC Random Number", "현금IC 난수 값", 63, 32, ""},
    {29, "FS15", "", 11, 1, ""},      {30, "Display", "화면표시", 63, 64, kDisplay},
    {31, "FS16", "", 11, 1, ""},      {32, "Notice", "", 63, 20, ""},
    {33, "FS17", "", 11, 1, ""},      {34, "Notification", "알림", 63, 112, kNotification},
    {35, "FS18", "", 11, 1, ""},      {36, "CAT ID", "단말기번호", 63, 12, ""},
    {37, "FS19", "", 11, 1, kLastFS},
});

constexpr auto kDownloadRequest = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
    {3, "FS2", "", 11, 1, ""},
    {4, "CAT Serial Number", "단말기 일련번호", 58, 10, ""},
    {5, "FS3", "", 11, 1, kLastFS},
});

constexpr auto kDownloadResponse = Layout({
    {1, "FS1", "", 11, 1, ""},
    {2, "Response Code", "응답코드", 58, 4, kResponseCode},
    {3, "FS2", "", 11, 1, ""},
    {4, "Business Number", "사업자 번호", 58, 10, kBusinessNumber},
    {5, "FS3", "", 11, 1, ""},
    {6, "CAT ID", "단말기번호", 58, 8, ""},
    {7, "FS4", "", 11, 1, ""},
    {8, "Representative Name", "대표자 명", 63, 10, ""},
    {9, "FS5", "", 11, 1, ""},
    {10, "Merchant Name", "가맹점 명", 63, 30, ""},
    {11, "FS6", "", 11, 1, ""},
    {12, "Merchant Address", "가맹점 주소", 63, 40, ""},
    {13, "FS7", "", 11, 1, ""},
    {14, "Merchant Phone Number", "가맹점 전화번호", 63, 12, ""},
    {15, "FS8", "", 11, 1, ""},
    {16, "Agent Phone Number", "대리점 전화번호", 63, 12, ""},
    {17, "FS9", "", 11, 1, kLastFS},
});

} // namespace

namespace zeb::catalogue {

constinit const FieldList Header = kHeader;
constinit const FieldList Tail = kTail;

constinit const FieldList Nak = kNakBody;
constinit const FieldList NakResult = kNakResultBody;
constinit const FieldList Dle = kDleBody;
constinit const FieldList UserCancel = kUserCancelBody;
constinit const FieldList Eot = kEotBody;
constinit const FieldList Enq = kEnqBody;
constinit const FieldList Ack = kAckBody;
constinit const FieldList DleMessage = kDleMessageFrame;

constinit const FieldList FreeStylePrint = kFreeStylePrint;
constinit const FieldList EpsonPrint = kEpsonPrint;
constinit const FieldList SignRequest = kSignRequest;
constinit const FieldList SignResponse = kSignResponse;
constinit const FieldList PinRequest = kPinRequest;
constinit const FieldList PinResponse = kPinResponse;
constinit const FieldList BmpInput = kBmpInput;
constinit const FieldList BmpOutput = kBmpOutput;
constinit const FieldList ImageUploadSingle = kImageUploadSingle;
constinit const FieldList ImageUploadMulti = kImageUploadMulti;
constinit const FieldList HexInput = kHexInput;
constinit const FieldList HexOutput = kHexOutput;
constinit const FieldList SearchInput = kSearchInput;
constinit const FieldList SearchOutput = kSearchOutput;

constinit const FieldList CardRequestCredit = kCardRequestCredit;
constinit const FieldList CardRequestCashReceipt = kCardRequestCashReceipt;
constinit const FieldList TransactionResponseCredit = kTransactionResponseCredit;
constinit const FieldList TransactionResponseCashReceipt = kTransactionResponseCashReceipt;
constinit const FieldList TransactionResponsePoint = kTransactionResponsePoint;
constinit const FieldList PointRequest = kPointRequest;
constinit const FieldList CashICRequest = kCashICRequest;
constinit const FieldList CashICResponse = kCashICResponse;
constinit const FieldList DownloadRequest = kDownloadRequest;
constinit const FieldList DownloadResponse = kDownloadResponse;

} // namespace zeb::catalogue
