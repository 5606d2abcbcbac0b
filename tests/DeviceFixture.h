// Device works against the pad simulator: padsim runs as a child process
// with its pseudo-terminal linked at <module folder>/ports/COMn, where the
// module finds "\\.\COMn". The device works are those of the example works
// file, run through the work interface of their type on a fresh instance
// record.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "PadsimProcess.h"
#include "catalogue/DB_Run_Make.h"
#include "catalogue/RunSpec.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"

namespace devicetest {

using zebtest::CPadsim;

// ---- The device works ----

// The works of examples/works/20-devices.json, read once as an installation
// reads them.
inline const SWorksFile& DeviceWorksFile() {
  static const SWorksFile file = [] {
    const std::string szText = zebtest::ReadText(EXAMPLES_WORKS_DIR "/20-devices.json");
    SWorksFile read = DBRun_ReadWorksFile(
        "20-devices.json", {reinterpret_cast<const std::uint8_t*>(szText.data()), szText.size()});
    EXPECT_TRUE(read.defects.empty()) << "the example works file reads without defects";
    return read;
  }();
  return file;
}

// A copy of the example work of process Equipment with that name (it points
// into the file's texts, which live as long as the process).
inline RunSpec DeviceWork(const std::string& szName) {
  for (const auto& [szProcess, work] : DeviceWorksFile().works)
    if (szProcess == "Equipment" && szName == work.szName) return work;
  ADD_FAILURE() << "no example work " << szName;
  return {};
}

inline RunSpec SignRequestWork() { return DeviceWork("SYS/Read/SignRequest_A1"); }
inline RunSpec SearchWork() { return DeviceWork("Util/SearchEquipment"); }
inline RunSpec PINRequestWork() { return DeviceWork("SYS/Read/PINRequest_F700"); }
inline RunSpec AccountPINWork() { return DeviceWork("SYS/Read/PINRequest_F704"); }
inline RunSpec MessageWork() { return DeviceWork("SYS/Display/Message_F800"); }
inline RunSpec StateQuestionWork() { return DeviceWork("SecurityCardRead/State_Question_E141"); }
inline RunSpec CustomSignWork() { return DeviceWork("ReadCustomize/SignRequest"); }
inline RunSpec CustomPINWork() { return DeviceWork("ReadCustomize/PINRequest"); }

// A fresh instance record in a fresh module folder with its ports/ folder;
// the simulators started here end before the folder goes.
class DeviceTest : public enginetest::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    ::mkdir((m_szFolder + "ports").c_str(), 0700);
    Info().bBinaryFrame = true;
  }
  void TearDown() override {
    m_padsims.clear();
    EngineTest::TearDown();
  }

  CPadsim& StartPadsim(int iComPort, const std::vector<std::string>& args) {
    m_padsims.push_back(std::make_unique<CPadsim>(m_szFolder, iComPort, args));
    EXPECT_NE(m_padsims.back()->Device(), "") << "padsim did not start";
    return *m_padsims.back();
  }

  void SetPara(int iParaID, const std::string& szValue) { Info().Para().SetPara(iParaID, szValue, 1); }

  // The work's inputs, then the whole pipeline of its interface.
  int RunWork(const RunSpec& work, const std::vector<std::pair<std::string, std::string>>& inputs) {
    for (const auto& [szKey, szValue] : inputs) Run_InputAdd(Info(), szKey.c_str(), szValue.c_str());
    Info().pCurrentRunSpec = &work;
    Info().inputStorage.clear();
    return CreateRunInterface(work.iRun_Interface)->Run_Unit(Info());
  }

  bool WaitForLog(const std::string& szText, std::size_t nCount = 1) const {
    return zebtest::WaitForLogText(
        m_szFolder, [this] { return Logs(); }, szText, nCount);
  }

  std::vector<std::unique_ptr<CPadsim>> m_padsims;
};

} // namespace devicetest
