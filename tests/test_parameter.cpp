/*
 * Exercises the CParameter settings table and the registry layer below it against a registry.db in
 * the test's module folder. Tests plant raw values through the reg functions or through SQL,
 * construct a CParameter, and then compare the stored DATA value, the snapshot behind GetPara and
 * GetThreadData, and the log text. The moment of planting matters: construction takes stored
 * values into the snapshot, while ExchangePara goes back to the store. Some effects belong to the
 * first table build of a process or to contention between processes, so a helper program is
 * started for those.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "ZEB_Module.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"

namespace reg = zeb::platform;
using zebtest::ModuleFolderTest;

namespace {

const std::string kRoot = "SOFTWARE\\Velmora\\Module";
const std::string kTemplate = kRoot + "\\Common\\POSDownloadInfo\\_CATID_8";

// The separator is inserted here, so the argument must not start with one; the registry layer
// refuses a path with a doubled separator.
std::string Key(const std::string& szBelowRoot) { return kRoot + "\\" + szBelowRoot; }

// The id has to be in the table, since the reference is taken from the pointer that FindByID
// returns.
const SParaEntry& Entry(int iID) {
  const SParaEntry* pEntry = CParameter::FindByID(iID);
  EXPECT_NE(pEntry, nullptr) << iID;
  return *pEntry;
}

const std::string& Default(int iID) { return Entry(iID).szDefault; }

// Gives nullopt for any result other than success, so a missing key, a missing value and an
// unreadable type look alike here; StoredType tells the last one apart. The buffer is longer than
// the longest text planted in these tests (5000 characters). Going through c_str() drops the
// unused zero bytes behind the text.
std::optional<std::string> Stored(const std::string& szKey, const char* szName = "DATA") {
  std::string buffer(8192, '\0');
  std::uint32_t nChars = static_cast<std::uint32_t>(buffer.size());
  if (reg::RegistryQueryString(szKey, szName, buffer.data(), nChars) != reg::kRegSuccess) return std::nullopt;
  return std::string(buffer.c_str());
}

std::optional<std::string> StoredSetting(int iID) { return Stored(Entry(iID).szRegistryPath); }

// Asks for the type with a data size of 0, so a value that holds data answers kRegMoreData while
// its type is still filled in. That is why both results are accepted, and why this works for
// values that Stored cannot read as text.
std::uint32_t StoredType(const std::string& szKey) {
  std::uint32_t dwType = 0, nSize = 0;
  char byte;
  const long lResult = reg::RegistryQueryValue(szKey, "DATA", dwType, &byte, nSize);
  EXPECT_TRUE(lResult == reg::kRegSuccess || lResult == reg::kRegMoreData) << lResult;
  return dwType;
}

// Writes raw bytes past CParameter, so a test can choose a wrong type or leave out the closing
// zero. The key is created first because a value cannot be set below a key that does not exist. A
// failing ASSERT leaves just this helper, not the test that called it.
void Plant(const std::string& szKey, reg::RegType dwType, const std::string& szBytes) {
  ASSERT_EQ(reg::RegistryCreateKey(szKey), reg::kRegSuccess);
  ASSERT_EQ(reg::RegistrySetValue(szKey, "DATA", dwType, szBytes.data(),
                                  static_cast<std::uint32_t>(szBytes.size())),
            reg::kRegSuccess);
}

// The closing zero is part of the stored bytes: text without it is read as invalid, as the "45"
// case of UnreadableValuesGiveTheDefault shows.
void PlantString(int iID, const std::string& szText) {
  Plant(Entry(iID).szRegistryPath, reg::kRegString, szText + '\0');
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
std::size_t Count(const std::string& szText, const std::string& szNeedle) {
  std::size_t n = 0;
  for (auto pos = szText.find(szNeedle); pos != std::string::npos; pos = szText.find(szNeedle, pos + 1)) ++n;
  return n;
}

// Expects the id whose value was really read. When real mode redirects a read to the test twin,
// pass the twin's id.
std::string GetLine(int iID, const std::string& szValue) {
  return StringFormat("[Para Get] ID[%d], Key[%s], Value[%s]|", iID, Entry(iID).szOptionPath.c_str(),
                      szValue.c_str());
}

std::string SetLine(int iID, const std::string& szValue) {
  return StringFormat("[Para Set] ID[%d], Key[%s], Value[%s]|", iID, Entry(iID).szOptionPath.c_str(),
                      szValue.c_str());
}

// The line carries the entry's name and not its path, so two settings with the same name would
// produce the same text.
std::string QueryError(const std::string& szName, long lResult) {
  return StringFormat("[Error Reg_ValueGet] szPath[\\%s] szName[DATA] QueryBinaryValue Return[%ld]|",
                      szName.c_str(), lResult);
}

// Counter step used by the exchange tests: the next number of the text.
std::string Increment(const std::string& szValue) { return std::to_string(std::atol(szValue.c_str()) + 1); }

// ---- helper processes ------------------------------------------------------
// A second process on the module folder of this test: "construct" builds the
// settings as a process start does, "exchange" takes serial numbers.

constexpr int kChildExchanges = 250;

// The number of exchanges is handed to the child, so the parent can compute the expected totals
// from the same constant. Other actions take no further arguments.
int RunHelper(const std::string& szAction, const std::string& szOutFile = "") {
  if (szAction != "exchange") return zebtest::RunProgram({PARAMETER_HELPER, szAction});
  return zebtest::RunProgram({PARAMETER_HELPER, szAction, szOutFile, std::to_string(kChildExchanges)});
}

// Two empty fixtures share the set-up of ModuleFolderTest and merely split the results into a
// settings suite and a registry suite.
class ParameterTest : public ModuleFolderTest {};
class RegistryTest : public ModuleFolderTest {};

} // namespace

// ---- the first construction on a machine without keys ---------------------

TEST_F(ParameterTest, FreshFolderGetsEveryKeyDescriptionAndDefault) {
  // The construction itself creates the keys and fills in the defaults. The log is captured
  // straight after it, so the line counts below are not changed by later calls.
  CParameter para;
  const std::string szLogs = Logs();

  for (const SParaEntry* pEntry : CParameter::TableNodes()) {
    // PARA_CATID has an empty terminal path and must be named by id; other terminal entries are
    // known by their path. Their descriptions go to the template key: PARA_CATID to "_CATID_8"
    // itself, PARA_CATID_TPKData to "_CATID_8\Pin\TPKData".
    const bool bTerminal = pEntry->iID == PARA_CATID || !pEntry->szTerminalPath.empty();
    const std::string szKey =
        !bTerminal ? pEntry->szRegistryPath
                   : (pEntry->szTerminalPath.empty() ? kTemplate : kTemplate + "\\" + pEntry->szTerminalPath);
    EXPECT_EQ(Stored(szKey, "Description"), pEntry->szDescription) << szKey;
  }
  EXPECT_EQ(Stored(kTemplate + "\\Pin\\TPKData", "Description"), "부가장비 Pin 입력 암호화 TPK Data");
  EXPECT_EQ(Stored(kTemplate, "Description"), "CATID POS Download 정보");
  // The entry for the terminal id describes the template, so no key with the literal name CATID
  // may appear beside it.
  EXPECT_EQ(reg::RegistryOpenKey(Key("Common\\POSDownloadInfo\\CATID")), reg::kRegNotFound);
  EXPECT_EQ(Stored(kRoot, "Description"), "Velmora Korea 모듈 파라메터");
  EXPECT_EQ(Stored(Key("Equipment\\SCR"), "Description"), "보안 카드 리더기 파라메터 구분");

  // Setting ids run without gaps from first to last, which nSettings below relies on as well.
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID) {
    // Construction clears this message whatever the table holds for it, so an empty text is
    // expected here instead of its default.
    const std::string szExpected = iID == PARA_StateView_Message ? "" : Default(iID);
    EXPECT_EQ(StoredSetting(iID), szExpected) << iID;
    EXPECT_EQ(para.GetThreadDataMap().at(Entry(iID).szOptionPath), szExpected) << iID;
    // At least one rather than exactly one, because the line names the setting without its path.
    // The totals below are exact.
    EXPECT_GE(Count(szLogs, QueryError(Entry(iID).szName, 2)), 1u) << iID;
  }
  // One failed query is expected for each setting, with result 2 for a value that is not there
  // yet. As the number of [ERR.] lines is the same, an error of another kind during construction
  // would break the second count.
  const std::size_t nSettings = PARA_LAST_SETTING - PARA_FIRST_SETTING + 1;
  EXPECT_EQ(Count(szLogs, "QueryBinaryValue Return[2]|"), nSettings);
  EXPECT_EQ(Count(szLogs, "[ERR.]"), nSettings) << szLogs;
  EXPECT_EQ(Count(szLogs, SetLine(PARA_StateView_Message, "")), 1u);
  EXPECT_EQ(GetLogOptionText(), "PR.SY.151001.");

  // The store also holds the sign keys, so group and others get no access. Masking with perms::all
  // compares the nine read, write and execute bits and leaves out set-id and sticky bits.
  const auto perms = std::filesystem::status(m_szFolder + "registry.db").permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ParameterTest, TableShapeAndIndexes) {
  struct Case {
    int iID;
    const char* szOptionPath;
    // Null skips the check of the default, while "" requires an empty one.
    const char* szDefault;
  } cases[] = {
      {PARA_TransactionSerialNumber, "/Common/TransactionSerialNumber", "1"},
      {PARA_LogPeriod, "/Common/LogPeriod", "30"},
      {PARA_SignKeyA, "/Common/SignKeyA", ""},
      {PARA_SignKeyB, "/Common/SignKeyB", ""},
      {PARA_TimeOut_Connect, "/ZEB_Server/Common/TimeOut/Connect", "2000"},
      {PARA_Test_IP, "/ZEB_Server/Common/Test_Server/Test_IP", nullptr},
      {PARA_A5_Test_Port, "/ZEB_Server/A5/Test_Port", "13075"},
      {PARA_SCR_TimeOut_Search, "/Equipment/SCR/TimeOut_Search", "1000"},
      {PARA_CAT_Port, "/PaymentTerminal/Port", "\\\\.\\COM1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Entry(c.iID).szOptionPath, c.szOptionPath);
    // Compares addresses, so both lookups must lead to the same table entry and not to an equal
    // copy.
    EXPECT_EQ(CParameter::FindByOptionPath(c.szOptionPath), &Entry(c.iID));
    if (c.szDefault) {
      EXPECT_EQ(Default(c.iID), c.szDefault) << c.iID;
    }
  }
  // Goes over the ids that the cases above leave out. Two settings sharing an option path would
  // fail here, because the lookup can return one entry per path.
  for (int iID = PARA_FIRST_SETTING; iID <= PARA_LAST_SETTING; ++iID)
    EXPECT_EQ(CParameter::FindByOptionPath(Entry(iID).szOptionPath), &Entry(iID));
  EXPECT_EQ(CParameter::FindByID(PARA_LAST_SETTING + 1), nullptr);
  EXPECT_EQ(Entry(PARA_CATID_TPKData).szTerminalPath, "Pin\\TPKData");
  EXPECT_TRUE(Entry(PARA_CATID).szOptionPath.empty());

  // The installation addresses appear in their descriptions.
  EXPECT_EQ(Entry(PARA_DNSIPAddr).szDescription,
            "도메인 입력경우 DNS 질의전 핑테스트 하는 IP(default: " + Default(PARA_DNSIPAddr) + ")");
  EXPECT_EQ(Entry(PARA_IP).szDescription, "승인 서버 IP(Real[" + Default(PARA_IP) + "])");
  EXPECT_EQ(Entry(PARA_Test_IP).szDescription,
            "Test 승인 서버 IP(Test[" + Default(PARA_Test_IP) + "])(리얼 정보 절대 넣지 말것.)");
  // RealModeChoosesProductionOrTestHost tells the two hosts apart by their defaults and would
  // prove nothing if these were equal.
  EXPECT_NE(Default(PARA_Domain), Default(PARA_Test_Domain));

  // The SCR group hangs below the root under a name holding the separator.
  const SParaEntry* pSCR = Entry(PARA_SCR_Port).pParent;
  EXPECT_EQ(pSCR->szName, "Equipment\\SCR");
  // Walking up through pParent goes from this group straight to the root; there is no node for
  // "Equipment" in between.
  EXPECT_EQ(pSCR->pParent->szRegistryPath, kRoot);
  EXPECT_EQ(Entry(PARA_CAT_StateView_Show).szDescription, Entry(PARA_Equipment_StateView_Show).szDescription);

  // The signature image path lives in this platform's module folder.
  EXPECT_EQ(Default(PARA_SignBMPSavePath), m_szFolder + "SignImage.bmp");
}

// ---- reads, writes and the snapshot ---------------------------------------

TEST_F(ParameterTest, OverrideChangesOnlyTheSnapshot) {
  // SetThreadData overrides a value for this instance: GetPara gives "7" while the store keeps the
  // "30" written by the construction.
  CParameter para;
  EXPECT_EQ(para.SetThreadData("/Common/LogPeriod", "7"), ZEB_OK);
  EXPECT_EQ(para.GetPara(PARA_LogPeriod), "7");
  EXPECT_EQ(StoredSetting(PARA_LogPeriod), "30");

  EXPECT_EQ(para.SetThreadData("/Common/NoSuchKey", "1"), ZEB_ERR_UNKNOWN_OPTION);
  // A failed lookup leaves the output argument as it was, so a caller has to look at the return
  // code and not at the text.
  std::string szValue = "kept";
  EXPECT_EQ(para.GetThreadData("/Common/NoSuchKey", szValue), ZEB_ERR_UNKNOWN_OPTION);
  EXPECT_EQ(szValue, "kept");
  const std::string szLogs = Logs();
  EXPECT_NE(szLogs.find("[ERR.]\t[Error SetThreadData] szKey[/Common/NoSuchKey] not find|"),
            std::string::npos);
  EXPECT_NE(szLogs.find("[ERR.]\t[Error GetThreadData] szKey[/Common/NoSuchKey] not find|"),
            std::string::npos);
  EXPECT_NE(szLogs.find(GetLine(PARA_LogPeriod, "7")), std::string::npos);
}

// With 1 as third argument the value goes to the snapshot alone, and both the return value and the
// [Para Set] line are empty although the change took effect. With 0 it is stored as well and
// returned. An empty return therefore does not tell that the set was refused.
TEST_F(ParameterTest, InstanceOnlySetKeepsTheRegistry) {
  CParameter para;
  EXPECT_EQ(para.SetPara(PARA_CAT_TimeOut, "30000", 1), "");
  EXPECT_EQ(para.GetPara(PARA_CAT_TimeOut), "30000");
  EXPECT_EQ(StoredSetting(PARA_CAT_TimeOut), "60000");
  EXPECT_NE(Logs().find(SetLine(PARA_CAT_TimeOut, "")), std::string::npos);

  EXPECT_EQ(para.SetPara(PARA_CAT_TimeOut, "45000", 0), "45000");
  EXPECT_EQ(StoredSetting(PARA_CAT_TimeOut), "45000");
  EXPECT_NE(Logs().find(SetLine(PARA_CAT_TimeOut, "45000")), std::string::npos);

  // Ids outside the settings change nothing.
  EXPECT_EQ(para.SetPara(PARA_CATID_Version, "x", 0), "");
  // One past the last setting: an unknown id reads as an empty text, which looks the same as a
  // setting that is empty.
  EXPECT_EQ(para.GetPara(PARA_LAST_SETTING + 1), "");
}

// A read of a production id goes to its test twin unless RealMode is "true" in some mix of upper
// and lower case. "yes" and the empty text count as test mode. The switch works at once on the
// same instance, without a new construction.
TEST_F(ParameterTest, RealModeChoosesProductionOrTestHost) {
  CParameter para;
  struct Case {
    const char* szRealMode;
    int iExpectedID;
  } cases[] = {{"false", PARA_Test_Domain}, {"TRUE", PARA_Domain},     {"True", PARA_Domain},
               {"tRuE", PARA_Domain},       {"yes", PARA_Test_Domain}, {"", PARA_Test_Domain}};
  for (const Case& c : cases) {
    para.SetPara(PARA_RealMode, c.szRealMode, 0);
    EXPECT_EQ(para.GetPara(PARA_Domain), Default(c.iExpectedID)) << c.szRealMode;
    // The last log line must carry the id that was really read: with "false", asking for
    // PARA_Domain logs PARA_Test_Domain. Nothing else may log between the read and this check.
    EXPECT_TRUE(Logs().ends_with(GetLine(c.iExpectedID, Default(c.iExpectedID)) + "\n")) << c.szRealMode;
  }

  // Writes follow the same substitution; the security switch has no twin.
  para.SetPara(PARA_RealMode, "false", 0);
  // In test mode a write to the production port lands in its twin: 14000 is stored under
  // PARA_A4_Test_Port, and PARA_A4_Port keeps 23065. Code that stores a production value has to
  // switch real mode on first.
  EXPECT_EQ(para.SetPara(PARA_A4_Port, "14000", 0), "14000");
  EXPECT_EQ(StoredSetting(PARA_A4_Test_Port), "14000");
  EXPECT_EQ(StoredSetting(PARA_A4_Port), "23065");
  EXPECT_EQ(para.GetPara(PARA_A4_Security), "true");
  EXPECT_TRUE(Logs().ends_with(GetLine(PARA_A4_Security, "true") + "\n"));
}

// The value must be planted before the construction, which takes the mode from the store.
TEST_F(ParameterTest, RealModeStoredAtConstructionIsTaken) {
  PlantString(PARA_RealMode, "TRUE");
  CParameter para;
  EXPECT_TRUE(para.IsRealMode());
  EXPECT_EQ(para.GetPara(PARA_IP), Default(PARA_IP));
}

// A stored option text is kept if it holds the tag 151001, even when its other parts differ from
// the default, as in "TR.151001.". Without the tag the whole text is replaced, not extended. The
// passes share one process, so the replacement is not tied to the first construction.
TEST_F(ParameterTest, LogOptionWithoutVersionTagIsReplaced) {
  struct Case {
    const char* szStored;
    const char* szAfter;
  } cases[] = {{"PR.TR.SY.", "PR.SY.151001."}, {"TR.151001.", "TR.151001."}, {"", "PR.SY.151001."}};
  for (const Case& c : cases) {
    PlantString(PARA_LogOption, c.szStored);
    // Differs from the default 30, so reading it back shows that replacing the log option leaves
    // this stored setting alone.
    PlantString(PARA_LogPeriod, "12");
    CParameter para;
    EXPECT_EQ(StoredSetting(PARA_LogOption), c.szAfter) << c.szStored;
    EXPECT_EQ(GetLogOptionText(), c.szAfter) << c.szStored;
    EXPECT_EQ(para.GetPara(PARA_LogPeriod), "12");
  }
}

// The second plant and the second instance show that the clearing is repeated by a later
// construction in the same process.
TEST_F(ParameterTest, StateViewMessageIsClearedAtEveryConstruction) {
  PlantString(PARA_StateView_Message, "left over");
  CParameter first;
  EXPECT_EQ(StoredSetting(PARA_StateView_Message), "");
  EXPECT_EQ(first.GetPara(PARA_StateView_Message), "");
  PlantString(PARA_StateView_Message, "again");
  CParameter second;
  EXPECT_EQ(StoredSetting(PARA_StateView_Message), "");
}

// Values that cannot be read as text give the default and are replaced by
// it when the process first builds its table.
TEST_F(ParameterTest, UnreadableValuesGiveTheDefault) {
  // Four cases give 13: a number type, a binary type, text without a closing zero and a value of
  // no bytes. The long texts mark the size limit: 4095 characters and the zero are still read,
  // while 4096 and the zero give 234. An expandable string counts as text.
  struct Case {
    int iID;
    reg::RegType dwType;
    std::string szBytes;
    long lQueryResult; // 0: the value is readable
    std::string szRead;
  } cases[] = {
      {PARA_LogPeriod, reg::kRegDword, std::string("\x1e\0\0\0", 4), 13, "30"},
      {PARA_Equipment_TimeOut, reg::kRegBinary, std::string("45\0", 3), 13, "60000"},
      {PARA_CAT_TimeOut_RecvComplete, reg::kRegString, "45", 13, "5000"},
      {PARA_CAT_Baudrate, reg::kRegString, "", 13, "9600"},
      {PARA_SCR_Baudrate, reg::kRegString, std::string(5000, '7') + '\0', 234, "115200"},
      {PARA_DomainPrevious, reg::kRegString, std::string(4096, 'd') + '\0', 234, ""},
      {PARA_Test_DomainPrevious, reg::kRegString, std::string(4095, 'e') + '\0', 0, std::string(4095, 'e')},
      {PARA_Equipment_Baudrate, reg::kRegExpandString, std::string("57600\0", 6), 0, "57600"},
  };
  // The values must be in place before the first CParameter, because unreadable ones are replaced
  // when the process builds its table.
  for (const Case& c : cases) Plant(Entry(c.iID).szRegistryPath, c.dwType, c.szBytes);

  CParameter para;
  // Both DomainPrevious ids are checked below, and in test mode a production id can be answered by
  // its twin. Real mode is set for this instance alone, so the stored switch stays as it is.
  para.SetPara(PARA_RealMode, "true", 1);
  const std::string szLogs = Logs();
  for (const Case& c : cases) {
    const std::string szName = Entry(c.iID).szName;
    EXPECT_EQ(para.GetPara(c.iID), c.szRead) << szName;
    if (c.lQueryResult != 0) {
      EXPECT_EQ(Count(szLogs, QueryError(szName, c.lQueryResult)), 1u) << szName;
      // Shows that the default was written back and not just returned: LogPeriod was planted as a
      // number and must now be a string.
      EXPECT_EQ(StoredType(Entry(c.iID).szRegistryPath), reg::kRegString) << szName;
      EXPECT_EQ(StoredSetting(c.iID), c.szRead) << szName;
    } else {
      EXPECT_EQ(StoredSetting(c.iID), c.szRead) << szName;
    }
  }
}

// What the README tells an administrator to type into the sqlite3 shell.
TEST_F(ParameterTest, ShellEditsReachTheModule) {
  { CParameter first; }
  // The short-lived instance above has already created and filled registry.db. Without it
  // sqlite3_open would create an empty database, and the statements below would find no tables.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((m_szFolder + "registry.db").c_str(), &db), SQLITE_OK);
  // The module works on the same file through its own connection, so a statement waits up to five
  // seconds for a lock instead of failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  // szError stays null on success, and sqlite3_free accepts null, so no branch is needed.
  auto Exec = [&](const char* szSql) {
    char* szError = nullptr;
    EXPECT_EQ(sqlite3_exec(db, szSql, nullptr, nullptr, &szError), SQLITE_OK) << (szError ? szError : "");
    sqlite3_free(szError);
  };
  // Gives the first column of the first row. No row and an SQL NULL both come back as "(none)", so
  // the NULL check further down goes through quote().
  auto Select = [&](const char* szSql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, szSql, -1, &stmt, nullptr), SQLITE_OK);
    std::string szValue = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                              : "(none)";
    // The text is copied into szValue before this call, because finalizing ends the life of the
    // column pointer. A statement left open would also keep sqlite3_close from closing the
    // connection.
    sqlite3_finalize(stmt);
    return szValue;
  };

  EXPECT_EQ(Select("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Select("SELECT value FROM reg_text WHERE key = 'Common\\LogPeriod' AND name = 'DATA'"), "30");
  Exec("UPDATE reg_text SET value = '60' WHERE key = 'Common\\LogPeriod' AND name = 'DATA'");
  // Reads through a new instance, since the snapshot is filled from the store during construction.
  EXPECT_EQ(CParameter().GetPara(PARA_LogPeriod), "60");

  // Keys compare without regard to case, in SQL and through the registry.
  EXPECT_EQ(Select("SELECT value FROM reg_text WHERE key = 'common\\logperiod' AND name = 'data'"), "60");
  EXPECT_EQ(reg::RegistryOpenKey("software\\VELMORA\\module\\COMMON\\logperiod"), reg::kRegSuccess);

  // A number stored by hand is no text: the default is read, and the next
  // process start replaces it.
  Exec("UPDATE reg_value SET type = 4, data = x'3c000000' WHERE key = 'Common\\LogPeriod' AND name = 'DATA'");
  // This process has already built its table, so the number is answered with the default 30 but
  // stays in the store, as the type check shows. The replacement needs the fresh process started
  // by RunHelper.
  EXPECT_EQ(CParameter().GetPara(PARA_LogPeriod), "30");
  EXPECT_EQ(StoredType(Entry(PARA_LogPeriod).szRegistryPath), reg::kRegDword);
  EXPECT_EQ(Select("SELECT quote(value) FROM reg_text WHERE key = 'Common\\LogPeriod' AND name = 'DATA'"),
            "NULL");
  ASSERT_EQ(RunHelper("construct"), 0);
  EXPECT_EQ(Select("SELECT value FROM reg_text WHERE key = 'Common\\LogPeriod' AND name = 'DATA'"), "30");
  EXPECT_EQ(Select("SELECT type FROM reg_value WHERE key = 'Common\\LogPeriod' AND name = 'DATA'"), "1");
  sqlite3_close(db);
}

// ---- the module-wide mirror of the default instance -----------------------

TEST_F(ParameterTest, DefaultInstanceMirrorsOtherInstances) {
  // Held by a pointer so that the test can destroy it while the other instance lives on. What gets
  // registered is the address of its map, not a copy.
  auto pDefault = std::make_unique<CParameter>();
  CParameter::SetDefaultThreadData(&pDefault->GetThreadDataMap());
  PlantString(PARA_LogPeriod, "9");
  CParameter other;
  std::string szValue;
  EXPECT_EQ(pDefault->GetThreadData("/Common/LogPeriod", szValue), ZEB_OK);
  EXPECT_EQ(szValue, "9") << "the snapshot of a new instance reaches the default one";

  other.SetThreadData("/PaymentTerminal/Port", "COM7");
  EXPECT_EQ(pDefault->GetPara(PARA_CAT_Port), "COM7");
  pDefault->SetThreadData("/PaymentTerminal/Port", "COM8");
  EXPECT_EQ(other.GetPara(PARA_CAT_Port), "COM7") << "the default instance mirrors into no one";

  // The write that follows must succeed although the registered instance is gone, so its end has
  // to take the map out of the mirroring.
  pDefault.reset();
  EXPECT_EQ(other.SetThreadData("/PaymentTerminal/Port", "COM9"), ZEB_OK)
      << "a destroyed default is no target";
}

// ---- per-terminal records -------------------------------------------------

TEST_F(ParameterTest, TerminalRecordRoundTrip) {
  CParameter para;
  // The construction writes a [Para Set] line of its own, so the check at the end compares with
  // this baseline and not with zero.
  const std::size_t nParaLines = Count(Logs(), "[Para ");
  const std::string szCATID = "12345678";
  EXPECT_EQ(para.GetCATIDPara(szCATID, PARA_CATID), "");
  EXPECT_NE(Logs().find("[Error CRegKey] Reg_PathFind Return[2], szPath[\\12345678]|"), std::string::npos);

  const std::pair<int, const char*> values[] = {
      {PARA_CATID_Version, "A5"},
      {PARA_CATID_BusinessNumber, "1208147521"},
      {PARA_CATID_POSSerialNumber, "P01"},
      {PARA_CATID_DeveloperInfo, "DEV"},
      {PARA_CATID_RetailStoreInfo, "RS"},
      {PARA_CATID_KeyIndex, "03"},
      {PARA_CATID_TPKData, "00112233445566778899AABBCCDDEEFF"},
  };
  // The first write creates the terminal's record. From then on PARA_CATID reads "true" although
  // no call has stored that text, and an explicit write such as "yes" below takes its place.
  for (const auto& [iID, szValue] : values) EXPECT_EQ(para.SetCATIDPara(szValue, szCATID, iID), szValue);
  EXPECT_EQ(para.GetCATIDPara(szCATID, PARA_CATID), "true");
  for (const auto& [iID, szValue] : values) EXPECT_EQ(para.GetCATIDPara(szCATID, iID), szValue) << iID;
  // Fields are stored below the terminal's key by their terminal path, so the TPK data sits one
  // level deeper than the version.
  EXPECT_EQ(Stored(Key("Common\\POSDownloadInfo\\12345678\\Pin\\TPKData")),
            "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(Stored(Key("Common\\POSDownloadInfo\\12345678\\Version")), "A5");

  EXPECT_EQ(para.SetCATIDPara("yes", szCATID, PARA_CATID), "yes");
  EXPECT_EQ(Stored(Key("Common\\POSDownloadInfo\\12345678")), "yes");
  EXPECT_EQ(para.GetCATIDPara("87654321", PARA_CATID_KeyIndex), "") << "unknown terminal";
  // The terminal methods take terminal ids; a setting id is refused with an empty text.
  EXPECT_EQ(para.SetCATIDPara("x", szCATID, PARA_FIRST_SETTING), "");
  EXPECT_EQ(Count(Logs(), "[Para "), nParaLines) << "terminal records write no [Para Get]/[Para Set] lines";
}

// A terminal id becomes part of a registry path. "12345678\Pin" would point into another
// terminal's record, and "1234\5678" would create a key "1234", so ids holding a separator are
// refused like those shorter than eight characters.
TEST_F(ParameterTest, ShortOrPathLikeCATIDTouchesNothing) {
  CParameter para;
  const std::size_t nLogSize = Logs().size();
  for (const char* szCATID : {"1234567", "", "1234\\5678", "12345678\\Pin"}) {
    EXPECT_EQ(para.GetCATIDPara(szCATID, PARA_CATID), "") << szCATID;
    EXPECT_EQ(para.GetCATIDPara(szCATID, PARA_CATID_TPKData), "") << szCATID;
    EXPECT_EQ(para.SetCATIDPara("v", szCATID, PARA_CATID_Version), "") << szCATID;
  }
  // An unknown but well-formed id logs a Reg_PathFind line on reading. An unchanged log size
  // therefore shows that these ids are turned away before a lookup.
  EXPECT_EQ(Logs().size(), nLogSize);
  EXPECT_EQ(reg::RegistryOpenKey(Key("Common\\POSDownloadInfo\\1234567")), reg::kRegNotFound);
  EXPECT_EQ(reg::RegistryOpenKey(Key("Common\\POSDownloadInfo\\1234")), reg::kRegNotFound);
}

// ---- secrets ----------------------------------------------------------------

TEST_F(ParameterTest, SignKeysNeverReachTheLog) {
  const std::string szKeyA = "Qx7!kA2v", szKeyB = "Zr9#mB4w", szOverride = "Lp3$nC8y";
  CParameter para;
  EXPECT_EQ(para.GetPara(PARA_SignKeyA), "");
  EXPECT_NE(Logs().find(GetLine(PARA_SignKeyA, "")), std::string::npos) << "an empty key shows as empty";
  EXPECT_EQ(para.SetPara(PARA_SignKeyA, szKeyA, 0), szKeyA);
  EXPECT_EQ(para.SetPara(PARA_SignKeyB, szKeyB, 0), szKeyB);
  EXPECT_EQ(para.GetPara(PARA_SignKeyA), szKeyA);
  EXPECT_EQ(CParameter().GetPara(PARA_SignKeyB), szKeyB);
  EXPECT_EQ(para.SetThreadData("/Common/SignKeyA", szOverride), ZEB_OK);
  EXPECT_EQ(para.GetPara(PARA_SignKeyA), szOverride);
  // An exchange logs the old text as well as the new one, so szKeyB and szOverride both pass
  // through the masking here.
  para.ExchangePara(PARA_SignKeyB, [&](const std::string&) { return szOverride; });

  const std::string szLogs = Logs();
  for (const std::string& szSecret : {szKeyA, szKeyB, szOverride})
    EXPECT_EQ(szLogs.find(szSecret), std::string::npos) << szSecret;
  // The absence checks above would also pass with an empty log. These two lines prove that the
  // accesses were logged, with the mask in place of the key.
  EXPECT_NE(szLogs.find(SetLine(PARA_SignKeyA, "********")), std::string::npos);
  EXPECT_NE(szLogs.find(GetLine(PARA_SignKeyB, "********")), std::string::npos);
}

// ---- the atomic exchange -----------------------------------------------------

TEST_F(ParameterTest, ExchangeReadsWritesAndUpdatesTheSnapshot) {
  CParameter para;
  // Planted after the construction, when the snapshot still holds the default "1". Getting "41"
  // back shows that the exchange reads the store; afterwards store and snapshot both hold "42".
  PlantString(PARA_TransactionSerialNumber, "41");
  EXPECT_EQ(para.ExchangePara(PARA_TransactionSerialNumber, Increment), "41");
  EXPECT_EQ(StoredSetting(PARA_TransactionSerialNumber), "42");
  EXPECT_EQ(para.GetPara(PARA_TransactionSerialNumber), "42");
  std::string szLogs = Logs();
  EXPECT_NE(szLogs.find(GetLine(PARA_TransactionSerialNumber, "41")), std::string::npos);
  EXPECT_NE(szLogs.find(SetLine(PARA_TransactionSerialNumber, "42")), std::string::npos);

  // An unreadable value is not replaced by a guess: the step never runs and
  // the value stays as it is.
  Plant(Entry(PARA_TransactionSerialNumber).szRegistryPath, reg::kRegDword, std::string("\x05\0\0\0", 4));
  // Nullopt means that no number was taken, unlike the empty text returned for an id outside the
  // settings below. Callers must not treat the two alike.
  EXPECT_EQ(para.ExchangePara(PARA_TransactionSerialNumber, Increment), std::nullopt);
  EXPECT_EQ(StoredType(Entry(PARA_TransactionSerialNumber).szRegistryPath), reg::kRegDword);
  EXPECT_EQ(para.GetPara(PARA_TransactionSerialNumber), "42") << "the snapshot keeps the last value";
  EXPECT_EQ(Count(Logs(), QueryError("TransactionSerialNumber", 13)), 1u);
  EXPECT_EQ(para.ExchangePara(PARA_FIRST_SETTING - 1, Increment), "");
}

// Starting from the default 1, 8 threads with 40 steps take 320 different numbers and leave 321 in
// the store. If reading and writing were not one step, two threads could take the same number,
// leaving duplicates and a lower end value.
TEST_F(ParameterTest, ExchangeFromManyThreadsNeverRepeats) {
  constexpr int kThreads = 8, kEach = 40;
  // Sized before the threads start, so the elements do not move; a thread writes just its own slot
  // and needs no lock.
  std::vector<std::vector<std::string>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&taken, t] {
      CParameter para; // the first constructions race each other too
      // A failed exchange is filed as an empty text, which makes the set of distinct numbers too
      // small instead of going unnoticed.
      for (int i = 0; i < kEach; ++i)
        taken[t].push_back(para.ExchangePara(PARA_TransactionSerialNumber, Increment).value_or(""));
      // The snapshot belongs to this thread's instance and shows its own last step, even if other
      // threads have moved the stored counter on.
      EXPECT_EQ(para.GetPara(PARA_TransactionSerialNumber), Increment(taken[t].back()));
    });
  for (auto& thread : threads) thread.join();

  std::set<std::string> unique;
  for (const auto& values : taken) unique.insert(values.begin(), values.end());
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(StoredSetting(PARA_TransactionSerialNumber), std::to_string(1 + kThreads * kEach));
}

// The parent builds no CParameter, so the children also race to set up the store. With 4 processes
// and 250 steps, 1000 distinct numbers are taken and the counter ends at 1001.
TEST_F(ParameterTest, ExchangeFromManyProcessesNeverRepeats) {
  constexpr int kProcesses = 4;
  // The threads just start a child and wait for it, which lets the processes run side by side.
  std::vector<std::thread> children;
  // Preset to -1, so a child that was not started cannot pass for a success.
  std::vector<int> results(kProcesses, -1);
  for (int p = 0; p < kProcesses; ++p)
    children.emplace_back(
        [&, p] { results[p] = RunHelper("exchange", m_szFolder + "taken" + std::to_string(p) + ".txt"); });
  for (auto& child : children) child.join();

  std::vector<std::string> taken;
  for (int p = 0; p < kProcesses; ++p) {
    EXPECT_EQ(results[p], 0) << p;
    for (const std::string& line : zebtest::ReadLines(m_szFolder + "taken" + std::to_string(p) + ".txt"))
      taken.push_back(line);
  }
  // The total is settled first; the next check then compares distinct with taken numbers, and a
  // gap there can only be a repeat.
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kProcesses * kChildExchanges));
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), taken.size());
  EXPECT_EQ(StoredSetting(PARA_TransactionSerialNumber), std::to_string(1 + kProcesses * kChildExchanges));
}

// ---- the registry layer ----------------------------------------------------------

TEST_F(RegistryTest, ResultCodesFollowTheWindowsRegistry) {
  const std::string szKey = Key("Common\\Probe");
  EXPECT_EQ(reg::RegistryOpenKey(szKey), reg::kRegNotFound);
  EXPECT_EQ(reg::RegistrySetString(szKey, "DATA", "x"), reg::kRegNotFound) << "values need their key";
  ASSERT_EQ(reg::RegistryCreateKey(szKey), reg::kRegSuccess);
  EXPECT_EQ(reg::RegistryOpenKey(Key("Common")), reg::kRegSuccess) << "keys above are created too";
  EXPECT_EQ(reg::RegistryOpenKey(kRoot), reg::kRegSuccess);
  EXPECT_EQ(reg::RegistrySetString(szKey, "DATA", nullptr), reg::kRegInvalidData);

  char buffer[8];
  // Carries the capacity in and the used length out, closing zero included, so it is set again
  // before later calls. "1234567" fills the 8 characters exactly, while "12345678" needs 9 and
  // gives kRegMoreData. The first query also shows that the refused null text left no value
  // behind.
  std::uint32_t nChars = sizeof buffer;
  EXPECT_EQ(reg::RegistryQueryString(szKey, "DATA", buffer, nChars), reg::kRegNotFound);
  ASSERT_EQ(reg::RegistrySetString(szKey, "DATA", "1234567"), reg::kRegSuccess);
  nChars = sizeof buffer;
  EXPECT_EQ(reg::RegistryQueryString(szKey, "data", buffer, nChars), reg::kRegSuccess);
  EXPECT_EQ(nChars, 8u);
  EXPECT_STREQ(buffer, "1234567");
  ASSERT_EQ(reg::RegistrySetString(szKey, "DATA", "12345678"), reg::kRegSuccess);
  nChars = sizeof buffer;
  EXPECT_EQ(reg::RegistryQueryString(szKey, "DATA", buffer, nChars), reg::kRegMoreData);

  // Even when the data does not fit, the raw query reports the type and the full size: 8
  // characters and the zero make 9.
  std::uint32_t dwType = 0, nSize = 4;
  EXPECT_EQ(reg::RegistryQueryValue(szKey, "DATA", dwType, buffer, nSize), reg::kRegMoreData);
  EXPECT_EQ(nSize, 9u);
  EXPECT_EQ(dwType, static_cast<std::uint32_t>(reg::kRegString));

  EXPECT_EQ(reg::RegistryCreateKey("SOFTWARE\\Other"), reg::kRegAccessDenied);
  // "ModuleX" begins with the root's text but is another key, so the root has to be matched up to
  // a separator and not as a plain prefix.
  EXPECT_EQ(reg::RegistryOpenKey("SOFTWARE\\Velmora\\ModuleX"), reg::kRegNotFound);
  EXPECT_EQ(reg::RegistryCreateKey(Key("Common\\\\Twice")), reg::kRegInvalidParameter);
  EXPECT_EQ(reg::RegistryCreateKey(Key("Common\\")), reg::kRegInvalidParameter);
}

TEST_F(RegistryTest, ExchangeRunsTheStepOnceAndStoresItsText) {
  const std::string szKey = Key("Common\\Counter");
  std::vector<std::pair<long, std::string>> seen;
  // Records its calls, so a step that is run twice or skipped shows up in seen. Its result goes
  // into the store: "" becomes "+", then "++".
  auto Step = [&](long lQuery, const std::string& szValue) {
    seen.emplace_back(lQuery, szValue);
    return szValue + "+";
  };
  // The key does not exist yet. The step still runs, with kRegNotFound and an empty text, and its
  // result creates the value.
  EXPECT_EQ(reg::RegistryExchangeString(szKey, "DATA", 16, Step), reg::kRegSuccess);
  EXPECT_EQ(reg::RegistryExchangeString(szKey, "DATA", 16, Step), reg::kRegSuccess);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(reg::kRegNotFound, std::string()));
  EXPECT_EQ(seen[1], std::make_pair(reg::kRegSuccess, std::string("+")));
  EXPECT_EQ(Stored(szKey), "++");
  // A path outside the module's root is refused before the step runs, so the number of recorded
  // calls stays at 2.
  EXPECT_EQ(reg::RegistryExchangeString("SOFTWARE\\Other", "DATA", 16, Step), reg::kRegAccessDenied);
  EXPECT_EQ(seen.size(), 2u);
}

// The file is moved aside, never written over; a new store takes its place.
TEST_F(RegistryTest, UnreadableFileIsReportedNotFatal) {
  // These bytes do not form an SQLite header, so the file is rejected as no database. They are
  // written before the test's first registry call.
  const std::string szGarbage(4096, 'x');
  ASSERT_TRUE(zeb::platform::WriteWholeFile(m_szFolder + "registry.db", szGarbage.data(), szGarbage.size()));
  EXPECT_EQ(reg::RegistryOpenKey(kRoot), reg::kRegSuccess);
  CParameter para;
  EXPECT_EQ(para.GetPara(PARA_LogPeriod), "30");
  EXPECT_EQ(para.SetPara(PARA_LogPeriod, "5", 0), "5");
  EXPECT_NE(Logs().find("[ERR.]\t[Error Registry] registry.db cannot be read (file is not a database"),
            std::string::npos);
  std::vector<std::string> damaged;
  // The rest of the name varies, so the file is found by its prefix. Exactly one match shows that
  // the later accesses kept using the new store instead of moving it aside again.
  for (const auto& entry : std::filesystem::directory_iterator(m_szFolder))
    if (entry.path().filename().string().starts_with("registry.db.damaged-")) damaged.push_back(entry.path());
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(zebtest::ReadText(damaged[0]), szGarbage);
}
