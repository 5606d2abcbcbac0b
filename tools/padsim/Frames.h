// padsim's own description of the pads' frames: building them, and cutting
// the POS's bytes into frames. Independent of the module's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace padsim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSTX = 0x02;
constexpr std::uint8_t kETX = 0x03;

// Sign pad and PIN pad: STX, length (command through ETX, big-endian),
// command, data, ETX, XOR of everything after STX.
Bytes LengthFrame(std::uint8_t cCommand, const Bytes& data);
// Sign pad: STX, 0xB1, x, y, ETX, XOR.
Bytes PointMessage(std::uint8_t x, std::uint8_t y);
// Sign pad: STX, ten characters, ETX, XOR.
Bytes Identification(const std::string& szTen);
// MultiPAD: STX, six header bytes, data length (big-endian), data,
// CRC-16/UMTS of header and data (high byte first), ETX.
Bytes MultiPADFrame(const Bytes& header6, const Bytes& data);

std::uint16_t Crc16Umts(const std::uint8_t* p, std::size_t n);
std::uint8_t Xor(const std::uint8_t* p, std::size_t n);
// The check byte(s) of a finished frame made wrong.
void BreakCheck(Bytes& frame, bool bMultiPAD);

std::string Hex(const Bytes& bytes);
// Pairs of hexadecimal digits (spaces allowed); nothing when malformed.
std::optional<Bytes> FromHex(const std::string& szHex);

// Collects the POS's bytes into frames of one kind; bytes outside frames
// are noise and dropped.
class FrameCutter {
public:
  explicit FrameCutter(bool bMultiPAD) : m_bMultiPAD(bMultiPAD) {}
  // One byte; a complete frame when this byte ends one.
  std::optional<Bytes> Put(std::uint8_t c);
  void Reset() { m_frame.clear(); }

private:
  std::size_t ExpectedSize() const;
  bool m_bMultiPAD;
  Bytes m_frame;
};

// A frame's check byte(s) as they should be.
bool CheckMatches(const Bytes& frame, bool bMultiPAD);

} // namespace padsim
