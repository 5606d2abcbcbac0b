// The registry of the module kept in an SQLite file, registry.db in the
// module folder. One connection per process, guarded by one lock, with its
// statements compiled once; several processes share the file through
// SQLite's locking (WAL, busy time-out). A file that exists but cannot be
// read is never written over: it is moved aside and a new store takes what
// can still be read from it.
#include "platform/Registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Platform.h"
#include "platform/RegistryPath.h"

namespace zeb::platform {

namespace {

constexpr const char* kFileName = "registry.db";
constexpr int kBusyTimeoutMs = 5000;

// Keys are stored by their path below the root key ("" is the root itself),
// so an administrator reads 'Common\LogPeriod' in the sqlite3 shell.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_key (
  path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS reg_value (
  key  TEXT NOT NULL COLLATE NOCASE REFERENCES reg_key(path) ON DELETE CASCADE,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (key, name)
) WITHOUT ROWID;
CREATE VIEW IF NOT EXISTS reg_text (key, name, type, value) AS
  SELECT key, name, type,
         CASE WHEN type IN (1, 2) AND length(data) > 0 AND substr(data, -1) = x'00'
              THEN CAST(substr(data, 1, length(data) - 1) AS TEXT) END
    FROM reg_value;
CREATE TRIGGER IF NOT EXISTS reg_text_update INSTEAD OF UPDATE OF value ON reg_text
BEGIN
  UPDATE reg_value SET type = 1, data = CAST(NEW.value || char(0) AS BLOB)
   WHERE key = OLD.key AND name = OLD.name;
END;
INSERT OR IGNORE INTO reg_key (path) VALUES ('');
PRAGMA user_version = 1;
)sql";

// The statements of a connection, compiled at their first use and kept.
enum StatementId {
  kBeginRead,
  kBeginWrite,
  kCommit,
  kRollback,
  kSelectKey,
  kSelectKeyValue,
  kInsertKey,
  kUpsertValue,
  kStatementCount,
};

constexpr std::array<const char*, kStatementCount> kStatementSql = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT 1 FROM reg_key WHERE path = ?1",
    // One row when the key exists; type and data are NULL when the value does not.
    "SELECT v.type, v.data FROM reg_key AS k LEFT JOIN reg_value AS v ON v.key = k.path AND v.name = ?2 "
    "WHERE k.path = ?1",
    "INSERT OR IGNORE INTO reg_key (path) VALUES (?1)",
    // Storing what is stored already writes nothing, so its commit costs no
    // disk write.
    "INSERT INTO reg_value (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data "
    "WHERE type IS NOT excluded.type OR data IS NOT excluded.data",
};

long ResultOf(int rc) {
  switch (rc & 0xff) {
  case SQLITE_OK:
  case SQLITE_ROW:
  case SQLITE_DONE:
    return kRegSuccess;
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return kRegLockViolation;
  case SQLITE_PERM:
  case SQLITE_READONLY:
  case SQLITE_AUTH:
    return kRegAccessDenied;
  case SQLITE_NOMEM:
    return kRegOutOfMemory;
  case SQLITE_FULL:
    return kRegDiskFull;
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
    return kRegBadDatabase;
  case SQLITE_CANTOPEN:
    return kRegCantOpen;
  case SQLITE_CONSTRAINT:
  case SQLITE_MISMATCH:
  case SQLITE_TOOBIG:
    return kRegInvalidParameter;
  default:
    return kRegIoFailed;
  }
}

bool IsDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

std::atomic<RegistryReportFn> g_fnReport{nullptr};

void Report(const std::string& szMessage) {
  if (RegistryReportFn fnReport = g_fnReport.load()) fnReport(szMessage);
}

// One open database file with its compiled statements.
class Connection {
public:
  Connection() = default;
  ~Connection() { Close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  long Open(const std::string& szFile, int iFlags) {
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(szFile.c_str(), &db, iFlags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close(db);
      return ResultOf(rc);
    }
    m_db = db;
    m_szFile = szFile;
    m_pid = ::getpid();
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return kRegSuccess;
  }

  void Close() {
    if (m_db != nullptr && m_pid == ::getpid()) {
      for (sqlite3_stmt*& stmt : m_statements) sqlite3_finalize(stmt);
      sqlite3_close(m_db);
    }
    // A connection inherited from the parent process is left alone: closing
    // it would drop the parent's locks.
    m_db = nullptr;
    m_statements.fill(nullptr);
    m_bDamageSeen = false;
  }

  bool IsOpenFor(const std::string& szFile) const {
    return m_db != nullptr && m_szFile == szFile && m_pid == ::getpid();
  }

  sqlite3* Handle() const { return m_db; }

  // The compiled statement, or nothing with rc set.
  sqlite3_stmt* Prepared(StatementId id, int& rc) {
    sqlite3_stmt*& stmt = m_statements[id];
    if (stmt == nullptr)
      rc = sqlite3_prepare_v3(m_db, kStatementSql[id], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return stmt;
  }

  long Exec(const char* szSql) {
    return ResultOf(Note(sqlite3_exec(m_db, szSql, nullptr, nullptr, nullptr)));
  }

  // Remembers results that tell of a damaged file.
  int Note(int rc) {
    if (IsDamage(rc)) m_bDamageSeen = true;
    return rc;
  }
  bool DamageSeen() const { return m_bDamageSeen; }

private:
  sqlite3* m_db = nullptr;
  std::string m_szFile;
  pid_t m_pid = 0;
  std::array<sqlite3_stmt*, kStatementCount> m_statements{};
  bool m_bDamageSeen = false;
};

// A compiled statement in use; reset for its next use when it goes.
class Statement {
public:
  Statement(Connection& connection, StatementId id) : m_connection(connection) {
    m_stmt = connection.Prepared(id, m_rc);
  }
  ~Statement() {
    if (m_stmt != nullptr) {
      sqlite3_reset(m_stmt);
      sqlite3_clear_bindings(m_stmt);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Text(int iIndex, std::string_view text) {
    if (m_rc == SQLITE_OK)
      m_rc = sqlite3_bind_text(m_stmt, iIndex, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Int(int iIndex, std::int64_t iValue) {
    if (m_rc == SQLITE_OK) m_rc = sqlite3_bind_int64(m_stmt, iIndex, iValue);
    return *this;
  }
  Statement& Blob(int iIndex, const void* pData, std::uint32_t nSize) {
    if (m_rc == SQLITE_OK)
      m_rc = sqlite3_bind_blob(m_stmt, iIndex, nSize ? pData : "", static_cast<int>(nSize), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return m_connection.Note(m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc); }
  sqlite3_stmt* Handle() const { return m_stmt; }

private:
  Connection& m_connection;
  sqlite3_stmt* m_stmt = nullptr;
  int m_rc = SQLITE_OK;
};

long Execute(Statement& statement) {
  const int rc = statement.Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? kRegSuccess : ResultOf(rc);
}

long Run(Connection& connection, StatementId id) {
  Statement statement(connection, id);
  return Execute(statement);
}

long KeyExists(Connection& connection, const std::string& szStore) {
  Statement select(connection, kSelectKey);
  const int rc = select.Text(1, szStore).Step();
  if (rc == SQLITE_ROW) return kRegSuccess;
  return rc == SQLITE_DONE ? kRegNotFound : ResultOf(rc);
}

long InsertKeyChain(Connection& connection, const std::string& szStore) {
  for (std::size_t pos = 0; pos != std::string::npos; pos = szStore.find('\\', pos + 1)) {
    Statement insert(connection, kInsertKey);
    if (long r = Execute(insert.Text(1, std::string_view(szStore).substr(0, pos))); r != kRegSuccess)
      return r;
  }
  Statement insert(connection, kInsertKey);
  return Execute(insert.Text(1, szStore));
}

long UpsertValue(Connection& connection, const std::string& szStore, const std::string& szName,
                 std::uint32_t dwType, const void* pData, std::uint32_t nSize) {
  Statement upsert(connection, kUpsertValue);
  return Execute(upsert.Text(1, szStore).Text(2, szName).Int(3, dwType).Blob(4, pData, nSize));
}

// The key's result, and the stored bytes handed to fnRead while the
// statement is alive; kRegNotFound from fnRead's place when the key exists
// without the value.
template <class Fn>
long ReadKeyValue(Connection& connection, const std::string& szStore, const std::string& szName,
                  long& lValueResult, Fn&& fnRead) {
  Statement select(connection, kSelectKeyValue);
  const int rc = select.Text(1, szStore).Text(2, szName).Step();
  if (rc == SQLITE_DONE) return kRegNotFound;
  if (rc != SQLITE_ROW) return ResultOf(rc);
  sqlite3_stmt* stmt = select.Handle();
  if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
    lValueResult = kRegNotFound;
  } else {
    const auto dwType = static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 0));
    const void* pData = sqlite3_column_blob(stmt, 1);
    const auto nSize = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, 1));
    lValueResult = fnRead(dwType, static_cast<const char*>(pData), nSize);
  }
  return kRegSuccess;
}

// The value alone: kRegNotFound for a missing key or value.
template <class Fn>
long ReadValue(Connection& connection, const std::string& szStore, const std::string& szName, Fn&& fnRead) {
  long lValueResult = kRegNotFound;
  const long lKey = ReadKeyValue(connection, szStore, szName, lValueResult, fnRead);
  return lKey != kRegSuccess ? lKey : lValueResult;
}

long CheckString(std::uint32_t dwType, const char* pData, std::uint32_t nSize, std::uint32_t nChars) {
  if (nSize > nChars) return kRegMoreData;
  if (dwType != kRegString && dwType != kRegExpandString) return kRegInvalidData;
  if (nSize == 0 || pData[nSize - 1] != '\0') return kRegInvalidData;
  return kRegSuccess;
}

// Runs fnBody between the begin and COMMIT; rolls back on failure.
template <class Fn> long InTransaction(Connection& connection, StatementId begin, Fn&& fnBody) {
  if (long r = Run(connection, begin); r != kRegSuccess) return r;
  long r = fnBody();
  if (r == kRegSuccess) r = Run(connection, kCommit);
  if (r != kRegSuccess) Run(connection, kRollback);
  return r;
}

// ---- the file ----------------------------------------------------------------

void MakeFolders(const std::string& szFolder) {
  for (std::size_t pos = szFolder.find('/', 1); pos != std::string::npos; pos = szFolder.find('/', pos + 1))
    CreateFolder(szFolder.substr(0, pos));
  CreateFolder(szFolder);
}

long ResultOfErrno(int iErrno) {
  switch (iErrno) {
  case EACCES:
  case EPERM:
  case EROFS:
    return kRegAccessDenied;
  case ENOSPC:
    return kRegDiskFull;
  default:
    return kRegCantOpen;
  }
}

// Creates the file readable by its owner only before SQLite opens it; the
// journal files SQLite adds take over its permissions.
long CreatePrivateFile(const std::string& szFile) {
  const int fd = ::open(szFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return ResultOfErrno(errno);
  ::close(fd);
  return kRegSuccess;
}

void RemoveWithJournals(const std::string& szFile) {
  for (const char* szSuffix : {"", "-wal", "-shm"}) ::unlink((szFile + szSuffix).c_str());
}

long SyncFile(const std::string& szFile) {
  const int fd = ::open(szFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return ResultOfErrno(errno);
  const long r = ::fsync(fd) == 0 ? kRegSuccess : kRegIoFailed;
  ::close(fd);
  return r;
}

// A new name in the folder makes it through a power loss only once the
// folder itself is on the disk.
void SyncFolder(const std::string& szFolder) {
  const int fd = ::open(szFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string FolderOf(const std::string& szFile) { return szFile.substr(0, szFile.rfind('/') + 1); }

std::string NameOf(const std::string& szFile) { return szFile.substr(szFile.rfind('/') + 1); }

// Copies every key and value that can still be read from the damaged file;
// stops at the first that cannot. Returns the number of values copied.
int CarryOver(Connection& target, const std::string& szDamaged) {
  Connection source;
  if (source.Open(szDamaged, SQLITE_OPEN_READONLY) != kRegSuccess) return 0;
  int nValues = 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(source.Handle(), "SELECT key, name, type, data FROM reg_value", -1, &stmt,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const std::string szKey(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
      const std::string szName(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 1)),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
      const auto dwType = static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 2));
      const auto nSize = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, 3));
      if (InsertKeyChain(target, szKey) != kRegSuccess ||
          UpsertValue(target, szKey, szName, dwType, sqlite3_column_blob(stmt, 3), nSize) != kRegSuccess)
        break;
      ++nValues;
    }
  }
  sqlite3_finalize(stmt);
  return nValues;
}

// Builds a store under a name of this process's own and puts it in place
// only when it is complete, so that no process ever opens a half-made one.
// With a damaged file, takes what can be read from it and notes its name at
// the root key. kRegSuccess also when another process put its store in
// place first.
long CreateStore(const std::string& szFile, const std::string& szDamaged, int& nCarried) {
  const std::string szNew = szFile + ".new-" + std::to_string(::getpid());
  RemoveWithJournals(szNew);
  if (long r = CreatePrivateFile(szNew); r != kRegSuccess) return r;
  long r = kRegSuccess;
  {
    // Nothing sees the file before it is complete: it goes to the disk once,
    // before it is put in place.
    Connection store;
    r = store.Open(szNew, SQLITE_OPEN_READWRITE);
    if (r == kRegSuccess)
      r = store.Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; PRAGMA foreign_keys = ON");
    if (r == kRegSuccess)
      r = InTransaction(store, kBeginWrite, [&] {
        if (long rSchema = store.Exec(kSchema); rSchema != kRegSuccess) return rSchema;
        if (szDamaged.empty()) return kRegSuccess;
        nCarried = CarryOver(store, szDamaged);
        const std::string szName = NameOf(szDamaged);
        return UpsertValue(store, "", kRegReplacedValueName, kRegString, szName.c_str(),
                           static_cast<std::uint32_t>(szName.size() + 1));
      });
  } // closing writes everything into the file itself
  if (r == kRegSuccess) r = SyncFile(szNew);
  if (r == kRegSuccess && ::link(szNew.c_str(), szFile.c_str()) != 0 && errno != EEXIST)
    r = ResultOfErrno(errno);
  RemoveWithJournals(szNew);
  if (r == kRegSuccess) SyncFolder(FolderOf(szFile));
  return r;
}

// An empty main file is a store only while its log still holds the data.
bool IsEmptyStore(const std::string& szFile) {
  struct stat st {};
  if (::stat(szFile.c_str(), &st) != 0 || st.st_size != 0) return false;
  struct stat wal {};
  return ::stat((szFile + "-wal").c_str(), &wal) != 0 || wal.st_size == 0;
}

// sqlite3_exec's row callback: keeps the first column of the first row.
int KeepFirstText(void* pText, int nColumns, char** pValues, char**) {
  auto& szText = *static_cast<std::string*>(pText);
  if (szText.empty() && nColumns > 0 && pValues[0] != nullptr) szText = pValues[0];
  return 0;
}

// Opens the store and makes sure it is one: kRegBadDatabase with the reason
// when the file cannot be read as a registry.
long OpenChecked(const std::string& szFile, Connection& connection, std::string& szWhy) {
  if (IsEmptyStore(szFile)) {
    szWhy = "the file is empty";
    return kRegBadDatabase;
  }
  if (long r = connection.Open(szFile, SQLITE_OPEN_READWRITE); r != kRegSuccess) return r;
  sqlite3* db = connection.Handle();
  // Power loss must not take a serial number back.
  int rc = sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  std::string szCheck;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA quick_check", KeepFirstText, &szCheck, nullptr);
  if (rc == SQLITE_OK && szCheck != "ok") {
    szWhy = "integrity check: " + szCheck;
    return kRegBadDatabase;
  }
  // A file of another kind, or of no known layout, is no registry either.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "SELECT 1 FROM reg_key, reg_value LIMIT 1", nullptr, nullptr, nullptr);
  if (rc == SQLITE_ERROR || IsDamage(rc)) {
    szWhy = std::string(sqlite3_errmsg(db)) + ", SQLite result " + std::to_string(rc);
    return kRegBadDatabase;
  }
  return ResultOf(rc);
}

// The damaged file goes to registry.db.damaged-YYYYMMDDHHMMSS (with a
// number added when that name is taken), its log along with it.
std::string DamagedName(const std::string& szFile) {
  const LocalTime t = Now();
  char szStamp[32];
  std::snprintf(szStamp, sizeof szStamp, ".damaged-%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string szName = szFile + szStamp;
  for (int i = 2; PathExists(szName); ++i) szName = szFile + szStamp + "-" + std::to_string(i);
  return szName;
}

long ReplaceDamaged(const std::string& szFile, const std::string& szWhy) {
  const std::string szDamaged = DamagedName(szFile);
  if (::rename(szFile.c_str(), szDamaged.c_str()) != 0) {
    const long r = ResultOfErrno(errno);
    Report(NameOf(szFile) + " cannot be read (" + szWhy +
           ") and could not be moved aside: " + std::strerror(errno) + "; it is left as it is");
    return r;
  }
  ::rename((szFile + "-wal").c_str(), (szDamaged + "-wal").c_str());
  ::unlink((szFile + "-shm").c_str());
  int nCarried = 0;
  const long r = CreateStore(szFile, szDamaged, nCarried);
  Report(NameOf(szFile) + " cannot be read (" + szWhy + "); moved aside as " + NameOf(szDamaged) + "; " +
         (r == kRegSuccess
              ? "a new store holds the " + std::to_string(nCarried) + " values that could be read"
              : "no new store could be made (" + std::to_string(r) + ")"));
  return r;
}

// The identity of a file, to tell whether another process has put a new one
// in its place.
std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::string& szFile) {
  struct stat st {};
  if (::stat(szFile.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

// Processes make or replace a store one at a time: the folder itself is the
// lock, held while it exists; taking it blocks until the other is done.
class FolderLock {
public:
  explicit FolderLock(const std::string& szFolder)
      : m_fd(::open(szFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd >= 0)
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

private:
  int m_fd;
};

long OpenStore(const std::string& szFolder, Connection& connection) {
  const std::string szFile = szFolder + kFileName;
  if (!PathExists(szFile)) {
    MakeFolders(szFolder);
    // A store being replaced is missing for a moment: a fresh one made then
    // would start the count again.
    FolderLock lock(szFolder);
    int nCarried = 0;
    if (!PathExists(szFile))
      if (long r = CreateStore(szFile, "", nCarried); r != kRegSuccess) return r;
  }
  const auto checked = IdentityOf(szFile);
  std::string szWhy;
  long r = OpenChecked(szFile, connection, szWhy);
  if (r != kRegBadDatabase) return r;
  connection.Close();
  {
    FolderLock lock(szFolder);
    // Unless another process has replaced it meanwhile.
    if (IdentityOf(szFile) == checked)
      if (r = ReplaceDamaged(szFile, szWhy); r != kRegSuccess) return r;
  }
  return OpenChecked(szFile, connection, szWhy);
}

// The one connection of this process, for the module folder in force.
class Store {
public:
  ~Store() {
    std::lock_guard lock(m_lock);
    m_connection.Close();
    m_bUnloaded = true;
  }

  // Runs fnWork(connection) under the store's lock.
  template <class Fn> long With(Fn&& fnWork) {
    std::lock_guard lock(m_lock);
    if (m_bUnloaded) return kRegCantOpen;
    const std::string szFolder = ModuleFolder();
    if (!m_connection.IsOpenFor(szFolder + kFileName)) {
      m_connection.Close();
      if (long r = OpenStore(szFolder, m_connection); r != kRegSuccess) {
        m_connection.Close();
        return r;
      }
    }
    const long r = fnWork(m_connection);
    // The next call looks at the file again.
    if (m_connection.DamageSeen()) m_connection.Close();
    return r;
  }

private:
  std::mutex m_lock;
  Connection m_connection;
  bool m_bUnloaded = false;
};

// clang 14 cannot run libstdc++'s string constructor at compile time; it
// builds only the fuzz targets, where the order of static set-up is moot.
#if defined(__clang__)
Store g_store;
#else
constinit Store g_store;
#endif

// Runs fnWork(stored path) for a key of the module's part of the hive;
// lOutside for keys elsewhere.
template <class Fn> long OnPath(const std::string& szKeyPath, long lOutside, Fn&& fnWork) {
  std::string szStore;
  const long r = RegistryPathBelowRoot(szKeyPath, szStore);
  if (r == kRegNotFound) return lOutside;
  if (r != kRegSuccess) return r;
  return fnWork(szStore);
}

// The same with the store's connection: fnWork(connection, stored path).
template <class Fn> long OnKey(const std::string& szKeyPath, long lOutside, Fn&& fnWork) {
  return OnPath(szKeyPath, lOutside, [&](const std::string& szStore) {
    return g_store.With([&](Connection& connection) { return fnWork(connection, szStore); });
  });
}

long QueryStringIn(Connection& connection, const std::string& szStore, const std::string& szName,
                   char* pBuffer, std::uint32_t& nChars) {
  return ReadValue(connection, szStore, szName,
                   [&](std::uint32_t dwType, const char* pData, std::uint32_t nSize) {
                     if (long r = CheckString(dwType, pData, nSize, nChars); r != kRegSuccess) return r;
                     std::memcpy(pBuffer, pData, nSize);
                     nChars = nSize;
                     return kRegSuccess;
                   });
}

long SetValueIn(Connection& connection, const std::string& szStore, const std::string& szName,
                std::uint32_t dwType, const void* pData, std::uint32_t nSize) {
  if (long r = KeyExists(connection, szStore); r != kRegSuccess) return r;
  return UpsertValue(connection, szStore, szName, dwType, pData, nSize);
}

// The calls of RegistryWrite's body, inside its transaction.
class Transaction final : public RegistryTransaction {
public:
  explicit Transaction(Connection& connection) : m_connection(connection) {}

  long OpenKey(const std::string& szKeyPath) override {
    return OnPath(szKeyPath, kRegNotFound,
                  [&](const std::string& szStore) { return KeyExists(m_connection, szStore); });
  }
  long CreateKey(const std::string& szKeyPath) override {
    return OnPath(szKeyPath, kRegAccessDenied,
                  [&](const std::string& szStore) { return InsertKeyChain(m_connection, szStore); });
  }
  long QueryString(const std::string& szKeyPath, const std::string& szName, char* pBuffer,
                   std::uint32_t& nChars) override {
    return OnPath(szKeyPath, kRegNotFound, [&](const std::string& szStore) {
      return QueryStringIn(m_connection, szStore, szName, pBuffer, nChars);
    });
  }
  long SetString(const std::string& szKeyPath, const std::string& szName, const char* szText) override {
    if (szText == nullptr) return kRegInvalidData;
    return OnPath(szKeyPath, kRegNotFound, [&](const std::string& szStore) {
      return SetValueIn(m_connection, szStore, szName, kRegString, szText,
                        static_cast<std::uint32_t>(std::strlen(szText) + 1));
    });
  }

private:
  Connection& m_connection;
};

} // namespace

long RegistryOpenKey(const std::string& szKeyPath) {
  return OnKey(szKeyPath, kRegNotFound, [&](Connection& connection, const std::string& szStore) {
    return KeyExists(connection, szStore);
  });
}

long RegistryCreateKey(const std::string& szKeyPath) {
  return OnKey(szKeyPath, kRegAccessDenied, [&](Connection& connection, const std::string& szStore) {
    return InTransaction(connection, kBeginWrite, [&] { return InsertKeyChain(connection, szStore); });
  });
}

long RegistryQueryValue(const std::string& szKeyPath, const std::string& szName, std::uint32_t& dwType,
                        void* pData, std::uint32_t& nSize) {
  return OnKey(szKeyPath, kRegNotFound, [&](Connection& connection, const std::string& szStore) {
    return ReadValue(connection, szStore, szName,
                     [&](std::uint32_t dwStored, const char* pStored, std::uint32_t nStored) {
                       const std::uint32_t nBuffer = nSize;
                       dwType = dwStored;
                       nSize = nStored;
                       if (nStored > nBuffer) return kRegMoreData;
                       if (nStored > 0) std::memcpy(pData, pStored, nStored);
                       return kRegSuccess;
                     });
  });
}

long RegistryQueryString(const std::string& szKeyPath, const std::string& szName, char* pBuffer,
                         std::uint32_t& nChars) {
  return OnKey(szKeyPath, kRegNotFound, [&](Connection& connection, const std::string& szStore) {
    return QueryStringIn(connection, szStore, szName, pBuffer, nChars);
  });
}

long RegistrySetValue(const std::string& szKeyPath, const std::string& szName, RegType dwType,
                      const void* pData, std::uint32_t nSize) {
  return OnKey(szKeyPath, kRegNotFound, [&](Connection& connection, const std::string& szStore) {
    return InTransaction(connection, kBeginWrite,
                         [&] { return SetValueIn(connection, szStore, szName, dwType, pData, nSize); });
  });
}

long RegistryExchangeString(const std::string& szKeyPath, const std::string& szName, std::uint32_t nChars,
                            const RegistryExchangeFn& fnNext) {
  return OnKey(szKeyPath, kRegAccessDenied, [&](Connection& connection, const std::string& szStore) {
    return InTransaction(connection, kBeginWrite, [&] {
      std::string szValue;
      const long lQuery = ReadValue(
          connection, szStore, szName, [&](std::uint32_t dwType, const char* pData, std::uint32_t nSize) {
            if (long r = CheckString(dwType, pData, nSize, nChars); r != kRegSuccess) return r;
            szValue.assign(pData);
            return kRegSuccess;
          });
      const std::optional<std::string> szNext = fnNext(lQuery, szValue);
      if (!szNext) return kRegCancelled;
      if (long r = InsertKeyChain(connection, szStore); r != kRegSuccess) return r;
      return UpsertValue(connection, szStore, szName, kRegString, szNext->c_str(),
                         static_cast<std::uint32_t>(szNext->size() + 1));
    });
  });
}

long RegistryQueryStrings(std::vector<RegistryStringRead>& reads, std::uint32_t nChars) {
  const long r = g_store.With([&](Connection& connection) {
    return InTransaction(connection, kBeginRead, [&] {
      for (RegistryStringRead& read : reads) {
        read.szValue.clear();
        read.lValueResult = kRegNotFound;
        std::string szStore;
        read.lKeyResult = RegistryPathBelowRoot(read.szKeyPath, szStore);
        if (read.lKeyResult != kRegSuccess) continue;
        read.lKeyResult =
            ReadKeyValue(connection, szStore, read.szName, read.lValueResult,
                         [&](std::uint32_t dwType, const char* pData, std::uint32_t nSize) {
                           if (long rCheck = CheckString(dwType, pData, nSize, nChars); rCheck != kRegSuccess)
                             return rCheck;
                           read.szValue.assign(pData);
                           return kRegSuccess;
                         });
        if (read.lKeyResult != kRegSuccess && read.lKeyResult != kRegNotFound) return read.lKeyResult;
      }
      return kRegSuccess;
    });
  });
  if (r != kRegSuccess)
    for (RegistryStringRead& read : reads) {
      read.lKeyResult = r;
      read.szValue.clear();
    }
  return r;
}

long RegistryWrite(const RegistryWriteFn& fnBody) {
  return g_store.With([&](Connection& connection) {
    return InTransaction(connection, kBeginWrite, [&] {
      Transaction transaction(connection);
      return fnBody(transaction);
    });
  });
}

void RegistrySetReporter(RegistryReportFn fnReport) { g_fnReport.store(fnReport); }

} // namespace zeb::platform
