/*
 * Runs one work from the caller's inputs to the judged result, with CRun_ProcInfo carrying all
 * state between the steps. Run_Unit files the inputs, lets the subclass build info.send and
 * exchange it for info.recv, then cuts the response into outputs, publishes both frames and
 * applies the result rule. Each step depends on what the one before it left in info, and the first
 * non-zero code ends the run and is returned.
 */
#include "engine/Run_Interface.h"

#include <string>

#include "ZEB_Module.h"
#include "catalogue/FieldOptions.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_AnalyzeRecvMsg.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"
#include "support/Utility.h"

namespace {

const char* const kUnit = "Run_Interface";

// The process information an input filed under a request field hands over,
// by the field's option code.
int HandOverProcInfo(CRun_ProcInfo& info, const std::string& szText, const RunField& field) {
  // An option code without a table entry counts as having nothing to hand over, which is a
  // success.
  const SFieldOption* pOption = FindFieldOption(field.iOption);
  switch (pOption != nullptr ? pOption->eHandOver : HANDOVER_NONE) {
  case HANDOVER_NONE:
    break;
  case HANDOVER_CATID:
    return info.SetCATID(szText);
  case HANDOVER_DATE_TIME:
    return info.SetTransactionDateTime(szText);
  case HANDOVER_SERIAL_NUMBER:
    return info.SetTransactionSerialNumber(szText);
  case HANDOVER_CARD_DATA_1:
    return info.SetCardData1(szText, field.iLength);
  case HANDOVER_CARD_DATA_2:
    return info.SetCardData2(szText, field.iLength);
  }
  return ZEB_OK;
}

// One input: an "@" override of a parameter, or a value for a request field.
int AnalyzeInput(CRun_ProcInfo& info, const std::string& szKey, const SecureBytes& value) {
  static const char* const kFunc = "CRun_Interface::Run_AnalyzeInputInfo";
  std::string szText = TextOf(value);
  int iResult = 0;
  // "@Name" overrides the parameter "Name" and is not filed under a request field, so it needs no
  // match in the current work.
  if (szKey.starts_with("@")) {
    iResult = info.Para().SetThreadData(szKey.substr(1), szText);
    if (iResult != 0)
      info.ReportError(kUnit, kFunc, __LINE__, "[Error SetThreadData] szKey[%s] not find", szKey.c_str());
  } else {
    RunField field;
    // The call also copies the matched field into the local one, whose option code and length
    // steer the hand-over. The local field is therefore used only after a zero result.
    iResult = Run_InputStorageSave(value.data(), info, field, szKey.c_str(), static_cast<int>(value.size()));
    if (iResult == 0) {
      iResult = HandOverProcInfo(info, szText, field);
      if (iResult != 0)
        info.ReportError(kUnit, kFunc, __LINE__, "[Error : Input ProcInfo Set] Key[%s], iType[%d]",
                         szKey.c_str(), field.iOption);
    }
  }
  // Both branches fall through to this line so that the plain text copy is wiped on failure too;
  // an early return above would leave it in memory.
  WipeString(szText);
  return iResult;
}

bool IsHostWork(const CRun_ProcInfo& info) {
  // Without a current work the type is 0, which matches neither host type, so its frames are
  // logged by length only.
  const int iType = info.pCurrentRunSpec ? info.pCurrentRunSpec->iRun_Interface : 0;
  return iType == RUN_INTERFACE_NET_A4 || iType == RUN_INTERFACE_NET_A5;
}

// The frame in the TR. log. Terminal and device frames show their length
// only; host frames are shown with their card data masked.
void LogTransfer(const CRun_ProcInfo& info, const char* szDirection, const SecureBytes& frame, int iLength) {
  if (iLength <= 0) {
    WriteLog(LOG_TR, "[TRAN] %s[%d]: [%.*s]", szDirection, 0, 0, "");
    return;
  }
  if (!IsHostWork(info)) {
    WriteLog(LOG_TR, "[TRAN] %s[%d]: [...]", szDirection, iLength);
    return;
  }
  // Masking works on a copy because the frame itself is still to be sent or analysed. It also
  // comes before the hexadecimal conversion, while the card data is still in its original bytes.
  SecureBytes masked(frame.begin(), frame.begin() + iLength);
  MaskCardData(masked.data(), masked.size());
  const SecureBytes text = info.bBinaryFrame ? HexLogText(masked.data(), masked.size()) : masked;
  WriteLog(LOG_TR, "[TRAN] %s[%d]: [%.*s]", szDirection, iLength, static_cast<int>(text.size()),
           reinterpret_cast<const char*>(text.data()));
}

// "_Send" and "_Recv": hexadecimal text for binary frames, the bytes
// themselves for text frames.
int PublishFrame(CRun_ProcInfo& info, const char* szKey, const SecureBytes& frame, int iLength) {
  if (iLength <= 0) return ZEB_OK;
  if (!info.bBinaryFrame) return info.outputs.Set(-1, szKey, frame.data(), iLength);
  const SecureBytes hex = HexText(frame.data(), iLength);
  return info.outputs.Set(-1, szKey, hex.data(), static_cast<int>(hex.size()));
}

} // namespace

int CRun_Interface::Run_Unit(CRun_ProcInfo& info) {
  int iResult = Run_AnalyzeInputInfo(info);
  if (iResult != 0) return iResult;
  iResult = Run_MakeSendMsg(info);
  if (iResult != 0) return iResult;
  // Logged before the emptiness check, so an empty request leaves a trace in the log as well as an
  // error.
  LogTransfer(info, "Send", info.send, static_cast<int>(info.send.size()));
  if (info.send.empty()) {
    info.ReportError(kUnit, "CRun_Interface::Run_Unit", __LINE__, "%s", "Input Send Data Null");
    return ZEB_ERR_EMPTY_REQUEST;
  }
  iResult = Run_SendRecv(info);
  if (iResult != 0) return iResult;
  // The content length shortens only the log entry; the analysis below works on the whole of
  // info.recv.
  LogTransfer(info, "Recv", info.recv, static_cast<int>(ContentLength(info.recv, info.recv.size())));
  return Run_AnalyzeRecvMsg(info);
}

int CRun_Interface::Run_AnalyzeInputInfo(CRun_ProcInfo& info) {
  std::string szInputList;
  int iResult = 0;
  for (const auto& [szKey, value] : info.inputs) {
    // Only keys and lengths reach the log, not values. The stored zero byte is taken off: "1234"
    // under key K is held as 5 bytes and listed as "K[4];".
    szInputList += szKey + StringFormat("[%d];", static_cast<int>(value.empty() ? 0 : value.size() - 1));
    iResult = AnalyzeInput(info, szKey, value);
    if (iResult != 0) break;
  }
  // Written after the loop even when an input failed; the list then ends with the key that failed.
  WriteLog(LOG_SY, "[InputList] %s", szInputList.c_str());
  return iResult;
}

int CRun_Interface::Run_AnalyzeRecvMsg(CRun_ProcInfo& info) {
  const RunSpec* pWork = info.pCurrentRunSpec;
  // A work that expects no response skips the cutting, yet its frames are still published and its
  // result is still judged.
  if (pWork && pWork->bRecv) {
    if (info.recv.empty()) {
      info.ReportError(kUnit, "CRun_Interface::Run_AnalyzeRecvMsg", __LINE__, "%s",
                       "[Error : Recv Data Empty]");
      return ZEB_ERR_NO_RESPONSE;
    }
    const int iResult = Run_AnalyzeRecvMsgGroups(info, pWork->RecvGroups, info.recv.data(),
                                                 static_cast<int>(info.recv.size()), 0, true, false);
    if (iResult != 0) return iResult;
  }
  int iResult = PublishFrame(info, "_Send", info.send, static_cast<int>(info.send.size()));
  if (iResult != 0) return iResult;
  // A binary frame can hold zero bytes as data, so its full size counts. A text frame counts only
  // up to its content length, with kMaxTextLength as the bound.
  const int iRecvLength = info.bBinaryFrame ? static_cast<int>(info.recv.size())
                                            : static_cast<int>(ContentLength(info.recv, kMaxTextLength));
  iResult = PublishFrame(info, "_Recv", info.recv, iRecvLength);
  if (iResult != 0) return iResult;
  // Comes last because the rule judges the outputs, which the steps above have to store first.
  return Run_AnalyzeResult(info);
}
