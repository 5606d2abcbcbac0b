#include "host/Run_Interface_Net.h"

#include <cstring>
#include <string>
#include <vector>

#include "ZEB_Module.h"
#include "catalogue/InterfaceGroups.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "host/RunExecute_NetPOS.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Run_Interface_Net";
constexpr const char* kSendRequestPrefix = "SendRequest";
constexpr const char* kPOSDownloadWork = "POSDownload/A5";
constexpr int kCardDataLength = 37;
// Host exchange results run from ZEB_ERR_NET_EXCHANGE down to this one.
constexpr int kLastHostExchangeCode = -4999;
constexpr int kCodeOffset = 4;
constexpr int kCodeLength = 2;

// The request groups every host work has: message head, header, body.

// Where the card data stands in a message the caller built.
struct SCardDataPlace {
  const char* szSpec;
  int iCardData1;
  int iCardData1Alternative; // for the codes in szAlternativeCodes
  const char* szAlternativeCodes;
  int iCardData2;
};
// clang-format off
constexpr SCardDataPlace kCardDataPlaces[] = {
  // layout  card data 1  alternative  codes               card data 2
  {"A4",   70,          70,          "",                   201},
  {"A5",   120,         122,         "K1.K2.K3.K4.K5.K6",  338},
};
// clang-format on
constexpr const char* kCardData2Codes = "d1.d2.d3.d4";

// The field's width of the message from iOffset on ("" past its end).
std::string CardDataAt(const std::string& szMessage, int iOffset) {
  const auto nOffset = static_cast<std::size_t>(iOffset);
  return nOffset < szMessage.size() ? szMessage.substr(nOffset, kCardDataLength) : std::string();
}

bool Contains(const char* szList, const std::string& szCode) {
  return !szCode.empty() && std::strstr(szList, szCode.c_str()) != nullptr;
}

// Card data of a complete host message handed over as input "DATA".
int CaptureCardData(CRun_ProcInfo& info) {
  const SecureBytes* pData = Run_InputStorageFind(info, "DATA");
  if (pData == nullptr) return 0;
  // Copied straight from the stored value: no other copy is left behind.
  const SecureString szMessage(reinterpret_cast<const char*>(pData->data()),
                               ContentLength(*pData, pData->size()));
  if (szMessage.empty() || szMessage[0] == 0x02) return 0;
  const std::string szCode = szMessage.size() > kCodeOffset ? szMessage.substr(kCodeOffset, kCodeLength) : "";
  for (const SCardDataPlace& place : kCardDataPlaces) {
    if (!szMessage.starts_with(place.szSpec)) continue;
    const int iOffset1 =
        Contains(place.szAlternativeCodes, szCode) ? place.iCardData1Alternative : place.iCardData1;
    const SecureString szCard1 = CardDataAt(szMessage, iOffset1);
    if (int iResult = info.SetCardData1(szCard1, kCardDataLength); iResult != 0) return iResult;
    if (!Contains(kCardData2Codes, szCode)) return 0;
    const SecureString szCard2 = CardDataAt(szMessage, place.iCardData2);
    return info.SetCardData2(szCard2, kCardDataLength);
  }
  return 0;
}

void ClearBytes(SecureBytes& bytes) {
  WipeBytes(bytes);
  bytes.clear();
}

} // namespace

int CRun_I_Net::Run_AnalyzeInputInfo(CRun_ProcInfo& info) {
  if (int iResult = CRun_Interface::Run_AnalyzeInputInfo(info); iResult != 0) return iResult;
  if (!std::string(info.pCurrentRunSpec->szName).starts_with(kSendRequestPrefix)) return 0;
  return CaptureCardData(info);
}

int CRun_I_Net::Run_MakeSendMsg(CRun_ProcInfo& info) {
  ClearBytes(info.send);
  const RunSpec& runSpec = *info.pCurrentRunSpec;
  // The verification refused such a work; meeting one is a fault of the module.
  if (const std::vector<int> missing = MissingRequestGroups(runSpec); !missing.empty())
    PGM_KILL(kUnit, "CRun_I_Net::Run_MakeSendMsg", __LINE__, "RunSpec[%s] SendGroup[%d] missing",
             runSpec.szName, missing.front());
  return Run_MakeSendMsgGroups(info, runSpec.SendGroups, info.send);
}

int CRun_I_Net::Run_AnalyzeRecvMsg(CRun_ProcInfo& info) {
  if (int iResult = CRun_Interface::Run_AnalyzeRecvMsg(info); iResult != 0) return iResult;
  if (std::strcmp(info.pCurrentRunSpec->szName, kPOSDownloadWork) != 0) return 0;
  return info.POSDownload();
}

int CRun_I_Net::Run_NetExchange(CRun_ProcInfo& info, int iPortParaID, const char* szFunc) {
  ClearBytes(info.recv);
  if (info.send.empty()) {
    info.ReportError(kUnit, szFunc, __LINE__, "%s", "Input Send Data Null");
    return ZEB_ERR_EMPTY_REQUEST;
  }
  int nReceived = 0;
  int iResult = 0;
  {
    // Its destruction ends the use of the socket service it started.
    CRunExecute_NetPOS net(iPortParaID);
    SecureBytes area;
    iResult = net.Net_Transaction(area, info, info.send.data(), static_cast<int>(info.send.size()),
                                  CRunExecute_NetPOS::RECV_AREA, nReceived);
    if (iResult == 0) info.recv.insert(info.recv.end(), area.begin(), area.begin() + nReceived);
  }
  return Run_AutoNetCancel(info, iResult);
}

int CRun_I_Net::Run_AutoNetCancel(CRun_ProcInfo& info, int iResult) {
  // Only a failure after which the host may hold the request is cancelled,
  // and an instance cancels at most once in its life.
  const bool bUncertain = iResult <= ZEB_ERR_NET_EXCHANGE && iResult >= kLastHostExchangeCode;
  if (info.bNetCancel || !bUncertain || info.pNetCancelRunSpec == nullptr) return iResult;
  WriteLog(LOG_SY, "[Net Cancel] Auto Begin[%d]", iResult);
  info.bNetCancel = true;
  info.pCurrentRunSpec = info.pNetCancelRunSpec;
  info.inputStorage.clear();
  WriteLog(LOG_SY, "[Net Cancel] Auto End[%d]", 0);
  return Run_Unit(info) == ZEB_OK ? ZEB_ERR_NET_CANCELLED : ZEB_ERR_NET_CANCEL_FAILED;
}

int CRun_I_NetA4::Run_SendRecv(CRun_ProcInfo& info) {
  return Run_NetExchange(info, PARA_A4_Port, "CRun_I_NetA4::Run_SendRecv");
}

int CRun_I_NetA5::Run_SendRecv(CRun_ProcInfo& info) {
  return Run_NetExchange(info, PARA_A5_Port, "CRun_I_NetA5::Run_SendRecv");
}
