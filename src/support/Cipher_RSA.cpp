#include "support/Cipher_RSA.h"

#include <cstring>

#include "support/Cipher_Bytes.h"
#include "support/SecureBuffer.h"

namespace {

using Limb = std::uint32_t;
using Wide = std::uint64_t;

constexpr int kLimbBits = 32;
constexpr int kMaxLimbs = static_cast<int>(RSA_NUMBER_SIZE / sizeof(Limb));
// 0x00, 0x02, at least eight padding bytes, 0x00, the input.
constexpr std::size_t kMinModulusSize = RSA_INPUT_SIZE + 11;

// Numbers are arrays of 32-bit limbs, least significant first.

void LimbsFromBigEndian(const std::uint8_t* p, std::size_t nSize, Limb* pLimbs, int iLimbs) {
  std::memset(pLimbs, 0, sizeof(Limb) * iLimbs);
  for (std::size_t i = 0; i < nSize; ++i) {
    const std::size_t nFromEnd = nSize - 1 - i;
    pLimbs[nFromEnd / 4] |= static_cast<Limb>(p[i]) << (8 * (nFromEnd % 4));
  }
}

void LimbsToBigEndian(const Limb* pLimbs, std::uint8_t* p, std::size_t nSize) {
  for (std::size_t i = 0; i < nSize; ++i) {
    const std::size_t nFromEnd = nSize - 1 - i;
    p[i] = static_cast<std::uint8_t>(pLimbs[nFromEnd / 4] >> (8 * (nFromEnd % 4)));
  }
}

int SignificantLimbs(const Limb* pLimbs, int iLimbs) {
  while (iLimbs > 0 && pLimbs[iLimbs - 1] == 0) --iLimbs;
  return iLimbs;
}

int Compare(const Limb* pA, const Limb* pB, int iLimbs) {
  for (int i = iLimbs - 1; i >= 0; --i)
    if (pA[i] != pB[i]) return pA[i] < pB[i] ? -1 : 1;
  return 0;
}

int LeadingZeros(Limb uLimb) {
  int n = 0;
  for (Limb uBit = Limb{1} << (kLimbBits - 1); uBit != 0 && (uLimb & uBit) == 0; uBit >>= 1) ++n;
  return n;
}

// Arithmetic modulo one modulus of n significant limbs (n >= 1), with every
// work buffer wiped at the end.
class CModularArithmetic {
public:
  explicit CModularArithmetic(const Limb* pModulus, int iLimbs) : n(iLimbs) {
    iShift = LeadingZeros(pModulus[n - 1]);
    for (int i = n - 1; i >= 0; --i) {
      const Limb uLower = (i > 0 && iShift > 0) ? pModulus[i - 1] >> (kLimbBits - iShift) : 0;
      uNormalized[i] = (pModulus[i] << iShift) | uLower;
    }
  }
  ~CModularArithmetic() {
    WipeBytes(uProduct, sizeof uProduct);
    WipeBytes(uWork, sizeof uWork);
  }
  CModularArithmetic(const CModularArithmetic&) = delete;
  CModularArithmetic& operator=(const CModularArithmetic&) = delete;

  // pOut = pA * pB mod modulus; the operands have n limbs and are below the
  // modulus; pOut may be one of them.
  void MultiplyMod(const Limb* pA, const Limb* pB, Limb* pOut) {
    std::memset(uProduct, 0, sizeof uProduct);
    for (int i = 0; i < n; ++i) {
      Wide uCarry = 0;
      for (int j = 0; j < n; ++j) {
        const Wide t = static_cast<Wide>(pA[i]) * pB[j] + uProduct[i + j] + uCarry;
        uProduct[i + j] = static_cast<Limb>(t);
        uCarry = t >> kLimbBits;
      }
      uProduct[i + n] = static_cast<Limb>(uCarry);
    }
    Remainder(2 * n, pOut);
  }

private:
  // Remainder of the first m limbs of uProduct (m >= n), by long division
  // with normalised divisor (Knuth, algorithm D).
  void Remainder(int m, Limb* pOut) {
    const Limb* v = uNormalized;
    Limb* u = uWork;
    u[m] = iShift > 0 ? uProduct[m - 1] >> (kLimbBits - iShift) : 0;
    for (int i = m - 1; i >= 0; --i) {
      const Limb uLower = (i > 0 && iShift > 0) ? uProduct[i - 1] >> (kLimbBits - iShift) : 0;
      u[i] = (uProduct[i] << iShift) | uLower;
    }
    const Wide uBase = Wide{1} << kLimbBits;
    for (int j = m - n; j >= 0; --j) {
      const Wide uTop = (static_cast<Wide>(u[j + n]) << kLimbBits) | u[j + n - 1];
      Wide q = uTop / v[n - 1];
      Wide r = uTop % v[n - 1];
      while (q >= uBase || (n >= 2 && q * v[n - 2] > ((r << kLimbBits) | u[j + n - 2]))) {
        --q;
        r += v[n - 1];
        if (r >= uBase) break;
      }
      // u[j..j+n] -= q * v
      Wide uCarry = 0;
      Wide uBorrow = 0;
      for (int i = 0; i < n; ++i) {
        const Wide p = q * v[i] + uCarry;
        uCarry = p >> kLimbBits;
        const Wide t = static_cast<Wide>(u[i + j]) - static_cast<Limb>(p) - uBorrow;
        u[i + j] = static_cast<Limb>(t);
        uBorrow = (t >> kLimbBits) & 1;
      }
      const Wide t = static_cast<Wide>(u[j + n]) - uCarry - uBorrow;
      u[j + n] = static_cast<Limb>(t);
      if ((t >> kLimbBits) & 1) { // q was one too large: add the divisor back
        Wide uSum = 0;
        for (int i = 0; i < n; ++i) {
          uSum = static_cast<Wide>(u[i + j]) + v[i] + (uSum >> kLimbBits);
          u[i + j] = static_cast<Limb>(uSum);
        }
        u[j + n] += static_cast<Limb>(uSum >> kLimbBits);
      }
    }
    for (int i = 0; i < n; ++i) {
      const Limb uUpper = iShift > 0 ? u[i + 1] << (kLimbBits - iShift) : 0;
      pOut[i] = (u[i] >> iShift) | uUpper;
    }
  }

  const int n;
  int iShift = 0;
  Limb uNormalized[kMaxLimbs] = {};
  Limb uProduct[2 * kMaxLimbs] = {};
  Limb uWork[2 * kMaxLimbs + 1] = {};
};

// pResult = pBase ^ exponent mod modulus, left to right over the exponent bits.
void ModularPower(const Limb* pBase, const Limb* pExponent, const Limb* pModulus, int iLimbs, Limb* pResult) {
  CModularArithmetic arithmetic(pModulus, iLimbs);
  std::memset(pResult, 0, sizeof(Limb) * iLimbs);
  pResult[0] = 1; // the modulus exceeds the base, so it exceeds 1
  for (int i = kMaxLimbs * kLimbBits - 1; i >= 0; --i) {
    arithmetic.MultiplyMod(pResult, pResult, pResult);
    if ((pExponent[i / kLimbBits] >> (i % kLimbBits)) & 1) arithmetic.MultiplyMod(pResult, pBase, pResult);
  }
}

// Non-zero bytes from the random source.
bool NonZeroRandom(RandomSource pfnRandom, std::uint8_t* p, std::size_t nSize) {
  std::uint8_t byPool[64];
  bool bFilled = false;
  // A working source fills the bytes in one or two draws; a broken one that
  // keeps giving zeros must not hang the caller.
  for (int iDraw = 0; iDraw < 64 && !bFilled; ++iDraw) {
    if (!pfnRandom(byPool, sizeof byPool)) break;
    for (std::size_t i = 0; i < sizeof byPool && nSize > 0; ++i)
      if (byPool[i] != 0) {
        *p++ = byPool[i];
        --nSize;
      }
    bFilled = nSize == 0;
  }
  WipeBytes(byPool, sizeof byPool);
  return bFilled;
}

struct SRsaWork {
  std::uint8_t byBlock[RSA_NUMBER_SIZE];
  Limb uMessage[kMaxLimbs];
  Limb uModulus[kMaxLimbs];
  Limb uExponent[kMaxLimbs];
  Limb uCipher[kMaxLimbs];
  ~SRsaWork() { WipeBytes(this, sizeof *this); }
};

} // namespace

SRsaPublicKey ReadRsaPublicKey(const std::uint8_t* pBlock) {
  SRsaPublicKey key;
  key.iModulusBits = static_cast<std::int32_t>(LoadLittleEndian32(pBlock));
  std::memcpy(key.byModulus, pBlock + 4, RSA_NUMBER_SIZE);
  std::memcpy(key.byExponent, pBlock + 4 + RSA_NUMBER_SIZE, RSA_NUMBER_SIZE);
  return key;
}

int RsaPublicEncrypt(const SRsaPublicKey& key, const std::uint8_t* pInput, std::uint8_t* pOutput,
                     std::size_t* pnOutput, RandomSource pfnRandom) {
  *pnOutput = 0;
  if (key.iModulusBits < 0 || key.iModulusBits > static_cast<int>(8 * RSA_NUMBER_SIZE))
    return RSA_ERROR_LENGTH;
  const std::size_t k = (static_cast<std::size_t>(key.iModulusBits) + 7) / 8;
  if (k < kMinModulusSize) return RSA_ERROR_LENGTH;
  // A modulus wider than its stated length would give a cut cipher text.
  for (std::size_t i = 0; i < RSA_NUMBER_SIZE - k; ++i)
    if (key.byModulus[i] != 0) return RSA_ERROR_LENGTH;

  SRsaWork work{};
  std::uint8_t* pBlock = work.byBlock;
  const std::size_t nPadding = k - RSA_INPUT_SIZE - 3;
  pBlock[0] = 0x00;
  pBlock[1] = 0x02;
  if (!NonZeroRandom(pfnRandom, pBlock + 2, nPadding)) return RSA_ERROR_RANDOM;
  pBlock[2 + nPadding] = 0x00;
  std::memcpy(pBlock + 3 + nPadding, pInput, RSA_INPUT_SIZE);

  LimbsFromBigEndian(pBlock, k, work.uMessage, kMaxLimbs);
  LimbsFromBigEndian(key.byModulus, RSA_NUMBER_SIZE, work.uModulus, kMaxLimbs);
  if (Compare(work.uMessage, work.uModulus, kMaxLimbs) >= 0) return RSA_ERROR_DATA;
  LimbsFromBigEndian(key.byExponent, RSA_NUMBER_SIZE, work.uExponent, kMaxLimbs);

  const int iLimbs = SignificantLimbs(work.uModulus, kMaxLimbs);
  ModularPower(work.uMessage, work.uExponent, work.uModulus, iLimbs, work.uCipher);
  LimbsToBigEndian(work.uCipher, pOutput, k);
  *pnOutput = k;
  return RSA_OK;
}
