// The device works end to end against padsim: the request on the wire,
// the pad's answers judged, the answer cut into outputs, the signature as
// a bitmap file, the sign pad found by its search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "DeviceFixture.h"
#include "SignImageBuilder.h"
#include "devices/Equipment_RecvMachine.h"
#include "sign/Utility_SignToBMP.h"

namespace {

using namespace std::string_literals;
using devicetest::CPadsim;
using zebtest::ComPort;

const std::string kKekA = "Kek#A-01";

std::string HexRecord(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string ReadFile(const std::string& szPath) {
  std::ifstream file(szPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class EquipmentWorkTest : public devicetest::DeviceTest {
protected:
  void SetUp() override {
    DeviceTest::SetUp();
    SetPara(PARA_Equipment_Port, ComPort(1));
    SetPara(PARA_SCR_Port, ComPort(1));
    SetPara(PARA_Equipment_TimeOut, "5000");
    SetPara(PARA_SignKeyA, kKekA);
  }
  std::string BitmapPath() const { return m_szFolder + "SignImage.bmp"; }
};

// ---- Sign pad ----

// A drawing, its signature data sealed under the key the pad is given.
struct SSignature {
  signtest::Picture picture;
  std::string szKeyText = "5678901234567345";
  std::string szSealed;
};

SSignature Signature() {
  SSignature signature;
  for (int x = 10; x < 100; ++x) signature.picture.Set(x, 30 + x % 7);
  const signtest::Bytes dataKey = signtest::DataKeyOfText(signature.szKeyText.substr(4, 8), kKekA);
  signature.szSealed = signtest::Seal(signtest::CompressPicture(signature.picture), dataKey);
  return signature;
}

TEST_F(EquipmentWorkTest, ASignatureRequestEndsAsTheBitmapOfTheSignature) {
  const SSignature signature = Signature();
  CPadsim& pad = StartPadsim(1, {"--pad", "sign", "--pad-confirms", "--sign-data", signature.szSealed,
                                 "--set", "Compress Method=10"});
  const RunSpec work = devicetest::SignRequestWork();
  ASSERT_EQ(RunWork(work, {{"Sign Data Encrypt Key", signature.szKeyText}, {"Msg 1", "Sign here"}}), 0)
      << Errors();
  EXPECT_EQ(Output("Compress Method"), "10");
  EXPECT_EQ(Output("Model No"), "P10");
  EXPECT_EQ(Output("Sign Data"), signature.szSealed);
  const std::string szFile = ReadFile(BitmapPath());
  ASSERT_EQ(szFile.size(), signtest::kFileSize);
  EXPECT_EQ(signtest::PictureOfFile(szFile, false), signature.picture);
  // The same data through the conversion directly gives the same file.
  std::filesystem::rename(BitmapPath(), BitmapPath() + ".pad");
  ASSERT_EQ(SignToBMP(signature.szKeyText, signature.szSealed, Info(), true, "10"), 0) << Errors();
  EXPECT_EQ(ReadFile(BitmapPath()), szFile);

  const std::string szRecord = pad.Record();
  std::string szRequest =
      "\x02\x00\x52\xA1"s + signature.szKeyText + "Sign here" + std::string(7 + 48, ' ') + "\x03";
  szRequest += static_cast<char>(
      EquipmentLrc(reinterpret_cast<const std::uint8_t*>(szRequest.data()) + 1, szRequest.size() - 1));
  for (const std::string& szFrame :
       {"\x02\x00\x04\xA0\x31\x32\x03\xA4"s, szRequest, "\x02\x00\x02\x04\x03\x05"s})
    EXPECT_NE(szRecord.find("RX " + HexRecord(szFrame)), std::string::npos) << HexRecord(szFrame);
}

} // namespace
