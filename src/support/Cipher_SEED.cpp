/*
 * Encrypts and decrypts 16-byte blocks with SEED and links them into ECB, CBC, OFB or CFB streams.
 * CSeedKey expands the key into 32 round-key words and runs the same 16 rounds for both
 * directions. CSeedCipher collects input in byPending, passes full blocks through CryptBlock and
 * carries the link between blocks in byChain. The calls go Init, then Process as often as needed,
 * then Close, which handles the padding or the partial block and wipes the state. SeedCrypt makes
 * that sequence for one whole buffer.
 */
#include "support/Cipher_SEED.h"

#include <array>
#include <cstring>

#include "support/Cipher_Bytes.h"

namespace {

constexpr std::uint8_t kS1[256] = {
    0xA9, 0x85, 0xD6, 0xD3, 0x54, 0x1D, 0xAC, 0x25, 0x5D, 0x43, 0x18, 0x1E, 0x51, 0xFC, 0xCA, 0x63,
    0x28, 0x44, 0x20, 0x9D, 0xE0, 0xE2, 0xC8, 0x17, 0xA5, 0x8F, 0x03, 0x7B, 0xBB, 0x13, 0xD2, 0xEE,
    0x70, 0x8C, 0x3F, 0xA8, 0x32, 0xDD, 0xF6, 0x74, 0xEC, 0x95, 0x0B, 0x57, 0x5C, 0x5B, 0xBD, 0x01,
    0x24, 0x1C, 0x73, 0x98, 0x10, 0xCC, 0xF2, 0xD9, 0x2C, 0xE7, 0x72, 0x83, 0x9B, 0xD1, 0x86, 0xC9,
    0x60, 0x50, 0xA3, 0xEB, 0x0D, 0xB6, 0x9E, 0x4F, 0xB7, 0x5A, 0xC6, 0x78, 0xA6, 0x12, 0xAF, 0xD5,
    0x61, 0xC3, 0xB4, 0x41, 0x52, 0x7D, 0x8D, 0x08, 0x1F, 0x99, 0x00, 0x19, 0x04, 0x53, 0xF7, 0xE1,
    0xFD, 0x76, 0x2F, 0x27, 0xB0, 0x8B, 0x0E, 0xAB, 0xA2, 0x6E, 0x93, 0x4D, 0x69, 0x7C, 0x09, 0x0A,
    0xBF, 0xEF, 0xF3, 0xC5, 0x87, 0x14, 0xFE, 0x64, 0xDE, 0x2E, 0x4B, 0x1A, 0x06, 0x21, 0x6B, 0x66,
    0x02, 0xF5, 0x92, 0x8A, 0x0C, 0xB3, 0x7E, 0xD0, 0x7A, 0x47, 0x96, 0xE5, 0x26, 0x80, 0xAD, 0xDF,
    0xA1, 0x30, 0x37, 0xAE, 0x36, 0x15, 0x22, 0x38, 0xF4, 0xA7, 0x45, 0x4C, 0x81, 0xE9, 0x84, 0x97,
    0x35, 0xCB, 0xCE, 0x3C, 0x71, 0x11, 0xC7, 0x89, 0x75, 0xFB, 0xDA, 0xF8, 0x94, 0x59, 0x82, 0xC4,
    0xFF, 0x49, 0x39, 0x67, 0xC0, 0xCF, 0xD7, 0xB8, 0x0F, 0x8E, 0x42, 0x23, 0x91, 0x6C, 0xDB, 0xA4,
    0x34, 0xF1, 0x48, 0xC2, 0x6F, 0x3D, 0x2D, 0x40, 0xBE, 0x3E, 0xBC, 0xC1, 0xAA, 0xBA, 0x4E, 0x55,
    0x3B, 0xDC, 0x68, 0x7F, 0x9C, 0xD8, 0x4A, 0x56, 0x77, 0xA0, 0xED, 0x46, 0xB5, 0x2B, 0x65, 0xFA,
    0xE3, 0xB9, 0xB1, 0x9F, 0x5E, 0xF9, 0xE6, 0xB2, 0x31, 0xEA, 0x6D, 0x5F, 0xE4, 0xF0, 0xCD, 0x88,
    0x16, 0x3A, 0x58, 0xD4, 0x62, 0x29, 0x07, 0x33, 0xE8, 0x1B, 0x05, 0x79, 0x90, 0x6A, 0x2A, 0x9A,
};

constexpr std::uint8_t kS2[256] = {
    0x38, 0xE8, 0x2D, 0xA6, 0xCF, 0xDE, 0xB3, 0xB8, 0xAF, 0x60, 0x55, 0xC7, 0x44, 0x6F, 0x6B, 0x5B,
    0xC3, 0x62, 0x33, 0xB5, 0x29, 0xA0, 0xE2, 0xA7, 0xD3, 0x91, 0x11, 0x06, 0x1C, 0xBC, 0x36, 0x4B,
    0xEF, 0x88, 0x6C, 0xA8, 0x17, 0xC4, 0x16, 0xF4, 0xC2, 0x45, 0xE1, 0xD6, 0x3F, 0x3D, 0x8E, 0x98,
    0x28, 0x4E, 0xF6, 0x3E, 0xA5, 0xF9, 0x0D, 0xDF, 0xD8, 0x2B, 0x66, 0x7A, 0x27, 0x2F, 0xF1, 0x72,
    0x42, 0xD4, 0x41, 0xC0, 0x73, 0x67, 0xAC, 0x8B, 0xF7, 0xAD, 0x80, 0x1F, 0xCA, 0x2C, 0xAA, 0x34,
    0xD2, 0x0B, 0xEE, 0xE9, 0x5D, 0x94, 0x18, 0xF8, 0x57, 0xAE, 0x08, 0xC5, 0x13, 0xCD, 0x86, 0xB9,
    0xFF, 0x7D, 0xC1, 0x31, 0xF5, 0x8A, 0x6A, 0xB1, 0xD1, 0x20, 0xD7, 0x02, 0x22, 0x04, 0x68, 0x71,
    0x07, 0xDB, 0x9D, 0x99, 0x61, 0xBE, 0xE6, 0x59, 0xDD, 0x51, 0x90, 0xDC, 0x9A, 0xA3, 0xAB, 0xD0,
    0x81, 0x0F, 0x47, 0x1A, 0xE3, 0xEC, 0x8D, 0xBF, 0x96, 0x7B, 0x5C, 0xA2, 0xA1, 0x63, 0x23, 0x4D,
    0xC8, 0x9E, 0x9C, 0x3A, 0x0C, 0x2E, 0xBA, 0x6E, 0x9F, 0x5A, 0xF2, 0x92, 0xF3, 0x49, 0x78, 0xCC,
    0x15, 0xFB, 0x70, 0x75, 0x7F, 0x35, 0x10, 0x03, 0x64, 0x6D, 0xC6, 0x74, 0xD5, 0xB4, 0xEA, 0x09,
    0x76, 0x19, 0xFE, 0x40, 0x12, 0xE0, 0xBD, 0x05, 0xFA, 0x01, 0xF0, 0x2A, 0x5E, 0xA9, 0x56, 0x43,
    0x85, 0x14, 0x89, 0x9B, 0xB0, 0xE5, 0x48, 0x79, 0x97, 0xFC, 0x1E, 0x82, 0x21, 0x8C, 0x1B, 0x5F,
    0x77, 0x54, 0xB2, 0x1D, 0x25, 0x4F, 0x00, 0x46, 0xED, 0x58, 0x52, 0xEB, 0x7E, 0xDA, 0xC9, 0xFD,
    0x30, 0x95, 0x65, 0x3C, 0xB6, 0xE4, 0xBB, 0x7C, 0x0E, 0x50, 0x39, 0x26, 0x32, 0x84, 0x69, 0x93,
    0x37, 0xE7, 0x24, 0xA4, 0xCB, 0x53, 0x0A, 0x87, 0xD9, 0x4C, 0x83, 0x8F, 0xCE, 0x3B, 0x4A, 0xB7,
};

// Masks m0 to m3 of the G function.
constexpr std::uint8_t kMask[4] = {0xFC, 0xF3, 0xCF, 0x3F};

// G folded into four lookups: table j serves input byte j (0 = lowest); the
// even tables use S1, the odd ones S2, and byte b of an entry keeps the bits
// of mask (b + j) mod 4.
constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeGTables() {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  for (int j = 0; j < 4; ++j) {
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t s = (j % 2 == 0) ? kS1[x] : kS2[x];
      std::uint32_t uEntry = 0;
      // kS1[0] is 0xA9, so entry 0 of table 0 takes the bytes 0xA8, 0xA1, 0x89 and 0x29 from
      // lowest to highest and becomes 0x2989A1A8.
      for (int b = 0; b < 4; ++b) uEntry |= static_cast<std::uint32_t>(s & kMask[(b + j) % 4]) << (8 * b);
      tables[j][x] = uEntry;
    }
  }
  return tables;
}

// constexpr makes the compiler build the tables, so they are ready before any static initialiser
// runs.
constexpr auto kG = MakeGTables();

std::uint32_t G(std::uint32_t x) {
  return kG[0][x & 0xFF] ^ kG[1][(x >> 8) & 0xFF] ^ kG[2][(x >> 16) & 0xFF] ^ kG[3][x >> 24];
}

// Key schedule constants KC0 to KC15: the golden ratio word rotated left by i.
constexpr std::uint32_t kKeyConstant0 = 0x9E3779B9;

void XorBlock(const std::uint8_t* pA, const std::uint8_t* pB, std::uint8_t* pOut) {
  for (std::size_t i = 0; i < SEED_BLOCK_SIZE; ++i) pOut[i] = pA[i] ^ pB[i];
}

} // namespace

void CSeedKey::SetKey(const std::uint8_t* pKey) {
  std::uint32_t k0 = LoadBigEndian32(pKey), k1 = LoadBigEndian32(pKey + 4);
  std::uint32_t k2 = LoadBigEndian32(pKey + 8), k3 = LoadBigEndian32(pKey + 12);
  std::uint32_t uConstant = kKeyConstant0;
  for (int i = 0; i < 16; ++i) {
    // The sums and differences wrap modulo 2^32, which unsigned arithmetic guarantees and the
    // cipher needs.
    uRoundKey[2 * i] = G(k0 + k2 - uConstant);
    uRoundKey[2 * i + 1] = G(k1 - k3 + uConstant);
    std::uint32_t t;
    if (i % 2 == 0) { // rounds 1, 3, 5, ...: K0||K1 rotated right by 8
      // t keeps the old k0, whose low byte k1 still needs: 0x00112233 and 0x44556677 become
      // 0x77001122 and 0x33445566.
      t = k0;
      k0 = (k0 >> 8) | (k1 << 24);
      k1 = (k1 >> 8) | (t << 24);
    } else { // rounds 2, 4, 6, ...: K2||K3 rotated left by 8
      t = k2;
      k2 = (k2 << 8) | (k3 >> 24);
      k3 = (k3 << 8) | (t >> 24);
    }
    // 0x9E3779B9 becomes 0x3C6EF373: the top bit comes back in at the bottom.
    uConstant = RotateLeft32(uConstant, 1);
  }
}

void CSeedKey::Wipe() { WipeBytes(uRoundKey, sizeof uRoundKey); }

void CSeedKey::Crypt(const std::uint8_t* pIn, std::uint8_t* pOut, bool bForward) const {
  // All 16 bytes are loaded before any output is written, which is what lets pIn and pOut be the
  // same buffer.
  std::uint32_t l0 = LoadBigEndian32(pIn), l1 = LoadBigEndian32(pIn + 4);
  std::uint32_t r0 = LoadBigEndian32(pIn + 8), r1 = LoadBigEndian32(pIn + 12);
  for (int i = 0; i < 16; ++i) {
    // Decryption runs the same rounds with the round keys taken from 15 down to 0. This works
    // because each round only XORs one half with a function of the other, unchanged half.
    const int iRound = bForward ? i : 15 - i;
    // The round function F on the right half.
    std::uint32_t t0 = r0 ^ uRoundKey[2 * iRound];
    std::uint32_t t1 = G((r1 ^ uRoundKey[2 * iRound + 1]) ^ t0);
    t0 = G(t0 + t1);
    t1 = G(t1 + t0);
    t0 += t1;
    const std::uint32_t uNext0 = l0 ^ t0, uNext1 = l1 ^ t1;
    l0 = r0;
    l1 = r1;
    r0 = uNext0;
    r1 = uNext1;
  }
  // The last round does not swap the halves.
  StoreBigEndian32(r0, pOut);
  StoreBigEndian32(r1, pOut + 4);
  StoreBigEndian32(l0, pOut + 8);
  StoreBigEndian32(l1, pOut + 12);
}

void CSeedKey::EncryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const { Crypt(pIn, pOut, true); }

void CSeedKey::DecryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const { Crypt(pIn, pOut, false); }

int CSeedCipher::Init(int iModeIn, int iPaddingIn, bool bEncryptIn, const std::uint8_t* pKey,
                      const std::uint8_t* pIV) {
  // Wiping first leaves iMode at 0 when an argument is refused, so Process and Close then refuse
  // to run. It also zeroes byChain, which is the starting value when pIV is null.
  Wipe();
  if (iModeIn < SEED_MODE_ECB || iModeIn > SEED_MODE_CFB) return SEED_ERROR_ARGUMENT;
  if (iPaddingIn != SEED_PADDING_NONE && iPaddingIn != SEED_PADDING_PKCS7) return SEED_ERROR_ARGUMENT;
  if (pKey == nullptr) return SEED_ERROR_ARGUMENT;
  iMode = iModeIn;
  iPadding = iPaddingIn;
  bEncrypt = bEncryptIn;
  key.SetKey(pKey);
  if (pIV != nullptr) std::memcpy(byChain, pIV, SEED_BLOCK_SIZE);
  return SEED_OK;
}

void CSeedCipher::Wipe() {
  iMode = 0;
  iPadding = 0;
  key.Wipe();
  WipeBytes(byChain, sizeof byChain);
  WipeBytes(byPending, sizeof byPending);
  nPending = 0;
}

// OFB and CFB: the next keystream block is the encrypted chaining value.
void CSeedCipher::NextKeyStream(std::uint8_t* pKeyStream) { key.EncryptBlock(byChain, pKeyStream); }

// pIn never aliases pOut: it is the pending buffer.
void CSeedCipher::CryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) {
  switch (iMode) {
  case SEED_MODE_ECB:
    bEncrypt ? key.EncryptBlock(pIn, pOut) : key.DecryptBlock(pIn, pOut);
    break;
  case SEED_MODE_CBC:
    if (bEncrypt) {
      XorBlock(pIn, byChain, pOut);
      key.EncryptBlock(pOut, pOut);
      std::memcpy(byChain, pOut, SEED_BLOCK_SIZE);
    } else {
      key.DecryptBlock(pIn, pOut);
      XorBlock(pOut, byChain, pOut);
      // The chain takes the cipher block from pIn after pOut has been written, so the two must be
      // different buffers.
      std::memcpy(byChain, pIn, SEED_BLOCK_SIZE);
    }
    break;
  case SEED_MODE_OFB:
    // The keystream depends on the chain and not on the data, so both directions run the same
    // code.
    NextKeyStream(byChain);
    XorBlock(pIn, byChain, pOut);
    break;
  default: { // CFB
    std::uint8_t byStream[SEED_BLOCK_SIZE];
    NextKeyStream(byStream);
    XorBlock(pIn, byStream, pOut);
    // The chain takes the cipher text, which is the output when encrypting and the input when
    // decrypting.
    std::memcpy(byChain, bEncrypt ? pOut : pIn, SEED_BLOCK_SIZE);
    WipeBytes(byStream, sizeof byStream);
    break;
  }
  }
}

int CSeedCipher::Process(const void* pIn, std::size_t nIn, std::uint8_t* pOut, std::size_t* pnOut) {
  if (pnOut == nullptr) return SEED_ERROR_ARGUMENT;
  *pnOut = 0;
  // The first output may be a block held from an earlier call, written before the input is read,
  // so a shared buffer would destroy input. An empty input may come with null pointers.
  if (iMode == 0 || (nIn > 0 && (pIn == nullptr || pOut == nullptr || pIn == pOut)))
    return SEED_ERROR_ARGUMENT;
  const auto* p = static_cast<const std::uint8_t*>(pIn);
  std::size_t nOut = 0;
  while (nIn > 0) {
    if (nPending == SEED_BLOCK_SIZE) { // a kept block that is not the last after all
      // In a padded decryption fed 16 bytes twice, the first call writes nothing, the second
      // writes the first block here, and the second block waits for Close.
      CryptBlock(byPending, pOut + nOut);
      nOut += SEED_BLOCK_SIZE;
      nPending = 0;
    }
    const std::size_t nTake = nIn < SEED_BLOCK_SIZE - nPending ? nIn : SEED_BLOCK_SIZE - nPending;
    std::memcpy(byPending + nPending, p, nTake);
    nPending += nTake;
    p += nTake;
    nIn -= nTake;
    if (nPending == SEED_BLOCK_SIZE && !KeepsLastBlock()) {
      CryptBlock(byPending, pOut + nOut);
      nOut += SEED_BLOCK_SIZE;
      nPending = 0;
    }
  }
  *pnOut = nOut;
  return SEED_OK;
}

int CSeedCipher::ClosePadded(std::uint8_t* pOut, std::size_t* pnOut) {
  if (bEncrypt) {
    // nPending is 0 to 15 here because encryption does not keep a full block, so k is 1 to 16: 13
    // waiting bytes get three bytes of 3, and an empty remainder gets a whole block of 16s.
    const std::size_t k = SEED_BLOCK_SIZE - nPending;
    std::memset(byPending + nPending, static_cast<int>(k), k);
    CryptBlock(byPending, pOut);
    *pnOut = SEED_BLOCK_SIZE;
    return SEED_OK;
  }
  // Empty cipher text, or a length that is not a multiple of 16, ends here.
  if (nPending != SEED_BLOCK_SIZE) return SEED_ERROR_PADDING;
  std::uint8_t byLast[SEED_BLOCK_SIZE];
  // The block is decrypted into a local buffer so that pOut stays untouched when the padding is
  // bad.
  CryptBlock(byPending, byLast);
  const std::size_t k = byLast[SEED_BLOCK_SIZE - 1];
  bool bValid = k >= 1 && k <= SEED_BLOCK_SIZE;
  // An invalid k starts the loop at 16, so nothing is compared and no index wraps below zero; k =
  // 3 compares bytes 13 to 15.
  for (std::size_t i = SEED_BLOCK_SIZE - (bValid ? k : 0); i < SEED_BLOCK_SIZE; ++i) bValid &= byLast[i] == k;
  if (bValid) {
    std::memcpy(pOut, byLast, SEED_BLOCK_SIZE - k);
    *pnOut = SEED_BLOCK_SIZE - k;
  }
  WipeBytes(byLast, sizeof byLast);
  return bValid ? SEED_OK : SEED_ERROR_PADDING;
}

int CSeedCipher::CloseUnpadded(std::uint8_t* pOut, std::size_t* pnOut) {
  if (nPending == 0) return SEED_OK;
  // These two modes transform whole blocks only, so a shorter remainder cannot be written.
  if (iMode == SEED_MODE_ECB || iMode == SEED_MODE_CBC) return SEED_ERROR_DATA_LEFT;
  // OFB and CFB end with a partial keystream block.
  std::uint8_t byStream[SEED_BLOCK_SIZE];
  NextKeyStream(byStream);
  for (std::size_t i = 0; i < nPending; ++i) pOut[i] = byPending[i] ^ byStream[i];
  *pnOut = nPending;
  WipeBytes(byStream, sizeof byStream);
  return SEED_OK;
}

int CSeedCipher::Close(std::uint8_t* pOut, std::size_t* pnOut) {
  if (pnOut == nullptr) return SEED_ERROR_ARGUMENT;
  *pnOut = 0;
  // These refusals leave the cipher state as it was. Past this line the state is wiped whatever
  // the result, and a new Init is needed.
  if (iMode == 0 || pOut == nullptr) return SEED_ERROR_ARGUMENT;
  const int iResult = iPadding == SEED_PADDING_PKCS7 ? ClosePadded(pOut, pnOut) : CloseUnpadded(pOut, pnOut);
  Wipe();
  return iResult;
}

int SeedCrypt(int iMode, int iPadding, bool bEncrypt, const std::uint8_t* pKey, const std::uint8_t* pIV,
              const void* pIn, std::size_t nIn, SecureBytes& outData) {
  // outData is cleared before pIn is read, so pIn must not point into it.
  outData.clear();
  CSeedCipher cipher;
  int iResult = cipher.Init(iMode, iPadding, bEncrypt, pKey, pIV);
  if (iResult != SEED_OK) return iResult;
  // Padding adds at most one block. The extra room also gives Close a valid pointer when nIn is 0.
  SecureBytes work(nIn + SEED_BLOCK_SIZE);
  std::size_t nBody = 0, nTail = 0;
  iResult = cipher.Process(pIn, nIn, work.data(), &nBody);
  if (iResult == SEED_OK) iResult = cipher.Close(work.data() + nBody, &nTail);
  if (iResult != SEED_OK) return iResult;
  work.resize(nBody + nTail);
  outData.swap(work);
  return SEED_OK;
}
