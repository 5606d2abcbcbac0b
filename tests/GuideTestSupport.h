// An instance record with inputs and outputs at hand, for the tests of the
// "Guide" and "Manual_Analyze" works.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "ZEB_Module.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "module/ModuleCalls.h"
#include "support/SecureBuffer.h"

namespace guidetest {

class InstanceTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    zebtest::ModuleFolderTest::SetUp();
    Reset();
  }
  void TearDown() override {
    m_pInfo.reset();
    zebtest::ModuleFolderTest::TearDown();
  }

  CRun_ProcInfo& Info() { return *m_pInfo; }
  // A fresh record: no inputs, no outputs, no error text.
  void Reset() { m_pInfo = std::make_unique<CRun_ProcInfo>(1); }

  void Input(const std::string& szKey, const std::string& szValue) {
    ASSERT_EQ(ZEB_OK, Run_InputAdd(*m_pInfo, szKey.c_str(), szValue.c_str()));
  }

  std::optional<std::string> Output(const std::string& szKey) const {
    auto it = m_pInfo->outputs.byName.find(szKey);
    if (it == m_pInfo->outputs.byName.end()) return std::nullopt;
    return TextOf(*it->second);
  }

  // The output that must be there; "<missing>" when it is not.
  std::string Out(const std::string& szKey) const { return Output(szKey).value_or("<missing>"); }

private:
  std::unique_ptr<CRun_ProcInfo> m_pInfo;
};

// An output read through the entry-point form of the store, as a POS does.
inline std::string ReadOutput(int iProcID, const char* szKey) {
  const int iSize = Run_OutputGet(iProcID, szKey, nullptr, 0);
  if (iSize <= 0) return "<missing>";
  std::string szValue(static_cast<std::size_t>(iSize), '\0');
  if (Run_OutputGet(iProcID, szKey, szValue.data(), iSize) != ZEB_OK) return "<unreadable>";
  szValue.resize(static_cast<std::size_t>(iSize - 1));
  return szValue;
}

} // namespace guidetest
