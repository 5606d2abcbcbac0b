// SEED block cipher (RFC 4269) and its modes of operation: ECB, CBC, OFB and
// CFB (full 128-bit feedback), without padding or with PKCS #7 padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/SecureBuffer.h"

constexpr std::size_t SEED_BLOCK_SIZE = 16;
constexpr std::size_t SEED_KEY_SIZE = 16;

enum enumSeedMode {
  SEED_MODE_ECB = 1,
  SEED_MODE_CBC = 2,
  SEED_MODE_OFB = 3,
  SEED_MODE_CFB = 4,
};

enum enumSeedPadding {
  SEED_PADDING_NONE = 1,
  SEED_PADDING_PKCS7 = 2,
};

enum enumSeedResult {
  SEED_OK = 0,
  SEED_ERROR_ARGUMENT = 4097,  // wrong mode or padding type, missing or shared buffers
  SEED_ERROR_PADDING = 4099,   // bad padding on decryption
  SEED_ERROR_DATA_LEFT = 4100, // data left over without padding
};

// The 32 round-key words of one key; wiped on destruction.
class CSeedKey {
public:
  CSeedKey() = default;
  explicit CSeedKey(const std::uint8_t* pKey) { SetKey(pKey); }
  ~CSeedKey() { Wipe(); }
  CSeedKey(const CSeedKey&) = delete;
  CSeedKey& operator=(const CSeedKey&) = delete;

  void SetKey(const std::uint8_t* pKey);
  void Wipe();
  // One 16-byte block; input and output may be the same buffer.
  void EncryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const;
  void DecryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const;

private:
  void Crypt(const std::uint8_t* pIn, std::uint8_t* pOut, bool bEncrypt) const;

  std::uint32_t uRoundKey[32] = {};
};

// One encryption or decryption, fed in pieces of any size.
class CSeedCipher {
public:
  CSeedCipher() = default;
  ~CSeedCipher() { Wipe(); }
  CSeedCipher(const CSeedCipher&) = delete;
  CSeedCipher& operator=(const CSeedCipher&) = delete;

  // pIV may be null (all zero); ECB ignores it. SEED_OK or SEED_ERROR_ARGUMENT.
  int Init(int iMode, int iPadding, bool bEncrypt, const std::uint8_t* pKey, const std::uint8_t* pIV);
  // Writes every block completed by the input, at most the pending count plus
  // nIn rounded down to whole blocks. A decryption with PKCS #7 padding keeps
  // the last whole block pending until Close.
  int Process(const void* pIn, std::size_t nIn, std::uint8_t* pOut, std::size_t* pnOut);
  // Writes the final bytes (at most one block) and wipes the state.
  int Close(std::uint8_t* pOut, std::size_t* pnOut);

private:
  bool KeepsLastBlock() const { return !bEncrypt && iPadding == SEED_PADDING_PKCS7; }
  void CryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut);
  void NextKeyStream(std::uint8_t* pKeyStream);
  int ClosePadded(std::uint8_t* pOut, std::size_t* pnOut);
  int CloseUnpadded(std::uint8_t* pOut, std::size_t* pnOut);
  void Wipe();

  int iMode = 0;
  int iPadding = 0;
  bool bEncrypt = true;
  CSeedKey key;
  std::uint8_t byChain[SEED_BLOCK_SIZE] = {};
  std::uint8_t byPending[SEED_BLOCK_SIZE] = {};
  std::size_t nPending = 0;
};

// A whole buffer in one call; outData receives the result (and is emptied on
// failure).
int SeedCrypt(int iMode, int iPadding, bool bEncrypt, const std::uint8_t* pKey, const std::uint8_t* pIV,
              const void* pIn, std::size_t nIn, SecureBytes& outData);
