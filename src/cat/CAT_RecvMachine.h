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

// What a receive ends with: a complete frame, or minus the control byte.
enum enumCATRecv {
  CAT_RECV_MORE = 0, // no result yet
  CAT_RECV_FRAME = 2,
  CAT_RECV_EOT = -CAT_EOT,
  CAT_RECV_ACK = -CAT_ACK,
  CAT_RECV_DLE = -CAT_DLE,
  CAT_RECV_NAK = -CAT_NAK,
};

// Result codes of the terminal link.
enum enumCATResult {
  CAT_ERR_RESULT = -7000,         // none of the results below
  CAT_ERR_PORT_OPEN = -7001,      // the port could not be opened
  CAT_ERR_WRITE = -7002,          // a write wrote nothing
  CAT_ERR_TIMEOUT = -7003,        // no answer in time, or the instance stops
  CAT_ERR_POS_CANCEL = -7004,     // the cashier or the POS cancelled
  CAT_ERR_CAT_CANCEL = -7005,     // the terminal cancelled (DLE)
  CAT_ERR_NAK = -7006,            // NAK, or a frame that failed the LRC check
  CAT_ERR_EXPECTED_EOT = -7007,   // a frame or ACK where only EOT was expected
  CAT_ERR_UNEXPECTED_EOT = -7008, // EOT where a frame or ACK was expected
  CAT_ERR_STEP = -7010,           // the machine was in an unknown step
  CAT_ERR_PORT_CLOSE = -7015,     // the port closed while waiting
};

class CCAT_RecvMachine {
public:
  enum enumStep { STEP_IDLE = 0, STEP_TEXT = 1, STEP_LRC = 2 };

  // Collects into the given buffer, which Reset empties.
  explicit CCAT_RecvMachine(SecureBytes& buffer) : m_buffer(buffer) {}

  // Idle again: the buffer zeroed and emptied, no frame deadline.
  void Reset();

  // One byte: CAT_RECV_MORE, or a final result (a frame, minus a control
  // byte, CAT_ERR_NAK for a frame whose LRC does not match, CAT_ERR_STEP).
  // After a final result the machine is Reset before it is fed again.
  int PutByte(std::uint8_t cByte);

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
  int CheckLRC() const;

  SecureBytes& m_buffer;
  int m_iStep = STEP_IDLE;
  bool m_bFrameDeadline = false;
  std::uint64_t m_iFrameDeadline = 0;
};
