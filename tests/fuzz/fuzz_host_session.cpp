// The host link's session decoding over fuzzed input: the server hello
// (with its optional key block) and the protected response. The first
// byte's low two bits choose what the rest is:
//   0  a server hello as received;
//   1  a server random (32 bytes) and the plain key block, which the target
//      seals under the session keys, so that the block's parser is reached;
//   2  a protected response frame as received;
//   3  a text buffer size (one byte) and a plain response text, sealed.
// Nothing may be read or written outside the buffers, whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "host/RunExecute_NetPOSCrypto.h"
#include "platform/Platform.h"
#include "platform/PrivateFile.h"

namespace {

const CRunExecute_NetPOSCrypto kCrypto;

std::string KeyFilePath() { return zeb::platform::ModuleFolder() + "ZEB_Module.dat"; }

// A session as after a client hello: fixed secrets, the built-in key file.
void StartSession(SNetSession& session) {
  session.szKeyFilePath = KeyFilePath();
  zeb::platform::ReplacePrivateFile(session.szKeyFilePath, NetBuiltInKeyRecord(), NET_KEY_RECORD_SIZE);
  std::memset(session.byClientSecret, 0x11, sizeof session.byClientSecret);
  std::memset(session.byClientRandom, 0x22, sizeof session.byClientRandom);
}

void ServerHello(CRun_ProcInfo& info, const std::uint8_t* pData, std::size_t nSize) {
  SNetSession session;
  StartSession(session);
  nSize = std::min(nSize, sizeof session.byServerHello);
  std::memcpy(session.byServerHello, pData, nSize);
  kCrypto.zeb_server_hello(info, session, static_cast<int>(nSize));
}

void SealedKeyBlock(CRun_ProcInfo& info, const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < NET_RANDOM_SIZE) return;
  SNetSession session;
  StartSession(session);
  std::memcpy(session.byServerRandom, pData, NET_RANDOM_SIZE);
  if (kCrypto.zeb_GenerateKey(session.keys, session.byClientRandom, session.byClientSecret, info,
                              session.byServerRandom, session.szKeyFilePath) != 0)
    return;
  SecureBytes frame;
  const std::size_t nBlock = std::min(nSize - NET_RANDOM_SIZE, NET_MAX_MESSAGE);
  if (kCrypto.zeb_enc_msg(&session, &frame, info, pData + NET_RANDOM_SIZE, static_cast<int>(nBlock)) != 0)
    return;
  const std::size_t nHello = NET_SERVER_HELLO_MIN + frame.size() - NET_FRAME_HEAD;
  if (nHello > sizeof session.byServerHello) return;
  session.byServerHello[0] = NET_SERVER_HELLO_TYPE;
  std::memcpy(session.byServerHello + 3, pData, NET_RANDOM_SIZE);
  std::memcpy(session.byServerHello + NET_SERVER_HELLO_MIN, frame.data() + NET_FRAME_HEAD,
              frame.size() - NET_FRAME_HEAD);
  kCrypto.zeb_server_hello(info, session, static_cast<int>(nHello));
}

void Response(CRun_ProcInfo& info, const std::uint8_t* pFrame, std::size_t nSize, int iCapacity) {
  SNetSession session;
  const int nFrameLength = nSize >= NET_FRAME_HEAD ? pFrame[1] << 8 | pFrame[2] : static_cast<int>(nSize);
  SecureBytes text(static_cast<std::size_t>(iCapacity));
  kCrypto.zeb_dec_msg(&iCapacity, nFrameLength, static_cast<int>(nSize), info, &session, text.data(), pFrame);
}

void SealedResponse(CRun_ProcInfo& info, const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < 1) return;
  SNetSession session;
  SecureBytes frame;
  const std::size_t nText = std::min(nSize - 1, NET_MAX_MESSAGE);
  if (kCrypto.zeb_enc_msg(&session, &frame, info, pData + 1, static_cast<int>(nText)) != 0) return;
  frame[1] = static_cast<std::uint8_t>(frame.size() >> 8); // a response counts its head
  frame[2] = static_cast<std::uint8_t>(frame.size());
  Response(info, frame.data(), frame.size(), pData[0] + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseModuleFolder();
  fuzz::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  CRun_ProcInfo& info = fuzz::Instance();
  fuzz::Reset(info);
  switch (pData[0] & 3) {
  case 0:
    ServerHello(info, pData + 1, nSize - 1);
    break;
  case 1:
    SealedKeyBlock(info, pData + 1, nSize - 1);
    break;
  case 2:
    Response(info, pData + 1, nSize - 1, 10240);
    break;
  default:
    SealedResponse(info, pData + 1, nSize - 1);
    break;
  }
  return 0;
}
