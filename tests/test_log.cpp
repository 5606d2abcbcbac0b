/*
 * Checks log writing, the category filter, the deletion of old day files and a few small helpers
 * for text and bytes. The log tests write through WriteLog or LogPruning into the module folder of
 * their fixture and then read the day file back from disk, with DayFile working out its path. The
 * option and period texts are settings outside any instance, so a test that depends on one sets it
 * before it logs. The remaining log tests use LOG_ERR, which passes each filter tried here. Death
 * tests cover the helpers that stop the process.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "TestSupport.h"
#include "platform/Platform.h"
#include "support/Utility.h"

using zebtest::ModuleFolderTest;

namespace {

// Goes back whole days of 86400 seconds from now and takes the local date of that moment. With 0
// it names today's file and with 1 yesterday's, with year, month and day padded to eight digits.
std::string DayFile(const std::string& szFolder, int iDaysAgo) {
  auto t = zeb::platform::LocalTimeAt(zeb::platform::EpochSeconds() - iDaysAgo * 86400LL);
  return szFolder + "ZEB_ModuleLOG/" + StringFormat("%04d%02d%02d.log", t.year, t.month, t.day);
}

class LogTest : public ModuleFolderTest {};

} // namespace

// Three calls give four physical lines, because the line feed in the last text starts a new line
// without a prefix. An empty text still writes the prefix and the closing bar.
TEST_F(LogTest, LineFormatAndSeparatorLines) {
  SetLogOptionText("PR.SY.151001.");
  ASSERT_EQ(WriteLog(LOG_SY, "[ZEB_Execute] [%s] Begin", "Guide"), 0);
  ASSERT_EQ(WriteLog(LOG_SY, "%s", ""), 0);
  ASSERT_EQ(WriteLog(LOG_ERR, "first\nsecond"), 0);
  auto lines = zebtest::ReadLines(DayFile(m_szFolder, 0));
  ASSERT_EQ(lines.size(), 4u);
  const std::regex prefix(R"(^[0-9A-F]{8}/[0-9A-F]{8}/\d\d:\d\d:\d\d\.\d{3} \[(SY|ERR)\.\]\t)");
  EXPECT_TRUE(std::regex_search(lines[0], prefix)) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("\t[ZEB_Execute] [Guide] Begin|"));
  // The 31 characters before the marker are two 8-digit hex numbers with a slash each, 18
  // together, the 12 of the time and one space.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(^.{31}\[SY\.\]\t\|$)"))) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("\tfirst")) << "only the last physical line ends with |";
  EXPECT_EQ(lines[3], "second|");
  EXPECT_EQ(lines[0].substr(0, 8), StringFormat("%08X", zeb::platform::ProcessId()));
}

// Debug, error and unknown categories are written under all these options, while the others need
// their marker in the text. Markers are matched by case, so pr.sy. lets nothing more through than
// an empty option.
TEST_F(LogTest, CategoryFilter) {
  struct Case {
    const char* szOption;
    const char* szExpectedMarkers; // markers of categories 0 to 5 and 9 that were written
  } cases[] = {
      {"", "DEB.ERR.??."},
      {"TR.", "TR.DEB.ERR.??."},
      {"PR.SY.151001.", "PR.SY.DEB.ERR.??."},
      {"PR.TR.SY.COM.", "PR.TR.SY.DEB.COM.ERR.??."},
      {"pr.sy.", "DEB.ERR.??."},
  };
  for (const Case& c : cases) {
    // Starts each case with no log, so that only its own lines are collected. WriteLog makes the
    // folder again by itself.
    zebtest::RemoveTree(m_szFolder + "ZEB_ModuleLOG");
    SetLogOptionText(c.szOption);
    for (int iCategory : {0, 1, 2, 3, 4, 5, 9}) WriteLog(iCategory, "x");
    std::string szMarkers;
    for (const std::string& line : zebtest::ReadLines(DayFile(m_szFolder, 0))) {
      // Takes the text between the first pair of square brackets, such as SY. from [SY.], and
      // strings the markers together in the order written.
      auto open = line.find('['), close = line.find(']');
      szMarkers += line.substr(open + 1, close - open - 1);
    }
    EXPECT_EQ(szMarkers, c.szExpectedMarkers) << "option [" << c.szOption << "]";
  }
}

// 8 threads write 200 lines each, so 1600 must arrive. The count finds lost or split lines, and
// the pattern over the whole line finds two that were mixed. The payload of 300 characters makes
// each line long enough for a write in pieces to show.
TEST_F(LogTest, ThreadsNeverTearLines) {
  SetLogOptionText("SY.");
  const int iThreads = 8, iLines = 200;
  const std::string szPayload(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < iThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < iLines; ++i) WriteLog(LOG_SY, "T%d L%d %s", t, i, szPayload.c_str());
    });
  for (auto& thread : threads) thread.join();
  auto lines = zebtest::ReadLines(DayFile(m_szFolder, 0));
  ASSERT_EQ(lines.size(), static_cast<size_t>(iThreads * iLines));
  const std::regex whole(R"(^.{31}\[SY\.\]\tT\d L\d+ x{300}\|$)");
  for (const auto& line : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

// The period is held between 1 and 365 days, and text that is no number counts as 1. A file goes
// when its age reaches the period: with 30, the one of 29 days stays and the one of 30 goes.
// Today's file has age 0 and so survives each period.
TEST_F(LogTest, PruningKeepsThePeriodAndOnlyLogFiles) {
  struct Case {
    const char* szPeriod;
    int iKeptDays; // day files younger than this many days remain
  } cases[] = {{"30", 30},    {"0", 1},  {"2", 2}, {"-5", 1},
               {"1000", 365}, {"abc", 1}}; // neighbours differ: a repeated period does not scan twice a day
  const int agesInDays[] = {0, 1, 2, 29, 30, 31, 364, 365, 366};
  for (const Case& c : cases) {
    const std::string szLogFolder = m_szFolder + "ZEB_ModuleLOG/";
    zebtest::RemoveTree(szLogFolder);
    MakeDirectory(szLogFolder.c_str());
    for (int iAge : agesInDays) zeb::platform::WriteWholeFile(DayFile(m_szFolder, iAge), "x", 1);
    // The two odd names show what decides: a .log file without a date in its name is deleted too,
    // while an old date with another ending stays.
    zeb::platform::WriteWholeFile(szLogFolder + "notes.log", "x", 1);
    zeb::platform::WriteWholeFile(szLogFolder + "20000101.txt", "x", 1);
    SetLogOptionText("SY.");
    SetLogPeriodText(c.szPeriod);
    LogPruning();
    for (int iAge : agesInDays)
      EXPECT_EQ(zeb::platform::IsFile(DayFile(m_szFolder, iAge)), iAge < c.iKeptDays)
          << "period " << c.szPeriod << ", age " << iAge;
    EXPECT_FALSE(zeb::platform::IsFile(szLogFolder + "notes.log"));
    EXPECT_TRUE(zeb::platform::IsFile(szLogFolder + "20000101.txt"));
    // Today's file held only an x before, so this text was added to it in the course of the
    // pruning.
    EXPECT_NE(zebtest::ReadText(DayFile(m_szFolder, 0)).find("LOG 저장형식"), std::string::npos);
  }
}

TEST_F(LogTest, PruningScansOncePerDayUnlessThePeriodChanges) {
  // At 40 days the file is too old for both periods used below, so only a skipped scan can keep
  // it.
  const std::string szOld = DayFile(m_szFolder, 40);
  SetLogPeriodText("30");
  LogPruning();
  MakeDirectory((m_szFolder + "ZEB_ModuleLOG").c_str());
  zeb::platform::WriteWholeFile(szOld, "x", 1);
  LogPruning();
  EXPECT_TRUE(zeb::platform::IsFile(szOld)) << "second run on the same day must not scan";
  SetLogPeriodText("31");
  LogPruning();
  EXPECT_FALSE(zeb::platform::IsFile(szOld));
}

// STRLEN counts up to its limit, so abc with a limit of 2 gives 2. EndianCpy with mode 2 puts the
// highest byte first and with mode 3 the lowest; an unknown mode leaves the target as it was. The
// fill values differ from the expected bytes so that a missing copy shows.
TEST(UtilityTest, StrlenAndEndianCpy) {
  EXPECT_EQ(STRLEN(5, "abc"), 3);
  EXPECT_EQ(STRLEN(2, "abc"), 2);
  EXPECT_EQ(STRLEN(10000, ""), 0);
  const std::uint32_t value = 0x01020304;
  unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EndianCpy(4, &value, 2, out);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 2, 3, 4}));
  EndianCpy(4, &value, 3, out);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{4, 3, 2, 1}));
  unsigned char untouched[4] = {9, 9, 9, 9};
  EndianCpy(4, &value, 7, untouched);
  EXPECT_EQ(std::vector<int>(untouched, untouched + 4), (std::vector<int>{9, 9, 9, 9}));
}

// Several levels are missing here, and one log call makes them all.
TEST_F(LogTest, FirstLineCreatesTheFolders) {
  const std::string szNested = m_szFolder + "a/b/ZEB_Module/";
  zeb::platform::SetEnv("ZEB_MODULE_HOME", szNested.c_str());
  EXPECT_EQ(WriteLog(LOG_ERR, "hello"), 0);
  EXPECT_TRUE(zeb::platform::IsFolder(szNested + "ZEB_ModuleLOG"));
}

TEST_F(LogTest, FoldersRemovedMeanwhileAreMadeAgain) {
  ASSERT_EQ(WriteLog(LOG_ERR, "first"), 0);
  zebtest::RemoveTree(m_szFolder + "ZEB_ModuleLOG");
  EXPECT_EQ(WriteLog(LOG_ERR, "second"), 0);
  EXPECT_NE(Logs().find("\tsecond|"), std::string::npos);

  // Below a plain file no folder can be made: the line is lost.
  ASSERT_TRUE(zeb::platform::WriteWholeFile(m_szFolder + "plain", "x", 1));
  // The changed variable counts from the next line on, although this process has logged before:
  // the home folder is not fixed by the first write. The caller learns of the loss only through
  // the -1.
  zeb::platform::SetEnv("ZEB_MODULE_HOME", (m_szFolder + "plain/home/").c_str());
  EXPECT_EQ(WriteLog(LOG_ERR, "lost"), -1);
}

// The message is formatted like printf, so broken %d with 3 must come out as broken 3. The
// parentheses are escaped for the regular expression.
TEST(UtilityDeathTest, StrlenOfNullAndPgmKillStopTheProcess) {
  EXPECT_DEATH(STRLEN(10, nullptr), "PGM_KILL: STRLEN\\(NULL\\)");
  EXPECT_DEATH(PGM_KILL("Unit", "Func", 7, "broken %d", 3), "PGM_KILL: broken 3");
}
