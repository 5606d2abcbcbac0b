// Where a lower layer reports an error of the caller it works for: the
// instance record collects it in the caller's error text and logs it.
#pragma once

#include <string>

class CErrorSink {
public:
  virtual void ReportErrorText(const char* szUnit, const char* szFunc, int iLine,
                               const std::string& szMessage) = 0;

protected:
  ~CErrorSink() = default;
};
