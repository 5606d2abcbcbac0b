/*
 * Computes an MD5 digest over input fed in pieces of any size. Update gathers bytes in byBlock and
 * hands each full 64 bytes to Transform, which mixes them into the four state words; Final pads
 * through Update, writes out the state and wipes it. uBitCount alone tells how full byBlock is, so
 * Update and Final both derive the fill from it. A context must pass through Init, by the
 * constructor or by hand, before its first Update.
 */
#include "support/Cipher_MD5.h"

#include <cstring>

#include "support/Cipher_Bytes.h"
#include "support/SecureBuffer.h"

namespace {

// floor(|sin(i + 1)| * 2^32)
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

CMD5::~CMD5() { Wipe(); }

void CMD5::Init() {
  uState[0] = 0x67452301;
  uState[1] = 0xefcdab89;
  uState[2] = 0x98badcfe;
  uState[3] = 0x10325476;
  uBitCount = 0;
  std::memset(byBlock, 0, sizeof byBlock);
}

void CMD5::Wipe() {
  WipeBytes(uState, sizeof uState);
  WipeBytes(&uBitCount, sizeof uBitCount);
  WipeBytes(byBlock, sizeof byBlock);
}

void CMD5::Transform(const std::uint8_t* pBlock) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian32(pBlock + 4 * i);
  std::uint32_t a = uState[0], b = uState[1], c = uState[2], d = uState[3];
  for (int i = 0; i < 64; ++i) {
    const int iRound = i / 16;
    std::uint32_t f;
    int iWord;
    switch (iRound) {
    case 0:
      f = (b & c) | (~b & d);
      iWord = i;
      break;
    case 1:
      f = (d & b) | (~d & c);
      // Each round visits the 16 words in a different order: i = 16, 17, 18 read words 1, 6 and 11
      // here.
      iWord = (5 * i + 1) % 16;
      break;
    case 2:
      f = b ^ c ^ d;
      iWord = (3 * i + 5) % 16;
      break;
    default:
      f = c ^ (b | ~d);
      iWord = (7 * i) % 16;
      break;
    }
    const std::uint32_t uNext = b + RotateLeft32(a + f + kSine[i] + x[iWord], kShift[iRound][i % 4]);
    a = d;
    d = c;
    c = b;
    b = uNext;
  }
  uState[0] += a;
  uState[1] += b;
  uState[2] += c;
  uState[3] += d;
  WipeBytes(x, sizeof x);
}

void CMD5::Update(const void* pData, std::size_t nSize) {
  const auto* p = static_cast<const std::uint8_t*>(pData);
  // This must be worked out before uBitCount grows: after 70 bytes the count is 560 bits, so 6
  // bytes wait in byBlock.
  std::size_t nFill = static_cast<std::size_t>((uBitCount / 8) % 64);
  uBitCount += static_cast<std::uint64_t>(nSize) * 8;
  while (nSize > 0) {
    const std::size_t nTake = nSize < 64 - nFill ? nSize : 64 - nFill;
    std::memcpy(byBlock + nFill, p, nTake);
    nFill += nTake;
    p += nTake;
    nSize -= nTake;
    if (nFill == 64) {
      Transform(byBlock);
      nFill = 0;
    }
  }
}

void CMD5::Final(std::uint8_t* pDigest) {
  std::uint8_t byLength[8];
  // The length is saved first because the padding below runs through Update, which raises
  // uBitCount.
  for (int i = 0; i < 8; ++i) byLength[i] = static_cast<std::uint8_t>(uBitCount >> (8 * i));
  const std::size_t nFill = static_cast<std::size_t>((uBitCount / 8) % 64);
  // A single 1 bit, zeros up to 56 bytes modulo 64, then the bit count.
  static const std::uint8_t byPadding[64] = {0x80};
  // With 3 bytes waiting, 53 bytes of padding reach 56 and the length fills the block. With 60
  // waiting, 60 bytes run on to 120, since the length no longer fits in this block.
  Update(byPadding, nFill < 56 ? 56 - nFill : 120 - nFill);
  Update(byLength, sizeof byLength);
  for (int i = 0; i < 4; ++i) StoreLittleEndian32(uState[i], pDigest + 4 * i);
  Wipe();
}

void MD5Digest(const void* pData, std::size_t nSize, std::uint8_t* pDigest) {
  CMD5 md5;
  md5.Update(pData, nSize);
  md5.Final(pDigest);
}
