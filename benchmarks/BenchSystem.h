// What the benchmarks need from the system beyond the module's own platform
// layer: a module folder of their own, a clock finer than a millisecond, the
// processor time of this process, and the terminal simulator as a child.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Points ZEB_MODULE_HOME at a fresh folder below the temporary folder unless
// the caller gave one; the folder stays, with its log, for inspection.
void UseModuleFolder();
// The module folder in force, with a trailing "/".
std::string ModuleFolder();
// Points ZEB_MODULE_HOME at the folder, for this process and the children
// started after.
void SetModuleFolder(const std::string& szFolder);
bool MakeFolder(const std::string& szPath);

// A variable of this process's environment; SetEnvironment with nothing
// removes it.
std::optional<std::string> GetEnvironment(const char* szName);
void SetEnvironment(const char* szName, const char* szValue);

// Monotonic wall time in seconds.
double WallSeconds();
// User and system time of every thread of this process, in seconds.
double CpuSeconds();

// A child process that has written its first line; stopped and reaped when
// the object goes.
class CChildProcess {
public:
  // Starts args[0] (a path, or a name looked up in PATH) with the further arguments and waits at most iWaitMs
  // for the first line of its standard output; nothing when it cannot be started or says nothing in time.
  static std::unique_ptr<CChildProcess> Start(const std::vector<std::string>& args, int iWaitMs,
                                              std::string& szFirstLine);
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

private:
  CChildProcess(int iPid, int iOutput) : m_iPid(iPid), m_iOutput(iOutput) {}
  int m_iPid;
  int m_iOutput; // kept open: the child may write more lines
};

} // namespace bench
