// The terminal's frame: STX, text, ETX, LRC; the control bytes around it and
// the receiving side's frame assembly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/SecureBuffer.h"

namespace catsim {

using Bytes = SecureBytes;

inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t DLE = 0x10;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t FS = 0x1C;

// XOR of every byte from the first text byte through ETX, with bit 5 set.
std::uint8_t Lrc(const std::uint8_t* pTextAndEtx, std::size_t nSize);

// STX, the text, ETX and the LRC over text and ETX.
Bytes BuildFrame(const Bytes& text);

// "02 44 36" for the bytes 0x02 0x44 0x36.
std::string HexBytes(const std::uint8_t* p, std::size_t n);

// Collects one frame byte by byte. The text ends at ETX unless the length
// hint, asked with the text so far, says the text is longer (binary print
// and image data may hold 0x03).
class FrameAssembler {
public:
  using LengthHint = std::function<std::optional<std::size_t>(const Bytes& text)>;
  enum class Step { Idle, Collecting, Complete };

  explicit FrameAssembler(LengthHint hint) : m_hint(std::move(hint)) {}

  Step Feed(std::uint8_t b);
  bool Collecting() const { return m_phase != Phase::Idle; }
  // The whole frame, STX to LRC, after Complete.
  const Bytes& Frame() const { return m_frame; }
  bool LrcMatches() const;
  void Reset();

private:
  enum class Phase { Idle, Text, Lrc };
  LengthHint m_hint;
  Phase m_phase = Phase::Idle;
  Bytes m_frame;
  Bytes m_text;
};

} // namespace catsim
