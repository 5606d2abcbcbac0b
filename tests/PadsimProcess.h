// The pad simulator as a child process of the tests, its pseudo-terminal
// linked at <module folder>/ports/COMn, where the module finds "\\.\COMn".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SimulatorProcess.h"

namespace zebtest {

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

} // namespace zebtest
