#include "devices/Run_Interface_Equipment_Customize.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "catalogue/InterfaceGroups.h"
#include "catalogue/RunSpec.h"
#include "devices/Equipment_RecvMachine.h"
#include "engine/FieldValue.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_MakeSendMsg.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "Run_Interface_Equipment_Customize";
constexpr const char* kSignRequestFunc = "CRun_I_Equipment_Customize::SignRequest";
constexpr const char* kPINRequestFunc = "CRun_I_Equipment_Customize::PINRequest";
constexpr std::size_t kMinCardNumber = 9;
// Digits of the card number in the account number: those before the last.
constexpr std::size_t kAccountDigits = 12;
constexpr int kResultRuleNotMet = -1000;

constexpr const char* kSignOutputs[] = {"LCD Type",        "Define Function", "Model No",  "SW Version",
                                        "Compress Method", "Sign Data Len",   "Sign Data", "Sign MAC Value"};

// A copy of a value that may be card data; wiped when it goes.
struct WipedText {
  std::string szText;
  ~WipedText() {
    szText.resize(szText.capacity());
    WipeString(szText);
  }
};

void ClearBytes(SecureBytes& bytes) {
  WipeBytes(bytes);
  bytes.clear();
}

std::string InputText(const CRun_ProcInfo& info, const char* szKey) {
  const SecureBytes* pValue = Run_InputStorageFind(info, szKey);
  return pValue ? TextOf(*pValue) : std::string();
}

void AppendField(SecureBytes& recv, const std::string& szText) {
  recv.insert(recv.end(), szText.begin(), szText.end());
  recv.push_back(EQUIPMENT_FS);
}

// The input "Card Data" up to its first "=", cut in place so that no
// unwiped copy is left.
void ReadCardNumber(const CRun_ProcInfo& info, WipedText& card) {
  card.szText = InputText(info, "Card Data");
  card.szText.resize(std::min(card.szText.find('='), card.szText.size()));
}

// One device work in an instance of its own, created, given its inputs,
// run, read and destroyed as a POS program does.
class CSubInstance {
public:
  CSubInstance(const SModuleCalls& calls) : m_calls(calls), m_iProcID(calls.fnCreat()) {}
  ~CSubInstance() {
    if (m_iProcID > 0) m_calls.fnDestroy(m_iProcID);
  }
  CSubInstance(const CSubInstance&) = delete;
  CSubInstance& operator=(const CSubInstance&) = delete;

  int ProcID() const { return m_iProcID; }

  // Empty values are left out: the entry point refuses them.
  void Input(const std::string& szKey, const std::string& szValue) {
    if (!szValue.empty()) m_calls.fnInput(m_iProcID, szKey.c_str(), szValue.c_str());
  }

  // The caller's per-execution overrides ("@" inputs) hold for the device
  // work too.
  void CopyOverrides(const CRun_ProcInfo& info) {
    for (const auto& [szKey, value] : info.inputs)
      if (szKey.starts_with("@")) Input(szKey, TextOf(value));
  }

  // "Real" when the caller runs in real mode, then "Equipment/" and the
  // device work's name.
  int Execute(CRun_ProcInfo& info, const char* szWork) {
    const bool bReal = IsTrueText(info.Para().GetPara(PARA_RealMode));
    const std::string szKey = std::string(bReal ? "Real" : "") + "Equipment/" + szWork;
    return m_calls.fnExecute(m_iProcID, szKey.c_str());
  }

  std::string Output(const char* szKey) {
    const int iSize = m_calls.fnOutput(m_iProcID, szKey, nullptr, 0);
    if (iSize <= 0) return "";
    std::string szValue(static_cast<std::size_t>(iSize), '\0');
    if (m_calls.fnOutput(m_iProcID, szKey, szValue.data(), iSize) != 0) return "";
    szValue.resize(std::strlen(szValue.c_str()));
    return szValue;
  }

private:
  const SModuleCalls& m_calls;
  int m_iProcID;
};

// The signature's key: the CAT ID from its fifth character, the last nine
// characters of the card number, the serial number's last three digits.
std::string SignKeyText(const std::string& szCATID, const std::string& szCardNumber,
                        const std::string& szSerialNumber) {
  std::string szKey = szCATID.size() > 4 ? szCATID.substr(4) : "";
  szKey.append(szCardNumber, szCardNumber.size() - kMinCardNumber, kMinCardNumber);
  szKey += StringFormat("%03d", ReadDecimal32(szSerialNumber) % 1000);
  return szKey;
}

// The PIN pad's encrypted block without its fill: every F blank, and for a
// PIN kind whose second character is "0" the two leading characters too.
std::string BlankedPINBlock(std::string szBlock, const std::string& szPINKind) {
  std::replace_if(
      szBlock.begin(), szBlock.end(), [](char c) { return c == 'F' || c == 'f'; }, ' ');
  if (szPINKind.size() > 1 && szPINKind[1] == '0')
    szBlock.replace(0, std::min<std::size_t>(2, szBlock.size()), 2, ' ');
  return szBlock;
}

// "0000" and the twelve characters before the card number's last one; a
// shorter card number is filled with "0" in front, as PIN blocks do.
std::string AccountNumber(const std::string& szCardNumber) {
  const std::size_t nBeforeLast = szCardNumber.empty() ? 0 : szCardNumber.size() - 1;
  const std::size_t nTaken = std::min(kAccountDigits, nBeforeLast);
  std::string szAccount;
  szAccount.reserve(4 + kAccountDigits);
  szAccount.assign(4 + kAccountDigits - nTaken, '0');
  szAccount.append(szCardNumber, nBeforeLast - nTaken, nTaken);
  return szAccount;
}

bool IsPINAnswer(int iResult) { return iResult == 0 || iResult == kResultRuleNotMet; }

} // namespace

int CRun_I_Equipment_Customize::Run_MakeSendMsg(CRun_ProcInfo& info) {
  ClearBytes(info.send);
  const RunSpec& runSpec = *info.pCurrentRunSpec;
  // The verification refused such a work; meeting one is a fault of the module.
  if (const std::vector<int> missing = MissingRequestGroups(runSpec); !missing.empty())
    PGM_KILL(kUnit, "CRun_I_Equipment_Customize::Run_MakeSendMsg", __LINE__,
             "RunSpec[%s] SendGroup[%d] missing", runSpec.szName, missing.front());
  // Nothing is sent; building the request checks the inputs.
  return Run_MakeSendMsgGroups(info, runSpec.SendGroups, info.send);
}

int CRun_I_Equipment_Customize::Run_SendRecv(CRun_ProcInfo& info) {
  const char* szName = info.pCurrentRunSpec->szName;
  if (std::strcmp(szName, "ReadCustomize/SignRequest") == 0) return SignRequest(info);
  if (std::strcmp(szName, "ReadCustomize/PINRequest") == 0) return PINRequest(info);
  return -2001;
}

int CRun_I_Equipment_Customize::SignRequest(CRun_ProcInfo& info) {
  WipedText card;
  ReadCardNumber(info, card);
  if (card.szText.size() < kMinCardNumber) {
    info.ReportError(kUnit, kSignRequestFunc, __LINE__,
                     "[Error : Input Value Length Lack] Key[%s], 9 > DataLen[%d]", "Card Data",
                     static_cast<int>(card.szText.size()));
    return -1;
  }
  WipedText key{
      SignKeyText(InputText(info, "CAT ID"), card.szText, InputText(info, "Transaction Serial Number"))};
  CSubInstance sub(m_calls);
  if (sub.ProcID() <= 0) return sub.ProcID();
  sub.CopyOverrides(info);
  sub.Input("Sign Data Encrypt Key", key.szText);
  for (const char* szMsg : {"Msg 1", "Msg 2", "Msg 3", "Msg 4"}) sub.Input(szMsg, InputText(info, szMsg));
  const int iResult = sub.Execute(info, "SYS/Read/SignRequest_A1");
  if (iResult != 0) return iResult;
  ClearBytes(info.recv);
  for (const char* szOutput : kSignOutputs) AppendField(info.recv, sub.Output(szOutput));
  return 0;
}

int CRun_I_Equipment_Customize::PINRequest(CRun_ProcInfo& info) {
  {
    CSubInstance messages(m_calls);
    if (messages.ProcID() <= 0) return messages.ProcID();
    for (const char* szMsg : {"Msg 1", "Msg 2"}) messages.Input(szMsg, InputText(info, szMsg));
    if (int iResult = messages.Execute(info, "SYS/Display/Message_F800"); iResult != 0) return iResult;
  }
  ClearBytes(info.recv);
  AppendField(info.recv, InputText(info, "KEY Index"));
  const std::string szOption = InputText(info, "Encryption Option");
  const std::string szPINKind = InputText(info, "PIN Kind");
  if (szOption.starts_with('0')) return EncryptedPIN(info, szPINKind);
  if (szOption.starts_with('1')) return AccountPIN(info, szPINKind);
  info.ReportError(kUnit, kPINRequestFunc, __LINE__, "[Error : Input Value] %s[%s]", "Encryption Option",
                   szOption.c_str());
  return -2005;
}

int CRun_I_Equipment_Customize::EncryptedPIN(CRun_ProcInfo& info, const std::string& szPINKind) {
  CSubInstance sub(m_calls);
  if (sub.ProcID() <= 0) return sub.ProcID();
  sub.Input("PIN Kind", szPINKind);
  const int iResult = sub.Execute(info, "SYS/Read/PINRequest_F700");
  if (IsPINAnswer(iResult)) {
    WipedText block{BlankedPINBlock(sub.Output("PIN Block"), szPINKind)};
    AppendField(info.recv, block.szText);
  }
  return iResult;
}

int CRun_I_Equipment_Customize::AccountPIN(CRun_ProcInfo& info, const std::string& szPINKind) {
  WipedText card;
  ReadCardNumber(info, card);
  WipedText account{AccountNumber(card.szText)};
  CSubInstance sub(m_calls);
  if (sub.ProcID() <= 0) return sub.ProcID();
  sub.Input("PIN Kind", szPINKind);
  sub.Input("KEY Index", InputText(info, "KEY Index"));
  sub.Input("TPK Data", InputText(info, "TPK Data"));
  sub.Input("Account Number", account.szText);
  const int iResult = sub.Execute(info, "SYS/Read/PINRequest_F704");
  if (IsPINAnswer(iResult)) {
    WipedText block{sub.Output("PIN Block")};
    AppendField(info.recv, block.szText);
  }
  return iResult;
}
