/*
 * Derives session keys with MD5 and protects message bodies with SEED-CBC and a keyed digest.
 * LoadProviders has to succeed before a body is sealed or opened, because SEED comes from
 * OpenSSL's legacy provider. In a handshake the key from LoadHostKey lets DecryptClientSecret
 * recover the client's secret, and DeriveKeys mixes that with both random values into SessionKeys.
 * SealBody and OpenBody then take those keys and mirror each other: one appends the digest and
 * encrypts, the other decrypts, checks the digest and strips the header.
 */
#include "HostCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace hostsim {

namespace {

// Hashes the parts as if they were one joined buffer, with nothing between them, so their order is
// part of the result.
Bytes Md5(const std::vector<std::pair<const void*, std::size_t>>& parts) {
  Bytes digest(16);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  for (const auto& [data, size] : parts) EVP_DigestUpdate(ctx, data, size);
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest.data(), &length);
  EVP_MD_CTX_free(ctx);
  return digest;
}

// Encrypts or decrypts in one go. OpenSSL's default padding is on, so decryption also fails when
// the last block's padding is wrong or the input is not whole 16-byte blocks.
std::optional<Bytes> Seed(bool encrypt, const SessionKeys& keys, const Bytes& in) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "SEED-CBC", nullptr);
  if (cipher == nullptr) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds up to one block of 16 bytes when encrypting: 48 bytes become 64.
  Bytes out(in.size() + 32);
  int n1 = 0, n2 = 0;
  const bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, keys.cipherKey, keys.iv, encrypt ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size())) == 1 &&
                  EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  if (!ok) return std::nullopt;
  out.resize(static_cast<std::size_t>(n1 + n2));
  return out;
}

// OpenSSL allocates the number, and it is freed here once its bytes are copied.
Bytes BignumBytes(const EVP_PKEY* key, const char* name) {
  BIGNUM* number = nullptr;
  EVP_PKEY_get_bn_param(key, name, &number);
  Bytes out(static_cast<std::size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, out.data());
  BN_free(number);
  return out;
}

} // namespace

bool LoadProviders(std::string& error) {
  // Loading a provider explicitly stops OpenSSL from loading the default one by itself, so both
  // are named.
  if (OSSL_PROVIDER_load(nullptr, "legacy") == nullptr || OSSL_PROVIDER_load(nullptr, "default") == nullptr) {
    error = "OpenSSL's legacy provider (SEED) cannot be loaded";
    return false;
  }
  return true;
}

std::optional<HostKey> LoadHostKey(const std::string& path, const std::string& idHex,
                                   const std::string& secret, std::string& error) {
  HostKey key;
  unsigned id = 0;
  if (idHex.size() != 4 || std::sscanf(idHex.c_str(), "%4x", &id) != 1) {
    error = "key identifier must be 4 hexadecimal digits: " + idHex;
    return std::nullopt;
  }
  // High byte first: "0102" becomes 01 02, the order in which a client hello carries it.
  key.id = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
  key.secret = secret;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    error = "cannot open key file " + path;
    return std::nullopt;
  }
  key.pKey = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (key.pKey == nullptr) {
    error = "no private key in " + path;
    return std::nullopt;
  }
  return key;
}

std::optional<Bytes> DecryptClientSecret(const HostKey& key, const std::uint8_t* block, std::size_t size) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(key.pKey), nullptr);
  Bytes out(512);
  // On input the room available, on output the size of the decrypted secret.
  std::size_t length = out.size();
  const bool ok = ctx != nullptr && EVP_PKEY_decrypt_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_PKEY_decrypt(ctx, out.data(), &length, block, size) == 1;
  EVP_PKEY_CTX_free(ctx);
  if (!ok || length != 32) return std::nullopt;
  out.resize(length);
  return out;
}

void PublicNumbers(const HostKey& key, Bytes& modulus, Bytes& exponent) {
  modulus = BignumBytes(static_cast<EVP_PKEY*>(key.pKey), OSSL_PKEY_PARAM_RSA_N);
  exponent = BignumBytes(static_cast<EVP_PKEY*>(key.pKey), OSSL_PKEY_PARAM_RSA_E);
}

// Each key is MD5(client secret, MD5(label, host secret, client secret, client random, server
// random)). The three labels make the three keys differ. The client must join the parts in the
// same order, or its keys will not match.
SessionKeys DeriveKeys(const std::string& secret, const Bytes& clientSecret, const Bytes& clientRandom,
                       const Bytes& serverRandom) {
  SessionKeys keys{};
  std::uint8_t* out[] = {keys.cipherKey, keys.iv, keys.digestKey};
  const char* labels[] = {"A", "BB", "CCC"};
  for (int i = 0; i < 3; ++i) {
    const Bytes inner = Md5({{labels[i], std::strlen(labels[i])},
                             {secret.data(), secret.size()},
                             {clientSecret.data(), clientSecret.size()},
                             {clientRandom.data(), clientRandom.size()},
                             {serverRandom.data(), serverRandom.size()}});
    const Bytes key = Md5({{clientSecret.data(), clientSecret.size()}, {inner.data(), inner.size()}});
    std::memcpy(out[i], key.data(), 16);
  }
  return keys;
}

// A 16-byte header, a 20-byte message and the 16-byte digest make 52 bytes, padded to 64 by the
// cipher. The digest covers header and message. The result is empty when encryption fails.
Bytes SealBody(const SessionKeys& keys, const Bytes& header, const Bytes& message) {
  Bytes plain = header;
  plain.insert(plain.end(), message.begin(), message.end());
  const Bytes digest = Md5({{keys.digestKey, 16}, {plain.data(), plain.size()}});
  plain.insert(plain.end(), digest.begin(), digest.end());
  return Seed(true, keys, plain).value_or(Bytes());
}

std::optional<Bytes> OpenBody(const SessionKeys& keys, const Bytes& cipher) {
  std::optional<Bytes> plain = Seed(false, keys, cipher);
  // Header and digest alone take 32 bytes, so anything shorter cannot be a body; exactly 32 is an
  // empty message.
  if (!plain || plain->size() < 32) return std::nullopt;
  // For 52 decrypted bytes this is 36: the digest starts there, and the message is bytes 16 to 35.
  const std::size_t signedSize = plain->size() - 16;
  const Bytes digest = Md5({{keys.digestKey, 16}, {plain->data(), signedSize}});
  if (std::memcmp(digest.data(), plain->data() + signedSize, 16) != 0) return std::nullopt;
  return Bytes(plain->begin() + 16, plain->begin() + static_cast<std::ptrdiff_t>(signedSize));
}

Bytes RandomBytes(std::size_t size) {
  Bytes out(size);
  RAND_bytes(out.data(), static_cast<int>(size));
  return out;
}

} // namespace hostsim
