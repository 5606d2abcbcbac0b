// The pad simulator as a child process of the tests, its pseudo-terminal
// linked at <module folder>/ports/COMn, where the module finds "\\.\COMn".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SimulatorProcess.h"

namespace zebtest {

// Bytes as padsim's record shows them: "02 00 04 A0".
inline std::string HexRecord(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

class CPadsim : public CSimulatorProcess {
public:
  CPadsim(const std::string& szModuleFolder, int iComPort, std::vector<std::string> args)
      : CSimulatorProcess(WithLink(szModuleFolder, iComPort, std::move(args))) {}

private:
  static std::vector<std::string> WithLink(const std::string& szModuleFolder, int iComPort,
                                           std::vector<std::string> args) {
    args.insert(args.begin(),
                {PADSIM_PATH, "--link", szModuleFolder + "ports/COM" + std::to_string(iComPort), "-v"});
    return args;
  }
};

// The pad simulators of one test; Clear (or the end of the set) stops them.
class CPadsims {
public:
  CPadsim& Start(const std::string& szModuleFolder, int iComPort, const std::vector<std::string>& args) {
    m_padsims.push_back(std::make_unique<CPadsim>(szModuleFolder, iComPort, args));
    EXPECT_NE(m_padsims.back()->Device(), "") << "padsim did not start";
    return *m_padsims.back();
  }
  void Clear() { m_padsims.clear(); }

private:
  std::vector<std::unique_ptr<CPadsim>> m_padsims;
};

} // namespace zebtest
