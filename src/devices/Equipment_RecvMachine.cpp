/*
 * Assembles device answers one byte at a time: each PutByte appends to the shared buffer, and
 * m_iStep decides what the byte must be. Bytes are ignored until STX opens a frame, and a result
 * other than "more" comes from a complete, dropped or refused frame. Dropping resets the machine
 * by itself; after the other results the buffer and step remain, so Reset must run before the next
 * frame can start.
 */
#include "devices/Equipment_RecvMachine.h"

#include "support/Encoders.h"

std::uint8_t EquipmentLrc(const std::uint8_t* pData, std::size_t nSize) {
  std::uint8_t cLrc = 0;
  for (std::size_t i = 0; i < nSize; ++i) cLrc ^= pData[i];
  return cLrc;
}

namespace {

// A length frame counts from its command byte through ETX: both must fit,
// and the whole frame (STX, length, LRC around it) must fit the buffer.
bool LengthFits(std::size_t nLength) {
  return nLength >= 2 && nLength + 4 <= CEquipment_RecvMachine::FRAME_CAPACITY;
}

} // namespace

void CEquipment_RecvMachine::Reset() {
  // Wiping comes before clear(), since a cleared buffer has no bytes left to overwrite.
  WipeBytes(m_buffer);
  m_buffer.clear();
  m_iStep = 0;
}

void CEquipment_RecvMachine::StartFrame() {
  Reset();
  m_buffer.push_back(EQUIPMENT_STX);
  m_iStep = 1;
}

int CEquipment_RecvMachine::DropFrame() {
  // Step and size are saved first because Reset sets both back to zero.
  m_iDroppedStep = m_iStep;
  m_iDroppedSize = static_cast<int>(m_buffer.size());
  Reset();
  return EQUIPMENT_RECV_DROPPED;
}

bool CEquipment_RecvMachine::LrcMatches() const {
  // The sum covers everything between STX and the LRC byte, ETX included. The buffer must hold at
  // least two bytes, or the size would wrap around.
  return EquipmentLrc(m_buffer.data() + 1, m_buffer.size() - 2) == m_buffer.back();
}

// ---- Sign pad ----

int CSignPad_RecvMachine::PutByte(std::uint8_t cByte) {
  if (m_iStep == 0) {
    // Bytes before STX are line noise.
    if (cByte == EQUIPMENT_STX) StartFrame();
    return EQUIPMENT_RECV_MORE;
  }
  m_buffer.push_back(cByte);
  const std::size_t nSize = m_buffer.size();
  switch (m_iStep) {
  case 1:
    // The byte after STX picks the frame form: a point (2), ten characters (6), or a length whose
    // first byte this is (9).
    m_iStep = cByte == POINT_COMMAND ? 2 : IsAsciiLetterOrDigit(cByte) ? 6 : 9;
    return EQUIPMENT_RECV_MORE;
  case 2:
  case 3:
    ++m_iStep; // x, y
    return EQUIPMENT_RECV_MORE;
  case 4:
  case 7:
    if (cByte != EQUIPMENT_ETX) return DropFrame();
    ++m_iStep;
    return EQUIPMENT_RECV_MORE;
  case 6:
    // STX plus ten characters make 11 bytes; the first character was already stored in step 1.
    if (nSize > 10) m_iStep = 7; // ten characters
    return EQUIPMENT_RECV_MORE;
  case 9:
    if (!LengthFits(Word(1))) return ZEB_ERR_RECV_DESTROYED;
    m_iStep = 10;
    return EQUIPMENT_RECV_MORE;
  case 10:
    // STX and two length bytes precede the counted part: with length 5 the eighth byte must be ETX
    // and the ninth is the LRC.
    if (nSize < Word(1) + 3) return EQUIPMENT_RECV_MORE;
    if (cByte != EQUIPMENT_ETX) return DropFrame();
    m_iStep = 11;
    return EQUIPMENT_RECV_MORE;
  case RECV_POINT:
  case RECV_IDENTIFICATION:
  case RECV_LENGTH_FRAME:
    // The step number doubles as the result, telling the caller which frame form arrived.
    return LrcMatches() ? m_iStep : ZEB_ERR_RECV_LRC;
  default:
    return ZEB_ERR_RECV_STEP;
  }
}

// ---- PIN pad ----

int CPINPad_RecvMachine::PutByte(std::uint8_t cByte) {
  if (m_iStep == 0) {
    if (cByte == EQUIPMENT_STX) StartFrame();
    return EQUIPMENT_RECV_MORE;
  }
  m_buffer.push_back(cByte);
  switch (m_iStep) {
  case 1:
    if (m_buffer.size() < 3) return EQUIPMENT_RECV_MORE;
    // Requiring a length of at least 2 also guarantees that the bytes AnswerValue reads exist.
    if (!LengthFits(Word(1))) return ZEB_ERR_RECV_DESTROYED;
    m_iStep = 2;
    return EQUIPMENT_RECV_MORE;
  case 2:
    if (m_buffer.size() < Word(1) + 3) return EQUIPMENT_RECV_MORE;
    if (cByte != EQUIPMENT_ETX) return DropFrame();
    m_iStep = 3;
    return EQUIPMENT_RECV_MORE;
  case 3: {
    if (!LrcMatches()) return ZEB_ERR_RECV_LRC;
    const int iValue = AnswerValue();
    // Command 0 without data would read as "no answer yet".
    return iValue != 0 ? iValue : DropFrame();
  }
  default:
    return ZEB_ERR_RECV_STEP;
  }
}

int CPINPad_RecvMachine::AnswerValue() const {
  const int iCommand = m_buffer[3];
  // Six bytes are STX, length, command, ETX and LRC, so there is no data and the command comes
  // back negative: 0x21 gives -33. With a first data byte of 0x05 it gives 0x2105.
  if (m_buffer.size() == 6) return -iCommand;
  return iCommand << 8 | m_buffer[4];
}

// ---- MultiPAD ----

int CMultiPAD_RecvMachine::PutByte(std::uint8_t cByte) {
  if (m_iStep == 0) {
    if (cByte == EQUIPMENT_STX) {
      StartFrame();
      m_nLength = m_nRemaining = 0;
    }
    return EQUIPMENT_RECV_MORE;
  }
  m_buffer.push_back(cByte);
  switch (m_iStep) {
  case 1:
    if (m_buffer.size() < HEADER_END) return EQUIPMENT_RECV_MORE;
    m_nLength = Word(HEADER_END - 2);
    if (m_nLength + FRAME_EXTRA > FRAME_CAPACITY) return ZEB_ERR_RECV_DESTROYED;
    m_nRemaining = m_nLength;
    m_iStep = 2;
    return EQUIPMENT_RECV_MORE;
  case 2:
    // A frame without data has no place for this byte.
    if (m_nRemaining == 0) return ZEB_ERR_RECV_DESTROYED;
    if (--m_nRemaining == 0) m_iStep = 3;
    return EQUIPMENT_RECV_MORE;
  case 3:
    if (m_buffer.size() > m_nLength + FRAME_EXTRA) return ZEB_ERR_RECV_DESTROYED;
    // ETX counts only at the exact end, so the same value inside the CRC does not finish the frame
    // early.
    if (m_buffer.size() == m_nLength + FRAME_EXTRA && cByte == EQUIPMENT_ETX) return CheckFrame();
    return EQUIPMENT_RECV_MORE;
  default:
    return ZEB_ERR_RECV_STEP;
  }
}

int CMultiPAD_RecvMachine::CheckFrame() const {
  // The CRC runs from the byte after STX through the last data byte; the received value follows
  // directly behind. A mismatch shares the LRC error code.
  const std::uint16_t iCrc = Crc16(m_buffer.data() + 1, m_nLength + HEADER_END - 1);
  return iCrc == Word(m_nLength + HEADER_END) ? RECV_FRAME : ZEB_ERR_RECV_LRC;
}
