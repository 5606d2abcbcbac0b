// The terminal link's receive state machine: fed with received bytes and
// clock readings, it tells when a frame or a control byte is complete.
// It neither waits nor reads a port nor reports; the receive loop around it
// does that.
#pragma once

#include <cstdint>

#include "support/SecureBuffer.h"

// Control bytes of the terminal's link.
enum enumCATControl : std::uint8_t {
  CAT_STX = 0x02,
  CAT_ETX = 0x03,
  CAT_EOT = 0x04,
  CAT_ENQ = 0x05,
  CAT_ACK = 0x06,
  CAT_DLE = 0x10,
  CAT_NAK = 0x15,
  CAT_FS = 0x1C,
};

// What one byte did: nothing final yet, a complete frame, one of the
// terminal's control bytes, or a fault of the frame or of the machine.
enum class ECATRecvEvent {
  More,
  Frame,
  EOT,
  ACK,
  DLE,
  NAK,
  LrcMismatch, // a frame whose LRC does not match
  UnknownStep, // the machine was in an unknown step
};

class CCAT_RecvMachine {
public:
  enum enumStep { STEP_IDLE = 0, STEP_TEXT = 1, STEP_LRC = 2 };

  // Collects into the given buffer, which Reset empties.
  explicit CCAT_RecvMachine(SecureBytes& buffer) : m_buffer(buffer) {}

  // Idle again: the buffer zeroed and emptied, no frame deadline.
  void Reset();

  // One byte: More, or a final event. After a final event the machine is
  // Reset before it is fed again.
  ECATRecvEvent PutByte(std::uint8_t cByte);

  // One clock reading after the bytes of a pass. A frame that has begun
  // gets its deadline, now plus the frame time-out (asked for only then); a
  // partial frame whose deadline has come is dropped, and true returned.
  template <class FrameTimeout> bool Clock(std::uint64_t iNowMs, FrameTimeout&& frameTimeoutMs) {
    if (!m_bFrameDeadline) {
      if (!m_buffer.empty()) StartFrameDeadline(iNowMs + frameTimeoutMs());
      return false;
    }
    if (iNowMs < m_iFrameDeadline) return false;
    Reset();
    return true;
  }

  bool HasFrameDeadline() const { return m_bFrameDeadline; }
  std::uint64_t FrameDeadline() const { return m_iFrameDeadline; }
  int Step() const { return m_iStep; }
  const SecureBytes& Buffer() const { return m_buffer; }

private:
  void StartFrameDeadline(std::uint64_t iDeadlineMs);
  ECATRecvEvent CheckLRC() const;

  SecureBytes& m_buffer;
  int m_iStep = STEP_IDLE;
  bool m_bFrameDeadline = false;
  std::uint64_t m_iFrameDeadline = 0;
};
