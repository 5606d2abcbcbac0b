// The record of a session: every byte in and out with what it meant, and
// the request frames decoded field by field, as UTF-8 text lines to stdout
// and/or a file. Card numbers are masked before they reach a line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Frame.h"

namespace catsim {

class Recorder {
public:
  explicit Recorder(std::uint64_t uStartMs) : m_uStartMs(uStartMs) {}
  void AddSink(std::FILE* pFile) { m_sinks.push_back(pFile); }

  // "[    1.234] RX 05 | ENQ"
  void Traffic(std::uint64_t uNowMs, const char* szDirection, const std::uint8_t* p, std::size_t n,
               const std::string& szMeaning);
  // "[    1.234] -- exchange 1 begins"
  void Event(std::uint64_t uNowMs, const std::string& szText);
  // "[    1.234]    . Business Number = "1234567890""
  void Field(std::uint64_t uNowMs, const std::string& szKey, const std::string& szValue);

private:
  void Line(std::uint64_t uNowMs, const std::string& szText);
  std::uint64_t m_uStartMs;
  std::vector<std::FILE*> m_sinks;
};

} // namespace catsim
