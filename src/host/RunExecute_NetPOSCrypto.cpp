/*
 * Builds and opens the messages of the encrypted session with the host. The client hello sends a
 * fresh secret under the RSA key of the key record. The server hello brings the host's random
 * value, from which zeb_GenerateKey derives the cipher key, the IV and the digest key, and may
 * bring a new key record for later sessions. Messages then travel as header, text and keyed MD5
 * digest, encrypted together with SEED in CBC mode. The calls must come in that order on one
 * SNetSession, which carries the random values and keys between them, while the key record is
 * shared through the key file.
 */
#include "host/RunExecute_NetPOSCrypto.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "ZEB_Module.h"
#include "engine/Run_ProcInfo.h"
#include "platform/Platform.h"
#include "platform/PrivateFile.h"
#include "support/Cipher_MD5.h"
#include "support/Cipher_RSA.h"
#include "support/Cipher_SEED.h"
#include "support/Utility.h"

namespace {

constexpr const char* kUnit = "RunExecute_NetPOSCrypto";
constexpr std::size_t kDecryptPiece = 128;
// Characters 5 to 12 of this constant fill the middle of every message
// header.
constexpr char kMessageConstant[] = "ZEB_VELMORA_HOST";
constexpr std::size_t kHeaderTextOffset = 4;
constexpr std::size_t kHeaderTextSize = 8;

// The labels of the three derived keys, in the order of SNetSessionKeys.
constexpr const char* kKeyLabels[] = {"A", "BB", "CCC"};

// Holds the key record in memory for the length of one call and wipes it on each way out.
struct SKeyRecord {
  std::uint8_t byData[NET_KEY_RECORD_SIZE] = {};
  ~SKeyRecord() { WipeBytes(byData, sizeof byData); }
};

bool ReadKeyRecord(const std::string& szPath, SKeyRecord& record) {
  std::optional<std::vector<std::uint8_t>> data = zeb::platform::ReadWholeFile(szPath);
  // A longer file is accepted and only its first NET_KEY_RECORD_SIZE bytes count. A shorter one is
  // treated like a missing one and leaves the record untouched.
  const bool bOk = data && data->size() >= NET_KEY_RECORD_SIZE;
  if (bOk) std::memcpy(record.byData, data->data(), NET_KEY_RECORD_SIZE);
  // The file's bytes include the secret, so they are wiped even when the record was too short to
  // use.
  if (data) WipeBytes(data->data(), data->size());
  return bOk;
}

// The secret text: the characters before its zero byte.
std::size_t SecretLength(const std::uint8_t* pSecret) {
  // A field without a zero byte counts in full, so the search never leaves the field.
  const void* pZero = std::memchr(pSecret, 0, NET_KEY_SECRET_SIZE);
  return pZero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(pZero) - pSecret)
               : NET_KEY_SECRET_SIZE;
}

void Digest(const std::uint8_t* pDigestKey, const std::uint8_t* pData, std::size_t nData,
            std::uint8_t* pOut) {
  // The digest key goes in before the data. zeb_enc_msg and NetOpenBody both use this function,
  // which keeps the two directions alike.
  CMD5 md5;
  md5.Update(pDigestKey, 16);
  md5.Update(pData, nData);
  md5.Final(pOut);
}

void StoreBigEndian16(std::size_t nValue, std::uint8_t* p) {
  // 267 is stored as 0x01 0x0B. A value above 65535 would lose its upper bits, so callers have to
  // keep sizes within two bytes.
  p[0] = static_cast<std::uint8_t>(nValue >> 8);
  p[1] = static_cast<std::uint8_t>(nValue);
}

// A number of nSize big-endian bytes right-aligned in a 128-byte field, as
// the RSA key reads it; a short exponent such as 0x010001 keeps its value.
void PutNumber(std::uint8_t* pField, const std::uint8_t* pNumber, std::size_t nSize) {
  // Three bytes 01 00 01 land at offsets 125 to 127 of the 128. The bytes before them are not
  // written, so the field must be zero beforehand, and nSize must not exceed the field.
  std::memcpy(pField + RSA_NUMBER_SIZE - nSize, pNumber, nSize);
}

// The key block of a server hello: identifier (2), L, modulus (L), M,
// exponent (M), S, secret (S). False when a length does not fit its field
// or runs past the block.
bool KeyRecordFromBlock(const SecureBytes& block, SKeyRecord& record) {
  const std::uint8_t* p = block.data();
  const std::size_t nSize = block.size();
  std::size_t nAt = 2;
  // Reads one length byte and the value behind it, then moves nAt past both. The remaining size is
  // compared by subtraction, after nAt is known to be within the block, so the unsigned difference
  // can't wrap.
  auto take = [&](std::size_t nMax, const std::uint8_t*& pValue, std::size_t& nValue) {
    if (nAt >= nSize) return false;
    nValue = p[nAt++];
    if (nValue > nMax || nSize - nAt < nValue) return false;
    pValue = p + nAt;
    nAt += nValue;
    return true;
  };
  const std::uint8_t *pModulus = nullptr, *pExponent = nullptr, *pSecret = nullptr;
  std::size_t nModulus = 0, nExponent = 0, nSecret = 0;
  // With a modulus of 128 bytes and an exponent of 3, L is at offset 2, the modulus at 3 to 130, M
  // at 131, the exponent at 132 to 134 and S at 135. The secret may take one byte less than its
  // field, which leaves room for the zero that SecretLength looks for.
  if (nSize < 2 || !take(RSA_NUMBER_SIZE, pModulus, nModulus) ||
      !take(RSA_NUMBER_SIZE, pExponent, nExponent) || !take(NET_KEY_SECRET_SIZE - 1, pSecret, nSecret))
    return false;
  // The record is touched only after all three values were found, so a bad block leaves it
  // unchanged. Zeroing it first supplies the leading zeros of the numbers and the end of the
  // secret.
  std::memset(record.byData, 0, sizeof record.byData);
  std::memcpy(record.byData + NET_KEY_ID_OFFSET, p, 2);
  // The block carries no key size, so it is set here for ReadRsaPublicKey, which reads the record
  // from this offset on.
  record.byData[NET_KEY_BITS_OFFSET] = 0x00;
  record.byData[NET_KEY_BITS_OFFSET + 1] = 0x04; // 1024, little-endian
  PutNumber(record.byData + NET_KEY_MODULUS_OFFSET, pModulus, nModulus);
  PutNumber(record.byData + NET_KEY_EXPONENT_OFFSET, pExponent, nExponent);
  std::memcpy(record.byData + NET_KEY_SECRET_OFFSET, pSecret, nSecret);
  return true;
}

} // namespace

SNetSession::SNetSession() { Wipe(); }

SNetSession::~SNetSession() { Wipe(); }

// The key file path is no secret and is kept. The keys are wiped as raw bytes, so SNetSessionKeys
// must remain a plain structure without owning members.
void SNetSession::Wipe() {
  WipeBytes(byClientSecret, sizeof byClientSecret);
  WipeBytes(byClientRandom, sizeof byClientRandom);
  WipeBytes(byServerRandom, sizeof byServerRandom);
  WipeBytes(byClientHello, sizeof byClientHello);
  WipeBytes(byServerHello, sizeof byServerHello);
  WipeBytes(&keys, sizeof keys);
}

const std::uint8_t* NetMessageHeader() {
  // Built once, on the first call, and kept for the life of the program, so the pointer stays
  // valid for callers. Bytes 4 to 11 hold the text and the others are zero.
  static const auto header = [] {
    std::array<std::uint8_t, NET_MESSAGE_HEADER> bytes{};
    std::memcpy(bytes.data() + 4, kMessageConstant + kHeaderTextOffset, kHeaderTextSize);
    return bytes;
  }();
  return header.data();
}

int NetOpenBody(const SNetSessionKeys& keys, const std::uint8_t* pCipher, std::size_t nCipher,
                SecureBytes& message) {
  // The message stays empty on each failure; it is filled only after the digest has matched.
  message.clear();
  CSeedCipher cipher;
  int iResult = cipher.Init(SEED_MODE_CBC, SEED_PADDING_PKCS7, false, keys.byCipherKey, keys.byIV);
  // One block more than the cipher text leaves room for what Process and Close write.
  SecureBytes plain(nCipher + SEED_BLOCK_SIZE);
  std::size_t nPlain = 0;
  // A cipher text of 304 bytes goes through as 128, 128 and 48. The first error ends the loop, and
  // its code is returned after the wiping type has taken care of nothing but its own bytes.
  for (std::size_t nAt = 0; iResult == SEED_OK && nAt < nCipher; nAt += kDecryptPiece) {
    std::size_t nOut = 0;
    iResult =
        cipher.Process(pCipher + nAt, std::min(kDecryptPiece, nCipher - nAt), plain.data() + nPlain, &nOut);
    nPlain += nOut;
  }
  std::size_t nTail = 0;
  if (iResult == SEED_OK) iResult = cipher.Close(plain.data() + nPlain, &nTail);
  if (iResult != SEED_OK) return iResult;
  nPlain += nTail;
  // Without this test the subtraction below would wrap for a short text. A result of -1 means the
  // text was too short or the digest differed; other errors come from the cipher.
  if (nPlain < NET_MESSAGE_HEADER + NET_MESSAGE_DIGEST) return -1;
  std::uint8_t byDigest[MD5_DIGEST_SIZE];
  // The digest covers the header and the text, that is, everything before the digest itself.
  const std::size_t nSigned = nPlain - NET_MESSAGE_DIGEST;
  Digest(keys.byDigestKey, plain.data(), nSigned, byDigest);
  if (std::memcmp(byDigest, plain.data() + nSigned, MD5_DIGEST_SIZE) != 0) return -1;
  message.assign(plain.begin() + NET_MESSAGE_HEADER, plain.begin() + static_cast<std::ptrdiff_t>(nSigned));
  return SEED_OK;
}

int CRunExecute_NetPOSCrypto::zeb_client_hello(CRun_ProcInfo& info, SNetSession* pSession,
                                               int* pnLength) const {
  static constexpr const char* kFunc = "CRunExecute_NetPOSCrypto::zeb_client_hello";
  if (pSession == nullptr || pnLength == nullptr) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s", "[Error : Parameter] sess_info or len_hello");
    return ZEB_ERR_NET_CLIENT_HELLO;
  }
  SNetSession& session = *pSession;
  // Values of an earlier hello are cleared first, so a failure below doesn't leave them in the
  // session.
  WipeBytes(session.byClientSecret, sizeof session.byClientSecret);
  WipeBytes(session.byClientRandom, sizeof session.byClientRandom);
  WipeBytes(session.byClientHello, sizeof session.byClientHello);
  // Both values come from the strong source; the RSA padding does as well.
  if (!zeb::platform::StrongRandom(session.byClientSecret, NET_RANDOM_SIZE) ||
      !zeb::platform::StrongRandom(session.byClientRandom, NET_RANDOM_SIZE)) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s", "[Error : public enc]");
    return ZEB_ERR_NET_CLIENT_HELLO;
  }
  SKeyRecord record;
  // Without a usable key file the built-in record is taken and also written to the file, because
  // zeb_GenerateKey reads the record from there again and must find the same secret.
  if (!ReadKeyRecord(session.szKeyFilePath, record)) {
    std::memcpy(record.byData, NetBuiltInKeyRecord(), NET_KEY_RECORD_SIZE);
    zeb::platform::ReplacePrivateFile(session.szKeyFilePath, record.byData, NET_KEY_RECORD_SIZE);
  }
  std::uint8_t* pHello = session.byClientHello;
  std::size_t nEncrypted = 0;
  const SRsaPublicKey key = ReadRsaPublicKey(record.byData + NET_KEY_BITS_OFFSET);
  // The secret is encrypted straight into the hello at offset 37. The result must fill exactly 128
  // bytes, up to offset 164, because the hello has a fixed layout.
  if (RsaPublicEncrypt(key, session.byClientSecret, pHello + 37, &nEncrypted) != RSA_OK ||
      nEncrypted != RSA_NUMBER_SIZE) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s", "[Error : public enc]");
    return ZEB_ERR_NET_CLIENT_HELLO;
  }
  pHello[0] = NET_CLIENT_HELLO_TYPE;
  StoreBigEndian16(NET_CLIENT_HELLO_SIZE, pHello + 1);
  std::memcpy(pHello + 3, session.byClientRandom, NET_RANDOM_SIZE);
  // The identifier tells the host which key record the secret was encrypted with. It sits between
  // the client random, which starts at offset 3, and the encrypted secret at 37.
  std::memcpy(pHello + 35, record.byData + NET_KEY_ID_OFFSET, 2);
  *pnLength = static_cast<int>(NET_CLIENT_HELLO_SIZE);
  return 0;
}

int CRunExecute_NetPOSCrypto::zeb_server_hello(CRun_ProcInfo& info, SNetSession& session,
                                               int nReceived) const {
  static constexpr const char* kFunc = "CRunExecute_NetPOSCrypto::zeb_server_hello";
  const std::uint8_t* pHello = session.byServerHello;
  if (pHello[0] != NET_SERVER_HELLO_TYPE) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Parameter] STX != [%02x]", pHello[0]);
    return ZEB_ERR_NET_SERVER_HELLO;
  }
  std::memcpy(session.byServerRandom, pHello + 3, NET_RANDOM_SIZE);
  // The keys are derived before a new key record can replace the file: this session has to use the
  // secret of the record named in the client hello, and the key block itself is encrypted with
  // these keys.
  if (zeb_GenerateKey(session.keys, session.byClientRandom, session.byClientSecret, info,
                      session.byServerRandom, session.szKeyFilePath) != 0)
    return ZEB_ERR_NET_SESSION_KEY;
  // A hello of the minimum size brings no new key record, and the file stays as it is.
  if (nReceived <= static_cast<int>(NET_SERVER_HELLO_MIN)) return 0;

  // The new key record is binary: it is taken whole, never cut at a CR.
  SecureBytes block;
  const int iResult = NetOpenBody(session.keys, pHello + NET_SERVER_HELLO_MIN,
                                  static_cast<std::size_t>(nReceived) - NET_SERVER_HELLO_MIN, block);
  if (iResult != SEED_OK) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Decrypt] result[%d]", iResult);
    return ZEB_ERR_NET_SERVER_HELLO;
  }
  SKeyRecord record;
  // A block that decrypts but has a bad layout doesn't end the session. The keys are already in
  // place, so the exchange goes on and the old record remains in the file.
  if (!KeyRecordFromBlock(block, record)) {
    WriteLog(LOG_SY, "[Net] Server Hello Key Block Invalid, Size[%d], not stored",
             static_cast<int>(block.size()));
    return 0;
  }
  zeb::platform::ReplacePrivateFile(session.szKeyFilePath, record.byData, NET_KEY_RECORD_SIZE);
  return 0;
}

int CRunExecute_NetPOSCrypto::zeb_GenerateKey(SNetSessionKeys& keys, const std::uint8_t* pClientRandom,
                                              const std::uint8_t* pClientSecret, CRun_ProcInfo& info,
                                              const std::uint8_t* pServerRandom,
                                              const std::string& szKeyFilePath) const {
  SKeyRecord record;
  if (!ReadKeyRecord(szKeyFilePath, record)) {
    info.ReportError(kUnit, "zeb_GenerateKey", __LINE__, "[Error : Crypt Public Key Read] path[%s]",
                     szKeyFilePath.c_str());
    return ZEB_ERR_NET_SESSION_KEY;
  }
  const std::uint8_t* pSecret = record.byData + NET_KEY_SECRET_OFFSET;
  // The same index picks the label and its target, so this order must match kKeyLabels.
  std::uint8_t* pKeys[] = {keys.byCipherKey, keys.byIV, keys.byDigestKey};
  std::uint8_t byInner[MD5_DIGEST_SIZE];
  // Each key is MD5(client secret + inner), where inner is MD5(label + record secret + client
  // secret + client random + server random). Only the label differs between the rounds. The host
  // has to hash the same parts in the same order, or neither side can read the other.
  for (std::size_t i = 0; i < 3; ++i) {
    CMD5 md5;
    md5.Update(kKeyLabels[i], std::strlen(kKeyLabels[i]));
    md5.Update(pSecret, SecretLength(pSecret));
    md5.Update(pClientSecret, NET_RANDOM_SIZE);
    md5.Update(pClientRandom, NET_RANDOM_SIZE);
    md5.Update(pServerRandom, NET_RANDOM_SIZE);
    md5.Final(byInner);
    // Final has ended the inner digest, so the object is set up again for the outer one.
    md5.Init();
    md5.Update(pClientSecret, NET_RANDOM_SIZE);
    md5.Update(byInner, sizeof byInner);
    md5.Final(pKeys[i]);
  }
  WipeBytes(byInner, sizeof byInner);
  return 0;
}

int CRunExecute_NetPOSCrypto::zeb_enc_msg(const SNetSession* pSession, SecureBytes* pFrame,
                                          CRun_ProcInfo& info, const std::uint8_t* pMessage,
                                          int nMessage) const {
  static constexpr const char* kFunc = "CRunExecute_NetPOSCrypto::zeb_enc_msg";
  // A negative length is refused here, before it is converted to an unsigned size below.
  if (pMessage == nullptr || pSession == nullptr || pFrame == nullptr || nMessage < 0) {
    info.ReportError(kUnit, kFunc, __LINE__, "%s",
                     "[Error : Parameter] msg, sess_info, enc_msg, len_enc_msg");
    return ZEB_ERR_NET_ENCRYPT;
  }
  if (static_cast<std::size_t>(nMessage) > NET_MAX_MESSAGE) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Encrypt] result[%d]", nMessage);
    return ZEB_ERR_NET_ENCRYPT;
  }
  // The plain text is built in one vector: header, message, then room for the digest. Pointers
  // into it are taken only after the last resize, since growing may move the bytes.
  SecureBytes plain(NetMessageHeader(), NetMessageHeader() + NET_MESSAGE_HEADER);
  plain.insert(plain.end(), pMessage, pMessage + nMessage);
  plain.resize(plain.size() + NET_MESSAGE_DIGEST);
  const std::size_t nSigned = plain.size() - NET_MESSAGE_DIGEST;
  Digest(pSession->keys.byDigestKey, plain.data(), nSigned, plain.data() + nSigned);
  SecureBytes cipher;
  // PKCS7 padding always adds at least one byte: 160 bytes of plain text become 176 bytes of
  // cipher text, because a full last block gets a whole block of padding.
  const int iResult = SeedCrypt(SEED_MODE_CBC, SEED_PADDING_PKCS7, true, pSession->keys.byCipherKey,
                                pSession->keys.byIV, plain.data(), plain.size(), cipher);
  if (iResult != SEED_OK || cipher.empty()) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Encrypt] result[%d]", iResult);
    return ZEB_ERR_NET_ENCRYPT;
  }
  SecureBytes& frame = *pFrame;
  frame.assign(NET_FRAME_HEAD, 0);
  frame[0] = NET_REQUEST_TYPE;
  // The length in a request counts the cipher text alone, whereas the length in a response, as
  // zeb_dec_msg takes it, includes the head.
  StoreBigEndian16(cipher.size(), frame.data() + 1);
  frame.insert(frame.end(), cipher.begin(), cipher.end());
  return 0;
}

int CRunExecute_NetPOSCrypto::zeb_dec_msg(int* pnCapacity, int nFrameLength, int nReceived,
                                          CRun_ProcInfo& info, const SNetSession* pSession,
                                          std::uint8_t* pText, const std::uint8_t* pFrame) const {
  static constexpr const char* kFunc = "CRunExecute_NetPOSCrypto::zeb_dec_msg";
  // The minimum for nFrameLength keeps the subtraction below from going negative, and a capacity
  // of at least 1 leaves room for the closing zero.
  if (pnCapacity == nullptr || pSession == nullptr || pFrame == nullptr || pText == nullptr ||
      *pnCapacity < 1 || nFrameLength < static_cast<int>(NET_FRAME_HEAD)) {
    info.ReportError(
        kUnit, kFunc, __LINE__,
        "[Error : Parameter] msg[0x%p], sess_info[0x%p], enc_msg[0x%p], len_msg[0x%p], len_enc_msg[%d]",
        static_cast<void*>(pText), static_cast<const void*>(pSession), static_cast<const void*>(pFrame),
        static_cast<void*>(pnCapacity), nFrameLength);
    return ZEB_ERR_NET_DECRYPT;
  }
  const std::size_t nCipher = static_cast<std::size_t>(nFrameLength) - NET_FRAME_HEAD;
  SecureBytes message;
  int iResult = -1;
  // A frame that announces more than was received is not opened, since its end would lie outside
  // the received bytes. iResult keeps its -1 and is reported as a decrypt error.
  if (nCipher <= NET_MAX_PROTECTED && nFrameLength <= nReceived)
    iResult = NetOpenBody(pSession->keys, pFrame + NET_FRAME_HEAD, nCipher, message);
  if (iResult != SEED_OK) {
    info.ReportError(kUnit, kFunc, __LINE__, "[Error : Decrypt] result[%d]", iResult);
    return ZEB_ERR_NET_DECRYPT;
  }
  // The text ends with its first carriage return, which is kept: "AB", a return and "xyz" give 3
  // characters. Without a return the whole message is taken.
  const auto itCR = std::find(message.begin(), message.end(), '\r');
  std::size_t nText =
      itCR == message.end() ? message.size() : static_cast<std::size_t>(itCR - message.begin()) + 1;
  // A longer text is cut to fit, not refused: with a capacity of 10240 at most 10239 characters
  // are copied, and the zero byte takes the last place.
  nText = std::min(nText, static_cast<std::size_t>(*pnCapacity - 1));
  std::copy_n(message.begin(), nText, pText);
  pText[nText] = 0;
  *pnCapacity = static_cast<int>(nText);
  return 0;
}
