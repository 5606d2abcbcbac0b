/*
 * Checks the MD5, SEED, DES and RSA code in two ways: against fixed answers written into the
 * tests, and against the openssl command run on the same bytes. In the second way a test draws
 * data from a generator with a fixed seed, writes it to its folder, runs openssl there, reads the
 * result file back and compares it with what the code under test gives. RSA keys come from openssl
 * itself: its printed key text is parsed into an SRsaPublicKey, so a key has to be made before
 * anything is encrypted or undone with it. Results are mostly compared as hexadecimal text, which
 * makes a mismatch readable in the test output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "support/Cipher_DES.h"
#include "support/Cipher_MD5.h"
#include "support/Cipher_RSA.h"
#include "support/Cipher_SEED.h"
#include "support/Encoders.h"

namespace {

SecureBytes FromHex(const std::string& szHex) {
  SecureBytes bytes;
  Ascii2Hex(szHex.data(), static_cast<int>(szHex.size()), bytes);
  return bytes;
}

// Tests compare this text with literals in capital letters, so the digits from HexText have to be
// capitals too.
std::string ToHex(const void* pData, std::size_t nSize) {
  const SecureBytes text = HexText(pData, nSize);
  return std::string(text.begin(), text.end());
}

std::string ToHex(const SecureBytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

// Takes the low eight bits of one draw for each byte. With a fixed seed the data is the same on
// each run, but changing one size or the order of calls shifts all the data drawn after it.
SecureBytes RandomBytes(std::mt19937& rng, std::size_t n) {
  SecureBytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// Runs the machine's openssl in the test's own folder.
class OpenSslTest : public zebtest::ModuleFolderTest {
protected:
  // No separator is added here, so m_szFolder has to end with one.
  std::string Path(const std::string& szName) const { return m_szFolder + szName; }

  // Binary mode keeps each byte as it is, and truncation matters because tests reuse names such as
  // "data.bin" for data of different lengths: a shorter input must not keep the tail of a longer
  // one.
  void WriteFile(const std::string& szName, const SecureBytes& data) const {
    std::ofstream out(Path(szName), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }

  SecureBytes ReadFile(const std::string& szName) const {
    const std::string szText = zebtest::ReadText(Path(szName));
    return SecureBytes(szText.begin(), szText.end());
  }

  // The arguments after "openssl"; its standard output lands in "openssl.out".
  ::testing::AssertionResult OpenSsl(const std::string& szArgs) const {
    // The cd lets szArgs use plain file names, and the quotes keep a folder name with spaces in
    // one piece. Both output files are overwritten by each call, so Output() has to be read before
    // the next command runs.
    const std::string szCommand =
        "cd '" + m_szFolder + "' && openssl " + szArgs + " >openssl.out 2>openssl.err";
    // A failed cd also gives a status other than zero, because && passes it on.
    const int iStatus = std::system(szCommand.c_str());
    if (iStatus == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "openssl " << szArgs << " failed (status " << iStatus
                                         << "): " << zebtest::ReadText(Path("openssl.err"));
  }

  std::string Output() const { return zebtest::ReadText(Path("openssl.out")); }

  ::testing::AssertionResult LegacyProvider() const {
    // Two things must hold: the command succeeds and its listing names the provider. If only the
    // listing falls short, result carries no message and the text below stands alone.
    auto result = OpenSsl("list -providers -provider legacy");
    if (result && Output().find("legacy") != std::string::npos) return result;
    return ::testing::AssertionFailure()
           << "the openssl legacy provider (SEED, DES) is not available; install openssl with its "
              "legacy module (Debian: openssl, libssl3). "
           << result.message();
  }
};

// Naming a provider on the command line stops openssl from loading the default one by itself, so
// both are named. The leading space lets the text be appended straight to the arguments.
constexpr const char* kLegacy = " -provider legacy -provider default";

} // namespace

// ---------------------------------------------------------------- MD5

TEST(MD5Test, Rfc1321TestSuite) {
  // The lengths matter as well as the texts: 0 bytes is the empty message, 62 bytes leave no room
  // for the padding in the first 64-byte block, and 80 bytes fill one block and part of a second.
  struct Case {
    const char* szText;
    const char* szDigest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) {
    std::uint8_t byDigest[MD5_DIGEST_SIZE];
    MD5Digest(c.szText, std::strlen(c.szText), byDigest);
    EXPECT_EQ(ToHex(byDigest, sizeof byDigest), c.szDigest) << c.szText;
  }
}

// One CMD5 object is used for 20 runs, each cutting the same 1000 bytes differently, and each must
// give the digest of the one-shot call. This shows that neither the cuts nor an earlier run leaves
// a trace in the result.
TEST(MD5Test, PiecewiseUpdatesAndReuseAfterFinal) {
  std::mt19937 rng(5);
  const SecureBytes data = RandomBytes(rng, 1000);
  std::uint8_t byWhole[MD5_DIGEST_SIZE];
  MD5Digest(data.data(), data.size(), byWhole);

  CMD5 md5;
  for (int iRun = 0; iRun < 20; ++iRun) {
    // Final ended the previous message, so each run starts a new one here.
    md5.Init();
    for (std::size_t nDone = 0; nDone < data.size();) {
      // Pieces are 0 to 129 bytes long: empty updates, pieces inside one block and pieces that
      // span more than one 64-byte block all occur. The minimum stops the last piece at the end of
      // the data.
      const std::size_t nPiece = std::min<std::size_t>(rng() % 130, data.size() - nDone);
      md5.Update(data.data() + nDone, nPiece);
      nDone += nPiece;
    }
    std::uint8_t byPieces[MD5_DIGEST_SIZE];
    md5.Final(byPieces);
    ASSERT_EQ(ToHex(byPieces, 16), ToHex(byWhole, 16)) << "run " << iRun;
  }
}

TEST_F(OpenSslTest, MD5MatchesOpenSslAroundBlockBoundaries) {
  std::mt19937 rng(55);
  // MD5 appends one marker byte and an eight-byte length. 55 + 9 = 64 still fits one block while
  // 56 needs a second; likewise 119 + 9 = 128 fits two blocks and 120 needs a third. 4099 leaves 3
  // bytes after 64 whole blocks.
  for (std::size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 4099u}) {
    const SecureBytes data = RandomBytes(rng, n);
    WriteFile("data.bin", data);
    // With -binary the file holds the 16 raw bytes of the digest instead of a line of text.
    ASSERT_TRUE(OpenSsl("dgst -md5 -binary -out digest.bin data.bin"));
    std::uint8_t byDigest[MD5_DIGEST_SIZE];
    MD5Digest(data.data(), data.size(), byDigest);
    EXPECT_EQ(ToHex(byDigest, 16), ToHex(ReadFile("digest.bin"))) << n << " bytes";
  }
}

// ---------------------------------------------------------------- SEED

TEST(SeedTest, Rfc4269BlockVectors) {
  struct Case {
    const char* szKey;
    const char* szPlain;
    const char* szCipher;
  } cases[] = {
      {"00000000000000000000000000000000", "000102030405060708090A0B0C0D0E0F",
       "5EBAC6E0054E166819AFF1CC6D346CDB"},
      {"000102030405060708090A0B0C0D0E0F", "00000000000000000000000000000000",
       "C11F22F20140505084483597E4370F43"},
      {"4706480851E61BE85D74BFB3FD956185", "83A2F8A288641FB9A4E9A5CC2F131C7D",
       "EE54D13EBCAE706D226BC3142CD40D4A"},
      {"28DBC3BC49FFD87DCFA509B11D422BE7", "B41E6BE2EBA84A148E2EED84593C5EC7",
       "9B9B7BFCD1813CB95D0B3618F40F5122"},
  };
  for (const auto& c : cases) {
    // The temporary from FromHex lives until the end of this statement, so its pointer is good
    // only while the constructor runs.
    const CSeedKey key(FromHex(c.szKey).data());
    SecureBytes block = FromHex(c.szPlain);
    std::uint8_t byOut[SEED_BLOCK_SIZE];
    key.EncryptBlock(block.data(), byOut);
    EXPECT_EQ(ToHex(byOut, 16), c.szCipher);
    // Input and output are the same buffer here, which the block functions must allow, unlike
    // CSeedCipher::Process, which refuses it.
    key.DecryptBlock(byOut, byOut); // in place
    EXPECT_EQ(ToHex(byOut, 16), c.szPlain);
  }
}

TEST(SeedTest, ArgumentErrors) {
  const std::uint8_t byKey[16] = {1};
  std::uint8_t byBuffer[64] = {};
  std::size_t nOut = 0;
  // The first three rows have a mode out of range. In the last two the mode is CBC, which is
  // valid, so the refusal has to come from the padding value.
  struct InitCase {
    int iMode;
    int iPadding;
  } initCases[] = {{0, 1}, {5, 1}, {-1, 2}, {SEED_MODE_CBC, 0}, {SEED_MODE_CBC, 3}};
  for (const auto& c : initCases) {
    CSeedCipher cipher;
    EXPECT_EQ(cipher.Init(c.iMode, c.iPadding, true, byKey, nullptr), SEED_ERROR_ARGUMENT) << c.iMode;
    // A refused Init must leave the object unusable, so that a caller who ignores the error gets
    // no output.
    EXPECT_EQ(cipher.Process(byBuffer, 16, byBuffer + 16, &nOut), SEED_ERROR_ARGUMENT) << "not initialised";
  }

  CSeedCipher cipher;
  EXPECT_EQ(cipher.Init(SEED_MODE_CBC, SEED_PADDING_PKCS7, true, nullptr, nullptr), SEED_ERROR_ARGUMENT);
  // A missing key is an error, but a missing initial vector is accepted, even in CBC mode.
  ASSERT_EQ(cipher.Init(SEED_MODE_CBC, SEED_PADDING_PKCS7, true, byKey, nullptr), SEED_OK);
  EXPECT_EQ(cipher.Process(byBuffer, 16, byBuffer, &nOut), SEED_ERROR_ARGUMENT) << "same buffers";
  EXPECT_EQ(cipher.Process(byBuffer, 16, byBuffer + 16, nullptr), SEED_ERROR_ARGUMENT);
  // The buffer is used in separate parts: input in bytes 0 to 15, the output of Process from 16
  // and that of Close from 32. The whole input block comes out at once, and Close then adds a full
  // block of padding, because 16 bytes of text already end on a block boundary.
  ASSERT_EQ(cipher.Process(byBuffer, 16, byBuffer + 16, &nOut), SEED_OK);
  EXPECT_EQ(nOut, 16u);
  ASSERT_EQ(cipher.Close(byBuffer + 32, &nOut), SEED_OK);
  EXPECT_EQ(nOut, 16u);
  // Close ends the use of the object, so both further calls must be refused.
  EXPECT_EQ(cipher.Process(byBuffer, 16, byBuffer + 16, &nOut), SEED_ERROR_ARGUMENT) << "after close";
  EXPECT_EQ(cipher.Close(byBuffer, &nOut), SEED_ERROR_ARGUMENT) << "closed twice";
}

TEST(SeedTest, Pkcs7PaddingSizes) {
  const std::uint8_t byKey[16] = {9, 8, 7};
  const std::uint8_t byIV[16] = {1, 2, 3};
  std::mt19937 rng(3);
  // Padding adds 1 to 16 bytes, never none, so the size is (n / 16 + 1) * 16: 15 bytes give 16, 16
  // give 32 and 4096 give 4112. The same sizes are expected in all the modes looped over, OFB and
  // CFB included.
  struct Case {
    std::size_t nPlain;
    std::size_t nCipher;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {32, 48}, {33, 48}, {4096, 4112}};
  // The loop counts through the modes, so it needs their constants to be consecutive numbers from
  // ECB to CFB.
  for (int iMode = SEED_MODE_ECB; iMode <= SEED_MODE_CFB; ++iMode)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << iMode << ", " << c.nPlain << " bytes");
      const SecureBytes plain = RandomBytes(rng, c.nPlain);
      SecureBytes cipher, back;
      ASSERT_EQ(SeedCrypt(iMode, SEED_PADDING_PKCS7, true, byKey, byIV, plain.data(), plain.size(), cipher),
                0);
      EXPECT_EQ(cipher.size(), c.nCipher);
      ASSERT_EQ(SeedCrypt(iMode, SEED_PADDING_PKCS7, false, byKey, byIV, cipher.data(), cipher.size(), back),
                0);
      EXPECT_EQ(back, plain);
    }
}

// Each text is encrypted without padding and then decrypted with PKCS7, which lets the test choose
// exactly which padding bytes the decryption finds.
TEST(SeedTest, BadPaddingOnDecryption) {
  const std::uint8_t byKey[16] = {0x42};
  const std::uint8_t byIV[16] = {0x24};
  // These are 14 bytes, so each row adds the last two bytes of a 16-byte block.
  const std::string szBlock = "00112233445566778899AABBCCDD";
  // A count byte of 00 is not a valid count, and 11 means 17, more than a block holds. The valid
  // counts 1, 2 and 16 are taken off a text of 32 bytes, which leaves 31, 30 and 16.
  struct Case {
    std::string szLastBytes; // plain text, hexadecimal, before encryption without padding
    int iResult;
    std::size_t nPlain;
  } cases[] = {
      {szBlock + "EE00", SEED_ERROR_PADDING, 0},
      {szBlock + "EE11", SEED_ERROR_PADDING, 0},
      {szBlock + "0302", SEED_ERROR_PADDING, 0},                   // count byte 2, previous byte not 2
      {"0F101010101010101010101010101010", SEED_ERROR_PADDING, 0}, // 16 claimed, one differs
      {szBlock + "0303", SEED_ERROR_PADDING, 0},                   // 3 claimed, only 2 match
      {szBlock + "EE01", SEED_OK, 31},
      {szBlock + "0202", SEED_OK, 30},
      {std::string(32, '1') + "10101010101010101010101010101010", SEED_OK, 16},
  };
  for (int iMode = SEED_MODE_ECB; iMode <= SEED_MODE_CFB; ++iMode)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << iMode << ", " << c.szLastBytes);
      SecureBytes plain = FromHex(c.szLastBytes);
      // One-block texts get a block of 0x77 in front, so the padding is checked in the second
      // block. The last row already has two blocks and stays as it is.
      if (plain.size() == 16) plain.insert(plain.begin(), 16, 0x77);
      // The one byte in back is there on purpose: the size check below then shows that a failed
      // decryption empties the output and does not leave old content.
      SecureBytes cipher, back = FromHex("AA");
      ASSERT_EQ(SeedCrypt(iMode, SEED_PADDING_NONE, true, byKey, byIV, plain.data(), plain.size(), cipher),
                0);
      EXPECT_EQ(SeedCrypt(iMode, SEED_PADDING_PKCS7, false, byKey, byIV, cipher.data(), cipher.size(), back),
                c.iResult);
      EXPECT_EQ(back.size(), c.nPlain);
      if (c.iResult == SEED_OK) {
        EXPECT_EQ(SecureBytes(plain.begin(), plain.begin() + c.nPlain), back);
      }
    }
}

// Padded cipher text has at least one whole block, so 0 bytes are as wrong as 17 or 47. The error
// must be the padding one, not SEED_ERROR_DATA_LEFT.
TEST(SeedTest, CipherTextNotInWholeBlocksHasBadPadding) {
  const std::uint8_t byKey[16] = {};
  for (std::size_t n : {0u, 1u, 15u, 17u, 47u}) {
    SecureBytes cipher(n, 0x5C), back;
    EXPECT_EQ(SeedCrypt(SEED_MODE_CBC, SEED_PADDING_PKCS7, false, byKey, nullptr, cipher.data(), n, back),
              SEED_ERROR_PADDING)
        << n;
  }
}

// ECB and CBC work on whole blocks, so without padding a remainder is reported in both directions.
// OFB and CFB take any length and keep it: 17 bytes in, 17 bytes out.
TEST(SeedTest, LeftoverWithoutPadding) {
  const std::uint8_t byKey[16] = {7};
  const std::uint8_t byIV[16] = {8};
  std::mt19937 rng(17);
  struct Case {
    int iMode;
    int iResult;
  } cases[] = {{SEED_MODE_ECB, SEED_ERROR_DATA_LEFT},
               {SEED_MODE_CBC, SEED_ERROR_DATA_LEFT},
               {SEED_MODE_OFB, SEED_OK},
               {SEED_MODE_CFB, SEED_OK}};
  for (const auto& c : cases)
    for (std::size_t n : {1u, 17u, 45u}) {
      SCOPED_TRACE(testing::Message() << "mode " << c.iMode << ", " << n << " bytes");
      const SecureBytes plain = RandomBytes(rng, n);
      SecureBytes cipher, back;
      // The random bytes serve as input for both directions. That works because without padding
      // the decryption has no content to check.
      for (bool bEncrypt : {true, false})
        EXPECT_EQ(SeedCrypt(c.iMode, SEED_PADDING_NONE, bEncrypt, byKey, byIV, plain.data(), n, cipher),
                  c.iResult);
      if (c.iResult != SEED_OK) continue;
      // The last call in the loop above was a decryption, so the text is encrypted again before
      // the round trip is checked.
      ASSERT_EQ(SeedCrypt(c.iMode, SEED_PADDING_NONE, true, byKey, byIV, plain.data(), n, cipher), SEED_OK);
      EXPECT_EQ(cipher.size(), n);
      ASSERT_EQ(SeedCrypt(c.iMode, SEED_PADDING_NONE, false, byKey, byIV, cipher.data(), n, back), SEED_OK);
      EXPECT_EQ(back, plain);
    }
}

// The one-shot SeedCrypt result is the reference. The same data then goes through CSeedCipher in
// random pieces, in both directions, and must come out identical, whatever the cuts do to the
// bytes held between calls.
TEST(SeedTest, PiecewiseFeedingEqualsOneShot) {
  std::mt19937 rng(2024);
  const std::uint8_t byKey[16] = {0x10, 0x20, 0x30};
  const std::uint8_t byIV[16] = {0xA0, 0xB0};
  for (int iMode = SEED_MODE_ECB; iMode <= SEED_MODE_CFB; ++iMode)
    for (int iPadding : {SEED_PADDING_NONE, SEED_PADDING_PKCS7})
      for (int iRun = 0; iRun < 10; ++iRun) {
        std::size_t n = rng() % 600;
        // Without padding, ECB and CBC need whole blocks, so 599 bytes become 592. The comparison
        // relies on these two modes having the lowest numbers.
        if (iPadding == SEED_PADDING_NONE && iMode <= SEED_MODE_CBC) n -= n % 16;
        const SecureBytes plain = RandomBytes(rng, n);
        SecureBytes cipher;
        ASSERT_EQ(SeedCrypt(iMode, iPadding, true, byKey, byIV, plain.data(), n, cipher), SEED_OK);
        for (bool bEncrypt : {true, false}) {
          SCOPED_TRACE(testing::Message() << "mode " << iMode << ", padding " << iPadding << ", encrypt "
                                          << bEncrypt << ", " << n << " bytes");
          // The reference pair is swapped for decryption, so one loop body serves both directions.
          const SecureBytes& in = bEncrypt ? plain : cipher;
          const SecureBytes& expected = bEncrypt ? cipher : plain;
          CSeedCipher seed;
          ASSERT_EQ(seed.Init(iMode, iPadding, bEncrypt, byKey, byIV), SEED_OK);
          // Encryption with padding can add up to one block, hence the extra room.
          SecureBytes out(in.size() + SEED_BLOCK_SIZE);
          std::size_t nOut = 0, nDone = 0;
          while (nDone < in.size()) {
            // Pieces of 0 to 128 bytes, the size the session decryption uses.
            const std::size_t nPiece = std::min<std::size_t>(rng() % 129, in.size() - nDone);
            std::size_t nWritten = 0;
            ASSERT_EQ(seed.Process(in.data() + nDone, nPiece, out.data() + nOut, &nWritten), SEED_OK);
            // Process may write at most the whole blocks in the piece plus 16 bytes, which allows
            // for input held back earlier: a piece of 0 or 15 bytes allows 16, one of 16 allows 32
            // and one of 128 allows 144. Callers can size their output buffers by this rule.
            ASSERT_LE(nWritten, (nPiece + SEED_BLOCK_SIZE) / SEED_BLOCK_SIZE * SEED_BLOCK_SIZE);
            nDone += nPiece;
            nOut += nWritten;
          }
          std::size_t nLast = 0;
          // Close writes what is still due right behind the earlier output. Only then is the total
          // length known, so out is cut to size afterwards.
          ASSERT_EQ(seed.Close(out.data() + nOut, &nLast), SEED_OK);
          out.resize(nOut + nLast);
          EXPECT_EQ(out, expected);
        }
      }
}

TEST_F(OpenSslTest, SeedModesMatchOpenSsl) {
  ASSERT_TRUE(LegacyProvider());
  std::mt19937 rng(99);
  // The openssl enc command applies PKCS7 padding by default to CBC and ECB, and none to OFB and
  // CFB. The padding column has to follow that, or the cipher texts would differ in length.
  struct Case {
    int iMode;
    int iPadding;
    const char* szCipher;
  } cases[] = {
      {SEED_MODE_CBC, SEED_PADDING_PKCS7, "seed-cbc"},
      {SEED_MODE_ECB, SEED_PADDING_PKCS7, "seed-ecb"},
      {SEED_MODE_OFB, SEED_PADDING_NONE, "seed-ofb"},
      {SEED_MODE_CFB, SEED_PADDING_NONE, "seed-cfb"},
  };
  for (const auto& c : cases)
    for (std::size_t n : {1u, 15u, 16u, 17u, 42u, 333u, 4096u}) {
      SCOPED_TRACE(testing::Message() << c.szCipher << ", " << n << " bytes");
      const SecureBytes key = RandomBytes(rng, 16), iv = RandomBytes(rng, 16), plain = RandomBytes(rng, n);
      WriteFile("plain.bin", plain);
      // The -K option takes the key itself in hexadecimal, so no password derivation comes between
      // the two sides.
      std::string szArgs =
          std::string("enc -") + c.szCipher + " -K " + ToHex(key) + " -in plain.bin -out cipher.bin";
      // ECB uses no initial vector, so openssl is not given one. SeedCrypt still receives it and
      // must ignore it for the results to match.
      if (c.iMode != SEED_MODE_ECB) szArgs += " -iv " + ToHex(iv);
      ASSERT_TRUE(OpenSsl(szArgs + kLegacy));
      const SecureBytes theirs = ReadFile("cipher.bin");
      SecureBytes ours, back;
      ASSERT_EQ(SeedCrypt(c.iMode, c.iPadding, true, key.data(), iv.data(), plain.data(), n, ours), SEED_OK);
      EXPECT_EQ(ToHex(ours), ToHex(theirs));
      // Decrypting openssl's own file checks this direction independently of our encryption.
      ASSERT_EQ(
          SeedCrypt(c.iMode, c.iPadding, false, key.data(), iv.data(), theirs.data(), theirs.size(), back),
          SEED_OK);
      EXPECT_EQ(back, plain);
    }
}

// ---------------------------------------------------------------- DES

TEST(DesTest, KnownAnswers) {
  // The lowest bit of each key byte is parity and takes no part in the encryption, so the keys
  // 0101... and 0000... must give the same cipher text for the same block.
  struct Case {
    const char* szKey;
    const char* szPlain;
    const char* szCipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"}, // "Now is t"
      {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"}, // "he time "
      {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"}, // "for all "
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
      {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
      {"0000000000000000", "8000000000000000", "95F8A5E5DD31D900"}, // parity bits ignored
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szKey);
    const CDesKey key(FromHex(c.szKey).data());
    std::uint8_t byBlock[DES_BLOCK_SIZE];
    std::memcpy(byBlock, FromHex(c.szPlain).data(), DES_BLOCK_SIZE);
    // Both calls work in place, and the decryption starts from the cipher text just checked.
    key.EncryptBlock(byBlock, byBlock);
    EXPECT_EQ(ToHex(byBlock, 8), c.szCipher);
    key.DecryptBlock(byBlock, byBlock);
    EXPECT_EQ(ToHex(byBlock, 8), c.szPlain);
  }
}

TEST_F(OpenSslTest, DesEcbMatchesOpenSsl) {
  ASSERT_TRUE(LegacyProvider());
  std::mt19937 rng(46);
  for (int iRun = 0; iRun < 8; ++iRun) {
    const SecureBytes keyBytes = RandomBytes(rng, 8);
    // The size is 1 to 192 whole blocks, 8 to 1536 bytes, because nothing is padded here.
    const SecureBytes data = RandomBytes(rng, 8 * (1 + rng() % 192));
    const CDesKey key(keyBytes.data());
    WriteFile("data.bin", data);
    // Any 8-byte block is valid input in either direction, so the same random file is used for
    // encryption and decryption. The keys are random as well, so their parity bits are arbitrary.
    for (bool bEncrypt : {true, false}) {
      SCOPED_TRACE(testing::Message() << "key " << ToHex(keyBytes) << ", encrypt " << bEncrypt);
      ASSERT_TRUE(OpenSsl("enc -des-ecb -nopad" + std::string(bEncrypt ? "" : " -d") + " -K " +
                          ToHex(keyBytes) + " -in data.bin -out out.bin" + kLegacy));
      SecureBytes ours(data.size());
      // In ECB mode no block depends on another, so single block calls in a row equal openssl's
      // result for the whole file.
      for (std::size_t i = 0; i < data.size(); i += DES_BLOCK_SIZE)
        bEncrypt ? key.EncryptBlock(data.data() + i, ours.data() + i)
                 : key.DecryptBlock(data.data() + i, ours.data() + i);
      EXPECT_EQ(ToHex(ours), ToHex(ReadFile("out.bin")));
    }
  }
}

// ---------------------------------------------------------------- RSA

namespace {

// Writes a big-endian number into the last bytes of the fixed-size field and fills the front with
// zeros. An odd digit count gets a leading zero first: "10001" becomes 01 00 01 in the last three
// bytes. The function returns void because the fatal assertion needs that.
void RightAligned(std::string szHex, std::uint8_t* pOut) {
  if (szHex.size() % 2 != 0) szHex.insert(szHex.begin(), '0');
  const SecureBytes bytes = FromHex(szHex);
  ASSERT_LE(bytes.size(), RSA_NUMBER_SIZE);
  std::memset(pOut, 0, RSA_NUMBER_SIZE);
  std::memcpy(pOut + RSA_NUMBER_SIZE - bytes.size(), bytes.data(), bytes.size());
}

// The hexadecimal digits of a "name:" block of openssl's key text.
std::string TextBlockHex(const std::string& szText, const std::string& szName, const std::string& szNext) {
  // The colon and line break tell the block heading from other uses of the name, and the copying
  // below starts after these two characters.
  const std::size_t nBegin = szText.find(szName + ":\n");
  const std::size_t nEnd = szText.find(szNext + ":", nBegin);
  // Digits are picked out from between the colons, spaces and line breaks. The range must stop
  // before the next heading, whose letters could count as hexadecimal digits. Leading 00 bytes are
  // dropped because openssl prints one when the top bit is set, and a 1024-bit modulus would then
  // be 129 bytes and not fit.
  std::string szHex;
  for (std::size_t i = nBegin + szName.size() + 2; i < nEnd; ++i)
    if (std::isxdigit(static_cast<unsigned char>(szText[i]))) szHex += szText[i];
  while (szHex.size() > 2 && szHex.starts_with("00")) szHex.erase(0, 2);
  return szHex;
}

// Reports failure and leaves the buffer untouched.
bool FailingRandom(void*, std::size_t) { return false; }

// Sets the first two bytes, high byte first, and leaves the rest: 0x0001 gives 00 01.
void StoreTop(int iTop, std::uint8_t* pModulus) {
  pModulus[0] = static_cast<std::uint8_t>(iTop >> 8);
  pModulus[1] = static_cast<std::uint8_t>(iTop);
}

// Reports success but gives no byte usable as padding, so the encryption has to give up at some
// point instead of drawing forever.
bool ZeroRandom(void* p, std::size_t n) {
  std::memset(p, 0, n);
  return true;
}

// Every other byte zero, the rest 0x5A.
bool SparseRandom(void* p, std::size_t n) {
  auto* pBytes = static_cast<std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) pBytes[i] = i % 2 ? 0x00 : 0x5A;
  return true;
}

// Adds RSA keys to the openssl fixture. MakeKey has to run first: it writes key.pem and pub.pem,
// which RawOperation reads, and fills the two members below.
class RsaOpenSslTest : public OpenSslTest {
protected:
  // A fresh key of the given size; fills the public key and, from the private
  // key, the exponent d.
  void MakeKey(int iBits) {
    ASSERT_TRUE(OpenSsl("genrsa -out key.pem " + std::to_string(iBits)));
    ASSERT_TRUE(OpenSsl("rsa -in key.pem -pubout -out pub.pem"));
    // This command comes last because Output() returns the text of the latest one.
    ASSERT_TRUE(OpenSsl("rsa -in key.pem -noout -text"));
    const std::string szText = Output();
    // Clears what an earlier key of another size left behind, since one test makes several keys.
    key = SRsaPublicKey{};
    key.iModulusBits = iBits;
    RightAligned(TextBlockHex(szText, "modulus", "publicExponent"), key.byModulus);
    const std::size_t nExponent = szText.find("publicExponent: ");
    ASSERT_NE(nExponent, std::string::npos);
    // The label with its colon and space is 16 characters long. The exponent follows in decimal,
    // and strtoul stops at the space after it; it is then turned into hexadecimal for
    // RightAligned.
    const unsigned long uExponent = std::strtoul(szText.c_str() + nExponent + 16, nullptr, 10);
    char szExponent[32];
    std::snprintf(szExponent, sizeof szExponent, "%lX", uExponent);
    RightAligned(szExponent, key.byExponent);
    RightAligned(TextBlockHex(szText, "privateExponent", "prime1"), byPrivateExponent);
  }

  // Undoes the public or private operation without padding.
  SecureBytes RawOperation(const SecureBytes& data, bool bPrivate) {
    // Without padding openssl hands back the whole block, leading 00 included, so the padding can
    // be examined byte by byte.
    WriteFile("in.bin", data);
    const std::string szKey = bPrivate ? "-inkey key.pem -decrypt" : "-pubin -inkey pub.pem -encrypt";
    // This is not a fatal assertion because the function returns a value.
    EXPECT_TRUE(OpenSsl("pkeyutl " + szKey + " -pkeyopt rsa_padding_mode:none -in in.bin -out out.bin"));
    return ReadFile("out.bin");
  }

  static void ExpectEncryptionBlock(const SecureBytes& block, const SecureBytes& input) {
    // This check must come before the subtraction below, which would wrap around for a block
    // shorter than 35 bytes.
    ASSERT_GE(block.size(), 43u);
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x02);
    // The 35 bytes are 00, 02, the zero separator and 32 bytes of input. A 128-byte block has 93
    // padding bytes, the separator at index 95 and the input from index 96; the minimum of 43
    // leaves eight.
    const std::size_t nPadding = block.size() - 35;
    for (std::size_t i = 2; i < 2 + nPadding; ++i) EXPECT_NE(block[i], 0x00) << "padding byte " << i;
    EXPECT_EQ(block[2 + nPadding], 0x00);
    EXPECT_EQ(ToHex(block.data() + 3 + nPadding, 32), ToHex(input));
  }

  SRsaPublicKey key;
  std::uint8_t byPrivateExponent[RSA_NUMBER_SIZE] = {};
};

} // namespace

TEST_F(RsaOpenSslTest, OpenSslDecryptsOurEncryption) {
  std::mt19937 rng(1024);
  for (int iBits : {1024, 1000, 512}) {
    SCOPED_TRACE(testing::Message() << iBits << " bits");
    MakeKey(iBits);
    // The cipher text is as long as the modulus in whole bytes: 1000 bits give 125, less than the
    // buffer size, so the length returned matters.
    const std::size_t k = (iBits + 7) / 8;
    for (int iRun = 0; iRun < 4; ++iRun) {
      const SecureBytes input = RandomBytes(rng, RSA_INPUT_SIZE);
      std::uint8_t byCipher[RSA_NUMBER_SIZE];
      std::size_t nCipher = 0;
      ASSERT_EQ(RsaPublicEncrypt(key, input.data(), byCipher, &nCipher), RSA_OK);
      ASSERT_EQ(nCipher, k);
      const SecureBytes cipher(byCipher, byCipher + nCipher);
      WriteFile("cipher.bin", cipher);
      // This command removes PKCS#1 padding by default, so its output is the bare input. The raw
      // block is checked separately below.
      ASSERT_TRUE(OpenSsl("pkeyutl -decrypt -inkey key.pem -in cipher.bin -out plain.bin"));
      EXPECT_EQ(ToHex(ReadFile("plain.bin")), ToHex(input));
      ExpectEncryptionBlock(RawOperation(cipher, true), input);
    }
  }
}

TEST_F(RsaOpenSslTest, PaddingIsFreshEachTime) {
  MakeKey(1024);
  const std::uint8_t byInput[RSA_INPUT_SIZE] = {1, 2, 3};
  std::uint8_t byFirst[RSA_NUMBER_SIZE], bySecond[RSA_NUMBER_SIZE];
  std::size_t n1 = 0, n2 = 0;
  ASSERT_EQ(RsaPublicEncrypt(key, byInput, byFirst, &n1), RSA_OK);
  ASSERT_EQ(RsaPublicEncrypt(key, byInput, bySecond, &n2), RSA_OK);
  // Key and input are equal, so only the random padding can make the two cipher texts differ.
  EXPECT_NE(ToHex(byFirst, n1), ToHex(bySecond, n2));
}

TEST_F(RsaOpenSslTest, ZeroRandomBytesAreDrawnAgain) {
  MakeKey(1024);
  const SecureBytes input(RSA_INPUT_SIZE, 0x33);
  std::uint8_t byCipher[RSA_NUMBER_SIZE];
  std::size_t nCipher = 0;
  ASSERT_EQ(RsaPublicEncrypt(key, input.data(), byCipher, &nCipher, SparseRandom), RSA_OK);
  const SecureBytes block = RawOperation(SecureBytes(byCipher, byCipher + nCipher), true);
  ExpectEncryptionBlock(block, input);
  // The value shows that the padding really came from the given source; the block check above
  // would accept any byte other than zero.
  EXPECT_EQ(block[2], 0x5A);
}

// With d as the public exponent the whole width of the exponent is used;
// openssl's public operation then gives back the encryption block.
TEST_F(RsaOpenSslTest, FullWidthExponent) {
  MakeKey(1024);
  // Encrypting with d computes m^d, and openssl's public operation raises that to e, which gives m
  // again.
  std::memcpy(key.byExponent, byPrivateExponent, RSA_NUMBER_SIZE);
  std::mt19937 rng(77);
  for (int iRun = 0; iRun < 3; ++iRun) {
    const SecureBytes input = RandomBytes(rng, RSA_INPUT_SIZE);
    std::uint8_t byCipher[RSA_NUMBER_SIZE];
    std::size_t nCipher = 0;
    ASSERT_EQ(RsaPublicEncrypt(key, input.data(), byCipher, &nCipher), RSA_OK);
    ExpectEncryptionBlock(RawOperation(SecureBytes(byCipher, byCipher + nCipher), false), input);
  }
}

TEST(RsaTest, Errors) {
  // This key works as it stands, which the first row confirms. Each further row changes one thing,
  // so the error can be traced to it.
  SRsaPublicKey valid;
  valid.iModulusBits = 1024;
  std::memset(valid.byModulus, 0xF1, RSA_NUMBER_SIZE);
  valid.byExponent[RSA_NUMBER_SIZE - 1] = 3;

  // 336 bits are 42 bytes and leave only seven padding bytes. 1032 bits need 129 bytes. With 1016
  // bits the modulus is 127 bytes, yet its first byte is F1 and not zero. A modulus starting 00 01
  // is smaller than a block starting 00 02, which cannot be encrypted with it.
  struct Case {
    const char* szName;
    std::int32_t iBits;
    int iModulusTop; // first two bytes of the modulus, -1 for an all-zero modulus
    RandomSource pfnRandom;
    int iResult;
  } cases[] = {
      {"valid", 1024, 0xF1F1, zeb::platform::StrongRandom, RSA_OK},
      {"42-byte modulus", 336, 0xF1F1, zeb::platform::StrongRandom, RSA_ERROR_LENGTH},
      {"no modulus bits", 0, 0xF1F1, zeb::platform::StrongRandom, RSA_ERROR_LENGTH},
      {"negative bits", -1024, 0xF1F1, zeb::platform::StrongRandom, RSA_ERROR_LENGTH},
      {"wider than the buffer", 1032, 0xF1F1, zeb::platform::StrongRandom, RSA_ERROR_LENGTH},
      {"modulus wider than its bits", 1016, 0xF1F1, zeb::platform::StrongRandom, RSA_ERROR_LENGTH},
      {"zero modulus", 1024, -1, zeb::platform::StrongRandom, RSA_ERROR_DATA},
      {"modulus below the block", 1024, 0x0001, zeb::platform::StrongRandom, RSA_ERROR_DATA},
      {"random source fails", 1024, 0xF1F1, FailingRandom, RSA_ERROR_RANDOM},
      {"random source gives only zeros", 1024, 0xF1F1, ZeroRandom, RSA_ERROR_RANDOM},
  };
  const std::uint8_t byInput[RSA_INPUT_SIZE] = {0xFF};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szName);
    SRsaPublicKey key = valid;
    key.iModulusBits = c.iBits;
    if (c.iModulusTop < 0)
      std::memset(key.byModulus, 0, RSA_NUMBER_SIZE);
    else
      StoreTop(c.iModulusTop, key.byModulus);
    std::uint8_t byOut[RSA_NUMBER_SIZE];
    // Starting from 99 shows that a failed call sets the length to 0 itself.
    std::size_t nOut = 99;
    EXPECT_EQ(RsaPublicEncrypt(key, byInput, byOut, &nOut, c.pfnRandom), c.iResult);
    EXPECT_EQ(nOut, c.iResult == RSA_OK ? RSA_NUMBER_SIZE : 0u);
  }
}

TEST(RsaTest, SmallestModulusLength) {
  // 43 bytes: exactly eight padding bytes.
  SRsaPublicKey key;
  key.iModulusBits = 344;
  // 43 bytes of FF are larger than any block that starts with 00, so the block is accepted.
  std::memset(key.byModulus + RSA_NUMBER_SIZE - 43, 0xFF, 43);
  key.byExponent[RSA_NUMBER_SIZE - 1] = 1; // the cipher text is the block itself
  const std::uint8_t byInput[RSA_INPUT_SIZE] = {0xAB, 0xCD};
  std::uint8_t byOut[RSA_NUMBER_SIZE];
  std::size_t nOut = 0;
  ASSERT_EQ(RsaPublicEncrypt(key, byInput, byOut, &nOut), RSA_OK);
  ASSERT_EQ(nOut, 43u);
  EXPECT_EQ(byOut[0], 0x00);
  EXPECT_EQ(byOut[1], 0x02);
  // Padding takes indexes 2 to 9, the separator 10 and the input 11 to 42.
  for (int i = 2; i < 10; ++i) EXPECT_NE(byOut[i], 0x00);
  EXPECT_EQ(byOut[10], 0x00);
  EXPECT_EQ(ToHex(byOut + 11, 32), ToHex(byInput, 32));
}

// The modulus is made for the square of the block 00 02, 93 x 5A, 00,
// 40 41 ... 5F: the first step of its long division guesses a quotient digit
// one too large (a case of about 1 in 2^32 for random numbers) and must add
// the divisor back. The cipher text is the square modulo the modulus.
TEST(RsaTest, LongDivisionCorrectionStep) {
  SRsaPublicKey key;
  key.iModulusBits = 1024;
  RightAligned(
      "00B56A1ED3883CF1A65B0FC4792DE2974C00B56A1ED3883CF1A65B0FC4792DE2974C00B56A1ED3883CF1A65B0FC4792DE2974C"
      "00B56A1ED3883CF1A65B0FC4792DE2974C00B56A1ED3883CF1A65B0FC4792DE2974C00B56A1ED3883CF1A624C9D5E289640C"
      "1B2AD4B25D6F822F0FBDD2E8987C2D455E10F7ABC6E2988239573D",
      key.byModulus);
  // With the exponent 2 the result is one squaring and one reduction, so the division described
  // above is reached directly.
  key.byExponent[RSA_NUMBER_SIZE - 1] = 2;
  std::uint8_t byInput[RSA_INPUT_SIZE];
  for (std::size_t i = 0; i < RSA_INPUT_SIZE; ++i) byInput[i] = static_cast<std::uint8_t>(0x40 + i);
  std::uint8_t byOut[RSA_NUMBER_SIZE];
  std::size_t nOut = 0;
  // SparseRandom makes the block predictable: with its zeros rejected, all the padding bytes are
  // 5A.
  ASSERT_EQ(RsaPublicEncrypt(key, byInput, byOut, &nOut, SparseRandom), RSA_OK);
  EXPECT_EQ(
      ToHex(byOut, nOut),
      "00B56350D1C2B3A495867768594A3B2C1D0DFEEFE0D1C2B3A495867768594A3B2C1D0DFEEFE0D1C2B3A495867768594A3B2C"
      "1D0DFEEFE0D1C2B3A4958677880FA68937B2FC13FBB43E9BCCD2AE60EB4E8BA3976816A4115F8FA2997536DF39E736240B85"
      "2991550D52BDE767D7CFE8BADEED7F2C8E3CD0E30BE404047E093E7E");
}

TEST(RsaTest, ReadsTheKeyBlock) {
  std::uint8_t byBlock[RSA_KEY_BLOCK_SIZE];
  // Each byte holds its own offset modulo 256, so a value read back tells where it was taken from.
  for (std::size_t i = 0; i < sizeof byBlock; ++i) byBlock[i] = static_cast<std::uint8_t>(i);
  // The bit count is stored with the low byte first: 00 04 00 00 is 0x400, or 1024.
  byBlock[0] = 0x00;
  byBlock[1] = 0x04;
  byBlock[2] = 0x00;
  byBlock[3] = 0x00;
  const SRsaPublicKey key = ReadRsaPublicKey(byBlock);
  EXPECT_EQ(key.iModulusBits, 1024);
  // The modulus takes offsets 4 to 131 and the exponent 132 to 259; checking the first and last
  // byte of both pins down start and length.
  EXPECT_EQ(key.byModulus[0], 4);
  EXPECT_EQ(key.byModulus[127], 131);
  EXPECT_EQ(key.byExponent[0], 132);
  EXPECT_EQ(key.byExponent[127], 3); // 259 mod 256
}
