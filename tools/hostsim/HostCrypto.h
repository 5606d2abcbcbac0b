// The host's side of the session encryption, done with OpenSSL's libcrypto
// so that the module's own MD5, SEED and RSA are checked against an
// independent implementation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

using Bytes = std::vector<std::uint8_t>;

// A host key pair with the identifier and derivation secret that go with it.
struct HostKey {
  std::array<std::uint8_t, 2> id{};
  std::string secret;
  void* pKey = nullptr; // EVP_PKEY
};

struct SessionKeys {
  std::uint8_t cipherKey[16];
  std::uint8_t iv[16];
  std::uint8_t digestKey[16];
};

// Loads the legacy provider (SEED) next to the default one; false when
// either is missing.
bool LoadProviders(std::string& error);

// A private key from a PEM file; nothing (and the reason) when unreadable.
std::optional<HostKey> LoadHostKey(const std::string& path, const std::string& idHex,
                                   const std::string& secret, std::string& error);

// The 32-byte client secret inside the RSA block of a client hello.
std::optional<Bytes> DecryptClientSecret(const HostKey& key, const std::uint8_t* block, std::size_t size);

// The public modulus and exponent, big-endian, without leading zeros.
void PublicNumbers(const HostKey& key, Bytes& modulus, Bytes& exponent);

SessionKeys DeriveKeys(const std::string& secret, const Bytes& clientSecret, const Bytes& clientRandom,
                       const Bytes& serverRandom);

// A protected body: SEED-CBC of header, message, MD5 digest.
Bytes SealBody(const SessionKeys& keys, const Bytes& header, const Bytes& message);
// The message of a protected body; nothing when it does not decrypt or its
// digest does not match.
std::optional<Bytes> OpenBody(const SessionKeys& keys, const Bytes& cipher);

Bytes RandomBytes(std::size_t size);

} // namespace hostsim
