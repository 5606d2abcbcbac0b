// Every group and setting of the module, with its default and description.
// The host addresses are installation values given by the build
// (ZEB_PARA_* compile definitions, set from CMake cache variables).
#include "support/DB_ParameterTable.h"

#include "support/DB_Parameter.h"

namespace {

// Shared by the two StateView_Show rows, Equipment and PaymentTerminal, so a change of wording
// reaches both. It fills the description column only: the "true" it quotes is repeated by hand
// here, while the effective default is the "true" in each row, so changing a default means
// changing this text as well. The \r\n makes it a two-line description, the second line telling an
// integrator how to cancel by message: 258 is WM_CHAR (0x102) and 27 is VK_ESCAPE (0x1B). The two
// adjacent literals are joined by the compiler, so the space after the comma has to stay inside
// the first piece.
constexpr const char* kStateViewShow = "상태창 유/무(기본 \"true\")\r\n - 취소 : PostMessage(WM_CHAR(258), "
                                       "VK_ESCAPE(27), 0)";
// Used by the StateView_X rows of both Equipment and PaymentTerminal. The text sets out a
// sentinel: a value below 0 centres the window, while 0 is a real coordinate. Both rows default to
// "-1", so an untouched installation falls in the centring case, and a default of "0" would mean a
// fixed position instead. The StateView_SizeX row has its own text because a negative number there
// stands for the default size, not for centring.
constexpr const char* kStateViewX = "상태창 위치 X 좌표(0 보다 작으면 중앙)";
// Counterpart of kStateViewX for the vertical position, shared by the same two groups and with the
// same rule: "-1", the default in both rows, is below 0 and means centred, whereas "0" is a
// position. It is kept as a separate text because X and Y are separate settings, each with its own
// id and its own stored value. As with X, the threshold is only described here; nothing in the
// table checks or clamps a value.
constexpr const char* kStateViewY = "상태창 위치 Y 좌표(0 보다 작으면 중앙)";

// Parent path of the per-terminal fields, written relative to the root row, without a leading
// backslash. It has to equal the parent and name of the PARA_CATID row joined by a backslash:
// "Common\\POSDownloadInfo" plus "CATID". That row is unusual in having an id of its own and also
// serving as a parent, and its id is 0, so an id must be compared with -1 to recognise a group,
// not tested for being non-zero. The KeyIndex and TPKData rows spell out this path with "\\Pin"
// added, so renaming the component means editing those strings too. In the registry the last
// component gives way to the terminal's CAT ID.
constexpr const char* kCATID = "Common\\POSDownloadInfo\\CATID";
// Parent path of the settings common to the server connections, and of the Test_Server, Server and
// TimeOut groups. It names the Common group inside ZEB_Server, not the top-level "Common" that
// holds the log and signature settings; the names are the same, so only the full path tells them
// apart. For example, this path plus "RealMode" gives ZEB_Server\Common\RealMode below the root.
// Rows one level deeper, such as Connect under "ZEB_Server\\Common\\TimeOut", repeat the whole
// path as a literal, so a change here has to be carried into them by hand.
constexpr const char* kServerCommon = "ZEB_Server\\Common";

// clang-format off
constexpr SParaRow kRows[] = {
  // id                                  parent                               name                           default             description
  {-1,                                   nullptr,                             kParaRootPath,                 "",                 "Velmora Korea 모듈 파라메터"},

  {-1,                                   "",                                  "Common",                      "",                 "ZEB 모듈 공통 파라메터 구분"},
  {PARA_TransactionSerialNumber,         "Common",                            "TransactionSerialNumber",     "1",                "거래 일련 번호"},
  {PARA_LogOption,                       "Common",                            "LogOption",                   "PR.SY.151001.",    "LOG 저장 옵션\r\nPR. : 파라메타\r\nTR. : 송/수신 데이터\r\nSY. : 시스템\r\nER. : 에러"},
  {PARA_LogPeriod,                       "Common",                            "LogPeriod",                   "30",               "LOG 보관 날짜(설정 날짜 이상 경과한 LOG 삭제)"},
  {PARA_SignBMPSavePath,                 "Common",                            "SignBMPSavePath",             "C:\\ZEB_Module\\SignImage.bmp", "서명 이미지 저장 경로 + 이름\r\n기본 값 : C:\\ZEB_Module\\SignImage.bmp"},
  {PARA_StateView_Message,               "Common",                            "StateView_Message",           "",                 "상태창 메시지\r\n(기본 메시지를 덮어쓴다. / ZEB_Creat()에서 초기화)"},
  {PARA_SignKeyA,                        "Common",                            "SignKeyA",                    "",                 "CAT 서명 이미지 키 암호화 DES 키 A(8자리)", true},
  {PARA_SignKeyB,                        "Common",                            "SignKeyB",                    "",                 "CAT 서명 이미지 키 암호화 DES 키 B(8자리)", true},
  {-1,                                   "Common",                            "POSDownloadInfo",             "",                 "ZEB POS Download 정보"},
  {PARA_CATID,                           "Common\\POSDownloadInfo",           "CATID",                       "",                 "CATID POS Download 정보"},
  {PARA_CATID_Version,                   kCATID,                              "Version",                     "",                 "POS Download 할 때 A4/A5 등의 버전"},
  {PARA_CATID_BusinessNumber,            kCATID,                              "BusinessNumber",              "",                 "POS Download 할 때 인증한 사업자 번호"},
  {PARA_CATID_POSSerialNumber,           kCATID,                              "POSSerialNumber",             "",                 "POS Download 할 때 인증한 POS Serial Number"},
  {PARA_CATID_DeveloperInfo,             kCATID,                              "DeveloperInfo",               "",                 "POS Download 할 때의 개발사 정보(initial)"},
  {PARA_CATID_RetailStoreInfo,           kCATID,                              "RetailStoreInfo",             "",                 "POS Download 할 때의 가맹점 정보(initial)"},
  {-1,                                   kCATID,                              "Pin",                         "",                 "부가장비 Pin 입력 암호화 정보"},
  {PARA_CATID_KeyIndex,                  "Common\\POSDownloadInfo\\CATID\\Pin", "KeyIndex",                  "",                 "부가장비 Pin 입력 암호화 Key Index"},
  {PARA_CATID_TPKData,                   "Common\\POSDownloadInfo\\CATID\\Pin", "TPKData",                   "",                 "부가장비 Pin 입력 암호화 TPK Data"},

  {-1,                                   "",                                  "ZEB_Server",                  "",                 "승인 파라메터 구분"},
  {-1,                                   "ZEB_Server",                        "Common",                      "",                 "Net 공통 파라메터"},
  {PARA_RealMode,                        kServerCommon,                       "RealMode",                    "false",            "리얼 서버 접속 여부(이 값은 명령마다 갱신된다. 여기서 수정해도 반영 안됨.)"},
  {PARA_CommunicationsSecurity,          kServerCommon,                       "CommunicationsSecurity",      "true",             "통신데이터 암호화 사용 여부"},
  {PARA_DNSIPAddr,                       kServerCommon,                       "DNSIPAddr",                   ZEB_PARA_DNS_IP_ADDR, "도메인 입력경우 DNS 질의전 핑테스트 하는 IP(default: " ZEB_PARA_DNS_IP_ADDR ")"},
  {-1,                                   kServerCommon,                       "Test_Server",                 "",                 "Test 서버 접속 파라메타(리얼 정보 절대 넣지 말것.)"},
  {PARA_Test_DomainPrevious,             "ZEB_Server\\Common\\Test_Server",   "Test_DomainPrevious",         "",                 "이전의 도메인과 비교해서 바뀌었으면 IP 정보를 지우고 갱신한다.(리얼 정보 절대 넣지 말것.)"},
  {PARA_Test_Domain,                     "ZEB_Server\\Common\\Test_Server",   "Test_Domain",                 ZEB_PARA_TEST_DOMAIN, "Test 승인 서버 Domain(리얼 정보 절대 넣지 말것.)"},
  {PARA_Test_IP,                         "ZEB_Server\\Common\\Test_Server",   "Test_IP",                     ZEB_PARA_TEST_IP,   "Test 승인 서버 IP(Test[" ZEB_PARA_TEST_IP "])(리얼 정보 절대 넣지 말것.)"},
  {-1,                                   kServerCommon,                       "Server",                      "",                 "서버 접속 파라메타"},
  {PARA_DomainPrevious,                  "ZEB_Server\\Common\\Server",        "DomainPrevious",              "",                 "이전의 도메인과 비교해서 바뀌었으면 IP 정보를 지우고 갱신한다."},
  {PARA_Domain,                          "ZEB_Server\\Common\\Server",        "Domain",                      ZEB_PARA_DOMAIN,    "승인 서버 Domain"},
  {PARA_IP,                              "ZEB_Server\\Common\\Server",        "IP",                          ZEB_PARA_IP,        "승인 서버 IP(Real[" ZEB_PARA_IP "])"},
  {-1,                                   kServerCommon,                       "TimeOut",                     "",                 "통신 타임아웃 파라메타"},
  {PARA_TimeOut_Connect,                 "ZEB_Server\\Common\\TimeOut",       "Connect",                     "2000",             "서버 접속 타임아웃 ms"},
  {PARA_TimeOut_HelloSND,                "ZEB_Server\\Common\\TimeOut",       "HelloSND",                    "2000",             "거래 준비 송신 타임아웃 ms"},
  {PARA_TimeOut_HelloRCV,                "ZEB_Server\\Common\\TimeOut",       "HelloRCV",                    "5000",             "거래 준비 수신 타임아웃 ms"},
  {PARA_TimeOut_TranSND,                 "ZEB_Server\\Common\\TimeOut",       "TranSND",                     "2000",             "거래 송신 타임아웃 ms"},
  {PARA_TimeOut_TranRCV,                 "ZEB_Server\\Common\\TimeOut",       "TranRCV",                     "15000",            "거래 수신 타임아웃 ms"},
  {-1,                                   "ZEB_Server",                        "A4",                          "",                 "A4 스펙 거래 파라메터"},
  {PARA_A4_Test_Port,                    "ZEB_Server\\A4",                    "Test_Port",                   "13065",            "Test 승인 서버 Port"},
  {PARA_A4_Port,                         "ZEB_Server\\A4",                    "Port",                        "23065",            "승인 서버 Port"},
  {PARA_A4_Security,                     "ZEB_Server\\A4",                    "Security",                    "true",             "고객정보 암호화 사용 유무"},
  {-1,                                   "ZEB_Server",                        "A5",                          "",                 "A5 스펙 거래 파라메터"},
  {PARA_A5_Test_Port,                    "ZEB_Server\\A5",                    "Test_Port",                   "13075",            "Test 승인 서버 Port"},
  {PARA_A5_Port,                         "ZEB_Server\\A5",                    "Port",                        "23075",            "승인 서버 Port"},
  {PARA_A5_Security,                     "ZEB_Server\\A5",                    "Security",                    "true",             "고객정보 암호화 사용 유무"},

  {-1,                                   "",                                  "Equipment",                   "",                 "부가장비 파라메터 구분"},
  {PARA_Equipment_Port,                  "Equipment",                         "Port",                        "\\\\.\\COM1",      "부가장비 통신 포트"},
  {PARA_Equipment_Baudrate,              "Equipment",                         "Baudrate",                    "38400",            "부가장비 통신 속도(9600, 19200, 38400, 57600, 115200)"},
  {PARA_Equipment_TimeOut,               "Equipment",                         "TimeOut",                     "60000",            "부가장비 타임 아웃(millisecond)"},
  {PARA_Equipment_StateView_Show,        "Equipment",                         "StateView_Show",              "true",             kStateViewShow},
  {PARA_Equipment_StateView_X,           "Equipment",                         "StateView_X",                 "-1",               kStateViewX},
  {PARA_Equipment_StateView_Y,           "Equipment",                         "StateView_Y",                 "-1",               kStateViewY},
  {PARA_Equipment_StateView_SizeX,       "Equipment",                         "StateView_SizeX",             "-1",               "상태창 사이즈 X (0 보다 작으면 기본 크기)"},
  {PARA_Equipment_StateView_SizeY,       "Equipment",                         "StateView_SizeY",             "-1",               "상태창 사이즈 Y (0 보다 작으면 기본 크기)"},

  {-1,                                   "",                                  "Equipment\\SCR",              "",                 "보안 카드 리더기 파라메터 구분"},
  {PARA_SCR_Port,                        "Equipment\\SCR",                    "Port",                        "\\\\.\\COM1",      "보안 카드 리더기 통신 포트"},
  {PARA_SCR_Baudrate,                    "Equipment\\SCR",                    "Baudrate",                    "115200",           "보안 카드 리더기 통신 속도(38400, 115200)"},
  {PARA_SCR_TimeOut_Integrity_Check,     "Equipment\\SCR",                    "TimeOut_Integrity_Check",     "20000",            "보안 카드 리더기 무결성 체크 타임 아웃(millisecond)"},
  {PARA_SCR_TimeOut_KeyDown,             "Equipment\\SCR",                    "TimeOut_KeyDown",             "5000",             "보안 카드 리더기 키 다운로드 타임 아웃(millisecond)"},
  {PARA_SCR_TimeOut_IC_SecondGeneration, "Equipment\\SCR",                    "TimeOut_IC_SecondGeneration", "5000",             "보안 카드 리더기 IC 카드 세컨 타임 아웃(millisecond)"},
  {PARA_SCR_TimeOut_State,               "Equipment\\SCR",                    "TimeOut_State",               "1000",             "보안 카드 리더기 상태 확인 타임 아웃(millisecond)"},
  {PARA_SCR_TimeOut_PaymentRequest,      "Equipment\\SCR",                    "TimeOut_PaymentRequest",      "60000",            "보안 카드 리더기 카드 읽힘 타임 아웃(millisecond)"},
  {PARA_SCR_TimeOut_Search,              "Equipment\\SCR",                    "TimeOut_Search",              "1000",             "보안 카드 리더기 장치 찾기 타임 아웃(millisecond)"},

  {-1,                                   "",                                  "PaymentTerminal",             "",                 "CAT 파라메터 구분"},
  {PARA_CAT_Port,                        "PaymentTerminal",                   "Port",                        "\\\\.\\COM1",      "CAT 통신 포트"},
  {PARA_CAT_Baudrate,                    "PaymentTerminal",                   "Baudrate",                    "9600",             "CAT 통신 속도(9600, 19200, 57600, 115200)"},
  {PARA_CAT_TimeOut,                     "PaymentTerminal",                   "TimeOut",                     "60000",            "CAT 타임 아웃(millisecond)"},
  {PARA_CAT_TimeOut_RecvComplete,        "PaymentTerminal",                   "TimeOut_RecvComplete",        "5000",             "CAT 데이터 수신 시작(STX)에서 완료(ETX+LRC) 까지 2초 이내에 완료 되어야 함.\r\n예외를 위해서 5초 기본 설정."},
  {PARA_CAT_TimeOut_RecvDLEMsg,          "PaymentTerminal",                   "TimeOut_RecvDLEMsg",          "1000",             "CAT \"DLE\" 메시지 수신 타임 아웃(millisecond)"},
  {PARA_CAT_StateView_Show,              "PaymentTerminal",                   "StateView_Show",              "true",             kStateViewShow},
  {PARA_CAT_StateView_X,                 "PaymentTerminal",                   "StateView_X",                 "-1",               kStateViewX},
  {PARA_CAT_StateView_Y,                 "PaymentTerminal",                   "StateView_Y",                 "-1",               kStateViewY},
};
// clang-format on

} // namespace

// Hands out a view of the array, not a copy: the span takes its length from kRows, so an added row
// is included without a count to maintain, and it stays valid for the whole process because the
// array has static storage. Rows come in table order, which places each group before the rows that
// name it as parent; keep that when inserting. The order is not that of the ids (SignKeyA, 57,
// follows StateView_Message, 12), so an id is no index into the span. Names repeat, "Port" for
// instance, so a row is identified by parent and name. A null parent marks the root, an empty one
// its direct children.
std::span<const SParaRow> ParameterRows() { return kRows; }
