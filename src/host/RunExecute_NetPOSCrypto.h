// Session encryption of the host link: a handshake on the connection (the
// client secret under the host's RSA key, the server's random value and
// optionally a new key record), three session keys derived from both
// sides' values and the key file's secret, and one request and one
// response protected with SEED-CBC and an MD5 digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/SecureBuffer.h"

class CRun_ProcInfo;

// The key file: one record of this layout.
constexpr std::size_t NET_KEY_RECORD_SIZE = 280;
constexpr std::size_t NET_KEY_ID_OFFSET = 0;
constexpr std::size_t NET_KEY_BITS_OFFSET = 4;
constexpr std::size_t NET_KEY_MODULUS_OFFSET = 8;
constexpr std::size_t NET_KEY_EXPONENT_OFFSET = 136;
constexpr std::size_t NET_KEY_SECRET_OFFSET = 264;
constexpr std::size_t NET_KEY_SECRET_SIZE = 16; // up to 15 characters and a zero byte

constexpr std::size_t NET_RANDOM_SIZE = 32;
constexpr std::size_t NET_CLIENT_HELLO_SIZE = 165;
constexpr std::size_t NET_SERVER_HELLO_BUFFER = 2048;
constexpr std::size_t NET_SERVER_HELLO_MIN = 35; // type, length, server random
constexpr std::size_t NET_FRAME_HEAD = 3;        // type byte and 16-bit length
constexpr std::size_t NET_MESSAGE_HEADER = 16;   // inside the cipher, before the message
constexpr std::size_t NET_MESSAGE_DIGEST = 16;   // inside the cipher, after it
constexpr std::size_t NET_MAX_PROTECTED = 4096;  // plain text of a request, cipher of a response
constexpr std::size_t NET_MAX_MESSAGE = NET_MAX_PROTECTED - NET_MESSAGE_HEADER - NET_MESSAGE_DIGEST;
constexpr std::uint8_t NET_CLIENT_HELLO_TYPE = 0x01;
constexpr std::uint8_t NET_SERVER_HELLO_TYPE = 0x02;
constexpr std::uint8_t NET_REQUEST_TYPE = 0x83;

// The keys of one session: cipher key, initialisation vector, digest key.
struct SNetSessionKeys {
  std::uint8_t byCipherKey[16];
  std::uint8_t byIV[16];
  std::uint8_t byDigestKey[16];
};

// One transaction's handshake and keys; every byte is zero at the start
// and again when it goes.
struct SNetSession {
  SNetSession();
  ~SNetSession();
  SNetSession(const SNetSession&) = delete;
  SNetSession& operator=(const SNetSession&) = delete;

  std::uint8_t byClientSecret[NET_RANDOM_SIZE];
  std::uint8_t byClientRandom[NET_RANDOM_SIZE];
  std::uint8_t byServerRandom[NET_RANDOM_SIZE];
  std::uint8_t byClientHello[1024];
  std::uint8_t byServerHello[NET_SERVER_HELLO_BUFFER];
  std::string szKeyFilePath;
  SNetSessionKeys keys;

private:
  void Wipe();
};

// The record a key file starts with when the host never sent one: the
// installation's host key.
const std::uint8_t* NetBuiltInKeyRecord();

class CRunExecute_NetPOSCrypto {
public:
  // The hello in the session record, *pnLength its length: 0 or -5017.
  int zeb_client_hello(CRun_ProcInfo& info, SNetSession* pSession, int* pnLength) const;
  // The server hello of nReceived bytes in the session record: derives the
  // session keys and stores a valid new key record: 0, -5018 or -5021.
  int zeb_server_hello(CRun_ProcInfo& info, SNetSession& session, int nReceived) const;
  // 0 or -5021 (key file unreadable).
  int zeb_GenerateKey(SNetSessionKeys& keys, const std::uint8_t* pClientRandom,
                      const std::uint8_t* pClientSecret, CRun_ProcInfo& info,
                      const std::uint8_t* pServerRandom, const std::string& szKeyFilePath) const;
  // The protected request frame of the message: 0 or -5019.
  int zeb_enc_msg(const SNetSession* pSession, SecureBytes* pFrame, CRun_ProcInfo& info,
                  const std::uint8_t* pMessage, int nMessage) const;
  // The text of a protected response: *pnCapacity is the text buffer's size
  // on entry and the text's length (without the zero byte added) on return.
  // nFrameLength is the frame's length field, nReceived the bytes at pFrame.
  // 0 or -4020.
  int zeb_dec_msg(int* pnCapacity, int nFrameLength, int nReceived, CRun_ProcInfo& info,
                  const SNetSession* pSession, std::uint8_t* pText, const std::uint8_t* pFrame) const;
};

// The plain text inside one protected body, its digest checked: the
// message between header and digest. SEED_OK, a cipher error, or -1 for a
// body too short or a digest that does not match.
int NetOpenBody(const SNetSessionKeys& keys, const std::uint8_t* pCipher, std::size_t nCipher,
                SecureBytes& message);

// The 16-byte header inside every protected body.
const std::uint8_t* NetMessageHeader();
