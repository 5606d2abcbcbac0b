/*
 * Builds the byte frames of the three pad kinds and cuts an incoming byte stream back into frames.
 * The builders put STX in front and compute the check over what follows it: an XOR that takes in
 * ETX, or for the MultiPAD a CRC that stops before ETX. FrameCutter goes by the length field
 * alone, so a frame it hands out still has to pass CheckMatches.
 */
#include "Frames.h"

#include <algorithm>
#include <cstdio>

namespace padsim {

std::uint8_t Xor(const std::uint8_t* p, std::size_t n) {
  std::uint8_t c = 0;
  for (std::size_t i = 0; i < n; ++i) c ^= p[i];
  return c;
}

// Works bit by bit, high bit first, from a start value of zero. The single byte 0x01 gives 0x8005:
// seven shifts bring its bit to the top, the eighth drops it and XORs the polynomial in.
std::uint16_t Crc16Umts(const std::uint8_t* p, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint16_t>(p[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

namespace {

void CloseWithXor(Bytes& frame) {
  frame.push_back(kETX);
  frame.push_back(Xor(frame.data() + 1, frame.size() - 1));
}

} // namespace

Bytes LengthFrame(std::uint8_t cCommand, const Bytes& data) {
  // The length counts command and ETX besides the data. Without data it is 2, so an
  // acknowledgement is 02 00 02 06 03 07.
  const std::size_t n = data.size() + 2;
  Bytes frame{kSTX, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), cCommand};
  frame.insert(frame.end(), data.begin(), data.end());
  CloseWithXor(frame);
  return frame;
}

Bytes PointMessage(std::uint8_t x, std::uint8_t y) {
  Bytes frame{kSTX, 0xB1, x, y};
  CloseWithXor(frame);
  return frame;
}

Bytes Identification(const std::string& szTen) {
  Bytes frame(1 + szTen.size());
  frame[0] = kSTX;
  std::copy(szTen.begin(), szTen.end(), frame.begin() + 1);
  CloseWithXor(frame);
  return frame;
}

Bytes MultiPADFrame(const Bytes& header6, const Bytes& data) {
  Bytes frame(1 + header6.size());
  frame[0] = kSTX;
  std::copy(header6.begin(), header6.end(), frame.begin() + 1);
  frame.push_back(static_cast<std::uint8_t>(data.size() >> 8));
  frame.push_back(static_cast<std::uint8_t>(data.size()));
  frame.insert(frame.end(), data.begin(), data.end());
  const std::uint16_t crc = Crc16Umts(frame.data() + 1, frame.size() - 1);
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(kETX);
  return frame;
}

void BreakCheck(Bytes& frame, bool bMultiPAD) {
  if (frame.size() < 3) return;
  // Hits the low CRC byte, which stands before ETX, or the closing XOR byte. XOR with a non-zero
  // value is sure to change it.
  frame[frame.size() - (bMultiPAD ? 2 : 1)] ^= 0x5A;
}

bool CheckMatches(const Bytes& frame, bool bMultiPAD) {
  const std::size_t n = frame.size();
  if (bMultiPAD) {
    // Leaves out STX, both CRC bytes and ETX, so the frame must have at least four bytes.
    const std::uint16_t crc = Crc16Umts(frame.data() + 1, n - 4);
    return frame[n - 3] == (crc >> 8) && frame[n - 2] == (crc & 0xFF);
  }
  return Xor(frame.data() + 1, n - 2) == frame[n - 1];
}

std::string Hex(const Bytes& bytes) {
  std::string szHex;
  char sz[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(sz, sizeof sz, i == 0 ? "%02X" : " %02X", bytes[i]);
    szHex += sz;
  }
  return szHex;
}

std::optional<Bytes> FromHex(const std::string& szHex) {
  Bytes bytes;
  // -1 means that no first digit is waiting; a digit left over at the end makes the text
  // malformed.
  int iHigh = -1;
  for (char c : szHex) {
    if (c == ' ') continue;
    int iDigit = c >= '0' && c <= '9'   ? c - '0'
                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                        : -1;
    if (iDigit < 0) return std::nullopt;
    if (iHigh < 0) {
      iHigh = iDigit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(iHigh << 4 | iDigit));
      iHigh = -1;
    }
  }
  if (iHigh >= 0) return std::nullopt;
  return bytes;
}

std::size_t FrameCutter::ExpectedSize() const {
  // 0 means the length field is not in yet. The 12 are STX, header, length, CRC and ETX; the 4
  // below are fewer because that length already counts command and ETX.
  if (m_bMultiPAD) return m_frame.size() < 9 ? 0 : (std::size_t{m_frame[7]} << 8 | m_frame[8]) + 12;
  return m_frame.size() < 3 ? 0 : (std::size_t{m_frame[1]} << 8 | m_frame[2]) + 4;
}

std::optional<Bytes> FrameCutter::Put(std::uint8_t c) {
  // STX is looked for only between frames; inside one, 0x02 is ordinary data.
  if (m_frame.empty() && c != kSTX) return std::nullopt;
  m_frame.push_back(c);
  const std::size_t nExpected = ExpectedSize();
  if (nExpected == 0 || m_frame.size() < nExpected) return std::nullopt;
  Bytes frame;
  frame.swap(m_frame);
  return frame;
}

} // namespace padsim
