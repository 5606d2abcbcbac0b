#include "module/EntryGuard.h"

#include "support/Utility.h"

void LogEntryException(const char* szEntry, const char* szWhat) noexcept {
  try {
    WriteLog(LOG_ERR, "[%s] Exception[%s]", szEntry, szWhat);
  } catch (...) {
    // Nothing is left to report with: the call still returns its failure.
  }
}
