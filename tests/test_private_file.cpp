// Replacing a private file as a whole: its mode, and readers that never see
// a mix of two writers' contents while several threads replace it at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/Platform.h"
#include "platform/PrivateFile.h"

namespace {

using zebtest::ModuleFolderTest;

class PrivateFileTest : public ModuleFolderTest {};

TEST_F(PrivateFileTest, IsReadableByTheOwnerOnly) {
  const std::string szPath = m_szFolder + "key.dat";
  ASSERT_TRUE(zeb::platform::ReplacePrivateFile(szPath, "abc", 3));
  struct stat st {};
  ASSERT_EQ(::stat(szPath.c_str(), &st), 0);
  // The mask drops the file type bits, so just the permissions are compared: 0600 is read and
  // write for the owner and nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(zebtest::ReadText(szPath), "abc");
}

TEST_F(PrivateFileTest, AFolderThatIsNotThereLeavesNothing) {
  EXPECT_FALSE(zeb::platform::ReplacePrivateFile(m_szFolder + "absent/key.dat", "abc", 3));
}

TEST_F(PrivateFileTest, ConcurrentReplacementsAreNeverTorn) {
  const std::string szPath = m_szFolder + "key.dat";
  // Both texts have the same length, so a reader could not tell a mix by its size; a file holding
  // some A and some B equals neither text.
  const std::string szA(280, 'A'), szB(280, 'B');
  // The file must exist before the reader starts, because a failed read is counted as torn.
  ASSERT_TRUE(zeb::platform::ReplacePrivateFile(szPath, szA.data(), szA.size()));
  std::atomic<bool> bDone{false};
  std::atomic<int> iTorn{0}, iReads{0};
  std::vector<std::thread> writers;
  // The pointer is captured by value, since the loop variable changes while the first writer is
  // still running.
  for (const std::string* pText : {&szA, &szB})
    writers.emplace_back([&, pText] {
      for (int i = 0; i < 300; ++i) zeb::platform::ReplacePrivateFile(szPath, pText->data(), pText->size());
    });
  std::thread reader([&] {
    while (!bDone) {
      const auto data = zeb::platform::ReadWholeFile(szPath);
      ++iReads;
      // A failed read becomes an empty text, which matches neither writer and so raises iTorn.
      const std::string szText = data ? std::string(data->begin(), data->end()) : "";
      if (szText != szA && szText != szB) ++iTorn;
    }
  });
  // The flag is set after both writers have ended, so the reader keeps checking throughout their
  // 600 replacements.
  for (std::thread& writer : writers) writer.join();
  bDone = true;
  reader.join();
  EXPECT_GT(iReads, 0);
  EXPECT_EQ(iTorn, 0);
  // No temporary file is left behind.
  const auto names = zeb::platform::ListFolder(m_szFolder, "");
  ASSERT_TRUE(names.has_value());
  for (const std::string& szName : *names)
    EXPECT_TRUE(szName == "key.dat" || szName == "ZEB_ModuleLOG" || szName.starts_with(".")) << szName;
}

} // namespace
