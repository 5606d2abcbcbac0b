// DES block cipher (FIPS 46-3): single 8-byte blocks under an 8-byte key
// whose parity bits are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t DES_BLOCK_SIZE = 8;
constexpr std::size_t DES_KEY_SIZE = 8;

// The 16 round keys of one key; wiped on destruction.
class CDesKey {
public:
  explicit CDesKey(const std::uint8_t* pKey);
  ~CDesKey();
  CDesKey(const CDesKey&) = delete;
  CDesKey& operator=(const CDesKey&) = delete;

  // One block; input and output may be the same buffer.
  void EncryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const;
  void DecryptBlock(const std::uint8_t* pIn, std::uint8_t* pOut) const;

private:
  void Crypt(const std::uint8_t* pIn, std::uint8_t* pOut, bool bEncrypt) const;

  std::uint64_t uRoundKey[16];
};
