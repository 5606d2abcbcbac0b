#include "Recorder.h"

#include "platform/TextCodec.h"

namespace catsim {

// Lines are UTF-8 whatever the terminal, so that grep and editors take the
// record as text; the wire's own bytes are in hexadecimal.
void Recorder::Line(std::uint64_t uNowMs, const std::string& szText) {
  std::uint64_t uMs = uNowMs >= m_uStartMs ? uNowMs - m_uStartMs : 0;
  const std::string szUtf8 = zeb::platform::Cp949ToUtf8(szText);
  for (std::FILE* pFile : m_sinks) {
    std::fprintf(pFile, "[%6llu.%03llu] %s\n", static_cast<unsigned long long>(uMs / 1000),
                 static_cast<unsigned long long>(uMs % 1000), szUtf8.c_str());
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
