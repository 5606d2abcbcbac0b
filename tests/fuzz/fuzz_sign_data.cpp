// The signature decoders over fuzzed plain data: byte 0 chooses the
// decompression (bit 0: strokes instead of NULL+RLE) and whether the data
// reaches the decoder whole (bit 1: the "#" escaping and hexadecimal text
// are fuzzed too, bytes taken as they come). The data is encrypted under the
// image key's data key as the terminal does, so that the decoders see what
// the fuzzer wrote; the bitmap goes to the module folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "sign/Utility_SignToBMP.h"
#include "support/Cipher_DES.h"
#include "support/DB_Parameter.h"
#include "support/Encoders.h"

namespace {

constexpr const char* kKeyEncryptionKey = "fuzzKEK8";
constexpr const char* kImageKey = "0123456789ABCDEF"; // hexadecimal form: 8 key bytes

// What the module derives from the image key: its bytes decrypted under the
// key-encryption key.
SecureBytes DataKey() {
  SecureBytes keyBytes(DES_KEY_SIZE), dataKey(DES_KEY_SIZE);
  Ascii2Hex(kImageKey, 2 * DES_KEY_SIZE, keyBytes.data());
  CDesKey(reinterpret_cast<const std::uint8_t*>(kKeyEncryptionKey))
      .DecryptBlock(keyBytes.data(), dataKey.data());
  return dataKey;
}

// The terminal's side: whole blocks encrypted, "#" escaped, as hexadecimal text.
std::string SignText(const std::uint8_t* pPlain, std::size_t nSize) {
  SecureBytes blocks(pPlain, pPlain + nSize);
  blocks.resize((nSize + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE, 0);
  static const SecureBytes dataKey = DataKey();
  const CDesKey des(dataKey.data());
  for (std::size_t i = 0; i < blocks.size(); i += DES_BLOCK_SIZE) des.EncryptBlock(&blocks[i], &blocks[i]);
  SecureBytes escaped(2 * blocks.size() + 2);
  escaped.resize(SharpEscape(blocks.data(), blocks.size(), escaped.data(), escaped.size()));
  return TextOf(HexText(escaped.data(), escaped.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  CRun_ProcInfo& info = fuzz::Instance();
  info.Para().SetPara(PARA_SignKeyA, kKeyEncryptionKey, true);
  info.Para().SetPara(PARA_SignKeyB, kKeyEncryptionKey, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const bool bStrokes = (pData[0] & 0x01) != 0;
  const bool bRawText = (pData[0] & 0x02) != 0;
  const std::string szSignData = bRawText ? fuzz::Text(pData + 1, nSize - 1) : SignText(pData + 1, nSize - 1);
  CRun_ProcInfo& info = fuzz::Instance();
  SignToBMP(kImageKey, szSignData, info, true, bStrokes ? "01" : "00");
  info.szError.clear();
  return 0;
}
