/*
 * Checks the byte and text helpers: hex, check values, Base64, "#" escaping, masking and number
 * reading. Most tests walk a table of inputs with their expected results, and the encoders that
 * can be reversed are also run there and back over random data. The generators have fixed seeds,
 * so a failing round comes back on the next run. Where a function writes into a caller's buffer,
 * several tests fill that buffer with 0xEE first; the byte just after the reported count must
 * still hold it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "support/Encoders.h"

namespace {

std::string AsText(const SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Takes int so that character and hex constants can be listed without narrowing errors; each value
// is cut to its low eight bits.
SecureBytes Bytes(std::initializer_list<int> values) {
  SecureBytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// The generator comes by reference, so each call carries on the sequence and gives other bytes
// than the call before.
SecureBytes RandomBytes(std::mt19937& rng, std::size_t n) {
  SecureBytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

} // namespace

TEST(Ascii2HexTest, ConvertsPairsOrRejectsOddLengths) {
  struct Case {
    const char* szText;
    int iLength;
    int iResult;
    SecureBytes expected;
  } cases[] = {
      {"0a1B", 4, 2, Bytes({0x0A, 0x1B})},
      {"FFff00", 6, 3, Bytes({0xFF, 0xFF, 0x00})},
      {"9c", 2, 1, Bytes({0x9C})},
      {"", 0, 0, {}},
      {"abc", 3, ASCII2HEX_ERROR_LENGTH, {}},
      {"ab", -2, ASCII2HEX_ERROR_LENGTH, {}},
      {"0a1B", 3, ASCII2HEX_ERROR_LENGTH, {}}, // the given length counts, not the text's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szText);
    // Longer than any expected result (three bytes at most), so there is a marker byte left to
    // look at after the last one written.
    std::uint8_t byOut[8];
    std::memset(byOut, 0xEE, sizeof byOut);
    ASSERT_EQ(Ascii2Hex(c.szText, c.iLength, byOut), c.iResult);
    // The error code counts as zero bytes here, so on a refused length the very first byte of the
    // buffer must still be 0xEE.
    const std::size_t nWritten = c.iResult > 0 ? static_cast<std::size_t>(c.iResult) : 0;
    EXPECT_EQ(SecureBytes(byOut, byOut + nWritten), c.expected);
    EXPECT_EQ(byOut[nWritten], 0xEE) << "nothing written past the bytes, nothing at all on error";

    // Starts with three old bytes to show that the result replaces them: "9c" must leave one byte,
    // not four. On an error the content is left open and is not compared.
    SecureBytes out = Bytes({1, 2, 3});
    ASSERT_EQ(Ascii2Hex(c.szText, c.iLength, out), c.iResult);
    if (c.iResult >= 0) {
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(Ascii2HexTest, OtherCharactersAreNotRejected) {
  // Just the count is checked, four characters giving two bytes. What the bytes become for such
  // characters is not fixed by the test.
  std::uint8_t byOut[2];
  EXPECT_EQ(Ascii2Hex("zz1G", 4, byOut), 2);
}

TEST(HexTextTest, UpperCaseDigitsWithAndWithoutSeparator) {
  const std::uint8_t byData[] = {0x0A, 0xFF};
  EXPECT_EQ(AsText(HexText(byData, 2)), "0AFF");
  EXPECT_EQ(AsText(HexLogText(byData, 2)), "0A;FF;");
  EXPECT_EQ(AsText(HexText(byData, 0)), "");
  EXPECT_EQ(AsText(HexLogText(byData, 0)), "");

  // The forms that write into a buffer return the number of characters. The zero fill ends the
  // string for the comparison whether or not they write a terminator themselves.
  char szOut[16] = {};
  EXPECT_EQ(HexText(byData, 2, szOut), 4u);
  EXPECT_STREQ(szOut, "0AFF");
  EXPECT_EQ(HexLogText(byData, 2, szOut), 6u);
  EXPECT_STREQ(szOut, "0A;FF;");
}

TEST(HexTextTest, RoundTripThroughAscii2Hex) {
  std::mt19937 rng(20240611);
  // From a single byte up to 1536 bytes, which become 3072 digits.
  for (std::size_t n : {1u, 7u, 256u, 1536u}) {
    const SecureBytes data = RandomBytes(rng, n);
    const SecureBytes text = HexText(data.data(), data.size());
    ASSERT_EQ(text.size(), 2 * n);
    SecureBytes back;
    ASSERT_EQ(Ascii2Hex(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()), back),
              static_cast<int>(n));
    EXPECT_EQ(back, data);
  }
}

// The bytes are XORed and 0x20 is then set in the result. For 0x02 and 0x03 the XOR is 0x01,
// giving 0x21; no bytes at all give 0x20. For "abc" the XOR is 0x60, which has the bit already.
TEST(XorCheckTest, XorOfAllBytesWithBitFiveSet) {
  struct Case {
    std::string szData;
    std::uint8_t byCheck;
  } cases[] = {
      {"abc", 0x60},
      {"", 0x20},
      {std::string("\x02\x03", 2), 0x21},
      {std::string("\x40\x40", 2), 0x20},
      {std::string("D6\x03", 3), static_cast<std::uint8_t>(('D' ^ '6' ^ 0x03) | 0x20)},
  };
  for (const auto& c : cases) EXPECT_EQ(XorCheck(c.szData.data(), c.szData.size()), c.byCheck) << c.szData;
}

TEST(Crc16Test, UmtsCheckValuesStoredHighByteFirst) {
  struct Case {
    SecureBytes data;
    std::uint16_t uCrc;
  } cases[] = {
      {Bytes({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xFEE8},
      {Bytes({0x00, 0x0B, 0x01, 0x0E, 0x01, 0x31, 0x00, 0x00}), 0xE6B7},
      {Bytes({0x01}), 0x8005}, // table entry 1 is the polynomial
      {{}, 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc16(c.data.data(), c.data.size()), c.uCrc);
    // The CRC 0xFEE8 must lie in memory as 0xFE, 0xE8, whatever the byte order of the machine.
    std::uint8_t byStored[2];
    StoreCrc16(c.data.data(), c.data.size(), byStored);
    EXPECT_EQ(byStored[0], c.uCrc >> 8);
    EXPECT_EQ(byStored[1], c.uCrc & 0xFF);
  }
}

TEST(Base64Test, Rfc4648Vectors) {
  struct Case {
    const char* szPlain;
    const char* szEncoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szPlain);
    EXPECT_EQ(AsText(Base64Encode(c.szPlain, std::strlen(c.szPlain))), c.szEncoded);
    // The padding must not count as data: "Zg==" has to come back as one byte.
    EXPECT_EQ(AsText(Base64Decode(c.szEncoded, std::strlen(c.szEncoded))), c.szPlain);
  }
}

// Each started group of four counts as three bytes, less one for a missing or "=" third place and
// one for such a fourth place. "Zm9vYg" is two groups, 6 - 2 = 4; "Zg==Zm8=" is 6 - 2 - 1 = 3;
// "====" is 3 - 2 = 1.
TEST(Base64Test, DecodedCountAndLooseInput) {
  struct Case {
    const char* szText;
    std::size_t nCount;
  } cases[] = {
      {"Zm9vYg", 4},   // unpadded last group: the missing places count like "="
      {"Zm9vY", 4},    // a lone character: only the third and fourth places count
      {"Zm9v!!!!", 6}, // characters outside the alphabet are not rejected
      {"Zg==Zm8=", 3}, // "=" in third and fourth places count in every group
      {"====", 1},     // only the third and fourth places count
  };
  for (const auto& c : cases)
    EXPECT_EQ(Base64Decode(c.szText, std::strlen(c.szText)).size(), c.nCount) << c.szText;
  EXPECT_EQ(AsText(Base64Decode("Zm9vYg", 6)), "foob");
}

TEST(Base64Test, BinaryRoundTrip) {
  std::mt19937 rng(7);
  for (std::size_t n = 0; n < 40; ++n) {
    const SecureBytes data = RandomBytes(rng, n);
    const SecureBytes text = Base64Encode(data.data(), data.size());
    // Every started group of three bytes takes four characters: four bytes give (4 + 2) / 3 * 4 =
    // 8. Lengths 0 to 39 meet all three remainders many times.
    ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(Base64Decode(text.data(), text.size()), data) << n;
  }
}

TEST(SharpEscapeTest, EscapesControlBytesAndSharp) {
  const SecureBytes data = Bytes({0x02, 0x41, 0x23});
  std::uint8_t byOut[16];
  const std::size_t n = SharpEscape(data.data(), data.size(), byOut, sizeof byOut);
  // An escaped byte becomes "#" and the byte plus 0x40: 0x02 turns into "#B" and 0x23, the "#"
  // itself, into "#c". The 0x41 between them stays as it is.
  EXPECT_EQ(std::string(byOut, byOut + n), "#BA#c");
  std::uint8_t byBack[16];
  const std::size_t nBack = SharpUnescape(byOut, n, byBack, sizeof byBack);
  EXPECT_EQ(SecureBytes(byBack, byBack + nBack), data);
}

// A new byte is begun only while the count is below the capacity minus one, whether it needs one
// place or two. With capacity 4 a pair begun at 2 still fits; with capacity 3 the output ends at
// 2. Capacity 0 must also give nothing, although 0 minus one wraps round in std::size_t.
TEST(SharpEscapeTest, CapacityRules) {
  struct Case {
    std::string szIn;
    std::size_t nCapacity;
    std::string szOut;
  } cases[] = {
      {"ABC", 3, "AB"}, // stops below capacity minus one
      {"ABC", 4, "ABC"},
      {std::string("\x02\x02\x02", 3), 4, "#B#B"}, // a pair begun at 2 completes to 4
      {std::string("\x02\x02\x02", 3), 3, "#B"},
      {std::string("A\x02", 2), 2, "A"},
      {std::string("\x02", 1), 2, "#B"}, // a pair may fill the capacity
      {"#", 1, ""},
      {"#", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szIn + " / " + std::to_string(c.nCapacity));
    std::uint8_t byOut[8];
    std::memset(byOut, 0xEE, sizeof byOut);
    const std::size_t n = SharpEscape(c.szIn.data(), c.szIn.size(), byOut, c.nCapacity);
    EXPECT_EQ(std::string(byOut, byOut + n), c.szOut);
    EXPECT_EQ(byOut[n], 0xEE);
  }
}

// The byte after "#" loses its 0x40 bit by masking, not by subtraction: "a" (0x61) gives 0x21,
// while "#" (0x23) has no such bit and stays 0x23. Control bytes that stand unescaped are passed
// through.
TEST(SharpEscapeTest, UnescapeRules) {
  struct Case {
    std::string szIn;
    std::size_t nCapacity;
    SecureBytes expected;
  } cases[] = {
      {"#BA#c", 2, Bytes({0x02, 0x41})}, // stops at the capacity
      {"#BA#c", 0, {}},
      {"#a#z", 8, Bytes({0x21, 0x3A})}, // any byte after "#" is masked
      {"##", 8, Bytes({0x23})},
      {"A#", 8, Bytes({'A'})}, // a "#" with nothing after it is dropped
      {std::string("x\x01y", 3), 8, Bytes({'x', 0x01, 'y'})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szIn);
    std::uint8_t byOut[8];
    std::memset(byOut, 0xEE, sizeof byOut);
    const std::size_t n = SharpUnescape(c.szIn.data(), c.szIn.size(), byOut, c.nCapacity);
    EXPECT_EQ(SecureBytes(byOut, byOut + n), c.expected);
    EXPECT_EQ(byOut[n], 0xEE);
  }
}

TEST(SharpEscapeTest, RandomRoundTripLeavesNoControlBytes) {
  std::mt19937 rng(11);
  for (int iRun = 0; iRun < 50; ++iRun) {
    const SecureBytes data = RandomBytes(rng, 1 + rng() % 300);
    // Room for every byte to become a pair, and one more, so that the capacity rule cannot cut the
    // output short.
    SecureBytes escaped(2 * data.size() + 1);
    const std::size_t n = SharpEscape(data.data(), data.size(), escaped.data(), escaped.size());
    escaped.resize(n);
    for (std::uint8_t b : escaped) ASSERT_GE(b, 0x20);
    SecureBytes back(data.size());
    ASSERT_EQ(SharpUnescape(escaped.data(), escaped.size(), back.data(), back.size()), data.size());
    EXPECT_EQ(back, data);
  }
}

// For a "=" at position p, the ten places from p - 14 and the twenty after it are masked, if all
// of them lie in the text. With p = 16 that is 2 to 11 and 17 to 36, so 37 characters are needed.
// With p = 13 the first place would be -1, and nothing is masked.
TEST(MaskCardDataTest, MasksAroundEverySeparatorInRange) {
  struct Case {
    std::string szIn;
    std::string szOut;
  } cases[] = {
      // 37-character track, "=" at 16: the first 2 and the 4 before "=" stay.
      {"9410123456789012=25121010000000000000", "94**********9012=********************"},
      // "=" at 14, the first position that counts.
      {"94101234567890=2512101000000000000000", "**********7890=********************00"},
      // "=" at 13: too early.
      {"9410123456789=25121010000000000000000", "9410123456789=25121010000000000000000"},
      // 36 characters, "=" at 16: the last masked place would lie outside.
      {"9410123456789012=2512101000000000000", "9410123456789012=2512101000000000000"},
      {"", ""},
      {"no separator at all in this text, none whatsoever",
       "no separator at all in this text, none whatsoever"},
  };
  for (const auto& c : cases) {
    std::string szText = c.szIn;
    MaskCardData(szText.data(), szText.size());
    EXPECT_EQ(szText, c.szOut);
  }
}

TEST(MaskCardDataTest, TwoTracksInOneFrame) {
  const std::string szTrack = "9410123456789012=25121010000000000000";
  // The separator is a literal of its own, since digits written straight after \x1C would be read
  // as part of the escape. The first track lies at 2 to 38 and its masking ends at 18 + 20 = 38,
  // just before the separator.
  std::string szFrame = "D6" + szTrack + "\x1C" + szTrack;
  MaskCardData(szFrame.data(), szFrame.size());
  const std::string szMasked = "94**********9012=********************";
  EXPECT_EQ(szFrame, "D6" + szMasked + "\x1C" + szMasked);
}

TEST(TextHelpersTest, ForwardSlashesAndDigitCount) {
  EXPECT_EQ(ToForwardSlashes("C:\\ZEB_Module\\SignImage.bmp"), "C:/ZEB_Module/SignImage.bmp");
  EXPECT_EQ(ToForwardSlashes("a/b"), "a/b");

  // The sign is not counted. INT32_MIN is the hard case: its positive value does not fit in 32
  // bits, so it cannot simply be negated in that type.
  struct Case {
    std::int32_t iValue;
    int iDigits;
  } cases[] = {{0, 1},     {9, 1},      {10, 2},         {-10, 2},       {-1, 1},
               {99999, 5}, {100000, 6}, {INT32_MAX, 10}, {INT32_MIN, 10}};
  for (const auto& c : cases) EXPECT_EQ(DigitCount(c.iValue), c.iDigits) << c.iValue;
}

// A character that is not a digit ends the run and the count starts again. In "9409-1512345678"
// the first run has four digits and stays whole; the second has ten and loses its last four.
TEST(MaskDigitRunsTest, DigitsBeyondSixOfARunAreHidden) {
  const struct {
    const char* szText;
    const char* szMasked;
  } cases[] = {
      {"4111111111111111", "411111**********"},
      {"Input[123456]", "Input[123456]"},
      {"1234567 and 7654321", "123456* and 765432*"},
      {"9409-1512345678=99", "9409-151234****=99"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskedText(c.szText), c.szMasked) << c.szText;
  // A run carries over from the piece before.
  std::string szPiece = "12345";
  // Three digits of the run have already gone by, so three more may be seen and the last two are
  // hidden. The count then stands at 3 + 5 = 8, hidden digits included, ready for the next piece.
  std::size_t nRun = 3;
  MaskDigitRuns(szPiece.data(), szPiece.size(), nRun);
  EXPECT_EQ(szPiece, "123**");
  EXPECT_EQ(nRun, 8u);
}

// The whole text must be a number, without blanks or trailing characters. 4294976896 would wrap to
// 9600 in 32 bits and seem valid, and the twenty-digit number does not even fit in 64 bits.
TEST(ReadDecimalInRangeTest, OnlyWholeNumbersInTheRange) {
  const struct {
    const char* szText;
    bool bRead;
    std::int64_t iValue;
  } cases[] = {
      {"60000", true, 60000},
      {"+7", true, 7},
      {"-1", false, 0},
      {"0", false, 0},
      {"abc", false, 0},
      {"1x", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"4294976896", false, 0},
      {"99999999999999999999", false, 0},
      {"4294967295", true, 4294967295LL},
  };
  for (const auto& c : cases) {
    // Set to 0 in each round, because a refused text must leave the value as it was.
    std::int64_t iValue = 0;
    EXPECT_EQ(ReadDecimalInRange(c.szText, 1, 4294967295LL, iValue), c.bRead) << c.szText;
    EXPECT_EQ(iValue, c.iValue) << c.szText;
  }
  std::int64_t iValue = 0;
  EXPECT_TRUE(ReadDecimalInRange("-2147483648", INT32_MIN, INT32_MAX, iValue));
  EXPECT_EQ(iValue, INT32_MIN);
}
