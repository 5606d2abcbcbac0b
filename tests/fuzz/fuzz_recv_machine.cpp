// The terminal link's receive machine over fuzzed byte streams. Byte 0 is
// the frame time-out in ms; then every byte is fed, and after each one the
// clock moves by the byte's low three bits. Whatever comes, a complete
// frame is STX ... ETX LRC with a matching LRC, and a control byte result
// holds that one byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cat/CAT_RecvMachine.h"
#include "support/Encoders.h"

namespace {

void Check(ECATRecvEvent event, const SecureBytes& buffer) {
  switch (event) {
  case ECATRecvEvent::Frame: {
    const std::size_t n = buffer.size();
    if (n < 3 || buffer[0] != CAT_STX || buffer[n - 2] != CAT_ETX ||
        XorCheck(&buffer[1], n - 2) != buffer[n - 1])
      std::abort();
    return;
  }
  case ECATRecvEvent::EOT:
  case ECATRecvEvent::ACK:
  case ECATRecvEvent::DLE:
  case ECATRecvEvent::NAK:
    if (buffer.size() != 1) std::abort();
    return;
  case ECATRecvEvent::UnknownStep:
    std::abort(); // the machine never leaves its steps by itself
  default:
    return;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::uint64_t iFrameTimeout = pData[0];
  SecureBytes buffer;
  CCAT_RecvMachine machine(buffer);
  machine.Reset();
  std::uint64_t iNow = 0;
  for (std::size_t i = 1; i < nSize; ++i) {
    const ECATRecvEvent event = machine.PutByte(pData[i]);
    Check(event, buffer);
    if (event != ECATRecvEvent::More) machine.Reset();
    iNow += pData[i] & 0x07;
    machine.Clock(iNow, [&] { return iFrameTimeout; });
    if (machine.HasFrameDeadline() && machine.FrameDeadline() < iNow) std::abort();
  }
  return 0;
}
