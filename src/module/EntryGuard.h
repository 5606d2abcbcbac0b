// The boundary to the caller: no exception ever leaves the library. An
// exception that reaches an entry point is logged at ERR. with the entry
// point's name, and the call returns its documented failure value.
#pragma once

#include <exception>

// Logs "[szEntry] Exception[szWhat]" at ERR.; never throws.
void LogEntryException(const char* szEntry, const char* szWhat) noexcept;

template <class T, class Fn> T GuardedEntry(const char* szEntry, T failure, Fn fn) noexcept {
  try {
    return fn();
  } catch (const std::exception& e) {
    LogEntryException(szEntry, e.what());
  } catch (...) {
    LogEntryException(szEntry, "unknown");
  }
  return failure;
}
