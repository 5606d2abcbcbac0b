/*
 * Builds the frame of STX, text, ETX and check byte, and takes it apart again. Sending goes
 * through BuildFrame. Receiving pushes each byte through Feed, which keeps the whole frame in one
 * buffer and the bare text in another, so that the length hint sees text alone. The frame stays
 * readable after Complete until the next STX or Reset.
 */
#include "Frame.h"

#include <algorithm>

namespace catsim {

std::uint8_t Lrc(const std::uint8_t* pTextAndEtx, std::size_t nSize) {
  std::uint8_t uLrc = 0;
  for (std::size_t i = 0; i < nSize; ++i) uLrc ^= pTextAndEtx[i];
  return static_cast<std::uint8_t>(uLrc | 0x20);
}

Bytes BuildFrame(const Bytes& text) {
  Bytes frame(text.size() + 3);
  frame[0] = STX;
  std::copy(text.begin(), text.end(), frame.begin() + 1);
  frame[text.size() + 1] = ETX;
  frame[text.size() + 2] = Lrc(frame.data() + 1, text.size() + 1);
  return frame;
}

std::string HexBytes(const std::uint8_t* p, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string szHex;
  szHex.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) szHex += ' ';
    szHex += kDigits[p[i] >> 4];
    szHex += kDigits[p[i] & 0x0F];
  }
  return szHex;
}

FrameAssembler::Step FrameAssembler::Feed(std::uint8_t b) {
  switch (m_phase) {
  case Phase::Idle:
    if (b != STX) return Step::Idle;
    Reset();
    m_frame.push_back(b);
    m_phase = Phase::Text;
    return Step::Collecting;
  case Phase::Text:
    m_frame.push_back(b);
    if (b == ETX) {
      // ETX may be a data byte: with a hint of 9 and 6 text bytes so far, 0x03 is stored as text
      // and collecting goes on.
      std::optional<std::size_t> nExpected = m_hint ? m_hint(m_text) : std::nullopt;
      if (!nExpected || m_text.size() >= *nExpected) {
        m_phase = Phase::Lrc;
        return Step::Collecting;
      }
    }
    m_text.push_back(b);
    return Step::Collecting;
  case Phase::Lrc:
    m_frame.push_back(b);
    m_phase = Phase::Idle;
    return Step::Complete;
  }
  return Step::Idle;
}

bool FrameAssembler::LrcMatches() const {
  if (m_frame.size() < 3) return false;
  return Lrc(m_frame.data() + 1, m_frame.size() - 2) == m_frame.back();
}

void FrameAssembler::Reset() {
  WipeBytes(m_frame);
  WipeBytes(m_text);
  m_frame.clear();
  m_text.clear();
  m_phase = Phase::Idle;
}

} // namespace catsim
