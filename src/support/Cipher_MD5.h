// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t MD5_DIGEST_SIZE = 16;

class CMD5 {
public:
  CMD5() { Init(); }
  ~CMD5();
  CMD5(const CMD5&) = delete;
  CMD5& operator=(const CMD5&) = delete;

  // Starts a new digest.
  void Init();
  void Update(const void* pData, std::size_t nSize);
  // Writes the 16-byte digest and wipes the context; call Init to reuse it.
  void Final(std::uint8_t* pDigest);

private:
  void Transform(const std::uint8_t* pBlock);
  void Wipe();

  std::uint32_t uState[4];
  std::uint64_t uBitCount;
  std::uint8_t byBlock[64];
};

// Digest of one buffer.
void MD5Digest(const void* pData, std::size_t nSize, std::uint8_t* pDigest);
