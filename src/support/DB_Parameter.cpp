/*
 * Keeps the program's settings in a registry store and gives each CParameter instance a snapshot
 * of them. A static table built from ParameterRows maps ids, option paths and table paths to
 * entries. The first instance for a module folder completes missing descriptions and values; each
 * constructor then reads all settings at once into m_threadData. GetPara normally answers from
 * that snapshot, SetPara changes it and, unless told otherwise, the store, ExchangePara changes
 * both, and the CATID calls go straight to the store. Snapshot accesses share g_threadDataLock and
 * copy values into the default map when one is set.
 */
#include "support/DB_Parameter.h"

#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

#include "ZEB_Module.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "support/DB_ParameterTable.h"
#include "support/SecureBuffer.h"
#include "support/Utility.h"

namespace reg = zeb::platform;

namespace {

constexpr const char* kRoot = kParaRootPath;
constexpr const char* kUnit = "DB_Parameter";
constexpr const char* kDataName = "DATA";
constexpr const char* kDescriptionName = "Description";
// The key below which the per-terminal descriptions are kept.
constexpr const char* kTerminalTemplate = "_CATID_8";
// Option texts without this tag predate it and are replaced once.
constexpr const char* kLogOptionVersionTag = "151001.";
// This text contains kLogOptionVersionTag, so once it is stored the constructor finds the tag and
// leaves the option alone. A new default must keep the tag.
constexpr const char* kLogOptionDefault = "PR.SY.151001.";
constexpr const char* kSecretMask = "********";
constexpr std::uint32_t kValueBufferSize = 4096;
constexpr std::size_t kMinCATIDLength = 8;
constexpr int kNoThreadData = ZEB_ERR_UNKNOWN_OPTION;

// While RealMode is off, the production host's entries give way to the
// test host's.
constexpr std::pair<int, int> kTestTwins[] = {
    {PARA_DomainPrevious, PARA_Test_DomainPrevious},
    {PARA_Domain, PARA_Test_Domain},
    {PARA_IP, PARA_Test_IP},
    {PARA_A4_Port, PARA_A4_Test_Port},
    {PARA_A5_Port, PARA_A5_Test_Port},
};

bool IsSetting(int iID) { return iID >= PARA_FIRST_SETTING && iID <= PARA_LAST_SETTING; }
bool IsTerminalID(int iID) { return iID >= PARA_CATID && iID <= PARA_CATID_TPKData; }

int Redirected(int iID, bool bRealMode) {
  if (bRealMode) return iID;
  // With RealMode off, PARA_IP gives PARA_Test_IP; an id outside the first column, such as a test
  // id itself, comes back unchanged.
  for (const auto& [iReal, iTest] : kTestTwins)
    if (iID == iReal) return iTest;
  return iID;
}

std::string Shown(const SParaEntry& entry, const std::string& szValue) {
  // An empty secret is shown as empty, so the log still tells an unset value from a hidden one.
  return entry.bSecret && !szValue.empty() ? kSecretMask : szValue;
}

// "\LogPeriod" for ...\Common\LogPeriod: what the registry messages name.
std::string LastComponent(const std::string& szPath) {
  const std::size_t pos = szPath.rfind('\\');
  return pos == std::string::npos ? szPath : szPath.substr(pos);
}

// ---- registry primitives ------------------------------------------------

bool Reg_PathFind(const std::string& szPath) {
  const long lResult = reg::RegistryOpenKey(szPath);
  if (lResult == reg::kRegSuccess) return true;
  WriteLog(LOG_ERR, "[Error CRegKey] Reg_PathFind Return[%ld], szPath[%s]", lResult,
           LastComponent(szPath).c_str());
  return false;
}

void LogQueryFailure(const std::string& szPath, long lResult) {
  WriteLog(LOG_ERR, "[Error Reg_ValueGet] szPath[%s] szName[%s] QueryBinaryValue Return[%ld]",
           LastComponent(szPath).c_str(), kDataName, lResult);
}

void LogSetFailure(const std::string& szPath, const char* szName, long lResult) {
  WriteLog(LOG_ERR, "[Error Reg_ValueSet] szPath[%s] szName[%s] SetBinaryValue Return[%ld]",
           LastComponent(szPath).c_str(), szName, lResult);
}

void LogReadFailure(const std::string& szPath, long lKeyResult, long lValueResult) {
  if (lKeyResult != reg::kRegSuccess)
    WriteLog(LOG_ERR, "[Error Reg_ValueGet] szPath[%s] Open Return[%ld]", LastComponent(szPath).c_str(),
             lKeyResult);
  else
    LogQueryFailure(szPath, lValueResult);
}

reg::RegistryStringRead ReadOf(const std::string& szPath, const char* szName) {
  reg::RegistryStringRead read;
  read.szKeyPath = szPath;
  read.szName = szName;
  return read;
}

reg::RegistryStringRead DataRead(const std::string& szPath) { return ReadOf(szPath, kDataName); }

bool IsRead(const reg::RegistryStringRead& read) {
  return read.lKeyResult == reg::kRegSuccess && read.lValueResult == reg::kRegSuccess;
}

// "DATA" of the key; nothing when it cannot be read.
std::optional<std::string> Reg_ValueGet(const std::string& szPath) {
  char buffer[kValueBufferSize];
  std::uint32_t nChars = sizeof buffer;
  const long lResult = reg::RegistryQueryString(szPath, kDataName, buffer, nChars);
  std::optional<std::string> value;
  if (lResult == reg::kRegSuccess)
    value.emplace(buffer);
  else // the key is looked at only to tell which of them is missing
    LogReadFailure(szPath, reg::RegistryOpenKey(szPath), lResult);
  // The stack buffer may have held a secret entry's text, so it is wiped after the copy, on
  // success and failure alike.
  WipeBytes(buffer, sizeof buffer);
  return value;
}

// Inside a write transaction: creates the key when needed and stores the
// text, logging a failure as Reg_ValueSet does.
long SetInTransaction(reg::RegistryTransaction& transaction, const std::string& szPath, const char* szName,
                      const std::string& szText) {
  if (transaction.OpenKey(szPath) != reg::kRegSuccess) {
    if (long lResult = transaction.CreateKey(szPath); lResult != reg::kRegSuccess) {
      WriteLog(LOG_ERR, "[Error Reg_ValueSet] szPath[%s] Create Return[%ld]", LastComponent(szPath).c_str(),
               lResult);
      return lResult;
    }
  }
  const long lResult = transaction.SetString(szPath, szName, szText.c_str());
  if (lResult != reg::kRegSuccess) LogSetFailure(szPath, szName, lResult);
  return lResult;
}

// One write transaction; a failure that the body did not log (the store
// locked or read-only, the commit failed) is logged against szPath.
bool WriteLogged(const std::string& szPath, const char* szName,
                 const std::function<long(reg::RegistryTransaction&, bool& bLogged)>& fnBody) {
  bool bLogged = false;
  const long lResult =
      reg::RegistryWrite([&](reg::RegistryTransaction& transaction) { return fnBody(transaction, bLogged); });
  // fnBody sets bLogged when it has already written a message, so one failure gives one log line.
  if (lResult != reg::kRegSuccess && !bLogged) LogSetFailure(szPath, szName, lResult);
  return lResult == reg::kRegSuccess;
}

bool Reg_ValueSet(const std::string& szPath, const char* szName, const std::string& szText) {
  return WriteLogged(szPath, szName, [&](reg::RegistryTransaction& transaction, bool& bLogged) {
    const long lResult = SetInTransaction(transaction, szPath, szName, szText);
    bLogged = lResult != reg::kRegSuccess;
    return lResult;
  });
}

// ---- the parameter table ------------------------------------------------

struct ParaTable {
  std::deque<SParaEntry> nodes; // stable addresses for the parent links
  std::vector<const SParaEntry*> order;
  std::array<const SParaEntry*, PARA_LAST_SETTING + 1> byID{};
  std::map<std::string, const SParaEntry*> byOptionPath;
  std::map<std::string, const SParaEntry*> byTablePath; // path below the root, as the rows name parents
};

// The per-terminal record's own node (id 0) when the entry belongs to it.
const SParaEntry* TerminalNode(const SParaEntry* pEntry) {
  for (; pEntry != nullptr; pEntry = pEntry->pParent)
    if (pEntry->iID == PARA_CATID) return pEntry;
  return nullptr;
}

std::string OptionPathOf(const std::string& szRegistryPath) {
  // With R for the root path, R\Common\LogPeriod becomes /Common/LogPeriod. The caller must have
  // checked that the path starts with kRoot, since only its length is cut off.
  std::string szOption = szRegistryPath.substr(std::strlen(kRoot));
  for (char& c : szOption)
    if (c == '\\') c = '/';
  return szOption;
}

void AddPara(ParaTable& table, const SParaRow& row) {
  SParaEntry& entry = table.nodes.emplace_back();
  entry.iID = row.iID;
  entry.szName = row.szName;
  entry.szDefault = zeb::platform::ResolveModulePath(row.szDefault);
  entry.szDescription = row.szDescription;
  entry.bSecret = row.bSecret;

  std::string szTablePath;
  if (row.szParentPath == nullptr) {
    entry.szRegistryPath = row.szName;
  } else {
    // A row can only name a parent added before it, so ParameterRows must list parents ahead of
    // their children. The code after PGM_KILL reads the found parent and so relies on PGM_KILL not
    // returning.
    const auto parent = table.byTablePath.find(row.szParentPath);
    if (parent == table.byTablePath.end())
      PGM_KILL(kUnit, "CParameter::AddPara", 251, "옵션 : 잘못된 Path[%s]", row.szParentPath);
    entry.pParent = parent->second;
    entry.szRegistryPath = entry.pParent->szRegistryPath + "\\" + row.szName;
    // The root row has the empty table path, so its children are known by their bare names and
    // deeper rows by names joined with "\".
    szTablePath = parent->first.empty() ? row.szName : parent->first + "\\" + row.szName;
    // The terminal path starts below the PARA_CATID node: that node itself keeps it empty, a child
    // gets its own name, and a grandchild gets child\grandchild.
    if (TerminalNode(entry.pParent) != nullptr)
      entry.szTerminalPath = entry.pParent->szTerminalPath.empty()
                                 ? entry.szName
                                 : entry.pParent->szTerminalPath + "\\" + entry.szName;
  }

  if (entry.iID >= 0 && entry.iID <= PARA_LAST_SETTING) table.byID[entry.iID] = &entry;
  if (IsSetting(entry.iID)) {
    if (entry.szRegistryPath.rfind(kRoot, 0) != 0)
      PGM_KILL(kUnit, "CParameter::AddPara", 251, "옵션 : 잘못된 Path[%s]", entry.szRegistryPath.c_str());
    entry.szOptionPath = OptionPathOf(entry.szRegistryPath);
    table.byOptionPath[entry.szOptionPath] = &entry;
  }
  table.byTablePath[szTablePath] = &entry;
  table.order.push_back(&entry);
}

const ParaTable& Table() {
  static const ParaTable table = [] {
    ParaTable built;
    for (const SParaRow& row : ParameterRows()) AddPara(built, row);
    // The maps and parent links point into built.nodes. They stay valid because the table is moved
    // or built in place; a copy would still point at the old nodes.
    return built;
  }();
  return table;
}

// The key of a terminal's record, or of the template that carries the
// descriptions.
std::string TerminalKey(const std::string& szCATID) {
  return CParameter::FindByID(PARA_CATID)->pParent->szRegistryPath + "\\" + szCATID;
}

std::string BelowTerminalKey(const std::string& szTerminalKey, const SParaEntry& entry) {
  return entry.szTerminalPath.empty() ? szTerminalKey : szTerminalKey + "\\" + entry.szTerminalPath;
}

std::string DescriptionKey(const SParaEntry& entry) {
  // A terminal entry has no single fixed key, since each CAT ID gets its own, so its description
  // is kept once under the template key.
  if (TerminalNode(&entry) == nullptr) return entry.szRegistryPath;
  return BelowTerminalKey(TerminalKey(kTerminalTemplate), entry);
}

const SParaEntry& SettingEntry(int iID) {
  const SParaEntry* pEntry = CParameter::FindByID(iID);
  if (pEntry == nullptr)
    PGM_KILL(kUnit, "CParameter::InitCheck", 90, "enumParaID[%d] 정보 누락이 있다.", iID);
  return *pEntry;
}

// What the first creation of a process checks: every node's description
// and every setting's value.
struct SStoredState {
  std::vector<reg::RegistryStringRead> descriptions; // in table order
  std::vector<reg::RegistryStringRead> values;       // by setting, from the first
};

std::vector<reg::RegistryStringRead> SettingReads() {
  std::vector<reg::RegistryStringRead> reads;
  // The list index is iID - PARA_FIRST_SETTING; the constructor relies on this order to match
  // reads to ids.
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID)
    reads.push_back(DataRead(SettingEntry(iID).szRegistryPath));
  return reads;
}

SStoredState ReadStoredState() {
  SStoredState state;
  for (const SParaEntry* pEntry : Table().order)
    state.descriptions.push_back(ReadOf(DescriptionKey(*pEntry), kDescriptionName));
  state.values = SettingReads();
  // One joined query reads both lists, and the results are copied back in the order in which the
  // lists were joined.
  std::vector<reg::RegistryStringRead> reads = state.descriptions;
  reads.insert(reads.end(), state.values.begin(), state.values.end());
  reg::RegistryQueryStrings(reads, kValueBufferSize);
  auto next = reads.begin();
  for (auto* pList : {&state.descriptions, &state.values})
    for (reg::RegistryStringRead& read : *pList) read = *next++;
  return state;
}

bool IsComplete(const SStoredState& state) {
  // A description must equal the table's text, so a changed table text leads to a rewrite; a
  // setting only has to be readable, whatever its value.
  for (std::size_t i = 0; i < state.descriptions.size(); ++i)
    if (!IsRead(state.descriptions[i]) || state.descriptions[i].szValue != Table().order[i]->szDescription)
      return false;
  for (const reg::RegistryStringRead& read : state.values)
    if (!IsRead(read)) return false;
  return true;
}

// The damaged store this one replaced, or nothing.
std::optional<std::string> ReplacedStore(reg::RegistryTransaction& transaction) {
  char buffer[kValueBufferSize];
  std::uint32_t nChars = sizeof buffer;
  if (transaction.QueryString(kRoot, reg::kRegReplacedValueName, buffer, nChars) != reg::kRegSuccess)
    return std::nullopt;
  return std::string(buffer);
}

// A serial number already handed out must never be handed out again: the
// counter gets its default only in a store that never had one, not when the
// stored one cannot be read or was lost with a damaged file.
bool MayTakeDefault(reg::RegistryTransaction& transaction, int iID, long lQueryResult) {
  if (iID != PARA_TransactionSerialNumber) return true;
  const std::optional<std::string> szReplaced = ReplacedStore(transaction);
  // Not found with no replaced store means a store that never had the counter. Not found after a
  // replacement means it was lost, and another error means it may still exist.
  if (lQueryResult == reg::kRegNotFound && !szReplaced) return true;
  WriteLog(LOG_ERR,
           "[Error : TransactionSerialNumber] the stored counter is %s; no serial number is handed out until "
           "it is set again",
           szReplaced ? ("lost with " + *szReplaced).c_str() : "unreadable");
  return false;
}

// Inside the write transaction: the descriptions that differ, and the
// default of every setting whose value cannot be read.
void CompleteInTransaction(reg::RegistryTransaction& transaction, const SStoredState& state) {
  for (std::size_t i = 0; i < state.descriptions.size(); ++i) {
    const reg::RegistryStringRead& read = state.descriptions[i];
    if (!IsRead(read) || read.szValue != Table().order[i]->szDescription)
      SetInTransaction(transaction, read.szKeyPath, kDescriptionName, Table().order[i]->szDescription);
  }
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) {
    const SParaEntry& entry = SettingEntry(iID);
    char buffer[kValueBufferSize];
    std::uint32_t nChars = sizeof buffer;
    // Each value is queried again inside the transaction rather than taken from state, so a value
    // that another process stored since the first read is kept and not overwritten by a default.
    const long lQuery = transaction.QueryString(entry.szRegistryPath, kDataName, buffer, nChars);
    WipeBytes(buffer, sizeof buffer);
    if (lQuery == reg::kRegSuccess) continue;
    LogReadFailure(entry.szRegistryPath, transaction.OpenKey(entry.szRegistryPath), lQuery);
    if (MayTakeDefault(transaction, iID, lQuery))
      SetInTransaction(transaction, entry.szRegistryPath, kDataName, entry.szDefault);
  }
}

// Every key carries its description and every setting a readable value from
// here on: checked in one read, completed in one write transaction, once per
// process for the store of each module folder it uses.
void PrepareRegistry() {
  static std::mutex lock;
  static std::set<std::string> prepared;
  // The lock is held through the completion, so a second thread constructing an instance waits
  // until the first has finished.
  std::lock_guard guard(lock);
  // The folder is marked before the work, so a failed completion is not tried again in this
  // process; settings that stay unreadable get their defaults in the constructor's snapshot.
  if (prepared.insert(zeb::platform::ModuleFolder()).second) {
    const SStoredState state = ReadStoredState();
    if (IsComplete(state)) return;
    // Single failures are logged and passed over; a transaction that cannot
    // begin or commit is logged once.
    WriteLogged(kRoot, kDescriptionName, [&](reg::RegistryTransaction& transaction, bool&) {
      CompleteInTransaction(transaction, state);
      return reg::kRegSuccess;
    });
  }
}

void LogGet(int iID, const SParaEntry& entry, const std::string& szValue) {
  WriteLog(LOG_PR, "[Para Get] ID[%d], Key[%s], Value[%s]", iID, entry.szOptionPath.c_str(),
           Shown(entry, szValue).c_str());
}

void LogSet(int iID, const SParaEntry& entry, const std::string& szWritten) {
  WriteLog(LOG_PR, "[Para Set] ID[%d], Key[%s], Value[%s]", iID, entry.szOptionPath.c_str(),
           Shown(entry, szWritten).c_str());
}

std::string ReadRegistry(const SParaEntry& entry) {
  return Reg_ValueGet(entry.szRegistryPath).value_or(entry.szDefault);
}

// A CAT ID names one key below POSDownloadInfo; a "\" would reach another.
bool IsValidCATID(const std::string& szCATID) {
  return std::strlen(szCATID.c_str()) >= kMinCATIDLength && szCATID.find('\\') == std::string::npos;
}

// What the store does on its own, such as moving a damaged file aside.
void ReportStoreEvent(const std::string& szMessage) {
  WriteErrorLogOrStderr("[Error Registry] " + szMessage);
}

// The comma expression registers the reporter during static initialisation and yields true
// whatever the call returns; the variable exists only to carry that call.
[[maybe_unused]] const bool g_bStoreReports = (reg::RegistrySetReporter(&ReportStoreEvent), true);

// The default instance's snapshot and every access to a snapshot: instances
// on different threads write into the default one.
std::mutex g_threadDataLock;
// Not owned, and null while nothing is to be mirrored. The destructor of the instance that holds
// the map resets it.
CParameter::ThreadData* g_pDefaultThreadData = nullptr;

} // namespace

// ---- CParameter -----------------------------------------------------------

CParameter::CParameter() {
  PrepareRegistry();
  // The snapshot is one read of the store, so its values belong together.
  std::vector<reg::RegistryStringRead> reads = SettingReads();
  reg::RegistryQueryStrings(reads, kValueBufferSize);
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) {
    const SParaEntry& entry = SettingEntry(iID);
    reg::RegistryStringRead& read = reads[iID - PARA_FIRST_SETTING];
    if (!IsRead(read)) LogReadFailure(entry.szRegistryPath, read.lKeyResult, read.lValueResult);
    const std::string szValue = IsRead(read) ? read.szValue : entry.szDefault;
    // The result codes in read survive the wipe, so IsRead still answers for the StateView message
    // at the end.
    WipeString(read.szValue);
    NoteRealMode(iID, szValue);
    std::lock_guard lock(g_threadDataLock);
    m_threadData[entry.szOptionPath] = szValue;
    MirrorToDefault(entry.szOptionPath, szValue);
  }

  const std::string szLogOption = SnapshotValue(PARA_LogOption);
  SetLogOptionText(szLogOption);
  // The stored text has been applied already; without the tag the default takes its place in the
  // logger, the snapshot and the store, so the next instance finds the tag if the write succeeded.
  if (szLogOption.find(kLogOptionVersionTag) == std::string::npos) {
    SetLogOptionText(kLogOptionDefault);
    SetPara(PARA_LogOption, kLogOptionDefault, false);
  }
  SetLogPeriodText(SnapshotValue(PARA_LogPeriod));
  ClearStateViewMessage(IsRead(reads[PARA_StateView_Message - PARA_FIRST_SETTING]));
}

std::string CParameter::SnapshotValue(int iID) {
  std::string szValue;
  GetThreadDataQuietly(SettingEntry(iID).szOptionPath, szValue);
  return szValue;
}

// A value that was not read may look empty only because the default stood in for it, so it is
// written all the same.
void CParameter::ClearStateViewMessage(bool bReadFromStore) {
  // A message that is stored empty already needs no write.
  if (!bReadFromStore || !SnapshotValue(PARA_StateView_Message).empty()) {
    SetPara(PARA_StateView_Message, "", false);
    return;
  }
  LogSet(PARA_StateView_Message, SettingEntry(PARA_StateView_Message), "");
}

CParameter::~CParameter() {
  std::lock_guard lock(g_threadDataLock);
  // Without this reset, later mirroring from other instances would write into a destroyed map.
  if (g_pDefaultThreadData == &m_threadData) g_pDefaultThreadData = nullptr;
}

// The caller must hold g_threadDataLock; std::mutex is not recursive, so this must not lock it
// again. The default instance skips itself, having the value already.
void CParameter::MirrorToDefault(const std::string& szOptionPath, const std::string& szValue) {
  if (g_pDefaultThreadData != nullptr && g_pDefaultThreadData != &m_threadData)
    (*g_pDefaultThreadData)[szOptionPath] = szValue;
}

bool CParameter::HasThreadData() const {
  // This takes the lock itself, so it must be called with the lock free.
  std::lock_guard lock(g_threadDataLock);
  return !m_threadData.empty();
}

void CParameter::NoteRealMode(int iID, const std::string& szValue) {
  if (iID == PARA_RealMode) m_bRealMode = IsTrueText(szValue);
}

std::string CParameter::GetPara(int iID, bool bRaw) {
  // bRaw asks for exactly this id from the store: no test redirection, no snapshot and no log
  // line.
  if (!bRaw) iID = Redirected(iID, m_bRealMode);
  if (!IsSetting(iID)) return "";
  const SParaEntry& entry = SettingEntry(iID);

  std::string szValue;
  // The order of the tests matters: an instance with an empty map goes to the store without
  // calling GetThreadData, which would log a missing key.
  if (bRaw || !HasThreadData() || GetThreadData(entry.szOptionPath, szValue) != 0)
    szValue = ReadRegistry(entry);
  if (!bRaw) LogGet(iID, entry, szValue);
  NoteRealMode(iID, szValue);
  return szValue;
}

std::string CParameter::SetPara(int iID, const std::string& szValue, bool bInstanceOnly) {
  NoteRealMode(iID, szValue);
  iID = Redirected(iID, m_bRealMode);
  if (!IsSetting(iID)) return "";
  const SParaEntry& entry = SettingEntry(iID);

  // The snapshot changes before the store and keeps the new value even if the store write fails or
  // bInstanceOnly skips it.
  if (HasThreadData()) SetThreadData(entry.szOptionPath, szValue);
  // This stays empty when the store was not written, whether by request or by failure, so an empty
  // result looks the same as storing an empty text.
  std::string szWritten;
  if (!bInstanceOnly && Reg_ValueSet(entry.szRegistryPath, kDataName, szValue)) szWritten = szValue;
  LogSet(iID, entry, szWritten);
  return szWritten;
}

std::optional<std::string>
CParameter::ExchangePara(int iID, const std::function<std::string(const std::string&)>& fnNext) {
  iID = Redirected(iID, m_bRealMode);
  // An id that is no setting gives an empty text, whereas nullopt means that the exchange failed.
  if (!IsSetting(iID)) return "";
  const SParaEntry& entry = SettingEntry(iID);

  std::optional<std::string> szRead;
  std::string szNext;
  auto fnStep = [&](long lQuery, const std::string& szStored) -> std::optional<std::string> {
    if (lQuery != reg::kRegSuccess) {
      LogQueryFailure(entry.szRegistryPath, lQuery);
      return std::nullopt; // a value that cannot be read is not replaced by a guess
    }
    szRead = szStored;
    // fnNext gets the stored text, not the snapshot's, so it builds on changes made elsewhere.
    // With "41" stored and a function that adds one, "42" goes to the store and the snapshot, and
    // the caller receives "41".
    szNext = fnNext(szStored);
    return szNext;
  };
  const long lResult = reg::RegistryExchangeString(entry.szRegistryPath, kDataName, kValueBufferSize, fnStep);
  // Without szRead the step never got a value: a cancelled exchange was logged inside fnStep, and
  // anything else is logged here as a read failure. With szRead set, the value was read and the
  // write failed.
  if (!szRead && lResult != reg::kRegCancelled)
    LogQueryFailure(entry.szRegistryPath, lResult);
  else if (szRead && lResult != reg::kRegSuccess)
    LogSetFailure(entry.szRegistryPath, kDataName, lResult);
  if (szRead) LogGet(iID, entry, *szRead);

  const bool bExchanged = lResult == reg::kRegSuccess;
  // RealMode and the snapshot follow only a completed exchange, so a failed one leaves the old
  // value in use.
  if (bExchanged) {
    NoteRealMode(iID, szNext);
    if (HasThreadData()) SetThreadData(entry.szOptionPath, szNext);
  }
  LogSet(iID, entry, bExchanged ? szNext : "");
  if (!bExchanged) return std::nullopt;
  return szRead;
}

int CParameter::SetThreadData(const std::string& szOptionPath, const std::string& szValue) {
  {
    std::lock_guard lock(g_threadDataLock);
    // Only keys that the constructor put in are changed; an unknown key is not added. The inner
    // block ends the lock before the failure is logged.
    if (auto it = m_threadData.find(szOptionPath); it != m_threadData.end()) {
      it->second = szValue;
      MirrorToDefault(szOptionPath, szValue);
      return ZEB_OK;
    }
  }
  WriteLog(LOG_ERR, "[Error SetThreadData] szKey[%s] not find", szOptionPath.c_str());
  return kNoThreadData;
}

int CParameter::GetThreadData(const std::string& szOptionPath, std::string& szValue) {
  if (GetThreadDataQuietly(szOptionPath, szValue)) return ZEB_OK;
  WriteLog(LOG_ERR, "[Error GetThreadData] szKey[%s] not find", szOptionPath.c_str());
  return kNoThreadData;
}

bool CParameter::GetThreadDataQuietly(const std::string& szOptionPath, std::string& szValue) {
  std::lock_guard lock(g_threadDataLock);
  const auto it = m_threadData.find(szOptionPath);
  if (it == m_threadData.end()) return false;
  szValue = it->second;
  // A read is mirrored too, so the default map follows the value that another instance last read
  // or wrote.
  MirrorToDefault(szOptionPath, szValue);
  return true;
}

std::string CParameter::GetCATIDPara(const std::string& szCATID, int iID) {
  if (!IsValidCATID(szCATID) || !IsTerminalID(iID)) return "";
  const std::string szKey = TerminalKey(szCATID);
  // For PARA_CATID the question is whether the terminal's key exists, so the answer is "true" or
  // empty and no value is read.
  if (iID == PARA_CATID) return Reg_PathFind(szKey) ? "true" : "";
  const SParaEntry& entry = *FindByID(iID);
  return Reg_ValueGet(BelowTerminalKey(szKey, entry)).value_or(entry.szDefault);
}

std::string CParameter::SetCATIDPara(const std::string& szValue, const std::string& szCATID, int iID) {
  if (!IsValidCATID(szCATID) || !IsTerminalID(iID)) return "";
  // PARA_CATID has an empty terminal path, so its value goes into the terminal's own key.
  const std::string szKey = BelowTerminalKey(TerminalKey(szCATID), *FindByID(iID));
  return Reg_ValueSet(szKey, kDataName, szValue) ? szValue : "";
}

// Null turns mirroring off. The map must stay alive while it is set here, which the destructor
// ensures for a CParameter's own map.
void CParameter::SetDefaultThreadData(ThreadData* pDefault) {
  std::lock_guard lock(g_threadDataLock);
  g_pDefaultThreadData = pDefault;
}

const SParaEntry* CParameter::FindByID(int iID) {
  // The range check keeps the array index valid; an id in range that has no row also gives null.
  return iID >= 0 && iID <= PARA_LAST_SETTING ? Table().byID[iID] : nullptr;
}

const SParaEntry* CParameter::FindByOptionPath(const std::string& szOptionPath) {
  const auto& index = Table().byOptionPath;
  const auto it = index.find(szOptionPath);
  return it == index.end() ? nullptr : it->second;
}

const std::vector<const SParaEntry*>& CParameter::TableNodes() { return Table().order; }

const char* CParameter::RootPath() { return kRoot; }
