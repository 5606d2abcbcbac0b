// The sign pad's link: the request written, the pad's answers collected,
// the signature's strokes shown live in the status window as the pad sends
// them, the cashier's Enter (confirm) and ESC (cancel) passed to the pad.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/RunExecute_Equipment.h"

class CRunExecute_Equipment_Sign : public CRunExecute_Equipment {
public:
  static constexpr std::array<std::uint8_t, 8> INITIALISE_FRAME = {0x02, 0x00, 0x04, 0xA0,
                                                                   0x31, 0x32, 0x03, 0xA4};
  static constexpr std::array<std::uint8_t, 6> CONFIRM_FRAME = {0x02, 0x00, 0x02, 0xA2, 0x03, 0xA3};
  static constexpr std::array<std::uint8_t, 6> CANCEL_FRAME = {0x02, 0x00, 0x02, 0xAC, 0x03, 0xAD};
  static constexpr std::array<std::uint8_t, 6> END_FRAME = {0x02, 0x00, 0x02, 0x04, 0x03, 0x05};
  static constexpr int INITIALISE_TIMEOUT = 1000; // ms
  static constexpr std::uint8_t RESTART_X = 0xEE;

  explicit CRunExecute_Equipment_Sign(CRun_ProcInfo& owner);

  // Writes the bytes and waits for a frame, passing confirmations on
  // meanwhile: the kind of the frame (5, 8, 11) when one was expected, 0
  // for a time-out of 0, or a result code. recv holds the frame. While a
  // signature is asked for (bSigning), point messages are shown and the
  // wait goes on; otherwise a point message is the answer.
  int Equipment_TransactionSingle(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                  std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv,
                                  bool bFrameExpected, bool bSigning = true);
  // Initialise, request, end: 0 or a result code; recv holds the answer to
  // the request.
  int Equipment_Sign_TransactionSet(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                    std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv,
                                    bool bFrameExpected);

  const std::vector<std::uint16_t>& SignPoints() const { return m_signPoints; }

private:
  void ShowPoint(const SecureBytes& message);
  int JudgeRecv(int iRecv, bool bFrameExpected);
  int CheckInitialiseAnswer(int iRecv, const SecureBytes& answer);

  std::vector<std::uint16_t> m_signPoints;
};
