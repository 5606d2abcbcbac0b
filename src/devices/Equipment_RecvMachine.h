// The receive state machines of the sign pad, the PIN pad and the MultiPAD:
// fed with received bytes one at a time, each tells when a frame of its
// device is complete and what it means. They neither wait nor read a port
// nor report; the device links around them do that. The pads' links have no
// frame deadline, so the machines need no clock.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "ZEB_Module.h"
#include "support/SecureBuffer.h"

enum enumEquipmentControl : std::uint8_t {
  EQUIPMENT_STX = 0x02,
  EQUIPMENT_ETX = 0x03,
  EQUIPMENT_ACK = 0x06,
  EQUIPMENT_NAK = 0x15,
  EQUIPMENT_FS = 0x1C,
};

// What PutByte gives besides a final result.
enum enumEquipmentRecv : int {
  EQUIPMENT_RECV_MORE = 0,
  // A frame without its ETX where one belongs was dropped; the machine
  // waits for the next STX. Outside every result range.
  EQUIPMENT_RECV_DROPPED = INT_MIN,
};

inline bool IsAsciiLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The devices' check byte: the XOR of the bytes (unlike the terminal's, no
// bit is forced on).
std::uint8_t EquipmentLrc(const std::uint8_t* pData, std::size_t nSize);

class CEquipment_RecvMachine {
public:
  // No frame of the pads is longer; a length announcing more ends the
  // receive with ZEB_ERR_RECV_DESTROYED instead of growing the buffer.
  static constexpr std::size_t FRAME_CAPACITY = 16384;

  // Collects into the given buffer, which Reset empties.
  explicit CEquipment_RecvMachine(SecureBytes& buffer) : m_buffer(buffer) {}
  virtual ~CEquipment_RecvMachine() = default;
  CEquipment_RecvMachine(const CEquipment_RecvMachine&) = delete;
  CEquipment_RecvMachine& operator=(const CEquipment_RecvMachine&) = delete;

  // Idle again: the buffer zeroed and emptied.
  void Reset();

  // One byte: EQUIPMENT_RECV_MORE, EQUIPMENT_RECV_DROPPED or a final
  // result (the machine's own failures: ZEB_ERR_RECV_STEP,
  // ZEB_ERR_RECV_DESTROYED for a length no frame can have,
  // ZEB_ERR_RECV_LRC for a check byte or CRC that does not match). After a final result the machine is Reset
  // before it is fed again.
  virtual int PutByte(std::uint8_t cByte) = 0;

  int Step() const { return m_iStep; }
  const SecureBytes& Buffer() const { return m_buffer; }
  // Step and buffer size of the frame dropped last.
  int DroppedStep() const { return m_iDroppedStep; }
  int DroppedSize() const { return m_iDroppedSize; }

protected:
  // STX starts a frame: the buffer holds it alone.
  void StartFrame();
  int DropFrame();
  // XOR of every byte after STX through ETX (the buffer's last byte but one)
  // against the buffer's last byte.
  bool LrcMatches() const;
  // The two bytes at iAt, big-endian.
  std::size_t Word(std::size_t iAt) const {
    return static_cast<std::size_t>(m_buffer[iAt]) << 8 | m_buffer[iAt + 1];
  }

  SecureBytes& m_buffer;
  int m_iStep = 0;

private:
  int m_iDroppedStep = 0;
  int m_iDroppedSize = 0;
};

// The sign pad: point messages (5), identifications (8) and length frames
// (11).
class CSignPad_RecvMachine final : public CEquipment_RecvMachine {
public:
  enum enumResult { RECV_POINT = 5, RECV_IDENTIFICATION = 8, RECV_LENGTH_FRAME = 11 };
  static constexpr std::uint8_t POINT_COMMAND = 0xB1;

  using CEquipment_RecvMachine::CEquipment_RecvMachine;
  int PutByte(std::uint8_t cByte) override;
};

// The PIN pad: length frames only. The result is the answer value: minus
// the command byte of a frame without data (-6 an acknowledgement, -21 a
// negative one), else (command << 8) | first data byte.
class CPINPad_RecvMachine final : public CEquipment_RecvMachine {
public:
  using CEquipment_RecvMachine::CEquipment_RecvMachine;
  int PutByte(std::uint8_t cByte) override;

private:
  int AnswerValue() const;
};

// The MultiPAD: STX, 8 header bytes ending in the data length L, L data
// bytes, CRC-16 of header and data (high byte first), ETX. A good frame
// gives 4.
class CMultiPAD_RecvMachine final : public CEquipment_RecvMachine {
public:
  static constexpr int RECV_FRAME = 4;
  static constexpr std::size_t HEADER_END = 9; // STX and the header
  static constexpr std::size_t FRAME_EXTRA = 12;

  using CEquipment_RecvMachine::CEquipment_RecvMachine;
  int PutByte(std::uint8_t cByte) override;

private:
  int CheckFrame() const;

  std::size_t m_nLength = 0;
  std::size_t m_nRemaining = 0;
};
