// RSA public-key encryption, RSAES-PKCS1-v1_5 (block type 2), of a 32-byte
// secret under a modulus of up to 1024 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

constexpr std::size_t RSA_NUMBER_SIZE = 128; // bytes of modulus, exponent and output
constexpr std::size_t RSA_INPUT_SIZE = 32;
constexpr std::size_t RSA_KEY_BLOCK_SIZE = 4 + 2 * RSA_NUMBER_SIZE;

enum enumRsaResult {
  RSA_OK = 0,
  RSA_ERROR_DATA = 1025,   // encryption block not smaller than the modulus
  RSA_ERROR_LENGTH = 1030, // modulus shorter than 43 bytes or not fitting its stated length
  RSA_ERROR_RANDOM = 1032, // random generator not available
};

struct SRsaPublicKey {
  std::int32_t iModulusBits = 0;
  std::uint8_t byModulus[RSA_NUMBER_SIZE] = {};  // big-endian, right-aligned
  std::uint8_t byExponent[RSA_NUMBER_SIZE] = {}; // big-endian, right-aligned
};

// The 260-byte key block: modulus bits as 32-bit little-endian, modulus,
// exponent.
SRsaPublicKey ReadRsaPublicKey(const std::uint8_t* pBlock);

using RandomSource = bool (*)(void* pBuffer, std::size_t nSize);

// Encrypts RSA_INPUT_SIZE bytes into k = (modulus bits + 7) / 8 bytes,
// big-endian; pOutput holds RSA_NUMBER_SIZE bytes and *pnOutput receives k.
int RsaPublicEncrypt(const SRsaPublicKey& key, const std::uint8_t* pInput, std::uint8_t* pOutput,
                     std::size_t* pnOutput, RandomSource pfnRandom = zeb::platform::StrongRandom);
