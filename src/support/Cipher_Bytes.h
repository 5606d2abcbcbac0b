// Word loads and stores in a fixed byte order, shared by the ciphers.
#pragma once

#include <cstdint>

inline std::uint32_t LoadBigEndian32(const std::uint8_t* p) {
  // The casts come before the shifts because a bare byte would be promoted to signed int, where
  // 0x80 << 24 does not fit. Bytes 01 02 03 04 give 0x01020304.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

inline void StoreBigEndian32(std::uint32_t uValue, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(uValue >> 24);
  p[1] = static_cast<std::uint8_t>(uValue >> 16);
  p[2] = static_cast<std::uint8_t>(uValue >> 8);
  p[3] = static_cast<std::uint8_t>(uValue);
}

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* p) {
  // The same four bytes 01 02 03 04 give 0x04030201 here.
  return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[0]);
}

inline void StoreLittleEndian32(std::uint32_t uValue, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(uValue);
  p[1] = static_cast<std::uint8_t>(uValue >> 8);
  p[2] = static_cast<std::uint8_t>(uValue >> 16);
  p[3] = static_cast<std::uint8_t>(uValue >> 24);
}

inline std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(LoadBigEndian32(p)) << 32 | LoadBigEndian32(p + 4);
}

inline void StoreBigEndian64(std::uint64_t uValue, std::uint8_t* p) {
  StoreBigEndian32(static_cast<std::uint32_t>(uValue >> 32), p);
  // The cast drops the high half, which the line above has already stored in the first four bytes.
  StoreBigEndian32(static_cast<std::uint32_t>(uValue), p + 4);
}

inline std::uint32_t RotateLeft32(std::uint32_t uValue, int iBits) {
  // iBits must be 1 to 31: 0 would shift right by 32, which is undefined for a 32-bit value.
  return (uValue << iBits) | (uValue >> (32 - iBits));
}
