// The PIN pad's link: one request frame, the pad's answer judged by what
// the work expects; the cashier's Enter and ESC passed on to the pad.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/RunExecute_Equipment.h"

class CRunExecute_Equipment_PIN : public CRunExecute_Equipment {
public:
  static constexpr std::array<std::uint8_t, 7> CONFIRM_FRAME = {0x02, 0x00, 0x03, 0xF7, 0x0C, 0x03, 0xFB};
  static constexpr std::array<std::uint8_t, 7> CANCEL_FRAME = {0x02, 0x00, 0x03, 0xF7, 0x06, 0x03, 0xF1};

  explicit CRunExecute_Equipment_PIN(CRun_ProcInfo& owner);

  // 0 when the answer is what the work expects (bRecv: a data frame, else
  // an acknowledgement), or a result code. recv holds the answer frame.
  int Equipment_TransactionSingle(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                  std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv, bool bRecv);

private:
  int JudgeRecv(int iRecv, bool bRecv);
};
