// hostsim as a child process on a free loopback port: its first line is the
// port, the rest its record, collected as it arrives.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "SimulatorProcess.h"

namespace hosttest {

using zebtest::Count;

class CHostsim : public zebtest::CSimulatorProcess {
public:
  explicit CHostsim(std::vector<std::string> args) : CSimulatorProcess(WithProgram(std::move(args))) {}

  // The port it listens on, "" when it did not start.
  std::string Port() const { return Device(); }
  // Everything it printed, the port line too.
  std::string Record() const { return Output(); }

private:
  static std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), HOSTSIM_PATH);
    return args;
  }
};

// A works file for hostsim in the folder.
inline void WriteWorksFile(const std::string& szFolder, const std::string& szName,
                           const std::string& szText) {
  ::mkdir(szFolder.c_str(), 0700);
  std::ofstream(szFolder + "/" + szName) << szText;
}

} // namespace hosttest
