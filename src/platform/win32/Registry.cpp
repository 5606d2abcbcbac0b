// The module's settings in the current user's registry hive, below
// HKEY_CURRENT_USER\SOFTWARE\Velmora\Module. The registry is safe for
// concurrent use of single values; what must belong together (a
// read-modify-write, a set of writes, a set of reads) holds a named mutex
// shared by every process of the session. The registry has no rollback: the
// writes of a transaction that fails half-way stay.
#include "platform/Registry.h"

#include <windows.h>

#include <vector>

#include "platform/RegistryPath.h"

namespace zeb::platform {

namespace {

constexpr const char* kExchangeMutex = "Local\\ZEB_Module.RegistryTransaction";
constexpr DWORD kExchangeTimeoutMs = 5000;

// An open key, closed when it goes.
class CKey {
public:
  ~CKey() {
    if (m_hKey != nullptr) ::RegCloseKey(m_hKey);
  }
  HKEY* operator&() { return &m_hKey; }
  operator HKEY() const { return m_hKey; }

private:
  HKEY m_hKey = nullptr;
};

// Runs fnWork on a key of the module's part of the hive; lOutside for keys
// elsewhere.
template <class Fn> long OnKey(const std::string& szKeyPath, long lOutside, Fn&& fnWork) {
  std::string szBelow;
  const long r = RegistryPathBelowRoot(szKeyPath, szBelow);
  if (r == kRegNotFound) return lOutside;
  if (r != kRegSuccess) return r;
  return fnWork();
}

long OpenKey(const std::string& szKeyPath, REGSAM access, CKey& key) {
  return ::RegOpenKeyExA(HKEY_CURRENT_USER, szKeyPath.c_str(), 0, access, &key);
}

long CreateKey(const std::string& szKeyPath, CKey& key) {
  return ::RegCreateKeyExA(HKEY_CURRENT_USER, szKeyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
}

long CheckString(DWORD dwType, const char* pData, DWORD nSize) {
  if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return kRegInvalidData;
  if (nSize == 0 || pData[nSize - 1] != '\0') return kRegInvalidData;
  return kRegSuccess;
}

// A string value into pBuffer (nChars bytes), checked as the store's
// strings are.
long QueryString(HKEY hKey, const std::string& szName, char* pBuffer, std::uint32_t& nChars) {
  DWORD dwType = 0;
  DWORD nSize = nChars;
  const long r =
      ::RegQueryValueExA(hKey, szName.c_str(), nullptr, &dwType, reinterpret_cast<BYTE*>(pBuffer), &nSize);
  if (r == ERROR_MORE_DATA) return kRegMoreData;
  if (r != ERROR_SUCCESS) return r;
  if (long c = CheckString(dwType, pBuffer, nSize); c != kRegSuccess) return c;
  nChars = nSize;
  return kRegSuccess;
}

long SetString(HKEY hKey, const std::string& szName, const std::string& szText) {
  return ::RegSetValueExA(hKey, szName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(szText.c_str()),
                          static_cast<DWORD>(szText.size() + 1));
}

// Holds the exchange mutex of the session; an owner that died without
// releasing it left the value whole (one write), so it is taken over.
class CExchangeLock {
public:
  CExchangeLock() : m_hMutex(::CreateMutexA(nullptr, FALSE, kExchangeMutex)) {
    if (m_hMutex == nullptr) return;
    const DWORD dw = ::WaitForSingleObject(m_hMutex, kExchangeTimeoutMs);
    m_bHeld = dw == WAIT_OBJECT_0 || dw == WAIT_ABANDONED;
  }
  ~CExchangeLock() {
    if (m_bHeld) ::ReleaseMutex(m_hMutex);
    if (m_hMutex != nullptr) ::CloseHandle(m_hMutex);
  }
  CExchangeLock(const CExchangeLock&) = delete;
  CExchangeLock& operator=(const CExchangeLock&) = delete;
  bool Held() const { return m_bHeld; }

private:
  HANDLE m_hMutex;
  bool m_bHeld = false;
};

// The calls of a transaction, straight on the registry while the lock is
// held.
class CLockedTransaction final : public RegistryTransaction {
public:
  long OpenKey(const std::string& szKeyPath) override { return RegistryOpenKey(szKeyPath); }
  long CreateKey(const std::string& szKeyPath) override { return RegistryCreateKey(szKeyPath); }
  long QueryString(const std::string& szKeyPath, const std::string& szName, char* pBuffer,
                   std::uint32_t& nChars) override {
    return RegistryQueryString(szKeyPath, szName, pBuffer, nChars);
  }
  long SetString(const std::string& szKeyPath, const std::string& szName, const char* szText) override {
    return RegistrySetString(szKeyPath, szName, szText);
  }
};

} // namespace

long RegistryOpenKey(const std::string& szKeyPath) {
  return OnKey(szKeyPath, kRegNotFound, [&] {
    CKey key;
    return OpenKey(szKeyPath, KEY_READ, key);
  });
}

long RegistryCreateKey(const std::string& szKeyPath) {
  return OnKey(szKeyPath, kRegAccessDenied, [&] {
    CKey key;
    return CreateKey(szKeyPath, key);
  });
}

long RegistryQueryValue(const std::string& szKeyPath, const std::string& szName, std::uint32_t& dwType,
                        void* pData, std::uint32_t& nSize) {
  return OnKey(szKeyPath, kRegNotFound, [&]() -> long {
    CKey key;
    if (long r = OpenKey(szKeyPath, KEY_READ, key); r != ERROR_SUCCESS) return r;
    DWORD dwStored = 0;
    DWORD nStored = nSize;
    const long r =
        ::RegQueryValueExA(key, szName.c_str(), nullptr, &dwStored, static_cast<BYTE*>(pData), &nStored);
    if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) {
      dwType = dwStored;
      nSize = nStored;
    }
    return r == ERROR_MORE_DATA ? kRegMoreData : r;
  });
}

long RegistryQueryString(const std::string& szKeyPath, const std::string& szName, char* pBuffer,
                         std::uint32_t& nChars) {
  return OnKey(szKeyPath, kRegNotFound, [&]() -> long {
    CKey key;
    if (long r = OpenKey(szKeyPath, KEY_READ, key); r != ERROR_SUCCESS) return r;
    return QueryString(key, szName, pBuffer, nChars);
  });
}

long RegistrySetValue(const std::string& szKeyPath, const std::string& szName, RegType dwType,
                      const void* pData, std::uint32_t nSize) {
  return OnKey(szKeyPath, kRegNotFound, [&]() -> long {
    CKey key;
    if (long r = OpenKey(szKeyPath, KEY_WRITE, key); r != ERROR_SUCCESS) return r;
    return ::RegSetValueExA(key, szName.c_str(), 0, dwType, static_cast<const BYTE*>(pData), nSize);
  });
}

long RegistryExchangeString(const std::string& szKeyPath, const std::string& szName, std::uint32_t nChars,
                            const RegistryExchangeFn& fnNext) {
  return OnKey(szKeyPath, kRegAccessDenied, [&]() -> long {
    CExchangeLock lock;
    if (!lock.Held()) return kRegLockViolation;
    CKey key;
    if (long r = CreateKey(szKeyPath, key); r != ERROR_SUCCESS) return r;
    std::vector<char> buffer(nChars + 1u, '\0');
    std::uint32_t nRead = nChars;
    const long lQuery = QueryString(key, szName, buffer.data(), nRead);
    const std::optional<std::string> szNext =
        fnNext(lQuery, lQuery == kRegSuccess ? std::string(buffer.data()) : "");
    if (!szNext) return kRegCancelled;
    return SetString(key, szName, *szNext);
  });
}

long RegistryQueryStrings(std::vector<RegistryStringRead>& reads, std::uint32_t nChars) {
  CExchangeLock lock;
  const long lStore = lock.Held() ? kRegSuccess : kRegLockViolation;
  std::vector<char> buffer(nChars + 1u, '\0');
  for (RegistryStringRead& read : reads) {
    read.szValue.clear();
    read.lKeyResult = lStore == kRegSuccess ? RegistryOpenKey(read.szKeyPath) : lStore;
    if (read.lKeyResult != kRegSuccess) continue;
    std::uint32_t nRead = nChars;
    read.lValueResult = RegistryQueryString(read.szKeyPath, read.szName, buffer.data(), nRead);
    if (read.lValueResult == kRegSuccess) read.szValue = buffer.data();
  }
  return lStore;
}

long RegistryWrite(const RegistryWriteFn& fnBody) {
  CExchangeLock lock;
  if (!lock.Held()) return kRegLockViolation;
  CLockedTransaction transaction;
  return fnBody(transaction);
}

// The registry is never replaced or repaired here: nothing to report.
void RegistrySetReporter(RegistryReportFn) {}

} // namespace zeb::platform
