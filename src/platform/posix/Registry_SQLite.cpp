// The registry of the module kept in an SQLite file, registry.db in the
// module folder. One connection per process, guarded by one lock; several
// processes share the file through SQLite's locking (WAL, busy time-out).
#include "platform/Registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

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

class Statement {
public:
  Statement(sqlite3* db, const char* szSql) { m_rc = sqlite3_prepare_v2(db, szSql, -1, &m_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(m_stmt); }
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
  int Step() { return m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc; }
  sqlite3_stmt* Handle() const { return m_stmt; }

private:
  sqlite3_stmt* m_stmt = nullptr;
  int m_rc = SQLITE_OK;
};

long Execute(Statement& statement) {
  const int rc = statement.Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? kRegSuccess : ResultOf(rc);
}

long KeyExists(sqlite3* db, const std::string& szStore) {
  Statement select(db, "SELECT 1 FROM reg_key WHERE path = ?1");
  const int rc = select.Text(1, szStore).Step();
  if (rc == SQLITE_ROW) return kRegSuccess;
  return rc == SQLITE_DONE ? kRegNotFound : ResultOf(rc);
}

long InsertKeyChain(sqlite3* db, const std::string& szStore) {
  for (std::size_t pos = 0; pos != std::string::npos; pos = szStore.find('\\', pos + 1)) {
    Statement insert(db, "INSERT OR IGNORE INTO reg_key (path) VALUES (?1)");
    if (long r = Execute(insert.Text(1, std::string_view(szStore).substr(0, pos))); r != kRegSuccess)
      return r;
  }
  Statement insert(db, "INSERT OR IGNORE INTO reg_key (path) VALUES (?1)");
  return Execute(insert.Text(1, szStore));
}

long UpsertValue(sqlite3* db, const std::string& szStore, const std::string& szName, std::uint32_t dwType,
                 const void* pData, std::uint32_t nSize) {
  Statement upsert(db, "INSERT INTO reg_value (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                       "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  return Execute(upsert.Text(1, szStore).Text(2, szName).Int(3, dwType).Blob(4, pData, nSize));
}

// Hands the stored bytes to fnRead while the statement is alive.
template <class Fn>
long ReadValue(sqlite3* db, const std::string& szStore, const std::string& szName, Fn&& fnRead) {
  Statement select(db, "SELECT type, data FROM reg_value WHERE key = ?1 AND name = ?2");
  const int rc = select.Text(1, szStore).Text(2, szName).Step();
  if (rc == SQLITE_DONE) return kRegNotFound;
  if (rc != SQLITE_ROW) return ResultOf(rc);
  sqlite3_stmt* stmt = select.Handle();
  const auto dwType = static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 0));
  const void* pData = sqlite3_column_blob(stmt, 1);
  const auto nSize = static_cast<std::uint32_t>(sqlite3_column_bytes(stmt, 1));
  return fnRead(dwType, static_cast<const char*>(pData), nSize);
}

long CheckString(std::uint32_t dwType, const char* pData, std::uint32_t nSize, std::uint32_t nChars) {
  if (nSize > nChars) return kRegMoreData;
  if (dwType != kRegString && dwType != kRegExpandString) return kRegInvalidData;
  if (nSize == 0 || pData[nSize - 1] != '\0') return kRegInvalidData;
  return kRegSuccess;
}

long ExecScript(sqlite3* db, const char* szSql) {
  return ResultOf(sqlite3_exec(db, szSql, nullptr, nullptr, nullptr));
}

// Runs fnBody between BEGIN IMMEDIATE and COMMIT; rolls back on failure.
template <class Fn> long InWriteTransaction(sqlite3* db, Fn&& fnBody) {
  if (long r = ExecScript(db, "BEGIN IMMEDIATE"); r != kRegSuccess) return r;
  long r = fnBody();
  if (r == kRegSuccess) r = ExecScript(db, "COMMIT");
  if (r != kRegSuccess) ExecScript(db, "ROLLBACK");
  return r;
}

void MakeFolders(const std::string& szFolder) {
  for (std::size_t pos = szFolder.find('/', 1); pos != std::string::npos; pos = szFolder.find('/', pos + 1))
    CreateFolder(szFolder.substr(0, pos));
  CreateFolder(szFolder);
}

// Creates the file readable by its owner only before SQLite opens it; the
// journal files SQLite adds take over its permissions.
long CreatePrivateFile(const std::string& szFile) {
  const int fd = ::open(szFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EACCES || errno == EROFS ? kRegAccessDenied : kRegCantOpen;
  ::close(fd);
  return kRegSuccess;
}

struct Connection {
  sqlite3* db = nullptr;
  std::string szFile;
  pid_t pid = 0;
};

long OpenConnection(const std::string& szFile, Connection& connection) {
  MakeFolders(ModuleFolder());
  if (long r = CreatePrivateFile(szFile); r != kRegSuccess) return r;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(szFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return ResultOf(rc);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  long r = ExecScript(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON");
  if (r == kRegSuccess) r = InWriteTransaction(db, [&] { return ExecScript(db, kSchema); });
  if (r != kRegSuccess) {
    sqlite3_close(db);
    return r;
  }
  connection = Connection{db, szFile, ::getpid()};
  return kRegSuccess;
}

// The one connection of this process, for the module folder in force.
class Store {
public:
  ~Store() {
    std::lock_guard lock(m_lock);
    Close();
    m_bUnloaded = true;
  }

  // Runs fnWork(db) under the store's lock.
  template <class Fn> long With(Fn&& fnWork) {
    std::lock_guard lock(m_lock);
    if (m_bUnloaded) return kRegCantOpen;
    const std::string szFile = ModuleFolder() + kFileName;
    if (m_connection.db != nullptr && m_connection.szFile != szFile) Close();
    if (m_connection.db != nullptr && m_connection.pid != ::getpid()) m_connection = {}; // the parent's
    if (m_connection.db == nullptr)
      if (long r = OpenConnection(szFile, m_connection); r != kRegSuccess) return r;
    return fnWork(m_connection.db);
  }

private:
  void Close() {
    if (m_connection.db != nullptr && m_connection.pid == ::getpid()) sqlite3_close(m_connection.db);
    m_connection = {};
  }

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

// Runs fnWork(db, stored path) for a key of the module's part of the hive;
// lOutside for keys elsewhere.
template <class Fn> long OnKey(const std::string& szKeyPath, long lOutside, Fn&& fnWork) {
  std::string szStore;
  const long r = RegistryPathBelowRoot(szKeyPath, szStore);
  if (r == kRegNotFound) return lOutside;
  if (r != kRegSuccess) return r;
  return g_store.With([&](sqlite3* db) { return fnWork(db, szStore); });
}

} // namespace

long RegistryOpenKey(const std::string& szKeyPath) {
  return OnKey(szKeyPath, kRegNotFound,
               [&](sqlite3* db, const std::string& szStore) { return KeyExists(db, szStore); });
}

long RegistryCreateKey(const std::string& szKeyPath) {
  return OnKey(szKeyPath, kRegAccessDenied, [&](sqlite3* db, const std::string& szStore) {
    return InWriteTransaction(db, [&] { return InsertKeyChain(db, szStore); });
  });
}

long RegistryQueryValue(const std::string& szKeyPath, const std::string& szName, std::uint32_t& dwType,
                        void* pData, std::uint32_t& nSize) {
  return OnKey(szKeyPath, kRegNotFound, [&](sqlite3* db, const std::string& szStore) {
    return ReadValue(db, szStore, szName,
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
  return OnKey(szKeyPath, kRegNotFound, [&](sqlite3* db, const std::string& szStore) {
    return ReadValue(db, szStore, szName, [&](std::uint32_t dwType, const char* pData, std::uint32_t nSize) {
      if (long r = CheckString(dwType, pData, nSize, nChars); r != kRegSuccess) return r;
      std::memcpy(pBuffer, pData, nSize);
      nChars = nSize;
      return kRegSuccess;
    });
  });
}

long RegistrySetValue(const std::string& szKeyPath, const std::string& szName, RegType dwType,
                      const void* pData, std::uint32_t nSize) {
  return OnKey(szKeyPath, kRegNotFound, [&](sqlite3* db, const std::string& szStore) {
    return InWriteTransaction(db, [&] {
      if (long r = KeyExists(db, szStore); r != kRegSuccess) return r;
      return UpsertValue(db, szStore, szName, dwType, pData, nSize);
    });
  });
}

long RegistrySetString(const std::string& szKeyPath, const std::string& szName, const char* szText) {
  if (szText == nullptr) return kRegInvalidData;
  return RegistrySetValue(szKeyPath, szName, kRegString, szText,
                          static_cast<std::uint32_t>(std::strlen(szText) + 1));
}

long RegistryExchangeString(const std::string& szKeyPath, const std::string& szName, std::uint32_t nChars,
                            const RegistryExchangeFn& fnNext) {
  return OnKey(szKeyPath, kRegAccessDenied, [&](sqlite3* db, const std::string& szStore) {
    return InWriteTransaction(db, [&] {
      std::string szValue;
      const long lQuery =
          ReadValue(db, szStore, szName, [&](std::uint32_t dwType, const char* pData, std::uint32_t nSize) {
            if (long r = CheckString(dwType, pData, nSize, nChars); r != kRegSuccess) return r;
            szValue.assign(pData);
            return kRegSuccess;
          });
      const std::string szNext = fnNext(lQuery, szValue);
      if (long r = InsertKeyChain(db, szStore); r != kRegSuccess) return r;
      return UpsertValue(db, szStore, szName, kRegString, szNext.c_str(),
                         static_cast<std::uint32_t>(szNext.size() + 1));
    });
  });
}

} // namespace zeb::platform
