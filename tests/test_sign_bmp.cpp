// Signature data to bitmap files: both decoders, both file layouts, the key
// forms, every refusal, and where failures are reported.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "SignImageBuilder.h"
#include "ZEB_Module.h"
#include "sign/Utility_SignToBMP.h"
#include "support/DB_Parameter.h"

namespace {

using namespace signtest;

// Both key-encryption keys are exactly eight characters, the length the module insists on: seven
// and nine are refused further down. In kKekB the escape \x7f ends at the hyphen, which is no hex
// digit, so it counts as one character.
const std::string kKekA = "Kek#A-01";
const std::string kKekB = "kekB\x7f-02";
const Bytes kDataKey = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};

// clang-format off
const Bytes kNullRleHeader = {
  0x42, 0x4D, 0x3E, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,
  0x28, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xC4, 0x0E, 0x00, 0x00, 0xC4, 0x0E, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
};
// Same geometry as the header above: 0x043E = 1086 bytes in all, 62 of header plus 128 x 64 / 8 =
// 1024 of pixels. Two things differ: the resolution fields, and the colour table, where entry 0 is
// white here and black above. A picture must therefore be read back with the flag of its own
// layout.
const Bytes kStrokeHeader = {
  0x42, 0x4D, 0x3E, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,
  0x28, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x12, 0x17, 0x00, 0x00, 0x12, 0x17, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

// Something in every band, at both edges, and asymmetric in both axes.
Picture Drawing() {
  Picture picture;
  // This block and the single pixel at (127, 63) sit in opposite corners, so a picture mirrored in
  // either axis, or cut short by a row or column, no longer compares equal.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) picture.Set(x, y);
  picture.Set(127, 63);
  for (int x = 30; x < 90; ++x) picture.Set(x, 20);
  // Integer division moves the line one column every three rows; row 63 ends at column 121, still
  // inside the 128.
  for (int y = 0; y < 64; ++y) picture.Set(100 + y / 3, y);
  return picture;
}

std::string Lower(std::string szText) {
  // std::tolower is undefined for negative values, hence the cast to unsigned char before the
  // call.
  for (char& c : szText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return szText;
}

// Needs a file of at least kPixelOffset bytes, so callers assert the file size before they call
// it.
Bytes Header(const std::string& file) { return Bytes(file.begin(), file.begin() + kPixelOffset); }

class SignToBmpTest : public enginetest::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Info().Para().SetPara(PARA_SignKeyA, kKekA, 0);
    Info().Para().SetPara(PARA_SignKeyB, kKekB, 0);
  }

  std::string BitmapPath() const { return m_szFolder + "SignImage.bmp"; }
  std::string Bitmap() const { return zebtest::ReadText(BitmapPath()); }
  bool BitmapExists() const { return std::filesystem::exists(BitmapPath()); }
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // a conversion starts.
  void WriteStaleBitmap(const std::string& szPath) const { std::ofstream(szPath, std::ios::binary) << "old"; }

  static std::string HexKey() { return HexImageKey(kDataKey, kKekB); }
  static std::string NullRleData(const Bytes& compressed) { return Seal(compressed, kDataKey); }

  // The first character of szMethod selects the key form: 0 for 16 hex digits under PARA_SignKeyB,
  // 1 for a text key under PARA_SignKeyA. The second selects the decoder: 0 for NULL+RLE, 1 for
  // strokes. With bSignRead true a failure also reaches the text that Errors() returns.
  int Convert(const std::string& szKey, const std::string& szData, const std::string& szMethod,
              bool bSignRead = true) {
    return SignToBMP(szKey, szData, Info(), bSignRead, szMethod);
  }
};

TEST_F(SignToBmpTest, NullRleWithHexKeyGivesTheDrawingInTheNullRleLayout) {
  for (const std::string& szKey : {HexKey(), Lower(HexKey())}) {
    SCOPED_TRACE(szKey);
    ASSERT_EQ(Convert(szKey, NullRleData(CompressPicture(Drawing())), "00"), ZEB_OK) << Errors();
    const std::string file = Bitmap();
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(Header(file), kNullRleHeader);
    EXPECT_TRUE(PictureOfFile(file, false) == Drawing());
  }
  EXPECT_EQ(Errors(), "");
}

// The strokes and the pixels the line rules give them.
struct StrokeCase {
  std::vector<Stroke> strokes;
  Picture expected;
};

// The expected pixels are set by hand and not by a line routine, so the decoder is checked against
// fixed coordinates. A stroke with false lifts the pen to its point, one with true draws from the
// last point, and the pairs in braces are relative steps.
StrokeCase LineRules() {
  StrokeCase c;
  c.strokes = {
      {false, 10, 5, {}},                          // the starting point
      {true, 40, 5, {}},                           // horizontal
      {true, 40, 30, {}},                          // vertical
      {true, 20, 50, {}},                          // diagonal
      {false, 100, 10, {{3, 3}, {0, 5}, {-7, 0}}}, // steps: diagonal, down, left
      {false, 120, 60, {{7, 0}, {7, 0}}},          // runs off the right edge
      {false, 60, 40, {}},
      {true, 64, 42, {}},       // shallow: Bresenham
      {false, 5, 60, {{0, 7}}}, // runs off the bottom
      {false, 70, 10, {}},      // a point without connect draws nothing
  };
  Picture& p = c.expected;
  for (int x = 10; x <= 40; ++x) p.Set(x, 5);
  for (int y = 5; y <= 30; ++y) p.Set(40, y);
  for (int i = 0; i <= 20; ++i) p.Set(40 - i, 30 + i);
  // From (100, 10) the step (3, 3) ends at (103, 13), (0, 5) at (103, 18) and (-7, 0) at (96, 18);
  // the three loops follow these legs.
  for (int i = 0; i <= 3; ++i) p.Set(100 + i, 10 + i);
  for (int y = 13; y <= 18; ++y) p.Set(103, y);
  for (int x = 96; x <= 103; ++x) p.Set(x, 18);
  // The first step of 7 ends at 127, the last column; the second would reach 134. Pixels past the
  // edge are dropped and must not wrap into the next row.
  for (int x = 120; x <= 127; ++x) p.Set(x, 60);
  // Four columns across and two rows down give exact halves at x = 61 and x = 63. The line stays
  // on the earlier row there, so a decoder that rounds halves up fails here.
  for (auto [x, y] : {std::pair{60, 40}, {61, 40}, {62, 41}, {63, 41}, {64, 42}}) p.Set(x, y);
  for (int y = 60; y <= 63; ++y) p.Set(5, y);
  return c;
}

TEST_F(SignToBmpTest, StrokesWithTextKeyFollowTheLineRulesInTheStrokeLayout) {
  const std::string szKey = "abcdK3y#Textwxyz"; // key characters 5 to 12
  const Bytes dataKey = DataKeyOfText("K3y#Text", kKekA);
  const StrokeCase c = LineRules();
  ASSERT_EQ(Convert(szKey, Seal(StrokeBytes(c.strokes), dataKey), "11"), ZEB_OK) << Errors();
  const std::string file = Bitmap();
  ASSERT_EQ(file.size(), kFileSize);
  EXPECT_EQ(Header(file), kStrokeHeader);
  EXPECT_TRUE(PictureOfFile(file, true) == c.expected);
}

TEST_F(SignToBmpTest, PartialBlocksAndBytesAfterAZeroAreIgnored) {
  // The outer eight characters differ from those of the stroke test above while the data key is
  // derived from the same middle eight, which shows that the outer ones have no influence.
  const std::string szKey = "....K3y#Text....";
  const Bytes dataKey = DataKeyOfText("K3y#Text", kKekA);
  // Three sides of a square: no stroke returns to (10, 10), so the left side stays open in the
  // expected picture too.
  const std::vector<Stroke> square = {
      {false, 10, 10, {}}, {true, 20, 10, {}}, {true, 20, 20, {}}, {true, 10, 20, {}}};
  Picture expected;
  for (int i = 10; i <= 20; ++i) {
    expected.Set(i, 10);
    expected.Set(20, i);
    expected.Set(i, 20);
  }
  // Sealed step by step here, because the tail has to be added to the escaped bytes before they
  // become hex.
  const Bytes sealed = Escape(Encrypt(StrokeBytes(square), dataKey));
  Bytes withTail = sealed;
  for (std::uint8_t c : {0x85, 0x3F, 0x01, 0xF7}) withTail.push_back(c); // 4 bytes: no whole block
  // The pair 00 is one zero byte and ends the data. The 17 bytes behind it hold more than one
  // whole block, so a decoder that read on would have something to decrypt and could spoil the
  // picture.
  const std::string szAfterZero = HexOf(sealed) + "00" + HexOf(BytesOf("...not a block..."));
  for (const std::string& szData : {HexOf(withTail), szAfterZero}) {
    ASSERT_EQ(Convert(szKey, szData, "11"), ZEB_OK) << Errors();
    EXPECT_TRUE(PictureOfFile(Bitmap(), true) == expected);
  }
}

TEST_F(SignToBmpTest, ConfiguredPathBelowTheWindowsModuleFolderLandsInTheModuleFolder) {
  // The folder has to exist beforehand, since the module reports a missing one as a file it cannot
  // open. The Windows prefix is then replaced by the module folder and the rest of the path,
  // sign\Customer.bmp, is kept.
  std::filesystem::create_directory(m_szFolder + "sign");
  Info().Para().SetPara(PARA_SignBMPSavePath, "C:\\ZEB_Module\\sign\\Customer.bmp", 0);
  ASSERT_EQ(Convert(HexKey(), NullRleData(CompressPicture(Drawing())), "00"), ZEB_OK) << Errors();
  EXPECT_EQ(zebtest::ReadText(m_szFolder + "sign/Customer.bmp").size(), kFileSize);
  EXPECT_FALSE(BitmapExists());
}

// Compressed images that break one rule each.
Bytes ZeroStageOfLength(std::size_t n) {
  Bytes page = PageImage(Drawing());
  // Cuts the page or pads it with 0x01 before the zero stage is applied, so the page is one byte
  // short at 1023 and one too long at 1025, while the encoding itself stays well formed.
  page.resize(n, 0x01);
  return ZeroStage(page);
}

TEST_F(SignToBmpTest, EveryRefusalNamesItsCauseAndLeavesNoBitmap) {
  const std::string szKey = HexKey();
  const std::string szGood = NullRleData(CompressPicture(Drawing()));
  const std::string kUncompress = "[Error] NULL+RLE UnCompressSignData.";
  Bytes truncated = CompressPicture(Drawing());
  // Shortened before it is sealed, so decryption succeeds and the run-length decoder is what meets
  // the early end.
  truncated.resize(truncated.size() - 3);
  Bytes endsInZero = ZeroStageOfLength(1024);
  endsInZero.push_back(0);
  struct Failure {
    const char* szCase;
    std::string szKey, szData, szMethod, szMessage;
  };
  // Each row passes the checks before the one it aims at. 3074 digits is the first even length
  // above 2 x 1536, so the odd-length rule cannot be the cause. The compressed data begin with a
  // two-byte BCD length: 0x15 0x37 reads as 1537, one above the limit, and 0x0A holds a digit that
  // is not decimal. A wrong data key is valid hex and shows up only when the decrypted bytes fail
  // to decompress.
  const std::vector<Failure> failures = {
      {"method too short", szKey, szGood, "0", "[Error] Data szCompressMethod_2 Len[1]"},
      {"method too long", szKey, szGood, "000", "[Error] Data szCompressMethod_2 Len[3]"},
      {"key too short", szKey.substr(1), szGood, "00", "[Error] Data szKey_16 Len[15]"},
      {"no sign data", szKey, "", "00", "[Error] Data szSignData_v1536_2 Len[0]"},
      {"odd sign data", szKey, "ABC", "00", "[Error] Data szSignData_v1536_2 Len[3]"},
      {"sign data too long", szKey, std::string(3074, 'A'), "00",
       "[Error] Data szSignData_v1536_2 Len[3074]"},
      {"unknown decompression", szKey, szGood, "02", "[Error] szCompressMethod_2[02]"},
      {"zero stage 1023 bytes", szKey, NullRleData(NullRle(ZeroStageOfLength(1023))), "00", kUncompress},
      {"zero stage 1025 bytes", szKey, NullRleData(NullRle(ZeroStageOfLength(1025))), "00", kUncompress},
      {"zero without count", szKey, NullRleData(NullRle(endsInZero)), "00", kUncompress},
      {"run-length data ends early", szKey, NullRleData(truncated), "00", kUncompress},
      {"length above 1536", szKey, NullRleData({0x15, 0x37, 0x7F, 0x01}), "00", kUncompress},
      {"length not BCD", szKey, NullRleData({0x0A, 0x00, 0x7F, 0x01}), "00", kUncompress},
      {"wrong data key", "0123456789ABCDEF", szGood, "00", kUncompress},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.szCase);
    WriteStaleBitmap(BitmapPath());
    // Cleared for each case, so that the exact comparison below sees the text of this conversion
    // alone.
    Info().szError.clear();
    EXPECT_EQ(Convert(failure.szKey, failure.szData, failure.szMethod), SIGN_BMP_ERROR);
    EXPECT_EQ(Errors(), failure.szMessage + "\r\n");
    EXPECT_FALSE(BitmapExists()) << "the old bitmap is deleted first";
  }
}

TEST_F(SignToBmpTest, KeyEncryptionKeysMustBeConfigured) {
  const std::string szData = NullRleData(CompressPicture(Drawing()));
  struct Missing {
    int iParaID;
    const char* szValue;
    const char* szMethod;
    const char* szPath;
  };
  // Values stay set from case to case: in the third, key A is still the nine-character one, yet
  // the message names key B, so just the key the method needs is checked. The image key there is
  // not hex either, which shows that this check comes before the image key is decoded.
  const Missing cases[] = {
      {PARA_SignKeyA, "", "10", "/Common/SignKeyA"},
      {PARA_SignKeyA, "123456789", "10", "/Common/SignKeyA"},
      {PARA_SignKeyB, "1234567", "00", "/Common/SignKeyB"},
  };
  for (const Missing& missing : cases) {
    SCOPED_TRACE(missing.szValue);
    Info().szError.clear();
    Info().Para().SetPara(missing.iParaID, missing.szValue, 0);
    EXPECT_EQ(Convert("....K3y#Text....", szData, missing.szMethod), SIGN_BMP_ERROR);
    EXPECT_EQ(Errors(), std::string("[Error] Sign key-encryption key not configured (8 characters). [") +
                            missing.szPath + "]\r\n");
  }
  EXPECT_EQ(Logs().find(kKekA), std::string::npos) << "the keys never reach the log";
  EXPECT_EQ(Logs().find(kKekB), std::string::npos);
}

TEST_F(SignToBmpTest, FileThatCannotBeReplacedOrWritten) {
  const std::string szData = NullRleData(CompressPicture(Drawing()));
  // A read-only bitmap stays as it is.
  WriteStaleBitmap(BitmapPath());
  // On POSIX, deleting a file depends on the rights of its folder and not on those of the file, so
  // the refusal has to come from the module looking at the file's own mode.
  std::filesystem::permissions(BitmapPath(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
  EXPECT_EQ(Convert(HexKey(), szData, "00"), SIGN_BMP_ERROR);
  EXPECT_EQ(Errors(), "[Error] File Delete. [" + BitmapPath() + "]\r\n");
  EXPECT_EQ(Bitmap(), "old");

  // Folders that cannot take the file.
  std::ofstream(m_szFolder + "plain.txt") << "x";
  std::filesystem::create_directory(m_szFolder + "folder");
  // A missing parent, a parent that is a plain file, and a target that is itself a folder: all
  // three must pass the delete step and fail on opening.
  for (const std::string& szPath :
       {m_szFolder + "missing/Sign.bmp", m_szFolder + "plain.txt/Sign.bmp", m_szFolder + "folder"}) {
    SCOPED_TRACE(szPath);
    Info().szError.clear();
    Info().Para().SetPara(PARA_SignBMPSavePath, szPath, 0);
    EXPECT_EQ(Convert(HexKey(), szData, "00"), SIGN_BMP_ERROR);
    EXPECT_EQ(Errors(), "[Error] File Open. [" + szPath + "]\r\n");
  }
  // The folder is empty, and std::filesystem::remove would delete an empty folder; the delete step
  // must leave it in place.
  EXPECT_TRUE(std::filesystem::is_directory(m_szFolder + "folder"));
}

TEST_F(SignToBmpTest, OnlyASignatureReadReportsToTheErrorText) {
  WriteStaleBitmap(BitmapPath());
  EXPECT_EQ(Convert("short", "00", "00", false), SIGN_BMP_ERROR);
  EXPECT_EQ(Errors(), "");
  EXPECT_FALSE(BitmapExists());
  EXPECT_NE(Logs().find("[Error] Data szKey_16 Len[5]"), std::string::npos);
  EXPECT_NE(Logs().find("func:SignToBMP"), std::string::npos);

  // Seven characters instead of five, so the log search below cannot be satisfied by the entry of
  // the first conversion.
  EXPECT_EQ(Convert("shorter", "00", "00", true), SIGN_BMP_ERROR);
  EXPECT_EQ(Errors(), "[Error] Data szKey_16 Len[7]\r\n");
  EXPECT_NE(Logs().find("[Error] Data szKey_16 Len[7]"), std::string::npos);
}

} // namespace
