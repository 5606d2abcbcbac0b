#include "cat/Run_Interface_CAT.h"

#include "ZEB_Module.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

#include "cat/CAT_Settings.h"
#include "cat/RunExecute_CAT.h"
#include "cat/RunExecute_CAT_Util.h"
#include "catalogue/InterfaceGroups.h"
#include "catalogue/RunSpec.h"
#include "engine/FieldValue.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "sign/Utility_SignToBMP.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Run_Interface_CAT";
constexpr const char* kSendNull = "Input Send Data Null";
constexpr const char* kRequiredInput = "[Required Input] : Name[%s] Data Length[%d]";
constexpr const char* kOddHex = "[Error Len] : Ascii2Hex() Input Len[%d]";
constexpr const char* kSignReadWork = "Read/Sign_UE";

constexpr int kMaxRecvDataText = 4096; // "DATA" of a response, in characters
constexpr int kMaxAsciiLen = 9999;     // largest count "AsciiLen" can hold
constexpr std::int64_t kLargestBaudRate = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kMaxSearchLimit = 999;                             // "Limit" holds three digits
constexpr std::int64_t kLargestTimeOut = std::numeric_limits<int>::max(); // ms

void ClearBytes(SecureBytes& bytes) {
  WipeBytes(bytes);
  bytes.clear();
}

// Content length of a stored value: up to its first zero byte, bounded.
int ContentLength(const SecureBytes* pValue, int iMax) {
  return pValue ? static_cast<int>(ContentLength(*pValue, static_cast<std::size_t>(iMax))) : 0;
}

const char* TextData(const SecureBytes& value) { return reinterpret_cast<const char*>(value.data()); }

// Replaces a filed input by the content (a zero byte is added).
void StoreFiled(CRun_ProcInfo& info, const char* szKey, const SecureBytes& content) {
  SecureBytes value(content);
  value.push_back(0);
  ReplaceBytes(info.inputStorage[szKey], value.data(), value.size());
}

void AppendField(SecureBytes& recv, const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  recv.insert(recv.end(), p, p + nSize);
  recv.push_back(CAT_FS);
}

void AppendField(SecureBytes& recv, const std::string& szText) {
  AppendField(recv, szText.data(), szText.size());
}

// A numeric input of a utility, read strictly; a text that is no whole
// number from iMin to iMax is reported under szFunc.
bool InputNumber(CRun_ProcInfo& info, const char* szFunc, const char* szKey, const std::string& szText,
                 std::int64_t iMin, std::int64_t iMax, std::int64_t& iValue) {
  if (ReadDecimalInRange(szText, iMin, iMax, iValue)) return true;
  info.ReportError(kUnit, szFunc, __LINE__, "[Error Input] : %s[%s] is not a whole number from %lld to %lld",
                   szKey, MaskedText(szText).c_str(), static_cast<long long>(iMin),
                   static_cast<long long>(iMax));
  return false;
}

// ---- Request ----

// The print works' byte count, derived from the hexadecimal data.
void SetDataSize(CRun_ProcInfo& info, int iExtra) {
  const SecureBytes* pData = Run_InputStorageFind(info, "DATA");
  if (pData == nullptr) return;
  const int iCount = ContentLength(pData, kMaxTextLength) / 2 + iExtra;
  const std::string szCount = StringFormat("%d", iCount);
  StoreFiled(info, "DATA SIZE", SecureBytes(szCount.begin(), szCount.end()));
}

// A stored "DATA" value (hexadecimal text, at most iMaxLength characters)
// as bytes; false, reported under szFunc, for text of odd length.
bool DecodeData(CRun_ProcInfo& info, const SecureBytes& data, int iMaxLength, const char* szFunc,
                SecureBytes& bytes) {
  const int iLength = ContentLength(&data, iMaxLength);
  if (Ascii2Hex(TextData(data), iLength, bytes) >= 0) return true;
  info.ReportError(kUnit, szFunc, __LINE__, kOddHex, iLength);
  return false;
}

// Data bytes with control bytes and "#" escaped, again as hexadecimal text.
int EscapeData(CRun_ProcInfo& info) {
  const SecureBytes* pData = Run_InputStorageFind(info, "DATA");
  if (pData == nullptr) return 0;
  SecureBytes raw;
  if (!DecodeData(info, *pData, kMaxTextLength, "CRun_I_CAT::Run_MakeSendMsg", raw)) return ZEB_ERR_HEX_ODD;
  SecureBytes escaped(2 * raw.size() + 2);
  escaped.resize(SharpEscape(raw.data(), raw.size(), escaped.data(), escaped.size()));
  StoreFiled(info, "DATA", HexText(escaped.data(), escaped.size()));
  return 0;
}

// The last byte of an STX ... ETX frame is its LRC.
void SetLRC(SecureBytes& frame) {
  const std::size_t n = frame.size();
  if (n > 2 && frame[0] == CAT_STX && frame[n - 2] == CAT_ETX)
    frame[n - 1] = XorCheck(frame.data() + 1, n - 2);
}

// The utilities answer from the inputs themselves: their request never
// goes on the line, and "Hex" holds raw bytes.
ETextBytes RequestText(const RunSpec& runSpec) {
  switch (runSpec.iRun_Interface) {
  case RUN_INTERFACE_CAT_BMP2DATA:
  case RUN_INTERFACE_CAT_HEX_TO_ASCII:
  case RUN_INTERFACE_CAT_SEARCH_CAT:
    return ETextBytes::Any;
  default:
    return ETextBytes::Printable;
  }
}

// ---- Response ----

int RecvFieldIndex(const RunSpec& runSpec, const char* szKey) {
  for (const auto& [iGroup, group] : runSpec.RecvGroups)
    for (const RunField& field : group.fields)
      if (iGroup < GROUP_FRAME_LIMIT && field.szKey != nullptr && std::strcmp(field.szKey, szKey) == 0)
        return field.iIndex;
  return -1;
}

int UnescapeData(CRun_ProcInfo& info) {
  const SecureBytes* pData = info.outputs.Find("DATA");
  if (pData == nullptr) return 0;
  SecureBytes escaped;
  if (!DecodeData(info, *pData, kMaxRecvDataText, "CRun_I_CAT::Run_AnalyzeRecvMsg", escaped))
    return ZEB_ERR_HEX_ODD;
  SecureBytes raw(escaped.size());
  raw.resize(SharpUnescape(escaped.data(), escaped.size(), raw.data(), raw.size()));
  const SecureBytes hex = HexText(raw.data(), raw.size());
  return info.outputs.Set(RecvFieldIndex(*info.pCurrentRunSpec, "DATA"), "DATA", hex.data(),
                          static_cast<int>(hex.size()));
}

// The signature fields of a response, by the work that delivered them.
struct SSignFields {
  const char* szCompressMethod;
  const char* szCheckValue;
  const char* szSignData;
};
constexpr SSignFields kTransactionSign = {"Sign Compress Method", "Sign MAC Value", "Sign Data"};
constexpr SSignFields kSignReadSign = {"Compress Method", "Hash Data", "Sign Data"};

// A signature read's image key: four spaces, the eight characters before
// the last one of the card data's part before "=", four spaces.
int SignReadKey(CRun_ProcInfo& info, std::string& szKey) {
  const SecureBytes* pCard = Run_InputStorageFind(info, "Card Data");
  SecureString szCard = pCard ? TextOf(*pCard) : std::string();
  const std::size_t nLength = std::min(szCard.find('='), szCard.size());
  if (nLength < 9) {
    info.ReportError(kUnit, "CRun_I_CAT::PostCleaning", __LINE__,
                     "[Error : Input Value Length Lack] Key[%s], 9 > DataLen[%d]", "Card Data",
                     static_cast<int>(nLength));
    return ZEB_ERR_GENERAL;
  }
  // Built in place: no temporary copy of card digits is left behind.
  szKey.reserve(16);
  szKey.assign(4, ' ');
  szKey.append(szCard, nLength - 9, 8);
  szKey.append(4, ' ');
  return 0;
}

// ---- Utilities ----

// Where a search found the terminal: the answer, and the configured port
// from now on. The failed tries' messages are no errors of the search.
int SearchFound(CRun_ProcInfo& info, const std::string& szPort, std::uint32_t dwBaudRate) {
  const std::string szBaudRate = StringFormat("%u", dwBaudRate);
  ClearBytes(info.recv);
  AppendField(info.recv, szPort);
  AppendField(info.recv, szBaudRate);
  info.Para().SetPara(PARA_CAT_Port, szPort, false);
  info.Para().SetPara(PARA_CAT_Baudrate, szBaudRate, false);
  info.szError.clear();
  return 0;
}

enum class EProbe { Answered, Cancelled, Silent };

// ENQ at one port and speed; a port without an answer is closed again.
EProbe ProbePort(CRun_ProcInfo& info, CRunExecute_CAT& cat, const std::string& szPort,
                 std::uint32_t dwBaudRate) {
  static constexpr std::uint8_t kEnq = CAT_ENQ;
  SecureBytes answer;
  const int iResult = cat.CAT_TransactionSingle(
      szPort, &kEnq, 1, dwBaudRate, CRun_I_CAT_SearchCAT::PROBE_TIMEOUT, answer, info.pCurrentRunSpec->bRecv);
  if (iResult == ZEB_ERR_POS_CANCEL) return EProbe::Cancelled;
  if (iResult == 0 && answer.size() == 1 && answer[0] == CAT_ACK) return EProbe::Answered;
  cat.Serial().CommPortClose();
  return EProbe::Silent;
}

// Line speeds tried at every port, in this order.
constexpr std::uint32_t kSearchSpeeds[] = {9600, 19200, 57600, 115200};

int ScanPorts(CRun_ProcInfo& info, CRunExecute_CAT& cat, int iLimit) {
  for (int n = 1; n <= iLimit && !info.bStop; ++n) {
    // A fixed pause of 1 ms before each port, as the terminal's search has
    // always made: no event ends it, it only spaces the opens of up to 256
    // devices, so it is no deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string szPort = StringFormat("\\\\.\\COM%d", n);
    if (cat.Serial().CommPortOpen(szPort, kSearchSpeeds[0]) != 0) {
      cat.Serial().CommPortClose();
      continue;
    }
    for (std::uint32_t dwBaudRate : kSearchSpeeds) {
      const EProbe eProbe = ProbePort(info, cat, szPort, dwBaudRate);
      if (eProbe == EProbe::Answered) return SearchFound(info, szPort, dwBaudRate);
      if (eProbe == EProbe::Cancelled) return ZEB_ERR_POS_CANCEL;
    }
  }
  return ZEB_ERR_GENERAL;
}

} // namespace

// ---- CRun_I_CAT ----

int CRun_I_CAT::Run_MakeSendMsg(CRun_ProcInfo& info) {
  ClearBytes(info.send);
  const RunSpec& runSpec = *info.pCurrentRunSpec;
  // The verification refused such a work; meeting one is a fault of the module.
  if (const std::vector<int> missing = MissingRequestGroups(runSpec); !missing.empty())
    PGM_KILL(kUnit, "CRun_I_CAT::Run_MakeSendMsg", __LINE__, "RunSpec[%s] SendGroup[%d] missing",
             runSpec.szName, missing.front());
  switch (runSpec.iRun_Interface) {
  case RUN_INTERFACE_CAT_SET_DATA_SIZE_PLUS_5:
    SetDataSize(info, 5);
    break;
  case RUN_INTERFACE_CAT_SET_DATA_SIZE:
    SetDataSize(info, 0);
    break;
  case RUN_INTERFACE_CAT_SET_ESCAPED:
    if (int iResult = EscapeData(info); iResult != 0) return iResult;
    break;
  default:
    break;
  }
  if (int iResult = Run_MakeSendMsgGroups(info, runSpec.SendGroups, info.send, RequestText(runSpec));
      iResult != 0)
    return iResult;
  SetLRC(info.send);
  return 0;
}

int CRun_I_CAT::Run_AnalyzeRecvMsg(CRun_ProcInfo& info) {
  if (int iResult = CRun_Interface::Run_AnalyzeRecvMsg(info); iResult != 0) return iResult;
  if (info.pCurrentRunSpec->iRun_Interface == RUN_INTERFACE_CAT_SET_ESCAPED) return UnescapeData(info);
  return PostCleaning(info);
}

int CRun_I_CAT::PostCleaning(CRun_ProcInfo& info) {
  const bool bSignRead = std::strcmp(info.pCurrentRunSpec->szName, kSignReadWork) == 0;
  const SSignFields& names = bSignRead ? kSignReadSign : kTransactionSign;
  SecureString szSignKey;
  const SecureBytes* pKey = nullptr;
  if (bSignRead) {
    if (SignReadKey(info, szSignKey) != 0) return ZEB_ERR_GENERAL;
  } else {
    pKey = info.outputs.Find("Sign Image Create Key");
    if (pKey != nullptr) szSignKey = TextOf(*pKey);
  }
  const SecureBytes* pMethod = info.outputs.Find(names.szCompressMethod);
  const SecureBytes* pCheck = info.outputs.Find(names.szCheckValue);
  const SecureBytes* pSignData = info.outputs.Find(names.szSignData);
  if (pMethod == nullptr || pCheck == nullptr || pSignData == nullptr || (!bSignRead && pKey == nullptr))
    return 0;

  const int iResult = SignToBMP(szSignKey, TextOf(*pSignData), info, bSignRead, TextOf(*pMethod));
  if (iResult == 0 || !bSignRead) return 0;
  info.ReportError(kUnit, "CRun_I_CAT::PostCleaning", __LINE__, "%s", "[Error] Sign BMP Save.");
  return iResult;
}

int CRun_I_CAT::Run_Exchange(CRun_ProcInfo& info, const char* szFunc, CATTransaction fnTransaction) {
  std::int64_t iBaudRate = 0, iTimeOut = 0;
  if (int iResult = CAT_SettingNumber(info, PARA_CAT_Baudrate, 1, kLargestBaudRate, iBaudRate); iResult != 0)
    return iResult;
  if (int iResult = CAT_SettingNumber(info, PARA_CAT_TimeOut, 1, kLargestTimeOut, iTimeOut); iResult != 0)
    return iResult;
  // Its destruction closes the port and removes the status window.
  CRunExecute_CAT cat(info);
  const std::string szPort = info.Para().GetPara(PARA_CAT_Port);
  const auto dwBaudRate = static_cast<std::uint32_t>(iBaudRate);
  ClearBytes(info.recv);
  if (info.send.empty()) {
    info.ReportError(kUnit, szFunc, __LINE__, "%s", kSendNull);
    return ZEB_ERR_EMPTY_REQUEST;
  }
  return (cat.*fnTransaction)(szPort, info.send.data(), static_cast<int>(info.send.size()), dwBaudRate,
                              static_cast<int>(iTimeOut), info.recv, info.pCurrentRunSpec->bRecv);
}

// ---- Exchanges ----

int CRun_I_CATSingle::Run_SendRecv(CRun_ProcInfo& info) {
  return Run_Exchange(info, "CRun_I_CATSingle::Run_SendRecv", &CRunExecute_CAT::CAT_TransactionSingle);
}

int CRun_I_CATSet::Run_SendRecv(CRun_ProcInfo& info) {
  return Run_Exchange(info, "CRun_I_CATSet::Run_SendRecv", &CRunExecute_CAT::CAT_TransactionSet);
}

// ---- Utilities ----

int CRun_I_CAT_BMP2Data::Run_SendRecv(CRun_ProcInfo& info) {
  static constexpr const char* kFunc = "CRun_I_CAT_BMP2Data::Run_SendRecv";
  const SecureBytes* pPath = Run_InputStorageFind(info, "BMP File");
  const int iPathLength = ContentLength(pPath, kMaxTextLength);
  if (iPathLength == 0) {
    info.ReportError(kUnit, kFunc, __LINE__, kRequiredInput, "BMP File", iPathLength);
    return ZEB_ERR_GENERAL;
  }
  ClearBytes(info.recv);
  if (info.send.empty()) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s", kSendNull);
    return ZEB_ERR_EMPTY_REQUEST;
  }
  int iWidth = 0, iHeight = 0;
  SecureBytes image;
  if (CRunExecute_CAT_Util::CAT_BMP2Data(info, TextOf(*pPath), iWidth, iHeight, image) != 0)
    return ZEB_ERR_GENERAL;
  AppendField(info.recv, StringFormat("%d", static_cast<int>(image.size()) + 4));
  AppendField(info.recv, StringFormat("%d", iWidth));
  AppendField(info.recv, StringFormat("%d", iHeight));
  const SecureBytes hex = HexText(image.data(), image.size());
  AppendField(info.recv, hex.data(), hex.size());
  return 0;
}

int CRun_I_CAT_HexToAscii::Run_SendRecv(CRun_ProcInfo& info) {
  static constexpr const char* kFunc = "CRun_I_CAT_HexToAscii::Run_SendRecv";
  const SecureBytes* pHex = Run_InputStorageFind(info, "Hex");
  const int iHexLength = ContentLength(pHex, kMaxTextLength);
  if (iHexLength == 0) {
    info.ReportError(kUnit, kFunc, __LINE__, kRequiredInput, "Hex", iHexLength);
    return ZEB_ERR_GENERAL;
  }
  const SecureBytes* pHexLen = Run_InputStorageFind(info, "HexLen");
  std::int64_t iGiven = iHexLength;
  if (pHexLen != nullptr &&
      !InputNumber(info, kFunc, "HexLen", TextOf(*pHexLen), std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max(), iGiven))
    return ZEB_ERR_INPUT_VALUE;
  const auto iCount = static_cast<int>(iGiven);
  if (iCount > iHexLength) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error Input] : HexArray[%d] < HexLen[%d]", iHexLength, iCount);
    return ZEB_ERR_INPUT_VALUE;
  }
  if (iCount < 0) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error Input] : HexLen[%d] < 0", iCount);
    return ZEB_ERR_INPUT_VALUE;
  }
  // "AsciiLen" holds four digits: a longer answer would come back cut.
  if (2 * iCount > kMaxAsciiLen) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error Input] : HexLen[%d] > %d", iCount, kMaxAsciiLen / 2);
    return ZEB_ERR_INPUT_VALUE;
  }
  ClearBytes(info.recv);
  if (info.send.empty()) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s", kSendNull);
    return ZEB_ERR_EMPTY_REQUEST;
  }
  const SecureBytes hex = HexText(pHex->data(), static_cast<std::size_t>(iCount));
  AppendField(info.recv, hex.data(), hex.size());
  AppendField(info.recv, StringFormat("%d", 2 * iCount));
  return 0;
}

int CRun_I_CAT_SearchCAT::Run_SendRecv(CRun_ProcInfo& info) {
  std::int64_t iLimit = 0;
  if (!InputNumber(info, "CRun_I_CAT_SearchCAT::Run_SendRecv", "Limit", TextOf(info.send), 0, kMaxSearchLimit,
                   iLimit))
    return ZEB_ERR_INPUT_VALUE;
  // Its destruction closes the port and removes the status window.
  CRunExecute_CAT cat(info);
  cat.ShowStateView(true);

  const std::string szPort = info.Para().GetPara(PARA_CAT_Port);
  const auto dwBaudRate =
      static_cast<std::uint32_t>(CAT_SettingOrDefault(info, PARA_CAT_Baudrate, 1, kLargestBaudRate));
  const EProbe eProbe = ProbePort(info, cat, szPort, dwBaudRate);
  if (eProbe == EProbe::Answered) return SearchFound(info, szPort, dwBaudRate);
  if (eProbe == EProbe::Cancelled) return ZEB_ERR_POS_CANCEL;
  return ScanPorts(info, cat, static_cast<int>(iLimit));
}
