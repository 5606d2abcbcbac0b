#include "support/Cipher_DES.h"

#include <array>

#include "support/Cipher_Bytes.h"
#include "support/SecureBuffer.h"

namespace {

// Bit positions count from 1 at the most significant bit, as in the standard.

constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, //
    60, 52, 44, 36, 28, 20, 12, 4, //
    62, 54, 46, 38, 30, 22, 14, 6, //
    64, 56, 48, 40, 32, 24, 16, 8, //
    57, 49, 41, 33, 25, 17, 9,  1, //
    59, 51, 43, 35, 27, 19, 11, 3, //
    61, 53, 45, 37, 29, 21, 13, 5, //
    63, 55, 47, 39, 31, 23, 15, 7, //
};

constexpr std::uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  //
    4,  5,  6,  7,  8,  9,  //
    8,  9,  10, 11, 12, 13, //
    12, 13, 14, 15, 16, 17, //
    16, 17, 18, 19, 20, 21, //
    20, 21, 22, 23, 24, 25, //
    24, 25, 26, 27, 28, 29, //
    28, 29, 30, 31, 32, 1,  //
};

constexpr std::uint8_t kPermutation[32] = {
    16, 7,  20, 21, 29, 12, 28, 17, //
    1,  15, 23, 26, 5,  18, 31, 10, //
    2,  8,  24, 14, 32, 27, 3,  9,  //
    19, 13, 30, 6,  22, 11, 4,  25, //
};

constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  //
    1,  58, 50, 42, 34, 26, 18, //
    10, 2,  59, 51, 43, 35, 27, //
    19, 11, 3,  60, 52, 44, 36, //
    63, 55, 47, 39, 31, 23, 15, //
    7,  62, 54, 46, 38, 30, 22, //
    14, 6,  61, 53, 45, 37, 29, //
    21, 13, 5,  28, 20, 12, 4,  //
};

constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  //
    3,  28, 15, 6,  21, 10, //
    23, 19, 12, 4,  26, 8,  //
    16, 7,  27, 20, 13, 2,  //
    41, 52, 31, 37, 47, 55, //
    30, 40, 51, 45, 33, 48, //
    44, 49, 39, 56, 34, 53, //
    46, 42, 50, 36, 29, 32, //
};

constexpr int kKeyShift[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-boxes: row = outer bits of the 6-bit group, column = inner four bits.
constexpr std::uint8_t kSBox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// The final permutation is the inverse of the initial one.
constexpr std::array<std::uint8_t, 64> MakeFinalPermutation() {
  std::array<std::uint8_t, 64> table{};
  for (int i = 0; i < 64; ++i) table[kInitialPermutation[i] - 1] = static_cast<std::uint8_t>(i + 1);
  return table;
}

constexpr auto kFinalPermutation = MakeFinalPermutation();

// Output bit i (from the top of an iOutBits-wide value) is input bit
// pTable[i] of an iInBits-wide value.
std::uint64_t Permute(std::uint64_t uIn, int iInBits, const std::uint8_t* pTable, int iOutBits) {
  std::uint64_t uOut = 0;
  for (int i = 0; i < iOutBits; ++i) uOut = (uOut << 1) | ((uIn >> (iInBits - pTable[i])) & 1);
  return uOut;
}

std::uint32_t Rotate28(std::uint32_t uHalf, int iBits) {
  return ((uHalf << iBits) | (uHalf >> (28 - iBits))) & 0x0FFFFFFF;
}

std::uint32_t RoundFunction(std::uint32_t uRight, std::uint64_t uRoundKey) {
  const std::uint64_t uMixed = Permute(uRight, 32, kExpansion, 48) ^ uRoundKey;
  std::uint32_t uSubstituted = 0;
  for (int iBox = 0; iBox < 8; ++iBox) {
    const unsigned uGroup = static_cast<unsigned>(uMixed >> (42 - 6 * iBox)) & 0x3F;
    const unsigned uRow = ((uGroup >> 4) & 2) | (uGroup & 1);
    const unsigned uColumn = (uGroup >> 1) & 0x0F;
    uSubstituted = (uSubstituted << 4) | kSBox[iBox][uRow][uColumn];
  }
  return static_cast<std::uint32_t>(Permute(uSubstituted, 32, kPermutation, 32));
}

} // namespace

CDesKey::CDesKey(const std::uint8_t* pKey) {
  const std::uint64_t uKey = Permute(LoadBigEndian64(pKey), 64, kPermutedChoice1, 56);
  std::uint32_t c = static_cast<std::uint32_t>(uKey >> 28) & 0x0FFFFFFF;
  std::uint32_t d = static_cast<std::uint32_t>(uKey) & 0x0FFFFFFF;
  for (int i = 0; i < 16; ++i) {
    c = Rotate28(c, kKeyShift[i]);
    d = Rotate28(d, kKeyShift[i]);
    uRoundKey[i] = Permute(static_cast<std::uint64_t>(c) << 28 | d, 56, kPermutedChoice2, 48);
  }
}

CDesKey::~CDesKey() { WipeBytes(uRoundKey, sizeof uRoundKey); }

void CDesKey::Crypt(const std::uint8_t* pIn, std::uint8_t* pOut, bool bEncrypt) const {
  const std::uint64_t uBlock = Permute(LoadBigEndian64(pIn), 64, kInitialPermutation, 64);
  std::uint32_t l = static_cast<std::uint32_t>(uBlock >> 32), r = static_cast<std::uint32_t>(uBlock);
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t uNext = l ^ RoundFunction(r, uRoundKey[bEncrypt ? i : 15 - i]);
    l = r;
    r = uNext;
  }
  // The halves leave the last round swapped.
  StoreBigEndian64(Permute(static_cast<std::uint64_t>(r) << 32 | l, 64, kFinalPermutation.data(), 64), pOut);
}

void CDesKey::EncryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const { Crypt(pIn, pOut, true); }

void CDesKey::DecryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const { Crypt(pIn, pOut, false); }
