// The settings store's file when it is locked by another process, damaged
// or not writable: no transaction serial number is ever handed out twice,
// nothing readable is thrown away, and every failure is reported. Each
// creation runs in a process of its own, as the first creation of a POS
// program does.
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "engine/Run_InputOutput.h"
#include "module/CGlobalResources.h"
#include "platform/Platform.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildVariable = "ZEB_STORE_CHILD";
constexpr int kInitError = -2012;
// Far above the one busy time-out (5 s) a locked store may cost, far below
// what a wait per registry call would add up to; catches a hang only.
constexpr std::uint64_t kLockedCreationBoundMs = 30000;

struct SCreation {
  int iResult = 0;
  std::string szSerial;
  std::string szStderr;
};

std::string Self() { return fs::canonical("/proc/self/exe").string(); }

std::string Quoted(const std::string& szText) { return "'" + szText + "'"; }

// Runs one ZEB_Creat in a new process (through setpriv with the given
// options when they are not empty) and tells what it gave.
SCreation CreateInChild(const std::string& szFolder, const std::string& szAsUser = "") {
  const std::string szErrFile = zebtest::MakeTempFolder("zebtest-stderr-") + "/stderr";
  std::string szCommand = std::string(kChildVariable) + "=create ZEB_MODULE_HOME=" + Quoted(szFolder) + " ";
  if (!szAsUser.empty()) szCommand += "setpriv " + szAsUser + " ";
  szCommand += Quoted(Self()) + " --gtest_also_run_disabled_tests --gtest_filter=StoreChild.DISABLED_Run 2>" +
               Quoted(szErrFile);
  SCreation creation{1, "", ""};
  if (std::FILE* pipe = ::popen(szCommand.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      char szSerial[64] = "";
      int iResult = 0;
      if (std::sscanf(line, "created %d %63s", &iResult, szSerial) >= 1) creation = {iResult, szSerial, ""};
    }
    ::pclose(pipe);
  }
  creation.szStderr = zebtest::ReadText(szErrFile);
  zebtest::RemoveTree(fs::path(szErrFile).parent_path());
  return creation;
}

std::size_t Count(const std::string& szText, const std::string& szNeedle) {
  std::size_t n = 0;
  for (auto pos = szText.find(szNeedle); pos != std::string::npos; pos = szText.find(szNeedle, pos + 1)) ++n;
  return n;
}

// Another process in the middle of a write: the sqlite3 shell holding a
// write transaction until the object goes.
class CStoreLock {
public:
  explicit CStoreLock(const std::string& szFile) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
      ::posix_spawn_file_actions_addclose(&actions, fd);
    std::string szFile2 = szFile;
    char szShell[] = "sqlite3";
    char* argv[] = {szShell, szFile2.data(), nullptr};
    const bool bStarted = ::posix_spawnp(&m_pid, "sqlite3", &actions, nullptr, argv, environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_iInput = toChild[1];
    m_pOutput = ::fdopen(fromChild[0], "r");
    if (!bStarted) return;
    const std::string szScript = ".timeout 5000\nBEGIN IMMEDIATE;\nSELECT 'locked';\n";
    char line[64] = "";
    m_bLocked =
        ::write(m_iInput, szScript.data(), szScript.size()) == static_cast<ssize_t>(szScript.size()) &&
        std::fgets(line, sizeof line, m_pOutput) != nullptr && std::string(line) == "locked\n";
  }
  ~CStoreLock() {
    ::close(m_iInput); // the shell ends and its transaction with it
    if (m_pOutput != nullptr) std::fclose(m_pOutput);
    int iStatus = 0;
    if (m_pid > 0) ::waitpid(m_pid, &iStatus, 0);
  }
  CStoreLock(const CStoreLock&) = delete;
  CStoreLock& operator=(const CStoreLock&) = delete;
  bool Locked() const { return m_bLocked; }

private:
  pid_t m_pid = -1;
  int m_iInput = -1;
  std::FILE* m_pOutput = nullptr;
  bool m_bLocked = false;
};

void Sql(const std::string& szFile, const std::string& szSql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(szFile.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* szError = nullptr;
  EXPECT_EQ(sqlite3_exec(db, szSql.c_str(), nullptr, nullptr, &szError), SQLITE_OK)
      << (szError ? szError : "");
  sqlite3_free(szError);
  sqlite3_close(db);
}

// What the README tells an administrator to run after a damaged store.
void SetCounter(const std::string& szFile, const std::string& szNext) {
  Sql(szFile,
      "INSERT OR REPLACE INTO reg_value (key, name, type, data) VALUES ('Common\\TransactionSerialNumber', "
      "'DATA', 1, CAST('" +
          szNext + "' || char(0) AS BLOB))");
}

std::vector<std::string> DamagedCopies(const std::string& szFolder) {
  std::vector<std::string> copies;
  for (const auto& entry : fs::directory_iterator(szFolder)) {
    const std::string szName = entry.path().filename().string();
    if (szName.starts_with("registry.db.damaged-") && !szName.ends_with("-wal") && !szName.ends_with("-shm"))
      copies.push_back(entry.path().string());
  }
  return copies;
}

// The damage done to a store that has handed out 1 and 2.
struct SDamage {
  const char* szName;
  void (*fnDamage)(const std::string& szFile);
};

void Garbage(const std::string& szFile) {
  const std::string szBytes(8192, 'x');
  zeb::platform::WriteWholeFile(szFile, szBytes.data(), szBytes.size());
}

void CutInHalf(const std::string& szFile) { fs::resize_file(szFile, fs::file_size(szFile) / 2); }

void Emptied(const std::string& szFile) { fs::resize_file(szFile, 0); }

// The first column of the first row.
std::string SqlValue(const std::string& szFile, const std::string& szSql) {
  sqlite3* db = nullptr;
  std::string szValue;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open(szFile.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, szSql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
    szValue = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return szValue;
}

// A page of a table that is none of the store's own is overwritten: the
// check of the file fails, yet every setting can still be read.
void OtherTableOverwritten(const std::string& szFile) {
  Sql(szFile, "CREATE TABLE scratch (b BLOB); INSERT INTO scratch VALUES (zeroblob(100)); "
              "PRAGMA wal_checkpoint(TRUNCATE)");
  const long lPage = std::stol(SqlValue(szFile, "SELECT rootpage FROM sqlite_schema WHERE name = 'scratch'"));
  const long lPageSize = std::stol(SqlValue(szFile, "PRAGMA page_size"));
  std::fstream file(szFile, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((lPage - 1) * lPageSize);
  const std::string szJunk(static_cast<std::size_t>(lPageSize), '\xff');
  file.write(szJunk.data(), static_cast<std::streamsize>(szJunk.size()));
}

class SettingsStoreTest : public zebtest::ModuleFolderTest {
protected:
  std::string StoreFile() const { return m_szFolder + "registry.db"; }

  // A store that has handed out 1 and 2, in a folder of its own.
  std::string UsedFolder(const std::string& szName) {
    const std::string szFolder = m_szFolder + szName + "/";
    fs::create_directory(szFolder);
    EXPECT_EQ(CreateInChild(szFolder).szSerial, "1");
    EXPECT_EQ(CreateInChild(szFolder).szSerial, "2");
    return szFolder;
  }
};

} // namespace

// The creations the tests start: one ZEB_Creat in a fresh process.
TEST(StoreChild, DISABLED_Run) {
  if (zeb::platform::GetEnv(kChildVariable).value_or("") != "create") return;
  CGlobalResources& registry = CGlobalResources::Instance();
  const int iProcID = registry.Create();
  std::string szSerial;
  if (CBusyHolder info = registry.Find(iProcID))
    if (const SecureBytes* pSerial = info->outputs.Find("Transaction Serial Number"))
      szSerial = TextOf(*pSerial);
  std::printf("created %d %s\n", iProcID, szSerial.c_str());
  std::fflush(stdout);
  if (iProcID > 0) registry.RequestDestroy(iProcID);
  registry.JoinDestroyThreads();
}

TEST_F(SettingsStoreTest, FirstCreationOfAProcessIsLogged) {
  ASSERT_EQ(CreateInChild(m_szFolder).iResult, 1);
  EXPECT_EQ(Count(Logs(), "[SY.]\t[Resource] ZEB_Creat(1)|"), 1u) << Logs();
}

// Another process keeps the store locked for longer than its busy time-out:
// the creation waits once, then fails; the number is not lost.
TEST_F(SettingsStoreTest, LockedStoreHandsOutNoNumberAndWaitsOnce) {
  ASSERT_EQ(CreateInChild(m_szFolder).szSerial, "1");
  {
    CStoreLock lock(StoreFile());
    ASSERT_TRUE(lock.Locked());
    const std::uint64_t iStart = zeb::platform::MonotonicMs();
    const SCreation locked = CreateInChild(m_szFolder);
    EXPECT_LT(zeb::platform::MonotonicMs() - iStart, kLockedCreationBoundMs);
    EXPECT_EQ(locked.iResult, kInitError);
    EXPECT_EQ(locked.szSerial, "");
  }
  const std::string szLogs = Logs();
  EXPECT_EQ(Count(szLogs, "Return[33]|"), 1u) << "one bounded wait:\n" << szLogs;
  EXPECT_NE(szLogs.find("[Error : Transaction Serial Number] the counter in the settings store could not be "
                        "advanced; no number is handed out\t\t\t[file:Run_ProcInfo"),
            std::string::npos);
  EXPECT_NE(szLogs.find("[ERR.]\tInitialization Error|"), std::string::npos);
  EXPECT_EQ(CreateInChild(m_szFolder).szSerial, "2") << "the lock is gone; the count goes on";
}

// A file that cannot be read is moved aside unchanged and reported; a new
// store takes its place, yet hands out no number until the counter is set
// again, unless it could be carried over.
TEST_F(SettingsStoreTest, DamagedStoreIsMovedAsideAndRepeatsNoNumber) {
  struct Case {
    SDamage damage;
    const char* szReason; // what the report names
    bool bCarriedOver;
  } cases[] = {
      {{"garbage", Garbage}, "file is not a database", false},
      {{"cut", CutInHalf}, "", false},
      {{"empty", Emptied}, "the file is empty", false},
      {{"other table", OtherTableOverwritten}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage.szName);
    const std::string szFolder = UsedFolder(c.damage.szName);
    const std::string szFile = szFolder + "registry.db";
    c.damage.fnDamage(szFile);
    const std::string szDamaged = zebtest::ReadText(szFile);

    const SCreation first = CreateInChild(szFolder);
    const std::vector<std::string> copies = DamagedCopies(szFolder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(zebtest::ReadText(copies[0]), szDamaged) << "moved aside, not written over";
    const std::string szLogs = zebtest::ReadAllLogs(szFolder);
    EXPECT_NE(szLogs.find("[ERR.]\t[Error Registry] registry.db cannot be read (" + std::string(c.szReason)),
              std::string::npos)
        << szLogs;
    EXPECT_NE(szLogs.find("moved aside as " + fs::path(copies[0]).filename().string()), std::string::npos);

    if (c.bCarriedOver) {
      EXPECT_EQ(first.szSerial, "3");
      continue;
    }
    EXPECT_EQ(first.iResult, kInitError);
    EXPECT_EQ(CreateInChild(szFolder).iResult, kInitError) << "still no number: 1 was handed out before";
    EXPECT_NE(
        zebtest::ReadAllLogs(szFolder).find("[Error : TransactionSerialNumber] the stored counter is lost "
                                            "with " +
                                            fs::path(copies[0]).filename().string()),
        std::string::npos);
    SetCounter(szFile, "3");
    EXPECT_EQ(CreateInChild(szFolder).szSerial, "3");
    EXPECT_EQ(DamagedCopies(szFolder).size(), 1u);
  }
}

// Processes that start at the same moment find the damage together: one
// of them moves the file aside, and all of them then use the same new store.
TEST_F(SettingsStoreTest, DamageFoundByManyProcessesIsMovedAsideOnce) {
  const std::string szFolder = UsedFolder("together");
  Garbage(szFolder + "registry.db");
  std::vector<SCreation> creations(6);
  std::vector<std::thread> starters;
  for (SCreation& creation : creations)
    starters.emplace_back([&creation, &szFolder] { creation = CreateInChild(szFolder); });
  for (std::thread& starter : starters) starter.join();
  for (const SCreation& creation : creations) EXPECT_EQ(creation.iResult, kInitError);
  EXPECT_EQ(DamagedCopies(szFolder).size(), 1u);
  SetCounter(szFolder + "registry.db", "3");
  EXPECT_EQ(CreateInChild(szFolder).szSerial, "3");
}

// A module folder the POS user may not write to (root may write anywhere:
// the creations run as nobody). When the log cannot be written either, the
// failure goes to stderr.
TEST_F(SettingsStoreTest, UnwritableStoreHandsOutNoNumber) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the creations as nobody";
  const passwd* pNobody = ::getpwnam("nobody");
  if (pNobody == nullptr || ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs the user nobody and setpriv";
  const std::string szUser = "--reuid=" + std::to_string(pNobody->pw_uid) +
                             " --regid=" + std::to_string(pNobody->pw_gid) + " --clear-groups";
  ASSERT_EQ(::chown(m_szFolder.c_str(), pNobody->pw_uid, pNobody->pw_gid), 0);
  ASSERT_EQ(CreateInChild(m_szFolder, szUser).szSerial, "1");
  const std::string szLogFolder = m_szFolder + "ZEB_ModuleLOG";

  ASSERT_EQ(::chmod(m_szFolder.c_str(), 0500), 0);
  const SCreation readOnlyFolder = CreateInChild(m_szFolder, szUser);
  EXPECT_EQ(readOnlyFolder.iResult, kInitError);
  EXPECT_NE(Logs().find("[Error : Transaction Serial Number] the counter in the settings store could not be "
                        "advanced"),
            std::string::npos);

  ASSERT_EQ(::chmod(szLogFolder.c_str(), 0500), 0);
  for (const auto& entry : fs::directory_iterator(szLogFolder)) ::chmod(entry.path().c_str(), 0400);
  const SCreation nothingWritable = CreateInChild(m_szFolder, szUser);
  EXPECT_EQ(nothingWritable.iResult, kInitError);
  EXPECT_NE(
      nothingWritable.szStderr.find("[Error : Transaction Serial Number] the counter in the settings store "
                                    "could not be advanced"),
      std::string::npos)
      << nothingWritable.szStderr;

  for (const auto& entry : fs::directory_iterator(szLogFolder)) ::chmod(entry.path().c_str(), 0600);
  ::chmod(szLogFolder.c_str(), 0700);
  ::chmod(m_szFolder.c_str(), 0700);
  EXPECT_EQ(CreateInChild(m_szFolder, szUser).szSerial, "2");
}
