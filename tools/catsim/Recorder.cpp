#include "Recorder.h"

namespace catsim {

void Recorder::Line(std::uint64_t uNowMs, const std::string& szText) {
  std::uint64_t uMs = uNowMs >= m_uStartMs ? uNowMs - m_uStartMs : 0;
  for (std::FILE* pFile : m_sinks) {
    std::fprintf(pFile, "[%6llu.%03llu] %s\n", static_cast<unsigned long long>(uMs / 1000),
                 static_cast<unsigned long long>(uMs % 1000), szText.c_str());
    std::fflush(pFile);
  }
}

void Recorder::Traffic(std::uint64_t uNowMs, const char* szDirection, const std::uint8_t* p, std::size_t n,
                       const std::string& szMeaning) {
  Line(uNowMs, std::string(szDirection) + " " + HexBytes(p, n) + " | " + szMeaning);
}

void Recorder::Event(std::uint64_t uNowMs, const std::string& szText) { Line(uNowMs, "-- " + szText); }

void Recorder::Field(std::uint64_t uNowMs, const std::string& szKey, const std::string& szValue) {
  Line(uNowMs, "   . " + szKey + " = \"" + szValue + "\"");
}

} // namespace catsim
