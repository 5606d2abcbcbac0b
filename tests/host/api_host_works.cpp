// The host works of examples/works/ through the public interface, against
// hostsim: an installation's works file in a fresh module folder, the
// settings stored as a POS installation stores them, one process per case
// (the first call reads the works folder).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "ApiCalls.h"
#include "CatsimFixture.h"
#include "HostsimFixture.h"
#include "ZEB_Module.h"

namespace {

using hosttest::CHostsim;
using hosttest::WriteWorksFile;
using ::testing::HasSubstr;
using zebtest::NewInstance;
using zebtest::Output;
using zebtest::StoreSetting;

constexpr const char* kApprovalHost = "match A5A1\nresponse A5A10000APPROVED ${REQ:4,10}\\r\n";
constexpr const char* kCancelHost = "match A5C1\nresponse A5C10000CANCELLED\\r\n";

class HostWorksApiTest : public zebtest::ModuleFolderTest, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    const std::string szWorks = m_szFolder + "works/";
    ::mkdir(szWorks.c_str(), 0700);
    std::ofstream(szWorks + "10-host.json") << zebtest::ReadText(EXAMPLES_WORKS_DIR "/10-host.json");
    m_szHostWorks = m_szFolder + "hostworks";
  }
  void TearDown() override {
    m_pHost.reset();
    ModuleFolderTest::TearDown();
  }

  // hostsim, and the module's test-server settings pointing at it.
  CHostsim& StartHost(bool bSecure, const std::string& szApprovalHost = kApprovalHost) {
    WriteWorksFile(m_szHostWorks, "10-approval.host", szApprovalHost);
    WriteWorksFile(m_szHostWorks, "20-cancel.host", kCancelHost);
    m_pHost = std::make_unique<CHostsim>(
        std::vector<std::string>{bSecure ? "--secure" : "--plain", "--works", m_szHostWorks});
    EXPECT_NE(m_pHost->Port(), "");
    for (const auto& [szPath, szValue] : std::vector<std::pair<std::string, std::string>>{
             {"/ZEB_Server/Common/Test_Server/Test_Domain", "localhost"},
             {"/ZEB_Server/A5/Test_Port", m_pHost->Port()},
             {"/ZEB_Server/Common/CommunicationsSecurity", bSecure ? "true" : "false"},
             {"/ZEB_Server/Common/TimeOut/TranRCV", "500"}})
      EXPECT_TRUE(StoreSetting(szPath, szValue)) << szPath;
    return *m_pHost;
  }

  std::string m_szHostWorks;
  std::unique_ptr<CHostsim> m_pHost;
};

TEST_P(HostWorksApiTest, ApprovalOfTheExampleWorks) {
  CHostsim& host = StartHost(GetParam());
  const int iProcID = NewInstance({{"Message Type", "A5"}, {"Amount", "1000"}});
  ASSERT_EQ(ZEB_Execute(iProcID, "ZEB_Server/Approval/A5"), ZEB_OK) << Output(iProcID, "ErrorInfo");
  EXPECT_EQ(Output(iProcID, "Response Code"), "0000");
  EXPECT_EQ(Output(iProcID, "Message"), "APPROVED 0000001000\r");
  EXPECT_EQ(Output(iProcID, "_Send"), "A5A10000001000\r");
  EXPECT_TRUE(host.WaitForRecord("request 15 bytes: A5A10000001000\\x0D")) << host.Record();
  EXPECT_EQ(zebtest::StoredSetting("/ZEB_Server/Common/Test_Server/Test_IP"), "127.0.0.1");
  ZEB_Destroy(iProcID);
}

// The works file links the approval to its cancellation: a host that never
// answers the approval gets the cancel, and the approval ends with -5003.
TEST_P(HostWorksApiTest, SilentApprovalIsCancelledByItsLinkedWork) {
  CHostsim& host = StartHost(GetParam(), std::string(kApprovalHost) + "misbehave silence\n");
  const int iProcID = NewInstance({{"Message Type", "A5"}, {"Amount", "1000"}});
  EXPECT_EQ(ZEB_Execute(iProcID, "ZEB_Server/Approval/A5"), ZEB_ERR_NET_CANCELLED);
  EXPECT_TRUE(host.WaitForRecord("work 20-cancel.host")) << host.Record();
  EXPECT_EQ(Output(iProcID, "Message"), "CANCELLED\r");
  EXPECT_THAT(Output(iProcID, "ErrorInfo"), HasSubstr("[Error : Socket Recv.]"));
  ZEB_Destroy(iProcID);
}

INSTANTIATE_TEST_SUITE_P(PlainAndSecure, HostWorksApiTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Secure" : "Plain"; });

} // namespace
