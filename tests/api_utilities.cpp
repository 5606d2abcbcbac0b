// The utilities "Util/HexToAscii" and "Util/BMP2Data" through the C entry
// points, with bitmap files written by the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ApiCalls.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

// These tests run one utility work at a time and compare its result code, its outputs and its
// error text. Execute makes an instance from the inputs and keeps the handle that Output reads, so
// an output is always that of the latest execution and Execute has to come first. For bitmaps,
// BitmapFile builds the bytes with Put, Write stores them in the module folder, and Convert passes
// the path to Execute. Where a work refuses its input, the tests also expect the data output to
// read "<-3003>", so no partial result is left behind.
class UtilityApiTest : public zebtest::ModuleFolderTest {
protected:
  // One execution on a fresh instance; the inputs in the order given.
  int Execute(const char* szWork, const zebtest::Inputs& inputs) {
    m_iProcID = zebtest::NewInstance(inputs);
    // A fatal ASSERT cannot be used in a function that returns a value, so a bad handle is
    // recorded here and the execution still goes ahead.
    EXPECT_GT(m_iProcID, 0);
    return ZEB_Execute(m_iProcID, szWork);
  }
  std::string Output(const char* szKey) const { return zebtest::Output(m_iProcID, szKey); }

  int m_iProcID = 0;
};

// ---- HexToAscii ----

TEST_F(UtilityApiTest, HexToAsciiWritesTheBytesAsHexadecimalText) {
  // The inputs are a list so that a case can leave "HexLen" out altogether, which differs from
  // giving it empty.
  struct Case {
    std::vector<std::pair<std::string, std::string>> inputs;
    const char* szAscii;
    const char* szAsciiLen;
  };
  // One input byte becomes two digits, so "AsciiLen" is twice the bytes converted: "AB" is 41 42,
  // length 4. "HexLen" limits the bytes taken, so 1 leaves "41" and 0 gives an empty text that
  // still counts as success.
  const Case cases[] = {
      {{{"Hex", "AB"}}, "4142", "4"},
      {{{"Hex", "AB"}, {"HexLen", "1"}}, "41", "2"},
      {{{"Hex", "AB"}, {"HexLen", "0"}}, "", "0"},
      {{{"Hex", "\xC7\xD1\xB1\xDB"}}, "C7D1B1DB", "8"}, // CP949 text
      {{{"Hex", " \x1c"}}, "201C", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szAscii);
    EXPECT_EQ(Execute("PaymentTerminal/Util/HexToAscii", c.inputs), ZEB_OK) << Output("ErrorInfo");
    EXPECT_EQ(Output("Ascii"), c.szAscii);
    EXPECT_EQ(Output("AsciiLen"), c.szAsciiLen);
    EXPECT_EQ(Output("ErrorInfo"), "<-3003>");
  }
}

TEST_F(UtilityApiTest, HexToAsciiRefusesCountsItCannotAnswer) {
  struct Case {
    std::string szHex, szHexLen;
    const char* szError;
  };
  // The count must lie between 0 and the bytes given, here 2. Text with a trailing letter and
  // empty text are both refused as numbers; an empty count does not mean "all".
  const Case cases[] = {
      {"AB", "3", "[Error Input] : HexArray[2] < HexLen[3]\r\n"},
      {"AB", "-1", "[Error Input] : HexLen[-1] < 0\r\n"},
      {"AB", "1x", "[Error Input] : HexLen[1x] is not a whole number from -2147483648 to 2147483647\r\n"},
      {"AB", "", "[Error Input] : HexLen[] is not a whole number from -2147483648 to 2147483647\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szHexLen);
    EXPECT_EQ(Execute("PaymentTerminal/Util/HexToAscii", {{"Hex", c.szHex}, {"HexLen", c.szHexLen}}),
              ZEB_ERR_INPUT_VALUE);
    EXPECT_EQ(Output("ErrorInfo"), c.szError);
    EXPECT_EQ(Output("Ascii"), "<-3003>");
  }
}

// ---- BMP2Data ----

void Put(std::string& file, std::uint32_t iValue, int nBytes) {
  // Lowest byte first, as bitmap headers store numbers: 62 in 4 bytes is 3E 00 00 00.
  for (int i = 0; i < nBytes; ++i) file += static_cast<char>(iValue >> (8 * i));
}

// A bitmap file: headers, a black and white palette for 1 bit per pixel,
// then the pixel rows as given.
std::string BitmapFile(std::int32_t iWidth, std::int32_t iHeight, int iBitCount, const std::string& pixels) {
  // Pixels start after the 14-byte file header and the 40-byte info header, 54 in all; the two
  // palette entries of 4 bytes make it 62.
  const std::uint32_t iOffset = iBitCount == 1 ? 62 : 54;
  std::string file = "BM";
  Put(file, iOffset + static_cast<std::uint32_t>(pixels.size()), 4);
  Put(file, 0, 4);
  Put(file, iOffset, 4);
  Put(file, 40, 4);
  Put(file, static_cast<std::uint32_t>(iWidth), 4);
  // A negative height marks rows stored top first. The cast keeps its two's complement bits, so -2
  // is written as FE FF FF FF.
  Put(file, static_cast<std::uint32_t>(iHeight), 4);
  Put(file, 1, 2);
  Put(file, static_cast<std::uint32_t>(iBitCount), 2);
  for (int i = 0; i < 6; ++i) Put(file, 0, 4);
  // The length is given because the text holds zero bytes; without it the string would end at the
  // first one. Entry 0 is black and entry 1 white.
  if (iBitCount == 1) file += std::string("\0\0\0\0\xff\xff\xff\0", 8);
  return file + pixels;
}

class BitmapApiTest : public UtilityApiTest {
protected:
  std::string Write(const std::string& szName, const std::string& file) {
    const std::string szPath = m_szFolder + szName;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // work opens it.
    std::ofstream(szPath, std::ios::binary) << file;
    return szPath;
  }
  int Convert(const std::string& szPath) {
    return Execute("PaymentTerminal/Util/BMP2Data", {{"BMP File", szPath}});
  }
};

TEST_F(BitmapApiTest, AllZeroBitmapIsAllInk) {
  // Rows are padded to 4 bytes, so 8 dots by 2 rows need 8 bytes of pixels.
  ASSERT_EQ(Convert(Write("zero.bmp", BitmapFile(8, 2, 1, std::string(8, '\0')))), ZEB_OK)
      << Output("ErrorInfo");
  EXPECT_EQ(Output("ImageData"), std::string(16, 'F'));
  // The 8 image bytes plus 4.
  EXPECT_EQ(Output("Size"), "12");
  EXPECT_EQ(Output("Width"), "8");
  EXPECT_EQ(Output("Height"), "2");
}

TEST_F(BitmapApiTest, RowsComeTopFirstWithInvertedReversedBits) {
  // Bits are inverted, then mirrored within their byte: 7F becomes 80, then 01. The two padding
  // bytes of each row stay in the output, as FFFF.
  const std::string top("\xff\x00\x00\x00", 4), bottom("\x7f\xff\x00\x00", 4);
  // Both files hold the same picture, one stored bottom row first and one top row first, so they
  // must give the same data.
  const std::string szBottomUp = Write("bottomup.bmp", BitmapFile(16, 2, 1, bottom + top));
  const std::string szTopDown = Write("topdown.bmp", BitmapFile(16, -2, 1, top + bottom));
  for (const std::string& szPath : {szBottomUp, szTopDown}) {
    SCOPED_TRACE(szPath);
    ASSERT_EQ(Convert(szPath), ZEB_OK) << Output("ErrorInfo");
    EXPECT_EQ(Output("ImageData"), "00FFFFFF0100FFFF");
    EXPECT_EQ(Output("Size"), "12");
    EXPECT_EQ(Output("Width"), "16");
    EXPECT_EQ(Output("Height"), "2");
  }
}

TEST_F(BitmapApiTest, FilesThatAreNoUsableMonochromeBitmap) {
  // Each file has one defect. The colour file has its full 16 bytes (two rows of 6, padded to 8),
  // so only the bit count can refuse it; the short one has 4 of the 8 bytes its header calls for.
  const std::string szColour = Write("colour.bmp", BitmapFile(2, 2, 24, std::string(16, '\0')));
  const std::string szShort = Write("short.bmp", BitmapFile(8, 2, 1, std::string(4, '\0')));
  const std::string szEmpty = Write("empty.bmp", BitmapFile(0, 2, 1, ""));
  const std::string szTruncated = Write("truncated.bmp", "BM\x3e");
  const std::string szMissing = m_szFolder + "missing.bmp";
  const std::pair<std::string, std::string> cases[] = {
      {szColour, "Not a monochrome bitmap file. [" + szColour + "]"},
      {szTruncated, "Not a monochrome bitmap file. [" + szTruncated + "]"},
      {szShort, "Image Read Size Error. [" + szShort + "][8][4]"},
      {szEmpty, "Image Size Zero. [" + szEmpty + "]"},
      {szMissing, "BMP File Open Fail. [" + szMissing + "]"},
  };
  for (const auto& [szPath, szError] : cases) {
    SCOPED_TRACE(szPath);
    EXPECT_EQ(Convert(szPath), ZEB_ERR_GENERAL);
    EXPECT_EQ(Output("ErrorInfo"), szError + "\r\n");
    EXPECT_EQ(Output("ImageData"), "<-3003>");
  }
}

// Only regular files are read, and none larger than the largest bitmap the
// terminal takes: a device would be read without end, a pipe never return.
TEST_F(BitmapApiTest, DevicesPipesAndOversizedFilesAreRefusedBeforeReading) {
  const std::string szPipe = m_szFolder + "pipe.bmp";
  ASSERT_EQ(::mkfifo(szPipe.c_str(), 0600), 0);
  // The headers describe a valid 8 x 2 image, so only the file's length is at fault.
  const std::string szHuge = Write("huge.bmp", BitmapFile(8, 2, 1, std::string(1 << 20, '\0')));
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "BMP File Not A Regular File. [/dev/zero]"},
      {szPipe, "BMP File Not A Regular File. [" + szPipe + "]"},
      {m_szFolder, "BMP File Not A Regular File. [" + m_szFolder + "]"},
      {szHuge, "BMP File Too Large. [" + szHuge + "] > [5258] bytes"},
  };
  for (const auto& [szPath, szError] : cases) {
    SCOPED_TRACE(szPath);
    EXPECT_EQ(Convert(szPath), ZEB_ERR_GENERAL);
    EXPECT_EQ(Output("ErrorInfo"), szError + "\r\n");
    EXPECT_EQ(Output("ImageData"), "<-3003>");
  }
}

// Larger than 256 x 128 the terminal would get the image cut.
TEST_F(BitmapApiTest, ImagesBeyondTheTerminalsSizeAreRefused) {
  // 256 dots are 32 bytes a row, so 128 rows make 4096 bytes, or 8192 digits. White pixels invert
  // to 0.
  const std::string szLargest = Write("largest.bmp", BitmapFile(256, -128, 1, std::string(32 * 128, '\xff')));
  ASSERT_EQ(Convert(szLargest), ZEB_OK) << Output("ErrorInfo");
  EXPECT_EQ(Output("ImageData"), std::string(8192, '0'));
  EXPECT_EQ(Output("Size"), "4100");
  // One dot over in one direction only, so each limit is tested by itself. 257 dots take 33 bytes,
  // padded to 36; the height of -129 is reported as 129.
  const std::string szWide = Write("wide.bmp", BitmapFile(257, 1, 1, std::string(36, '\0')));
  const std::string szTall = Write("tall.bmp", BitmapFile(8, -129, 1, std::string(4 * 129, '\0')));
  const std::pair<std::string, std::string> cases[] = {
      {szWide, "Image Too Large. [" + szWide + "][257 x 1] > [256 x 128]"},
      {szTall, "Image Too Large. [" + szTall + "][8 x 129] > [256 x 128]"},
  };
  for (const auto& [szPath, szError] : cases) {
    SCOPED_TRACE(szPath);
    EXPECT_EQ(Convert(szPath), ZEB_ERR_GENERAL);
    EXPECT_EQ(Output("ErrorInfo"), szError + "\r\n");
    EXPECT_EQ(Output("ImageData"), "<-3003>");
  }
}

} // namespace
