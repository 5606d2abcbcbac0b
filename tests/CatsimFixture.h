// End-to-end tests through the public interface against the terminal
// simulator: catsim runs as a child process with its pseudo-terminal linked
// at <module folder>/ports/COMn, where the module finds "\\.\COMn"; its
// record comes on its stdout and is collected as it arrives.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiCalls.h"
#include "ChildProcess.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace zebtest {

// catsim's clock, for ${NOW} and ${DATE} in its responses.
constexpr const char* kCatsimNow = "20240102030405";

// A setting in the module's store (the folder of ZEB_MODULE_HOME), through
// the command-line tool: "zeb param set".
inline bool StoreSetting(const std::string& szOptionPath, const std::string& szValue) {
  return RunProgram({ZEB_TOOL_PATH, "param", "set", szOptionPath, szValue}) == 0;
}

// "zeb param get" prints the path, blanks, the value, then the description.
inline std::string StoredSetting(const std::string& szOptionPath) {
  std::string szOut;
  if (RunProgram({ZEB_TOOL_PATH, "param", "get", szOptionPath}, &szOut) != 0) return "<not readable>";
  szOut = szOut.substr(0, szOut.find('\n'));
  if (szOut.compare(0, szOptionPath.size(), szOptionPath) != 0) return "<" + szOut + ">";
  const std::size_t nValue = szOut.find_first_not_of(' ', szOptionPath.size());
  return nValue == std::string::npos ? "" : szOut.substr(nValue);
}

// One catsim process behind ports/COMn of a module folder.
class CCatsim : public CSimulatorProcess {
public:
  CCatsim(const std::string& szModuleFolder, int iComPort, std::vector<std::string> args)
      : CSimulatorProcess(WithLink(szModuleFolder, iComPort, std::move(args))) {}

private:
  static std::vector<std::string> WithLink(const std::string& szModuleFolder, int iComPort,
                                           std::vector<std::string> args) {
    args.insert(args.begin(), {CATSIM_PATH, "--link", szModuleFolder + "ports/COM" + std::to_string(iComPort),
                               "--now", kCatsimNow, "-v"});
    return args;
  }
};

// A fresh module folder with its ports/ folder; the simulators started
// here end before the folder goes.
class CatsimTest : public ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    ::mkdir((m_szFolder + "ports").c_str(), 0700);
  }
  void TearDown() override {
    m_catsims.clear();
    ModuleFolderTest::TearDown();
  }

  CCatsim& StartCatsim(int iComPort, const std::vector<std::string>& args = {}) {
    m_catsims.push_back(std::make_unique<CCatsim>(m_szFolder, iComPort, args));
    EXPECT_NE(m_catsims.back()->Device(), "") << "catsim did not start";
    return *m_catsims.back();
  }

  // ports/COMn names a device that is not there.
  void AbsentPort(int iComPort) {
    const std::string szLink = m_szFolder + "ports/COM" + std::to_string(iComPort);
    ASSERT_EQ(::symlink((m_szFolder + "ports/unplugged").c_str(), szLink.c_str()), 0);
  }

  // Blocks until the module's logs hold szText; woken by every write to
  // them.
  bool WaitForLog(const std::string& szText) const {
    return WaitForLogText(
        m_szFolder, [this] { return Logs(); }, szText);
  }

  std::vector<std::unique_ptr<CCatsim>> m_catsims;
};

} // namespace zebtest
