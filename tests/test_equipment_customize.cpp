// The composite device works: the device works they run in instances of
// their own (keys, inputs, real mode), the answers they collect, and one
// signature request through a sub-instance against padsim. The module's
// entry points are real; only the execution of a device work is played by
// the test, which knows the works an installation would define.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "DeviceFixture.h"
#include "SignImageBuilder.h"
#include "ZEB_Module.h"
#include "devices/Run_Interface_Equipment_Customize.h"
#include "module/CGlobalResources.h"
#include "module/ModuleCalls.h"
#include "module/Run.h"

namespace {

using namespace std::string_literals;
using devicetest::CPadsim;
using enginetest::Text;
using Inputs = std::vector<std::pair<std::string, std::string>>;

// One device work as the composite ran it.
struct SCall {
  std::string szWorkKey;
  std::map<std::string, std::string> inputs;
};

// What a played device work answers.
struct SAnswer {
  int iResult = 0;
  std::map<std::string, std::string> outputs;
};

class CustomizeTest;
// The execute entry point is a plain function without a pointer to the fixture, so it finds the
// running test here. Set in SetUp and cleared in TearDown; a played work may run only between the
// two.
CustomizeTest* g_pTest = nullptr;

class CustomizeTest : public devicetest::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_pTest = this;
  }
  void TearDown() override {
    g_pTest = nullptr;
    DeviceTest::TearDown();
  }

  // Static, because the table of module calls takes plain function pointers.
  static int PlayedExecute(int iProcID, const char* szWork) { return g_pTest->Execute(iProcID, szWork); }

  int Execute(int iProcID, const char* szWork) {
    CBusyHolder sub = Run_FindProcInfo(iProcID);
    // The key and inputs are copied at the moment of the call, so the tests can compare them after
    // the composite has returned, without needing the sub-instance any more.
    SCall call{szWork, {}};
    for (const auto& [szKey, value] : sub->inputs) call.inputs[szKey] = TextOf(value);
    m_calls.push_back(call);
    std::string szName = szWork;
    // Both modes share one name in m_answers and m_works: "RealEquipment/SYS/Read/X" and
    // "Equipment/SYS/Read/X" both become "SYS/Read/X". The full key has been recorded above, so
    // the tests can still tell the modes apart.
    if (szName.starts_with("Real")) szName.erase(0, 4);
    szName.erase(0, std::string("Equipment/").size());
    // A work listed in m_works is really run, and any other is answered from m_answers. A name
    // with no entry there gets an empty answer with result 0, which is why tests need not list the
    // message work for it to succeed.
    if (const auto work = m_works.find(szName); work != m_works.end())
      return RunDeviceWork(*sub, work->second);
    const SAnswer& answer = m_answers[szName];
    for (const auto& [szKey, szValue] : answer.outputs)
      sub->outputs.Set(-1, szKey.c_str(), szValue.data(), static_cast<int>(szValue.size()));
    return answer.iResult;
  }

  // As the driver runs a work of the catalogue.
  static int RunDeviceWork(CRun_ProcInfo& sub, const RunSpec& work) {
    sub.bBinaryFrame = true;
    sub.pCurrentRunSpec = &work;
    sub.inputStorage.clear();
    const int iResult = Run_Unit(sub);
    if (!sub.szError.empty()) Run_ErrorInfoPublish(sub);
    // A result of 0 with error text present counts as a failure and becomes -1. Other results are
    // passed on as they are.
    return iResult == 0 && !sub.szError.empty() ? -1 : iResult;
  }

  // Inputs are added to those already there, so a test that calls this in a loop has to call
  // Reset() first. The instance keeps the address of the work, which must therefore outlive the
  // run.
  int RunComposite(const RunSpec& work, const Inputs& inputs) {
    for (const auto& [szKey, szValue] : inputs) Run_InputAdd(Info(), szKey.c_str(), szValue.c_str());
    Info().pCurrentRunSpec = &work;
    Info().inputStorage.clear();
    // Creation, destruction, inputs and outputs of the sub-instances go through the module's own
    // entry points; the execution alone is replaced. One table serves all tests, as PlayedExecute
    // finds the current fixture through g_pTest.
    static const SModuleCalls calls = {ModuleEntryPoints().fnCreat, ModuleEntryPoints().fnDestroy,
                                       ModuleEntryPoints().fnInput, ModuleEntryPoints().fnOutput,
                                       PlayedExecute};
    CRun_I_Equipment_Customize composite(calls);
    return composite.Run_Unit(Info());
  }

  // Makes the fixture ready for another round of the same test. m_answers and m_works are kept,
  // since tests may fill them once before their loop.
  void Reset() {
    Info().szError.clear();
    Info().inputs.clear();
    Info().outputs = COutputStore();
    m_calls.clear();
  }

  std::vector<SCall> m_calls;
  std::map<std::string, SAnswer> m_answers;
  std::map<std::string, RunSpec> m_works;
};

// The length "0004" counts bytes, so the data has eight hex digits. All of these values must reach
// the caller unchanged.
const SAnswer kSignature = {0,
                            {{"LCD Type", "1"},
                             {"Define Function", "01"},
                             {"Model No", "P10"},
                             {"SW Version", "10"},
                             {"Compress Method", "10"},
                             {"Sign Data Len", "0004"},
                             {"Sign Data", "A1B2C3D4"},
                             {"Sign MAC Value", "0123456789ABCDEF"}}};

// ---- SignRequest ----

struct SKeyCase {
  const char* szCATID;
  const char* szCardData;
  const char* szSerial;
  const char* szKey;
};

// The key is joined from "5678" of the CAT ID, the last nine characters of the card number before
// "=", and three of the serial number. For the first case that is "5678" + "890123456" + "345". A
// short serial number is filled in front, so "7" gives "007".
TEST_F(CustomizeTest, ASignatureIsAskedForWithItsKeyAndTheCallersOverrides) {
  const RunSpec work = devicetest::CustomSignWork();
  m_answers["SYS/Read/SignRequest_A1"] = kSignature;
  const SKeyCase cases[] = {
      {"12345678", "1234567890123456=2512", "12345", "5678890123456345"},
      {"12345678", "9876543210", "7", "5678876543210007"},
  };
  for (const SKeyCase& c : cases) {
    Reset();
    ASSERT_EQ(RunComposite(work, {{"CAT ID", c.szCATID},
                                  {"Card Data", c.szCardData},
                                  {"Transaction Serial Number", c.szSerial},
                                  {"Msg 1", "Sign here"},
                                  {"@/Equipment/TimeOut", "5000"}}),
              0)
        << Errors();
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].szWorkKey, "Equipment/SYS/Read/SignRequest_A1");
    // The whole map is compared, so the CAT ID, card data and serial number must not be handed on
    // as inputs of their own; they show up in the key alone.
    const std::map<std::string, std::string> expected = {
        {"Sign Data Encrypt Key", c.szKey}, {"Msg 1", "Sign here"}, {"@/Equipment/TimeOut", "5000"}};
    EXPECT_EQ(m_calls[0].inputs, expected) << c.szSerial;
    for (const auto& [szKey, szValue] : kSignature.outputs) EXPECT_EQ(Output(szKey), szValue) << szKey;
  }
}

TEST_F(CustomizeTest, RealModeRunsTheDeviceWorksInRealModeToo) {
  m_answers["SYS/Read/SignRequest_A1"] = kSignature;
  // Set on the composite's own instance. The test then looks for the "Real" prefix in the key of
  // the work it runs.
  Info().Para().SetPara(PARA_RealMode, "TRUE", 1);
  const RunSpec work = devicetest::CustomSignWork();
  ASSERT_EQ(RunComposite(work, {{"CAT ID", "12345678"}, {"Card Data", "1234567890123"}}), 0) << Errors();
  ASSERT_EQ(m_calls.size(), 1u);
  EXPECT_EQ(m_calls[0].szWorkKey, "RealEquipment/SYS/Read/SignRequest_A1");
}

TEST_F(CustomizeTest, ACardNumberOfEightCharactersIsRefused) {
  const RunSpec work = devicetest::CustomSignWork();
  // The text has 13 characters, but only the eight before "=" count, one fewer than the key needs.
  // The refusal comes before any device work is run.
  EXPECT_EQ(RunComposite(work, {{"CAT ID", "12345678"}, {"Card Data", "12345678=4912"}}), -1);
  EXPECT_EQ(Errors(), "[Error : Input Value Length Lack] Key[Card Data], 9 > DataLen[8]\r\n");
  EXPECT_TRUE(m_calls.empty());
}

TEST_F(CustomizeTest, AFailedSignatureIsTheCompositesResult) {
  m_answers["SYS/Read/SignRequest_A1"] = {ZEB_ERR_TIMEOUT, {}};
  const RunSpec work = devicetest::CustomSignWork();
  // The code of the device work comes back unchanged, and no signature output is set.
  EXPECT_EQ(RunComposite(work, {{"CAT ID", "12345678"}, {"Card Data", "1234567890123"}}), ZEB_ERR_TIMEOUT);
  EXPECT_EQ(Output("Sign Data"), "<absent>");
}

// ---- PINRequest ----

struct SPINCase {
  const char* szName;
  const char* szOption;
  const char* szPINKind;
  SAnswer answer;
  int iResult;
  // nullptr where no output is expected; the collected text is compared instead.
  const char* szPINBlock;
};

// With option "0" each fill character, "F" or "f", turns into a blank, so the block keeps its 16
// characters. For PIN kind "10" the first two are blanked as well: "0634" and twelve fills become
// two blanks, "34" and twelve blanks.
TEST_F(CustomizeTest, AnEncryptedPINBlockComesBackWithoutItsFill) {
  const RunSpec work = devicetest::CustomPINWork();
  const SPINCase cases[] = {
      {"fill F blanked", "0", "01", {0, {{"PIN Block", "1234FFFFFFFFFFFF"}}}, 0, "1234            "},
      {"PIN kind x0 blanks the first two",
       "0",
       "10",
       {0, {{"PIN Block", "0634ffffFFFFFFFF"}}},
       0,
       "  34            "},
      {"result rule not met", "0", "01", {-1000, {{"PIN Block", "12FFFFFFFFFFFFFF"}}}, -1000, nullptr},
  };
  for (const SPINCase& c : cases) {
    Reset();
    m_answers["SYS/Read/PINRequest_F700"] = c.answer;
    EXPECT_EQ(RunComposite(work, {{"Encryption Option", c.szOption},
                                  {"PIN Kind", c.szPINKind},
                                  {"KEY Index", "07"},
                                  {"Msg 1", "PIN please"}}),
              c.iResult)
        << c.szName << Errors();
    ASSERT_EQ(m_calls.size(), 2u) << c.szName;
    EXPECT_EQ(m_calls[0].szWorkKey, "Equipment/SYS/Display/Message_F800");
    EXPECT_EQ(m_calls[0].inputs, (std::map<std::string, std::string>{{"Msg 1", "PIN please"}}));
    EXPECT_EQ(m_calls[1].szWorkKey, "Equipment/SYS/Read/PINRequest_F700");
    // The message went to the first work alone, and the key index is not passed on for this
    // option. The "07" in the output below therefore comes from the composite's own input, not
    // from the played answer.
    EXPECT_EQ(m_calls[1].inputs, (std::map<std::string, std::string>{{"PIN Kind", c.szPINKind}}));
    if (c.szPINBlock) {
      EXPECT_EQ(Output("KEY Index"), "07") << c.szName;
      EXPECT_EQ(Output("PIN Block"), c.szPINBlock) << c.szName;
    } else {
      // The block is collected, but a failed result is not cut into outputs.
      EXPECT_EQ(Text(Info().recv), "07\x1C"
                                   "12              \x1C")
          << c.szName;
    }
  }
}

struct SAccountCase {
  const char* szCardData;
  const char* szAccount;
};

// Option "1" selects another device work and gives it an account number of sixteen characters,
// "0000" and twelve from the card number. For "1234567890123456" the last digit is dropped and
// "456789012345" is taken; "123456789" leaves eight digits, which are filled up to "000012345678".
TEST_F(CustomizeTest, APINForTheAccountIsBoundToTheCardNumber) {
  const RunSpec work = devicetest::CustomPINWork();
  m_answers["SYS/Read/PINRequest_F704"] = {0, {{"PIN Block", "9F8E7D6C5B4A3928"}}};
  // The twelve characters before the last; fewer are filled with "0" in front.
  const SAccountCase cases[] = {
      {"1234567890123456=2512", "0000456789012345"},
      {"4111111111111", "0000411111111111"},
      {"123456789", "0000000012345678"},
      {"", "0000000000000000"},
  };
  for (const SAccountCase& c : cases) {
    Reset();
    Inputs inputs = {{"Encryption Option", "1"},
                     {"PIN Kind", "01"},
                     {"KEY Index", "07"},
                     {"TPK Data", "0011223344556677"}};
    // An empty card number is left out altogether, so the last case tests a missing input and not
    // an empty one.
    if (*c.szCardData) inputs.push_back({"Card Data", c.szCardData});
    ASSERT_EQ(RunComposite(work, inputs), 0) << c.szCardData << Errors();
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].szWorkKey, "Equipment/SYS/Read/PINRequest_F704");
    EXPECT_EQ(m_calls[1].inputs.at("Account Number"), c.szAccount) << c.szCardData;
    EXPECT_EQ(m_calls[1].inputs.at("KEY Index"), "07");
    // The "F" in second place is still there: blanking the fill belongs to option "0".
    EXPECT_EQ(Output("PIN Block"), "9F8E7D6C5B4A3928");
  }
}

TEST_F(CustomizeTest, AnUnknownEncryptionOptionIsRefusedAfterTheMessages) {
  const RunSpec work = devicetest::CustomPINWork();
  // The option is judged after the message work has run, so one call is recorded although the
  // request is refused.
  EXPECT_EQ(RunComposite(work, {{"Encryption Option", "2"}, {"PIN Kind", "01"}}), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Errors(), "[Error : Input Value] Encryption Option[2]\r\n");
  ASSERT_EQ(m_calls.size(), 1u);
  EXPECT_EQ(m_calls[0].szWorkKey, "Equipment/SYS/Display/Message_F800");
}

TEST_F(CustomizeTest, AFailedMessageEndsThePINRequest) {
  m_answers["SYS/Display/Message_F800"] = {ZEB_ERR_CAT_NAK, {}};
  const RunSpec work = devicetest::CustomPINWork();
  // The code of the message work is the result, and the PIN is never asked for.
  EXPECT_EQ(RunComposite(work, {{"Encryption Option", "0"}, {"PIN Kind", "01"}}), ZEB_ERR_CAT_NAK);
  EXPECT_EQ(m_calls.size(), 1u);
}

// ---- Through the pad ----

TEST_F(CustomizeTest, ASignatureThroughASubInstanceAndThePadEndsAsItsBitmap) {
  const std::string kKekA = "Kek#A-01";
  Info().Para().SetPara(PARA_SignKeyA, kKekA, 0);
  signtest::Picture picture;
  // A steep line with one point in each row, from (65, 5) to (83, 59). Its slant makes a shifted
  // or mirrored picture differ from the original.
  for (int y = 5; y < 60; ++y) picture.Set(64 + y / 3, y);
  // Must be the key the composite will build from the inputs below. If those change, this text has
  // to change with them, or the picture cannot be recovered.
  const std::string szKey = "5678890123456345";
  // The data key comes from eight characters of the key, "89012345", together with the stored key
  // text set above. The picture is compressed first and then sealed, so it has to be unsealed
  // before it is unpacked.
  const std::string szSealed =
      signtest::Seal(signtest::CompressPicture(picture), signtest::DataKeyOfText(szKey.substr(4, 8), kKekA));
  CPadsim& pad = StartPadsim(
      1, {"--pad", "sign", "--pad-confirms", "--sign-data", szSealed, "--set", "Compress Method=10"});
  // With an entry in m_works, Execute() drives the real device work over the port instead of
  // giving a played answer.
  m_works.emplace("SYS/Read/SignRequest_A1", devicetest::SignRequestWork());
  const RunSpec work = devicetest::CustomSignWork();
  ASSERT_EQ(RunComposite(work, {{"CAT ID", "12345678"},
                                {"Card Data", "1234567890123456=2512"},
                                {"Transaction Serial Number", "12345"},
                                {"@/Equipment/Port", zebtest::ComPort(1)},
                                {"@/Common/SignBMPSavePath", m_szFolder + "Signature.bmp"}}),
            0)
      << Errors();
  EXPECT_EQ(Output("Sign Data"), szSealed);
  EXPECT_EQ(Output("Compress Method"), "10");
  EXPECT_TRUE(pad.WaitForRecord("-- sign request"));
  // Opened as binary, because text mode on Windows would change line ends inside the picture data.
  std::ifstream file(m_szFolder + "Signature.bmp", std::ios::binary);
  const std::string szFile{std::istreambuf_iterator<char>(file), {}};
  // Checked before the picture is read, so that an absent or cut file ends the test here.
  ASSERT_EQ(szFile.size(), signtest::kFileSize);
  EXPECT_EQ(signtest::PictureOfFile(szFile, false), picture);
}

} // namespace

namespace {

// The sub-instances take the stored settings: the pad on the default port.
TEST_F(CustomizeTest, APINRequestThroughSubInstancesAndThePad) {
  CPadsim& pad = StartPadsim(1, {"--pad", "pin", "--pin-block", "4321FFFFFFFFFFFF"});
  // Both works have entries, so the message and the PIN request each go to the pad, in
  // sub-instances of their own. No port is given among the inputs.
  m_works.emplace("SYS/Display/Message_F800", devicetest::MessageWork());
  m_works.emplace("SYS/Read/PINRequest_F700", devicetest::PINRequestWork());
  const RunSpec work = devicetest::CustomPINWork();
  ASSERT_EQ(
      RunComposite(
          work,
          {{"Encryption Option", "0"}, {"PIN Kind", "01"}, {"KEY Index", "07"}, {"Msg 1", "PIN please"}}),
      0)
      << Errors();
  EXPECT_EQ(Output("KEY Index"), "07");
  // The twelve fill characters sent by the pad have become blanks, the same as for the played
  // answers.
  EXPECT_EQ(Output("PIN Block"), "4321            ");
  // The message, acknowledged; then the PIN request.
  EXPECT_TRUE(pad.WaitForRecord("TX 02 00 02 06 03 07 | acknowledgement"));
  EXPECT_TRUE(pad.WaitForRecord("RX 02 00 05 F7 [5 bytes]"));
}

} // namespace
