// The module's part of the current user's registry: keys below
// "SOFTWARE\Velmora\Module", each with named, typed values. Calls take the
// full key path ("SOFTWARE\Velmora\Module\Common\LogPeriod", components
// separated by "\", compared without regard to case) and answer with the
// Windows registry's result codes. Safe to call from any thread; several
// processes may share the store.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeb::platform {

// Result codes, as the Windows API gives them.
inline constexpr long kRegSuccess = 0;
inline constexpr long kRegNotFound = 2;     // key or value does not exist
inline constexpr long kRegAccessDenied = 5; // outside the module's part of the hive, or read-only store
inline constexpr long kRegInvalidData = 13; // not a string, or a string without its terminating zero
inline constexpr long kRegOutOfMemory = 14;
inline constexpr long kRegLockViolation = 33; // another process kept the store locked past the time-out
inline constexpr long kRegInvalidParameter = 87;
inline constexpr long kRegDiskFull = 112;
inline constexpr long kRegMoreData = 234;     // the value is larger than the buffer
inline constexpr long kRegBadDatabase = 1009; // the store is not a registry file or is damaged
inline constexpr long kRegCantOpen = 1011;
inline constexpr long kRegIoFailed = 1016;
inline constexpr long kRegCancelled = 1223; // the caller chose to store nothing

// Value types, numbered as in the Windows registry.
enum RegType : std::uint32_t {
  kRegString = 1,       // REG_SZ
  kRegExpandString = 2, // REG_EXPAND_SZ
  kRegBinary = 3,       // REG_BINARY
  kRegDword = 4,        // REG_DWORD
};

// kRegSuccess when the key exists.
long RegistryOpenKey(const std::string& szKeyPath);

// Creates the key and every key above it that is missing.
long RegistryCreateKey(const std::string& szKeyPath);

// Copies the value's bytes into pData (nSize bytes). On return nSize holds
// the value's size; kRegMoreData (and nothing copied) when it exceeds the
// buffer.
long RegistryQueryValue(const std::string& szKeyPath, const std::string& szName, std::uint32_t& dwType,
                        void* pData, std::uint32_t& nSize);

// A string value with its terminating zero into pBuffer of nChars bytes;
// kRegInvalidData for another type or a missing zero, kRegMoreData when it
// does not fit. On success nChars holds the length including the zero.
long RegistryQueryString(const std::string& szKeyPath, const std::string& szName, char* pBuffer,
                         std::uint32_t& nChars);

// Stores the bytes under the name; the key must exist.
long RegistrySetValue(const std::string& szKeyPath, const std::string& szName, RegType dwType,
                      const void* pData, std::uint32_t nSize);

// Stores the text with its terminating zero as REG_SZ; kRegInvalidData for
// an absent text.
long RegistrySetString(const std::string& szKeyPath, const std::string& szName, const char* szText);

// Read-modify-write of one string value in a single write transaction: no
// other thread or process writes the store in between, so two exchanges
// never read the same value. fnNext gets the result of reading the value (as
// RegistryQueryString with a buffer of nChars bytes) and the text read (""
// unless the read succeeded), and returns the text to store as REG_SZ (the
// key is created when missing), or nothing to store nothing (kRegCancelled).
// fnNext runs while the store is locked and must not call the registry.
// Returns the result of the transaction (fnNext is not called when it could
// not begin); nothing is stored unless it is kRegSuccess.
using RegistryExchangeFn =
    std::function<std::optional<std::string>(long lQueryResult, const std::string& szValue)>;
long RegistryExchangeString(const std::string& szKeyPath, const std::string& szName, std::uint32_t nChars,
                            const RegistryExchangeFn& fnNext);

// One string value read by RegistryQueryStrings.
struct RegistryStringRead {
  std::string szKeyPath;
  std::string szName;
  long lKeyResult = kRegSuccess;   // as RegistryOpenKey gives it
  long lValueResult = kRegSuccess; // as RegistryQueryString gives it, when the key exists
  std::string szValue;             // without the zero, when both succeeded
};

// Reads every value of reads in one read transaction, so that they belong
// together, as RegistryQueryString does with a buffer of nChars bytes. A
// read does not wait for a writer. Returns kRegSuccess, or the store's
// result when it could not be read at all; each read then carries it as
// lKeyResult.
long RegistryQueryStrings(std::vector<RegistryStringRead>& reads, std::uint32_t nChars);

// The calls of one write transaction (RegistryWrite), as the functions of
// the same names above, on what the transaction has stored so far.
class RegistryTransaction {
public:
  virtual long OpenKey(const std::string& szKeyPath) = 0;
  virtual long CreateKey(const std::string& szKeyPath) = 0;
  virtual long QueryString(const std::string& szKeyPath, const std::string& szName, char* pBuffer,
                           std::uint32_t& nChars) = 0;
  virtual long SetString(const std::string& szKeyPath, const std::string& szName, const char* szText) = 0;

protected:
  ~RegistryTransaction() = default;
};

// Runs fnBody in one write transaction: everything it stores lands together,
// or nothing when fnBody returns anything but kRegSuccess or the commit
// fails. Beginning waits once for another writer, at most the store's busy
// time-out (5 seconds); fnBody is not called when the transaction could not
// begin. fnBody must not call the functions above. Returns the result of the
// transaction.
using RegistryWriteFn = std::function<long(RegistryTransaction&)>;
long RegistryWrite(const RegistryWriteFn& fnBody);

// A store that replaced one that could not be read holds this string value
// at the root key: the name the damaged file was moved aside to.
inline constexpr const char* kRegReplacedValueName = "Replaced";

// Where the store reports what it does on its own, such as moving a damaged
// file aside: the module's error log. Plain text, one message per call.
using RegistryReportFn = void (*)(const std::string& szMessage);
void RegistrySetReporter(RegistryReportFn fnReport);

} // namespace zeb::platform
