#include "cat/CAT_RecvMachine.h"

#include "support/Encoders.h"

void CCAT_RecvMachine::Reset() {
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

int CCAT_RecvMachine::PutByte(std::uint8_t cByte) {
  switch (m_iStep) {
  case STEP_IDLE:
    if (cByte == CAT_STX) {
      m_buffer.push_back(cByte);
      m_iStep = STEP_TEXT;
    } else if (cByte == CAT_EOT || cByte == CAT_ACK || cByte == CAT_DLE || cByte == CAT_NAK) {
      m_buffer.push_back(cByte);
      return -static_cast<int>(cByte);
    }
    return CAT_RECV_MORE; // noise before a frame
  case STEP_TEXT:
    m_buffer.push_back(cByte);
    if (cByte == CAT_ETX) m_iStep = STEP_LRC;
    return CAT_RECV_MORE;
  case STEP_LRC:
    m_buffer.push_back(cByte);
    return CheckLRC();
  default:
    return CAT_ERR_STEP;
  }
}

// The LRC covers every byte after STX through ETX.
int CCAT_RecvMachine::CheckLRC() const {
  const std::uint8_t cLRC = XorCheck(m_buffer.data() + 1, m_buffer.size() - 2);
  return cLRC == m_buffer.back() ? static_cast<int>(CAT_RECV_FRAME) : static_cast<int>(CAT_ERR_NAK);
}
