// The module's part of the current user's registry: keys below
// "SOFTWARE\Velmora\Module", each with named, typed values. Calls take the
// full key path ("SOFTWARE\Velmora\Module\Common\LogPeriod", components
// separated by "\", compared without regard to case) and answer with the
// Windows registry's result codes. Safe to call from any thread; several
// processes may share the store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
// never read the same value. fnNext gets
// the result of reading the value (as RegistryQueryString with a buffer of
// nChars bytes) and the text read ("" unless the read succeeded), and
// returns the text to store as REG_SZ; the key is created when missing.
// fnNext runs while the store is locked and must not call the registry.
// Returns the result of the transaction (fnNext is not called when it could
// not begin); nothing is stored unless it is kRegSuccess.
using RegistryExchangeFn = std::function<std::string(long lQueryResult, const std::string& szValue)>;
long RegistryExchangeString(const std::string& szKeyPath, const std::string& szName, std::uint32_t nChars,
                            const RegistryExchangeFn& fnNext);

} // namespace zeb::platform
