/*
 * Turns received bytes into one result at a time. Outside a frame a lone control byte is the
 * result; from STX on, bytes are gathered up to ETX, and the single byte after it decides between
 * a good and a damaged frame.
 */
#include "cat/CAT_RecvMachine.h"

#include "support/Encoders.h"

void CCAT_RecvMachine::Reset() {
  // Wiped while the size still covers the collected bytes; clear comes after.
  WipeBytes(m_buffer);
  m_buffer.clear();
  m_iStep = STEP_IDLE;
  m_bFrameDeadline = false;
  m_iFrameDeadline = 0;
}

void CCAT_RecvMachine::StartFrameDeadline(std::uint64_t iDeadlineMs) {
  m_bFrameDeadline = true;
  m_iFrameDeadline = iDeadlineMs;
}

namespace {

struct SControlEvent {
  std::uint8_t cByte;
  ECATRecvEvent event;
};

// The control bytes that are an answer on their own.
constexpr SControlEvent kControlEvents[] = {
    {CAT_EOT, ECATRecvEvent::EOT},
    {CAT_ACK, ECATRecvEvent::ACK},
    {CAT_DLE, ECATRecvEvent::DLE},
    {CAT_NAK, ECATRecvEvent::NAK},
};

} // namespace

ECATRecvEvent CCAT_RecvMachine::PutByte(std::uint8_t cByte) {
  switch (m_iStep) {
  case STEP_IDLE:
    if (cByte == CAT_STX) {
      m_buffer.push_back(cByte);
      m_iStep = STEP_TEXT;
      return ECATRecvEvent::More;
    }
    for (const SControlEvent& row : kControlEvents) {
      if (row.cByte != cByte) continue;
      m_buffer.push_back(cByte);
      return row.event;
    }
    return ECATRecvEvent::More; // noise before a frame
  case STEP_TEXT:
    m_buffer.push_back(cByte);
    if (cByte == CAT_ETX) m_iStep = STEP_LRC;
    return ECATRecvEvent::More;
  case STEP_LRC:
    // Any value is taken as the check byte here, even 0x03, because the step has already moved
    // past ETX.
    m_buffer.push_back(cByte);
    return CheckLRC();
  default:
    return ECATRecvEvent::UnknownStep;
  }
}

// The LRC covers every byte after STX through ETX.
ECATRecvEvent CCAT_RecvMachine::CheckLRC() const {
  // For 02 41 03 and a check byte the size is 4, so the two bytes 41 03 are covered.
  const std::uint8_t cLRC = XorCheck(m_buffer.data() + 1, m_buffer.size() - 2);
  return cLRC == m_buffer.back() ? ECATRecvEvent::Frame : ECATRecvEvent::LrcMismatch;
}
