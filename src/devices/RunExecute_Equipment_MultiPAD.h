// The MultiPAD's link: one request frame and one answer frame, both with a
// CRC-16; ESC cancels, there is no confirmation.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/RunExecute_Equipment.h"

class CRunExecute_Equipment_MultiPAD : public CRunExecute_Equipment {
public:
  static constexpr std::array<std::uint8_t, 12> CANCEL_FRAME = {0x02, 0x00, 0x0B, 0x01, 0x0E, 0x01,
                                                                0x31, 0x00, 0x00, 0xE6, 0xB7, 0x03};

  explicit CRunExecute_Equipment_MultiPAD(CRun_ProcInfo& owner);

  // A good answer frame (4) when bRecv, 0 for a time-out of 0, or a result
  // code. recv holds the frame.
  int Equipment_TransactionSingle(const std::string& szPort, const std::uint8_t* pSend, int nSend,
                                  std::uint32_t dwBaudRate, int iTimeOut, SecureBytes& recv, bool bRecv);

private:
  int JudgeRecv(int iRecv, bool bRecv);
};
