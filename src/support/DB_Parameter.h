// The parameter store: every setting of the module with its registry key,
// default and description, the per-instance snapshot ("thread data") and
// the per-terminal records filled by the POS download.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum enumParaID {
  // Per-terminal record, below Common\POSDownloadInfo\<CAT ID>.
  PARA_CATID = 0,
  PARA_CATID_Version = 1,
  PARA_CATID_BusinessNumber = 2,
  PARA_CATID_POSSerialNumber = 3,
  PARA_CATID_DeveloperInfo = 4,
  PARA_CATID_RetailStoreInfo = 5,
  PARA_CATID_KeyIndex = 6,
  PARA_CATID_TPKData = 7,

  PARA_TransactionSerialNumber = 8,
  PARA_LogOption = 9,
  PARA_LogPeriod = 10,
  PARA_SignBMPSavePath = 11,
  PARA_StateView_Message = 12,
  PARA_RealMode = 13,
  PARA_CommunicationsSecurity = 14,
  PARA_TimeOut_Connect = 15,
  PARA_TimeOut_HelloSND = 16,
  PARA_TimeOut_HelloRCV = 17,
  PARA_TimeOut_TranSND = 18,
  PARA_TimeOut_TranRCV = 19,
  PARA_DNSIPAddr = 20,
  PARA_DomainPrevious = 21,
  PARA_Domain = 22,
  PARA_IP = 23,
  PARA_A4_Port = 24,
  PARA_A4_Security = 25,
  PARA_A5_Port = 26,
  PARA_A5_Security = 27,
  PARA_Equipment_Port = 28,
  PARA_Equipment_Baudrate = 29,
  PARA_Equipment_TimeOut = 30,
  PARA_Equipment_StateView_Show = 31,
  PARA_Equipment_StateView_X = 32,
  PARA_Equipment_StateView_Y = 33,
  PARA_Equipment_StateView_SizeX = 34,
  PARA_Equipment_StateView_SizeY = 35,
  PARA_SCR_Port = 36,
  PARA_SCR_Baudrate = 37,
  PARA_SCR_TimeOut_Integrity_Check = 38,
  PARA_SCR_TimeOut_KeyDown = 39,
  PARA_SCR_TimeOut_IC_SecondGeneration = 40,
  PARA_SCR_TimeOut_State = 41,
  PARA_SCR_TimeOut_PaymentRequest = 42,
  PARA_SCR_TimeOut_Search = 43,
  PARA_CAT_Port = 44,
  PARA_CAT_Baudrate = 45,
  PARA_CAT_TimeOut = 46,
  PARA_CAT_TimeOut_RecvComplete = 47,
  PARA_CAT_TimeOut_RecvDLEMsg = 48,
  PARA_CAT_StateView_Show = 49,
  PARA_CAT_StateView_X = 50,
  PARA_CAT_StateView_Y = 51,
  PARA_Test_DomainPrevious = 52,
  PARA_Test_Domain = 53,
  PARA_Test_IP = 54,
  PARA_A4_Test_Port = 55,
  PARA_A5_Test_Port = 56,
  // Key-encryption keys of the terminal's signature images.
  PARA_SignKeyA = 57,
  PARA_SignKeyB = 58,

  PARA_FIRST_SETTING = PARA_TransactionSerialNumber,
  PARA_LAST_SETTING = PARA_SignKeyB,
};

// One node of the parameter table: a group (id -1) or a parameter.
struct SParaEntry {
  int iID = -1;
  std::string szOptionPath; // "/Common/LogPeriod"; settings only
  std::string szName;       // key name, last path component
  std::string szDefault;
  std::string szDescription; // CP949
  const SParaEntry* pParent = nullptr;
  std::string szRegistryPath; // full path below the hive
  std::string szTerminalPath; // per-terminal record: path below the terminal's key
  bool bSecret = false;       // the log shows a mask instead of the value
};

class CParameter {
public:
  using ThreadData = std::map<std::string, std::string>;

  CParameter();
  virtual ~CParameter();
  CParameter(const CParameter&) = delete;
  CParameter& operator=(const CParameter&) = delete;

  std::string GetPara(int iID, bool bRaw = false);
  std::string SetPara(int iID, const std::string& szValue, bool bInstanceOnly);

  int SetThreadData(const std::string& szOptionPath, const std::string& szValue);
  int GetThreadData(const std::string& szOptionPath, std::string& szValue);

  std::string GetCATIDPara(const std::string& szCATID, int iID);
  std::string SetCATIDPara(const std::string& szValue, const std::string& szCATID, int iID);

  // Reads the registry value of a setting and replaces it with what
  // fnNext makes of it, in one step that no other instance or process can
  // interleave with. Returns the value read, or nothing when it could not be
  // read or its successor not stored (both logged); the snapshot follows the
  // registry.
  std::optional<std::string> ExchangePara(int iID,
                                          const std::function<std::string(const std::string&)>& fnNext);

  bool IsRealMode() const { return m_bRealMode; }
  ThreadData& GetThreadDataMap() { return m_threadData; }

  // The default instance's snapshot, mirrored by every other instance.
  static void SetDefaultThreadData(ThreadData* pDefault);

  // The parameter table, built once per process.
  static const SParaEntry* FindByID(int iID);
  static const SParaEntry* FindByOptionPath(const std::string& szOptionPath);
  static const std::vector<const SParaEntry*>& TableNodes();
  static const char* RootPath(); // "SOFTWARE\Velmora\Module"

private:
  // Copies an entry into the default instance's snapshot; the caller holds
  // the snapshot lock.
  void MirrorToDefault(const std::string& szOptionPath, const std::string& szValue);
  bool HasThreadData() const;
  // GetThreadData without the log line of a miss.
  bool GetThreadDataQuietly(const std::string& szOptionPath, std::string& szValue);
  std::string SnapshotValue(int iID);
  void ClearStateViewMessage(bool bReadFromStore);
  void NoteRealMode(int iID, const std::string& szValue);

  bool m_bRealMode = false;
  ThreadData m_threadData;
};
