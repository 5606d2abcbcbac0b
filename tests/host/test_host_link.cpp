// The host link end to end over loopback against hostsim, whose
// cryptography is OpenSSL's: address lookup and cache, plain and secure
// transactions, the handshake and the key file, responses in pieces, the
// host's misbehaviour, the automatic net cancellation, the card data of
// "SendRequest" works and the POS download.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "EngineFixture.h"
#include "HostsimFixture.h"
#include "ZEB_Module.h"
#include "engine/FieldValue.h"
#include "host/RunExecute_NetPOS.h"
#include "host/RunExecute_NetPOSCrypto.h"
#include "module/Run_InterfaceFactory.h"
#include "support/DB_Parameter.h"

namespace {

using enginetest::FieldRow;
using enginetest::MakeGroup;
using enginetest::MakeResultGroup;
using hosttest::CHostsim;
using hosttest::Count;
using hosttest::WriteWorksFile;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kGroupHead = GROUP_MESSAGE_HEAD;

// A host work of the A5 layout: head "A5", the transaction code,
// then the body fields.
RunSpec HostWork(const char* szName, const char* szCode, std::initializer_list<FieldRow> body,
                 bool bRecv = true) {
  // The four leading bytes, message type and code, come before the body. Approval with amount 1000
  // thus becomes "A5" + "A1" + "0000001000" + CR, 15 bytes, and the amount starts at offset 4,
  // where the host works below pick it up.
  RunSpec work;
  work.szName = szName;
  work.iRun_Interface = RUN_INTERFACE_NET_A5;
  work.bRecv = bRecv;
  work.SendGroups[kGroupHead] = MakeGroup(kGroupHead, {{"Message Type", 13, 2, "A5"}});
  work.SendGroups[GROUP_HEADER] = MakeGroup(GROUP_HEADER, {{"Code", 13, 2, szCode}});
  work.SendGroups[GROUP_BODY] = MakeGroup(GROUP_BODY, body);
  work.RecvGroups[kGroupHead] = MakeGroup(kGroupHead, {{"Message Type", 13, 2}});
  // A response opens with 2 + 2 + 4 bytes; what follows the response code at offset 8 belongs to
  // "Message". The result row pairs "0000" with 0, so a works file has to answer "0000" for a run
  // to end with ZEB_OK.
  work.RecvGroups[GROUP_HEADER] = MakeGroup(GROUP_HEADER, {{"Code", 13, 2}, {"Response Code", 13, 4}});
  work.RecvGroups[GROUP_BODY] = MakeGroup(GROUP_BODY, {{"Message", 66, 4096}});
  work.RecvGroups[GROUP_RESULT] = MakeResultGroup({{"Response Code", "0000", 0}});
  return work;
}

// Amount, then a CR that ends the request.
const RunSpec& Approval() {
  // Static because Run leaves a pointer to the work in the instance, which must not outlive it.
  // The concurrent test also shares this one object between its threads, which is possible because
  // nothing changes it.
  static const RunSpec work = HostWork("Approval/A5", "A1", {{"Amount", 60, 10, ""}, {"CR", 12, 1, "0D"}});
  return work;
}

// The cancellation names the failed transaction's date (option code 40).
const RunSpec& Cancel() {
  // The request is 4 + 10 + 8 + 1 = 23 bytes, with the date at offset 14. The cancel host echoes
  // eight bytes from there, which shows that the date really travelled.
  static const RunSpec work =
      HostWork("Cancel/A5", "C1", {{"Amount", 60, 10, ""}, {"Date", 40, 8, ""}, {"CR", 12, 1, "0D"}});
  return work;
}

// Ten bytes: "A5", "T1", six characters.
const RunSpec& TenBytes() {
  // It ends without a CR, so the request is exactly 2 + 2 + 6 bytes and the frame size in the
  // secure test can be counted by hand.
  static const RunSpec work = HostWork("Ten/A5", "T1", {{"Pad", 13, 6, "ABCDEF"}});
  return work;
}

// A request without response analysis.
const RunSpec& Notify() {
  // The request is "A5N1" and a CR, the five bytes that NothingSentBack looks for in the log.
  static const RunSpec work = HostWork("Notify/A5", "N1", {{"CR", 12, 1, "0D"}}, false);
  return work;
}

// ${REQ:4,10} puts ten bytes of the request, from offset 4, into the response, so a test sees its
// own amount come back.
constexpr const char* kApprovalHost = "match A5A1\nresponse A5A10000APPROVED ${REQ:4,10}\\r\n";
constexpr const char* kCancelHost = "match A5C1\nresponse A5C10000CANCELLED ${REQ:14,8}\\r\n";
// Answers the requests that fit neither of the two works above, such as "A5T1..." or the complete
// messages of SendRequest. Its "0000" lets those runs succeed.
constexpr const char* kOtherHost = "match *\nresponse A5XX0000OK\\r\n";

// A port on which nothing listens.
int ClosedPort() {
  // The port in the zeroed address is 0, so the system picks a free one at the bind. The socket
  // never listens and is closed again, so a connect to that number is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Must hold the size of the address before getsockname is called, which overwrites it with the
  // length it wrote.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The system stores the port in network byte order; the settings want it as an ordinary decimal
  // number.
  return ntohs(address.sin_port);
}

// A test arranges things in a fixed order: works files first, then the host, then settings that
// differ from those PointAt writes, then Run. Changing a setting such as PARA_Domain before
// HostFor would be undone by PointAt.
class HostLinkTest : public enginetest::EngineTest {
protected:
  // The base class goes first, since the works folder is placed inside its m_szFolder and the
  // settings go into its instance.
  void SetUp() override {
    EngineTest::SetUp();
    m_szWorks = m_szFolder + "hostworks";
    WriteWorksFile(m_szWorks, "10-approval.host", kApprovalHost);
    WriteWorksFile(m_szWorks, "20-cancel.host", kCancelHost);
    WriteWorksFile(m_szWorks, "90-other.host", kOtherHost);
    SetReal(true);
    Set(PARA_TimeOut_Connect, "5000");
    Set(PARA_TimeOut_TranRCV, "5000");
    Input("Amount", "1000");
  }
  void TearDown() override {
    // Destroying a host stops its process and waits for it, so none is still running with the
    // works folder when the base class cleans up.
    m_hosts.clear();
    EngineTest::TearDown();
  }

  // With 0 as the last argument the entry follows the mode: in test mode a domain set here lands
  // in the test entry. The mode therefore has to be chosen before the settings are written.
  // Passing 1 addresses exactly the entry named.
  void Set(int iID, const std::string& szValue) { Info().Para().SetPara(iID, szValue, 0); }
  std::string Get(int iID) { return Info().Para().GetPara(iID); }
  void SetReal(bool bReal) { Set(PARA_RealMode, bReal ? "true" : "false"); }
  void Input(const std::string& szKey, const std::string& szValue) {
    Info().inputs[szKey] = StoredValue(szValue);
  }

  // hostsim with the works files of the test and the given options.
  CHostsim& StartHost(bool bSecure, std::vector<std::string> args = {}) {
    // Mode and works folder go in front of the caller's options; CHostsim then puts the program
    // path in front of these.
    args.insert(args.begin(), {bSecure ? "--secure" : "--plain", "--works", m_szWorks});
    // Held by pointer so that a reference handed out earlier stays valid when the vector grows, as
    // in the test that uses a first and a second host.
    m_hosts.push_back(std::make_unique<CHostsim>(args));
    EXPECT_NE(m_hosts.back()->Port(), "") << "hostsim did not start";
    return *m_hosts.back();
  }

  // The module's settings for a host at localhost on that port.
  void PointAt(const std::string& szPort, bool bSecure) {
    Set(PARA_CommunicationsSecurity, bSecure ? "true" : "false");
    Set(PARA_Domain, "localhost");
    // Equal to the domain, so the address below counts as the cached one for this name. With a
    // different previous domain the module erases it, so tests that want the name looked up and
    // remembered empty this entry afterwards.
    Set(PARA_DomainPrevious, "localhost");
    Set(PARA_IP, "127.0.0.1");
    Set(PARA_A5_Port, szPort);
    Set(PARA_A4_Port, szPort);
  }

  CHostsim& HostFor(bool bSecure, std::vector<std::string> args = {}) {
    // The host has to run first, because its port is known only from the first line it prints.
    CHostsim& host = StartHost(bSecure, std::move(args));
    PointAt(host.Port(), bSecure);
    return host;
  }

  // What the driver does for a "ZEB_Server/..." key, then the pipeline.
  int Run(const RunSpec& work) {
    // The frame flag and the input storage are reset so that a second run in the same test starts
    // like the first. Errors, logs and pNetCancelRunSpec are left as they are: a test with several
    // runs clears the errors itself or counts log lines over all of them.
    Info().pCurrentRunSpec = &work;
    Info().bBinaryFrame = false;
    Info().inputStorage.clear();
    return CreateRunInterface(work.iRun_Interface)->Run_Unit(Info());
  }

  std::string KeyFile() { return m_szFolder + "ZEB_Module.dat"; }

  // Gives an empty string when the file does not exist. Binary mode and the stream buffer
  // iterators keep every byte, including zeros and those that look like white space.
  std::string KeyFileBytes() {
    std::ifstream in(KeyFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string m_szWorks;
  std::vector<std::unique_ptr<CHostsim>> m_hosts;
};

// ---- Transactions ----

class HostApprovalTest : public HostLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HostApprovalTest, ApprovesAndRemembersTheAddress) {
  const bool bSecure = GetParam();
  CHostsim& host = HostFor(bSecure);
  Set(PARA_DomainPrevious, "");
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_EQ(Output("Response Code"), "0000");
  EXPECT_EQ(Output("Message"), "APPROVED 0000001000\r");
  EXPECT_EQ(Output("_Send"), "A5A10000001000\r");
  EXPECT_TRUE(host.WaitForRecord("request 15 bytes: A5A10000001000\\x0D")) << host.Record();
  EXPECT_EQ(Get(PARA_DomainPrevious), "localhost");
  EXPECT_EQ(Get(PARA_IP), "127.0.0.1");
  EXPECT_THAT(Logs(), HasSubstr("[Connection Info] IP[127.0.0.1], PORT[" + host.Port() + "]"));
  // 28 bytes are the eight up to the response code, "APPROVED " with nine, the ten of the amount
  // and the CR.
  EXPECT_THAT(Logs(), HasSubstr("[Net] Transaction End, SendDataSize[15], RecvDataSize[28]"));
  EXPECT_EQ(Errors(), "");
}

// A response in four pieces 100 ms apart is read whole in both modes.
TEST_P(HostApprovalTest, ResponseInSeveralSegmentsIsReadWhole) {
  CHostsim& host = HostFor(GetParam(), {"--segments", "4:100"});
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_EQ(Output("Message"), "APPROVED 0000001000\r");
  EXPECT_TRUE(host.WaitForRecord("segment of", 4));
}

TEST_P(HostApprovalTest, ResponseLargerThanTheBufferFails) {
  // In plain mode 12000 bytes are too many, while the 5000 of the plain test below still fit. The
  // secure case is given 25000.
  HostFor(GetParam(), {"--oversize", GetParam() ? "25000" : "12000"});
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_EXCHANGE);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Socket Recv Overflow.]"));
}

TEST_P(HostApprovalTest, SilentHostTimesOut) {
  HostFor(GetParam(), {"--silence"});
  // Replaces the 5000 of SetUp so that the wait ends soon.
  Set(PARA_TimeOut_TranRCV, "300");
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_EXCHANGE);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Socket Recv.]"));
  // The address was found before the exchange failed, so the failure does not make the module
  // forget it.
  EXPECT_EQ(Get(PARA_DomainPrevious), "localhost");
}

// More than one receive takes (4096 bytes) arrives whole.
TEST_F(HostLinkTest, PlainResponseLongerThanOneReceiveIsReadWhole) {
  HostFor(false, {"--oversize", "5000"});
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  // "_Recv" is checked because it holds the whole response: after the first eight bytes 4992
  // follow, more than the 4096 of the "Message" row.
  EXPECT_EQ(Output("_Recv").size(), 5000u);
  EXPECT_EQ(Output("_Recv").back(), '\r');
}

// A response that stops short is no response: plain without its CR, secure
// before the length its frame announces.
TEST_P(HostApprovalTest, ResponseCutShortFails) {
  // The plain response has 28 bytes, so its first 20 end within the amount, "A5A10000APPROVED
  // 000", and the CR is missing.
  HostFor(GetParam(), {"--truncate", "20"});
  Set(PARA_TimeOut_TranRCV, "300");
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_EXCHANGE);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Socket Recv.]"));
  if (GetParam()) {
    EXPECT_THAT(Errors(), HasSubstr("[Sock] Recv Fail DataLen[20]"));
  }
}

// Each TEST_P of the suite runs twice, with false and with true. The parameter true gives a name
// such as PlainAndSecure/HostApprovalTest.SilentHostTimesOut/Secure.
INSTANTIATE_TEST_SUITE_P(PlainAndSecure, HostApprovalTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Secure" : "Plain"; });

// A host that sends nothing back: in plain mode a response of length 0,
// in secure mode a failed exchange.
TEST_F(HostLinkTest, NothingSentBack) {
  struct Case {
    const char* szAction;
    bool bSecure;
    int iResult;
  };
  const Case cases[] = {{"--empty", false, ZEB_OK},
                        {"--close", false, ZEB_OK},
                        {"--empty", true, ZEB_ERR_NET_EXCHANGE},
                        {"--close", true, ZEB_ERR_NET_EXCHANGE}};
  // Removes the amount entered by SetUp, for which this work has no field.
  Info().inputs.clear();
  for (const Case& c : cases) {
    // Run does not clear the errors, so text left by an earlier case could satisfy the check of a
    // later one.
    Info().szError.clear();
    HostFor(c.bSecure, {c.szAction});
    EXPECT_EQ(Run(Notify()), c.iResult) << c.szAction << (c.bSecure ? " secure" : " plain");
    if (c.bSecure) {
      EXPECT_THAT(Errors(), HasSubstr("[Sock] Recv Fail DataLen[0]")) << c.szAction;
    }
  }
  // The logs run on over all four cases. The line is expected from the failed secure exchanges as
  // well, so a transaction's end is logged whatever its result.
  EXPECT_EQ(Count(Logs(), "[Net] Transaction End, SendDataSize[5], RecvDataSize[0]"), 4u);
}

// The host takes the connection late; the module's hello waits for it.
TEST_F(HostLinkTest, SlowAcceptIsWaitedFor) {
  HostFor(true, {"--slow-accept", "200"});
  EXPECT_EQ(Run(Approval()), ZEB_OK) << Errors();
}

// A destroy sets the stop flag: a wait for a silent host ends then, long
// before its time-out (which lies beyond the test's own time limit).
TEST_F(HostLinkTest, StopEndsTheWaitForTheResponse) {
  // Run blocks this thread, so the stop has to come from another. That thread waits for the host's
  // record of its silence, which means the stop arrives while the module is waiting for the
  // response and not before the request is out.
  CHostsim& host = HostFor(false, {"--silence"});
  Set(PARA_TimeOut_TranRCV, "600000");
  std::thread stopper([&] {
    if (host.WaitForRecord("misbehaves: silence")) Info().RequestStop();
  });
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_EXCHANGE);
  // Joined before the test ends, because the thread works on the host and the instance by
  // reference.
  stopper.join();
  // The error number tells a stop from a time-out, which ends with the same result code and the
  // same leading text.
  EXPECT_THAT(Errors(), HasSubstr("[Error : Socket Recv.] WSAGetLastError[" +
                                  std::to_string(static_cast<int>(std::errc::operation_canceled)) + "]"));
}

// A refused connection fails at once, with the connect error.
TEST_F(HostLinkTest, NothingListeningFailsToConnect) {
  PointAt(std::to_string(ClosedPort()), false);
  // The refusal ends the connect by itself, so this longer time-out is not waited out.
  Set(PARA_TimeOut_Connect, "20000");
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_CONNECT);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Socket Connect.] [connect]WSAGetLastError["));
}

TEST_F(HostLinkTest, EmptyRequestIsRefused) {
  static const RunSpec empty = HostWork("Empty/A5", "", {});
  RunSpec work = empty;
  // The groups are replaced by empty ones, not erased: a request without a head group ends the
  // process, as the last test shows. No host is started, since the empty request is refused
  // without one.
  work.SendGroups[kGroupHead] = MakeGroup(kGroupHead, {});
  work.SendGroups[GROUP_HEADER] = MakeGroup(GROUP_HEADER, {});
  Info().inputs.clear();
  EXPECT_EQ(Run(work), ZEB_ERR_EMPTY_REQUEST);
}

// ---- Session encryption ----

TEST_F(HostLinkTest, TenByteRequestTravelsInA51ByteFrame) {
  CHostsim& host = HostFor(true);
  Info().inputs.clear();
  ASSERT_EQ(Run(TenBytes()), ZEB_OK) << Errors();
  // 00 30 is the length after the first three bytes: 0x30 is 48, and 3 + 48 make the 51 bytes.
  EXPECT_TRUE(host.WaitForRecord("frame 83 00 30 (51 bytes)")) << host.Record();
  EXPECT_TRUE(host.WaitForRecord("request 10 bytes: A5T1ABCDEF")) << host.Record();
}

TEST_F(HostLinkTest, ResponseTextEndsAtItsFirstCarriageReturn) {
  WriteWorksFile(m_szWorks, "10-approval.host", "match A5A1\nresponse A5A10000FIRST\\rSECOND\\r\n");
  CHostsim& host = HostFor(true);
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  // The record proves that the host sent both parts, so it is the module that cuts the text after
  // "FIRST" and its CR, in "_Recv" as well as in "Message".
  EXPECT_TRUE(host.WaitForRecord("FIRST\\x0DSECOND\\x0D")) << host.Record();
  EXPECT_EQ(Output("Message"), "FIRST\r");
  EXPECT_EQ(Output("_Recv"), "A5A10000FIRST\r");
}

TEST_F(HostLinkTest, EmptyProtectedTextIsNoResponse) {
  // The host does answer here, but with no text inside the protection. That gives a code of its
  // own, different from the failed exchange when a secure host sends nothing at all.
  WriteWorksFile(m_szWorks, "10-approval.host", "match A5A1\nresponse \n");
  HostFor(true);
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NO_RESPONSE);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Recv Data Empty]"));
}

TEST_F(HostLinkTest, FlippedCipherBitFailsTheResponse) {
  HostFor(true, {"--flip-bit"});
  // A response that arrives whole but cannot be decrypted has its own code, apart from the
  // exchange error of a missing or short one.
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_DECRYPT);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Decrypt] result["));
}

TEST_F(HostLinkTest, WrongServerHelloByteIsShown) {
  HostFor(true, {"--hello-byte", "05"});
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_SERVER_HELLO);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Parameter] STX != [05]"));
}

TEST_F(HostLinkTest, FirstHandshakeWritesTheBuiltInKeyRecord) {
  CHostsim& host = HostFor(true);
  // No key file may exist yet, otherwise the comparison below would not show that the handshake
  // wrote it.
  ASSERT_NE(::access(KeyFile().c_str(), F_OK), 0);
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_EQ(KeyFileBytes(),
            std::string(reinterpret_cast<const char*>(NetBuiltInKeyRecord()), NET_KEY_RECORD_SIZE));
  struct stat st {};
  ASSERT_EQ(::stat(KeyFile().c_str(), &st), 0);
  // The mask removes the file type bits. The record contains a secret, so only the owner may read
  // or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(host.WaitForRecord("client hello key id 00 01")) << host.Record();
}

// The new record (identifier, modulus, exponent, secret) takes over at the
// next handshake: hostsim answers it only with the second key pair.
TEST_F(HostLinkTest, NewKeyBlockIsStoredAndUsedNextTime) {
  CHostsim& first = HostFor(true, {"--send-new-key", "--count", "1"});
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_TRUE(first.WaitForRecord("client hello key id 00 01")) << first.Record();
  // The length is given because the identifier starts with a zero byte; without it the string
  // would end there and be empty. The first transaction still ran under 00 01, so the new record
  // does not affect the handshake that delivers it.
  EXPECT_EQ(KeyFileBytes().substr(0, 2), std::string("\x00\x02", 2));
  CHostsim& second = HostFor(true);
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_TRUE(second.WaitForRecord("client hello key id 00 02")) << second.Record();
}

TEST_F(HostLinkTest, InvalidKeyBlockIsNotStored) {
  HostFor(true, {"--bad-key-block"});
  // A bad key block does not spoil the transaction that brings it: the response still counts, the
  // key in use stays in the file and only the log mentions the block.
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_EQ(KeyFileBytes(),
            std::string(reinterpret_cast<const char*>(NetBuiltInKeyRecord()), NET_KEY_RECORD_SIZE));
  EXPECT_THAT(Logs(), HasSubstr("Key Block Invalid"));
}

// Many handshakes at once, with the key file replaced by every one: each
// reads a whole record.
TEST_F(HostLinkTest, ConcurrentHandshakesNeverSeeATornKeyFile) {
  CHostsim& host = HostFor(true, {"--send-new-key"});
  // One transaction before the threads start, so that the key file exists and the first name
  // lookup of the process is over when they begin.
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  const std::string szPort = host.Port();
  std::vector<std::thread> threads;
  std::atomic<int> iFailures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread has an instance of its own, numbered 100 to 103. Nothing is set on these, so
      // they reach the host through the settings PointAt has already written.
      auto pInfo = std::make_unique<CRun_ProcInfo>(100 + t);
      pInfo->InitProcInfo();
      pInfo->inputs["Amount"] = StoredValue("1000");
      pInfo->bBinaryFrame = false;
      for (int i = 0; i < 3; ++i) {
        // The steps of Run are repeated here because Run works on the fixture's single instance,
        // which the threads must not share.
        pInfo->pCurrentRunSpec = &Approval();
        pInfo->inputStorage.clear();
        // Four threads with three rounds make twelve handshakes. Failures are counted in an atomic
        // and checked after the joins.
        if (CreateRunInterface(RUN_INTERFACE_NET_A5)->Run_Unit(*pInfo) != ZEB_OK) ++iFailures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(iFailures, 0);
  // Only the size is compared: whichever thread writes last, the file has to be one complete
  // record.
  EXPECT_EQ(KeyFileBytes().size(), NET_KEY_RECORD_SIZE);
}

// ---- Addresses ----

// The first lookup of a process asks for the name even with a cached
// address; later ones use the cache. Run in a process of its own.
TEST_F(HostLinkTest, FirstLookupOfTheProcessResolvesTheName) {
  // In this style the test program is started afresh for the child, so no earlier test has used up
  // the first lookup of the process. The child reports through its exit code, as its own
  // expectations would not reach the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CHostsim& host = HostFor(false);
        (void)host;
        const bool bFirst = Run(Approval()) == ZEB_OK &&
                            Logs().find("[Net] Domain : gethostbyname(localhost)") != std::string::npos;
        const bool bSecond = Run(Approval()) == ZEB_OK &&
                             Logs().find("[Net] IP : gethostbyname(127.0.0.1)") != std::string::npos;
        m_hosts.clear(); // hostsim would hold the death test's pipe open
        std::exit(bFirst && bSecond ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HostLinkTest, ChangedDomainErasesTheCachedAddress) {
  // PointAt has left "localhost" as the previous domain, so the name set next counts as changed.
  // The old address must go, or a request for the new name would reach the old host.
  HostFor(false);
  Set(PARA_Domain, "nothing.invalid");
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_ADDRESS);
  EXPECT_THAT(Errors(), HasSubstr("[Error : Domain -> IP Convert.] Domain[nothing.invalid], "
                                  "DomainPrevious[localhost], IP[]"));
  EXPECT_EQ(Get(PARA_IP), "");
}

TEST_F(HostLinkTest, FailedLookupUsesTheCachedAddress) {
  HostFor(false);
  Set(PARA_Domain, "nothing.invalid");
  // Differs from the domain only in case, which does not count as a change, so the address
  // survives. Names under .invalid do not resolve, so only that cached address can bring the
  // request to the host.
  Set(PARA_DomainPrevious, "NOTHING.invalid");
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  EXPECT_THAT(Logs(), HasSubstr("[Connection Info] IP[127.0.0.1]"));
}

TEST_F(HostLinkTest, TestModeUsesAndRemembersTheTestEntries) {
  CHostsim& host = StartHost(false);
  SetReal(true);
  // The real port leads nowhere, so the approval can succeed only through the test entries.
  // StartHost is used instead of HostFor because the latter would write the real settings.
  Set(PARA_A5_Port, std::to_string(ClosedPort()));
  Set(PARA_DomainPrevious, "");
  SetReal(false);
  PointAt(host.Port(), false); // the test entries now
  Set(PARA_DomainPrevious, "");
  ASSERT_EQ(Run(Approval()), ZEB_OK) << Errors();
  // The 1 reads each entry as named, whatever the mode, which shows that the lookup was remembered
  // in the test entry and the real one stayed empty.
  EXPECT_EQ(Info().Para().GetPara(PARA_Test_DomainPrevious, 1), "localhost");
  EXPECT_EQ(Info().Para().GetPara(PARA_DomainPrevious, 1), "");
}

// The first lookup of the process fails, the cached address is a test
// server's. Run in a process of its own, without a screen for the notice
// window.
TEST_F(HostLinkTest, TestServerAddressIsAnnounced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string szTestIP = CParameter::FindByID(PARA_Test_IP)->szDefault;
  PointAt(std::to_string(ClosedPort()), false);
  Set(PARA_Domain, "nothing.invalid");
  // The same name as the domain, so the address set below is kept as the cached one when the
  // lookup fails.
  Set(PARA_DomainPrevious, "nothing.invalid");
  Set(PARA_IP, szTestIP);
  // Kept short because no answer is expected from that address; the child needs the failed connect
  // and the notice in the log.
  Set(PARA_TimeOut_Connect, "100");
  EXPECT_EXIT(
      {
        ::unsetenv("DISPLAY");
        const bool bFailed = Run(Approval()) == ZEB_ERR_NET_CONNECT;
        const bool bNotice = Logs().find("테스트 서버[" + szTestIP + "]로 전송합니다.") != std::string::npos;
        std::exit(bFailed && bNotice ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HostTestServer, NamesAndAddressesOfTestServers) {
  struct Case {
    const char* szHost;
    bool bTest;
  };
  // What counts is a name that begins with "test" in either case: "test" alone is enough, "tes" is
  // too short, and "approval.test.example" has it in the wrong place. The default test address
  // counts too, although it is no such name.
  const Case cases[] = {{"Test.approval.example", true},  {"TESTHOST", true},  {"test", true}, {"tes", false},
                        {"approval.test.example", false}, {"127.0.0.1", false}};
  for (const Case& c : cases) EXPECT_EQ(IsTestServer(c.szHost), c.bTest) << c.szHost;
  EXPECT_TRUE(IsTestServer(CParameter::FindByID(PARA_Test_IP)->szDefault));
}

// ---- Automatic net cancellation ----

class HostNetCancelTest : public HostLinkTest {
protected:
  // The base class sets a receive time-out of 5000, so the shorter one has to follow it. Run
  // leaves the cancel work in place, so it applies to each run of a test.
  void SetUp() override {
    HostLinkTest::SetUp();
    Info().pNetCancelRunSpec = &Cancel();
    Set(PARA_TimeOut_TranRCV, "300");
  }
  std::size_t CancelsStarted() { return Count(Logs(), "[Net Cancel] Auto Begin"); }
};

TEST_F(HostNetCancelTest, ReceiveTimeOutRunsTheCancelWorkOnce) {
  // The silence stands in the approval's works file, so the cancel is still answered. The option
  // --silence of the next test silences both.
  WriteWorksFile(m_szWorks, "10-approval.host", std::string(kApprovalHost) + "misbehave silence\n");
  // The Date field takes the first eight digits, 20240102, which appear in the cancel request and
  // come back in its response.
  Info().szTransactionDateTime = "20240102030405";
  CHostsim& host = HostFor(false);
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_CANCELLED);
  EXPECT_TRUE(host.WaitForRecord("request 23 bytes: A5C1000000100020240102\\x0D")) << host.Record();
  EXPECT_THAT(Logs(), HasSubstr("[Net Cancel] Auto Begin[-4001]"));
  EXPECT_EQ(Output("Message"), "CANCELLED 20240102\r");
  // The instance has cancelled once: the next failure is its own.
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_EXCHANGE);
  EXPECT_EQ(CancelsStarted(), 1u);
}

TEST_F(HostNetCancelTest, FailedCancellationGivesItsOwnCode) {
  HostFor(false, {"--silence"});
  // With the cancel unanswered too, it is unknown what the host booked, so the caller gets a code
  // different from that of a completed cancellation.
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_CANCEL_FAILED);
  EXPECT_EQ(CancelsStarted(), 1u);
}

// In both cases the failure comes before the request is sent, so the host cannot have approved
// anything that would need cancelling.
TEST_F(HostNetCancelTest, FailuresBeforeTheRequestNeverCancel) {
  PointAt(std::to_string(ClosedPort()), false);
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_CONNECT);
  HostFor(true, {"--hello-byte", "05"});
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_SERVER_HELLO);
  EXPECT_EQ(CancelsStarted(), 0u);
}

TEST_F(HostNetCancelTest, FlippedResponseBitIsCancelled) {
  HostFor(true, {"--flip-bit"});
  EXPECT_EQ(Run(Approval()), ZEB_ERR_NET_CANCEL_FAILED); // hostsim flips the cancel's response too
  // The request had been sent, so an unreadable response may stand for an approval and is
  // cancelled like a missing one. The number differs from the -4001 of the receive time-out, as it
  // names the failure that started the cancel.
  EXPECT_THAT(Logs(), HasSubstr("[Net Cancel] Auto Begin[-4020]"));
}

// ---- Works of the interface ----

// A complete message handed over as "DATA"; its card data is read at the
// places of its message layout and transaction code.
TEST_F(HostLinkTest, SendRequestCapturesCardDataByCode) {
  static const RunSpec work = [] {
    RunSpec w = HostWork("SendRequest/A5", "", {});
    // The whole message is the single field of the request; the header is emptied so that nothing
    // is put between or after its parts.
    w.SendGroups[kGroupHead] = MakeGroup(kGroupHead, {{"DATA", 63, 4096, ""}});
    w.SendGroups[GROUP_HEADER] = MakeGroup(GROUP_HEADER, {});
    w.bRecv = false;
    return w;
  }();
  struct Case {
    std::string szSpec, szCode;
    int iCard1, iCard2; // -1: not set
  };
  const Case cases[] = {{"A5", "K3", 122, -1},
                        {"A5", "A1", 120, -1},
                        {"A5", "d1", 120, 338},
                        {"A4", "d2", 70, 201},
                        {"A4", "K3", 70, -1}};
  CHostsim& host = HostFor(false);
  for (const Case& c : cases) {
    // The transaction code stands at offset 4 here, after the layout and two zeros. The dots make
    // the message 406 characters long, enough for the furthest card field, which ends at 338 + 37
    // = 375.
    std::string szMessage = c.szSpec + "00" + c.szCode + std::string(400, '.');
    szMessage.replace(c.iCard1, 21, "9410001234567890=2512");
    if (c.iCard2 >= 0) szMessage.replace(c.iCard2, 16, "9410009876543210");
    // A marker instead of an empty string, so that the test can tell a field left alone from one
    // that was set to nothing.
    Info().szCardData1 = Info().szCardData2 = "unset";
    Info().inputs.clear();
    Input("DATA", szMessage);
    EXPECT_EQ(Run(work), ZEB_OK) << Errors();
    // 37 characters are taken from the place of the card: the 21 of the first card text plus 16
    // dots, or the 16 of the second plus 21.
    EXPECT_EQ(Info().szCardData1, "9410001234567890=2512" + std::string(16, '.')) << c.szSpec << c.szCode;
    EXPECT_EQ(Info().szCardData2, c.iCard2 < 0 ? "unset" : "9410009876543210" + std::string(21, '.'))
        << c.szSpec << c.szCode;
  }
  // The simulator's record shows the card numbers it received masked.
  EXPECT_TRUE(host.WaitForRecord("941000**********=2512")) << host.Record();
  EXPECT_THAT(host.Record(), Not(HasSubstr("1234567890")));
}

TEST_F(HostLinkTest, POSDownloadStoresTheTerminalRecord) {
  static const RunSpec work = [] {
    RunSpec w = HostWork("POSDownload/A5", "P1", {{"CR", 12, 1, "0D"}});
    // After "A5P10000" the response splits by these lengths into 90012345, A5, 1234567890, SN01,
    // DEV1, SHOP, 01 and TPK1.
    w.RecvGroups[GROUP_BODY] = MakeGroup(GROUP_BODY, {{"CAT ID", 13, 8},
                                                      {"Transaction Data Version", 13, 2},
                                                      {"Business Number", 13, 10},
                                                      {"POS Serial Number", 13, 4},
                                                      {"Developer Identification", 13, 4},
                                                      {"Merchant Identification", 13, 4},
                                                      {"KEY Index", 13, 2},
                                                      {"TPK Data", 13, 4}});
    return w;
  }();
  WriteWorksFile(m_szWorks, "30-download.host",
                 "match A5P1\nresponse A5P1000090012345A51234567890SN01DEV1SHOP01TPK1\\r\n");
  HostFor(false);
  Info().inputs.clear();
  // The terminal is unknown before the download and accepted after it, so the change from -1 to 0
  // shows that the record was stored.
  ASSERT_EQ(Info().SetCATID("90012345"), -1);
  // Leaves only the errors of the run itself for the message below.
  Info().szError.clear();
  ASSERT_EQ(Run(work), ZEB_OK) << Errors();
  EXPECT_EQ(Info().SetCATID("90012345"), 0);
  EXPECT_EQ(Info().szBusinessNumber, "1234567890");
  EXPECT_EQ(Info().szTPKData, "TPK1");
}

TEST_F(HostLinkTest, RequestWithoutItsHeadGroupStopsTheModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunSpec work = Approval();
  // Works on a copy, so the shared approval keeps its head group. A missing group, unlike an empty
  // one, ends the process, which is why this runs as a death test.
  work.SendGroups.erase(kGroupHead);
  EXPECT_DEATH(Run(work), "PGM_KILL");
}

} // namespace
