// What the fuzz targets of the devices' receive machines share: the bytes
// fed one at a time as a link's waits feed them, the machine reset after
// every final result. Whatever comes, the buffer stays within its capacity,
// and every frame the machine accepts has the shape and check of its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/Equipment_RecvMachine.h"
#include "support/Encoders.h"

namespace fuzz {

inline std::size_t Word(const SecureBytes& frame, std::size_t iAt) {
  return static_cast<std::size_t>(frame[iAt]) << 8 | frame[iAt + 1];
}

inline void Require(bool bHolds) {
  if (!bHolds) std::abort();
}

inline bool LrcHolds(const SecureBytes& frame) {
  return EquipmentLrc(frame.data() + 1, frame.size() - 2) == frame.back();
}

inline void CheckSignPad(int iResult, const SecureBytes& frame) {
  switch (iResult) {
  case CSignPad_RecvMachine::RECV_POINT:
    Require(frame.size() == 6 && frame[1] == CSignPad_RecvMachine::POINT_COMMAND && LrcHolds(frame));
    break;
  case CSignPad_RecvMachine::RECV_IDENTIFICATION:
    Require(frame.size() == 13 && IsAsciiLetterOrDigit(frame[1]) && frame[11] == EQUIPMENT_ETX &&
            LrcHolds(frame));
    break;
  case CSignPad_RecvMachine::RECV_LENGTH_FRAME:
    Require(frame.size() == Word(frame, 1) + 4 && frame[frame.size() - 2] == EQUIPMENT_ETX &&
            LrcHolds(frame));
    break;
  default:
    Require(iResult == ZEB_ERR_RECV_LRC || iResult == ZEB_ERR_RECV_DESTROYED);
  }
}

inline void CheckPINPad(int iResult, const SecureBytes& frame) {
  if (iResult == ZEB_ERR_RECV_LRC || iResult == ZEB_ERR_RECV_DESTROYED) return;
  Require(frame.size() == Word(frame, 1) + 4 && frame[frame.size() - 2] == EQUIPMENT_ETX && LrcHolds(frame));
  const int iExpected = frame.size() == 6 ? -frame[3] : (frame[3] << 8 | frame[4]);
  Require(iResult == iExpected && iResult != 0);
}

inline void CheckMultiPAD(int iResult, const SecureBytes& frame) {
  if (iResult == ZEB_ERR_RECV_LRC || iResult == ZEB_ERR_RECV_DESTROYED) return;
  Require(iResult == CMultiPAD_RecvMachine::RECV_FRAME);
  const std::size_t nLength = Word(frame, 7);
  Require(nLength > 0 && frame.size() == nLength + 12 && frame.back() == EQUIPMENT_ETX);
  Require(Crc16(frame.data() + 1, nLength + 8) == Word(frame, nLength + 9));
}

// Feeds the input to a machine of the type, checking each final result.
template <class TMachine>
int FeedEquipmentMachine(const std::uint8_t* pData, std::size_t nSize,
                         void (*fnCheck)(int, const SecureBytes&)) {
  SecureBytes buffer;
  TMachine machine(buffer);
  for (std::size_t i = 0; i < nSize; ++i) {
    const int iResult = machine.PutByte(pData[i]);
    Require(buffer.size() <= CEquipment_RecvMachine::FRAME_CAPACITY);
    if (iResult == EQUIPMENT_RECV_MORE) continue;
    if (iResult == EQUIPMENT_RECV_DROPPED) {
      Require(buffer.empty() && machine.Step() == 0);
      continue;
    }
    Require(iResult != ZEB_ERR_RECV_STEP);
    fnCheck(iResult, buffer);
    machine.Reset();
  }
  return 0;
}

} // namespace fuzz
