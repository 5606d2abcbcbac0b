/*
 * Carries out the works of the sign pad, the PIN pad and the MultiPAD: the request is built from
 * the work's groups into info.send and given its check bytes, then exchanged over a link that
 * lives for one Run_SendRecv, with the answer left in info.recv. Port, speed and time-out come
 * from the parameters. The sign pad has two additions: a search over ports and speeds that stores
 * where the pad answered, and a signature picture made after the answer is analysed.
 */
#include "devices/Run_Interface_Equipment.h"

#include <cstring>
#include <thread>

#include "catalogue/InterfaceGroups.h"
#include "catalogue/RunSpec.h"
#include "devices/RunExecute_Equipment_MultiPAD.h"
#include "devices/RunExecute_Equipment_PIN.h"
#include "devices/RunExecute_Equipment_Sign.h"
#include "engine/FieldValue.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "sign/Utility_SignToBMP.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"
#include "support/Utility.h"

namespace {

constexpr const char* kSignUnit = "Run_Interface_Equipment_Sign";
constexpr const char* kPINUnit = "Run_Interface_Equipment_PIN";
constexpr const char* kMultiPADUnit = "Run_Interface_Equipment_MultiPAD";
constexpr const char* kSendNull = "Input Send Data Null";
constexpr const char* kSignRequestWork = "SYS/Read/SignRequest_A1";
// Line speeds tried at every port, in this order.
constexpr std::uint32_t kSearchSpeeds[] = {9600, 19200, 38400, 57600, 115200};

// Wiped while the bytes still belong to the buffer; clear alone would only set the size to 0 and
// leave the old content in memory.
void ClearBytes(SecureBytes& bytes) {
  WipeBytes(bytes);
  bytes.clear();
}

int ParaNumber(CRun_ProcInfo& info, int iParaID) { return ReadDecimal32(info.Para().GetPara(iParaID)); }

// The request of a device work: the verification refused a work without
// the groups of its interface, so meeting one is a fault of the module.
int BuildRequest(CRun_ProcInfo& info, const char* szUnit, const char* szFunc) {
  ClearBytes(info.send);
  const RunSpec& runSpec = *info.pCurrentRunSpec;
  // Only the first missing group is named in the message.
  if (const std::vector<int> missing = MissingRequestGroups(runSpec); !missing.empty())
    PGM_KILL(szUnit, szFunc, __LINE__, "RunSpec[%s] SendGroup[%d] missing", runSpec.szName, missing.front());
  return Run_MakeSendMsgGroups(info, runSpec.SendGroups, info.send);
}

// The last byte of an STX ... ETX frame is its LRC.
void SetLRC(SecureBytes& frame) {
  // The frame must already have a place for the check byte, which is overwritten. For 02 00 02 04
  // 03 and a sixth byte, n is 6 and the four bytes 00 02 04 03 give 05. A buffer of another shape
  // is left as it is.
  const std::size_t n = frame.size();
  if (n > 2 && frame[0] == EQUIPMENT_STX && frame[n - 2] == EQUIPMENT_ETX)
    frame[n - 1] = EquipmentLrc(frame.data() + 1, n - 2);
}

// The two bytes before the closing ETX are the CRC of header and data.
void SetCRC(SecureBytes& frame) {
  // The shortest frame has 12 bytes: STX, 8 header bytes, two for the CRC, ETX. There the CRC
  // covers the 8 bytes from index 1 and goes to indexes 9 and 10. STX, the CRC's own place and ETX
  // are not covered.
  const std::size_t n = frame.size();
  if (n > 11 && frame[0] == EQUIPMENT_STX && frame[n - 1] == EQUIPMENT_ETX)
    StoreCrc16(frame.data() + 1, n - 4, frame.data() + n - 3);
}

// The port, line speed and time-out of a device work.
struct SDeviceLine {
  std::string szPort;
  std::uint32_t dwBaudRate = 0;
  int iTimeOut = 0;
};

// The receive buffer emptied; false (reported) for an empty send buffer.
bool TakeSendBuffer(CRun_ProcInfo& info, const char* szUnit, const char* szFunc, int iLine) {
  // Emptied before the send buffer is tested, so even a refused work leaves no earlier answer
  // behind.
  ClearBytes(info.recv);
  if (!info.send.empty()) return true;
  info.ReportError(szUnit, szFunc, iLine, "%s", kSendNull);
  return false;
}

SDeviceLine EquipmentLine(CRun_ProcInfo& info) {
  return {info.Para().GetPara(PARA_Equipment_Port),
          static_cast<std::uint32_t>(ParaNumber(info, PARA_Equipment_Baudrate)),
          ParaNumber(info, PARA_Equipment_TimeOut)};
}

// ---- Sign pad search ----

// Where a search found the pad: the answer, and the configured port from
// now on. The failed tries' messages are no errors of the search.
int SearchFound(CRun_ProcInfo& info, const std::string& szPort, std::uint32_t dwBaudRate) {
  const std::string szBaudRate = StringFormat("%u", dwBaudRate);
  // Builds the answer as text fields, each closed by FS: for COM3 at 9600 the port name, 1C, the
  // digits 9600, 1C.
  ClearBytes(info.recv);
  for (const std::string& szField : {szPort, szBaudRate}) {
    info.recv.insert(info.recv.end(), szField.begin(), szField.end());
    info.recv.push_back(EQUIPMENT_FS);
  }
  info.Para().SetPara(PARA_Equipment_Port, szPort, 0);
  info.Para().SetPara(PARA_Equipment_Baudrate, szBaudRate, 0);
  info.szError.clear();
  return 0;
}

// A complete frame is not enough, as another device may sit at a searched port. An identification
// must have letters or digits in the ten bytes after STX; a length frame must be a bare
// acknowledgement of six bytes, such as 02 00 02 06 03 07.
bool IsPadAnswer(int iRecv, const SecureBytes& answer) {
  if (iRecv == CSignPad_RecvMachine::RECV_IDENTIFICATION) {
    for (std::size_t i = 1; i <= 10; ++i)
      if (!IsAsciiLetterOrDigit(answer[i])) return false;
    return true;
  }
  return iRecv == CSignPad_RecvMachine::RECV_LENGTH_FRAME && answer.size() == 6 && answer[3] == EQUIPMENT_ACK;
}

enum class EProbe { Answered, Cancelled, Silent, Absent };

// The initialise frame at one port and speed; a port without an answer is
// closed again.
EProbe ProbePort(CRunExecute_Equipment_Sign& link, const std::string& szPort, std::uint32_t dwBaudRate) {
  const auto& frame = CRunExecute_Equipment_Sign::INITIALISE_FRAME;
  SecureBytes answer;
  const int iRecv = link.Equipment_TransactionSingle(
      szPort, frame.data(), static_cast<int>(frame.size()), dwBaudRate,
      CRun_I_Equipment_Sign_SearchEquipment::PROBE_TIMEOUT, answer, true, false);
  // Returns with the port not closed here; the link's destructor closes it.
  if (iRecv == ZEB_ERR_POS_CANCEL) return EProbe::Cancelled;
  if (IsPadAnswer(iRecv, answer)) return EProbe::Answered;
  link.Serial().CommPortClose();
  // Absent means that the port could not be opened. Everything else without a proper answer,
  // including a stop, counts as Silent and lets the next speed be tried.
  return iRecv == ZEB_ERR_PORT_OPEN ? EProbe::Absent : EProbe::Silent;
}

// Tries COM1 up to iLimit and returns at the first pad found. With a limit of 2, COM1 missing and
// COM2 silent, that is one probe and then five. A limit of 0 or less tries nothing; that, a stop
// between ports and a search without success all give -1.
int ScanPorts(CRun_ProcInfo& info, CRunExecute_Equipment_Sign& link, int iLimit) {
  for (int n = 1; n <= iLimit && !info.bStop; ++n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The device prefix is what Windows needs to open ports from COM10 upwards; it works for the
    // lower numbers as well.
    const std::string szPort = StringFormat("\\\\.\\COM%d", n);
    for (std::uint32_t dwBaudRate : kSearchSpeeds) {
      const EProbe eProbe = ProbePort(link, szPort, dwBaudRate);
      if (eProbe == EProbe::Answered) return SearchFound(info, szPort, dwBaudRate);
      if (eProbe == EProbe::Cancelled) return ZEB_ERR_POS_CANCEL;
      if (eProbe == EProbe::Absent) break; // no such port: no speed needs a try
    }
  }
  return -1;
}

// The MultiPAD's time-out of a work, by its name.
struct SMultiPADTimeOut {
  const char* szWork;
  int iParaID;
};
constexpr SMultiPADTimeOut kMultiPADTimeOuts[] = {
    {"SecurityCardRead/KeyDown_Info_E111", PARA_SCR_TimeOut_KeyDown},
    {"SecurityCardRead/State_Question_E141", PARA_SCR_TimeOut_State},
};

// The first row with exactly the work's name decides; a work without a row takes the general
// time-out of the equipment.
int MultiPADTimeOut(CRun_ProcInfo& info) {
  for (const SMultiPADTimeOut& row : kMultiPADTimeOuts)
    if (std::strcmp(info.pCurrentRunSpec->szName, row.szWork) == 0) return ParaNumber(info, row.iParaID);
  return ParaNumber(info, PARA_Equipment_TimeOut);
}

} // namespace

// ---- Sign pad ----

int CRun_I_Equipment_Sign::Run_MakeSendMsg(CRun_ProcInfo& info) {
  if (int iResult = BuildRequest(info, kSignUnit, "CRun_I_Equipment_Sign::Run_MakeSendMsg"); iResult != 0)
    return iResult;
  // Set last, because the check byte covers everything the groups have put into the frame.
  SetLRC(info.send);
  return 0;
}

int CRun_I_Equipment_Sign::Run_AnalyzeRecvMsg(CRun_ProcInfo& info) {
  // The picture is tried only after the general analysis gave 0, since it is made from the work's
  // outputs.
  if (int iResult = CRun_Interface::Run_AnalyzeRecvMsg(info); iResult != 0) return iResult;
  return PostCleaning(info);
}

int CRun_I_Equipment_Sign::PostCleaning(CRun_ProcInfo& info) {
  if (std::strcmp(info.pCurrentRunSpec->szName, kSignRequestWork) != 0) return 0;
  const SecureBytes* pMethod = info.outputs.Find("Compress Method");
  const SecureBytes* pCheck = info.outputs.Find("Sign MAC Value");
  const SecureBytes* pSignData = info.outputs.Find("Sign Data");
  const SecureBytes* pKey = Run_InputStorageFind(info, "Sign Data Encrypt Key");
  // A missing value means no picture and is not an error. The check value only has to be present;
  // it is not passed to SignToBMP.
  if (pMethod == nullptr || pCheck == nullptr || pSignData == nullptr || pKey == nullptr) return 0;
  std::string szKey = TextOf(*pKey);
  const int iResult = SignToBMP(szKey, TextOf(*pSignData), info, true, TextOf(*pMethod));
  // Wiped before the result is looked at, so the copy of the key is gone on success and on failure
  // alike.
  WipeString(szKey);
  if (iResult == 0) return 0;
  info.ReportError(kSignUnit, "CRun_I_Equipment_Sign::PostCleaning", __LINE__, "%s",
                   "[Error] Sign BMP Save.");
  return iResult;
}

int CRun_I_Equipment_Sign_Set::Run_SendRecv(CRun_ProcInfo& info) {
  if (!TakeSendBuffer(info, kSignUnit, "CRun_I_Equipment_Sign_Set::Run_SendRecv", __LINE__)) return -2011;
  const SDeviceLine line = EquipmentLine(info);
  // Its destruction closes the port and removes the status window.
  CRunExecute_Equipment_Sign link(info);
  return link.Equipment_Sign_TransactionSet(line.szPort, info.send.data(), static_cast<int>(info.send.size()),
                                            line.dwBaudRate, line.iTimeOut, info.recv,
                                            info.pCurrentRunSpec->bRecv);
}

int CRun_I_Equipment_Sign_SearchEquipment::Run_SendRecv(CRun_ProcInfo& info) {
  CRunExecute_Equipment_Sign link(info);
  link.ShowStateView(true);
  // For this work the send buffer holds no frame but the highest port number, as decimal text.
  const int iLimit = ReadDecimal32(TextOf(info.send));
  const SDeviceLine line = EquipmentLine(info);
  // The configured port and speed come first, which spares the scan when the pad has not moved.
  // The scan does not leave this port out.
  const EProbe eProbe = ProbePort(link, line.szPort, line.dwBaudRate);
  if (eProbe == EProbe::Answered) return SearchFound(info, line.szPort, line.dwBaudRate);
  if (eProbe == EProbe::Cancelled) return ZEB_ERR_POS_CANCEL;
  return ScanPorts(info, link, iLimit);
}

// ---- PIN pad ----

int CRun_I_Equipment_PIN::Run_MakeSendMsg(CRun_ProcInfo& info) {
  if (int iResult = BuildRequest(info, kPINUnit, "CRun_I_Equipment_PIN::Run_MakeSendMsg"); iResult != 0)
    return iResult;
  SetLRC(info.send);
  return 0;
}

int CRun_I_Equipment_PIN_Single::Run_SendRecv(CRun_ProcInfo& info) {
  const SDeviceLine line = EquipmentLine(info);
  // Refused before the link exists, so an empty request opens neither window nor port.
  if (!TakeSendBuffer(info, kPINUnit, "CRun_I_Equipment_PIN_Single::Run_SendRecv", __LINE__)) return -2011;
  CRunExecute_Equipment_PIN link(info);
  return link.Equipment_TransactionSingle(line.szPort, info.send.data(), static_cast<int>(info.send.size()),
                                          line.dwBaudRate, line.iTimeOut, info.recv,
                                          info.pCurrentRunSpec->bRecv);
}

// ---- MultiPAD ----

int CRun_I_Equipment_MultiPAD::Run_MakeSendMsg(CRun_ProcInfo& info) {
  if (int iResult = BuildRequest(info, kMultiPADUnit, "CRun_I_Equipment_MultiPAD::Run_MakeSendMsg");
      iResult != 0)
    return iResult;
  // Set after the groups are complete, since the CRC covers header and data.
  SetCRC(info.send);
  return 0;
}

int CRun_I_Equipment_MultiPAD_Single::Run_SendRecv(CRun_ProcInfo& info) {
  // Port and speed come from the SCR parameters, not from the Equipment ones that the other two
  // pads use; only the time-out may fall back to those.
  const SDeviceLine line{info.Para().GetPara(PARA_SCR_Port),
                         static_cast<std::uint32_t>(ParaNumber(info, PARA_SCR_Baudrate)),
                         MultiPADTimeOut(info)};
  if (!TakeSendBuffer(info, kMultiPADUnit, "CRun_I_Equipment_MultiPAD_Single::Run_SendRecv", __LINE__))
    return -2011;
  CRunExecute_Equipment_MultiPAD link(info);
  const int iResult = link.Equipment_TransactionSingle(line.szPort, info.send.data(),
                                                       static_cast<int>(info.send.size()), line.dwBaudRate,
                                                       line.iTimeOut, info.recv, info.pCurrentRunSpec->bRecv);
  // The link reports a good frame as 4, while the work's success is 0; other codes pass unchanged.
  return iResult == CMultiPAD_RecvMachine::RECV_FRAME ? 0 : iResult;
}
