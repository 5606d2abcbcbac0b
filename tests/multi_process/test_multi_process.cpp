// Processes that create instances at the same moment, all against one
// registry, never take the same transaction serial number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

class MultiProcessTest : public zebtest::ModuleFolderTest {
protected:
  // Runs the helper; the module folder comes from the environment.
  static int RunHelper(const std::string& szOutput, int iCount) {
    // The quotes keep each path one shell word, so a folder name with spaces still reaches the
    // helper as a single argument.
    const std::string szCommand =
        std::string("\"") + SERIAL_NUMBER_HELPER + "\" \"" + szOutput + "\" " + std::to_string(iCount);
    return std::system(szCommand.c_str());
  }

  std::vector<std::string> NumbersIn(const std::string& szOutput) {
    std::vector<std::string> numbers;
    std::ifstream in(szOutput);
    for (std::string line; std::getline(in, line);) numbers.push_back(line);
    return numbers;
  }
};

TEST_F(MultiProcessTest, ProcessesTakePairwiseDifferentSerialNumbers) {
  const int iProcesses = 6, iEach = 15;
  // Each thread writes only its own element and all are joined before the first read, so no lock
  // is needed.
  std::vector<int> results(iProcesses, -1);
  std::vector<std::thread> starters;
  for (int p = 0; p < iProcesses; ++p)
    starters.emplace_back(
        [&, p] { results[p] = RunHelper(m_szFolder + "numbers" + std::to_string(p) + ".txt", iEach); });
  for (auto& starter : starters) starter.join();

  // A multiset keeps duplicates, so comparing its size with the set built from it exposes a
  // collision: 90 taken but 89 distinct means one number was handed out twice.
  std::multiset<int> taken;
  for (int p = 0; p < iProcesses; ++p) {
    EXPECT_EQ(results[p], 0) << "helper " << p;
    const std::vector<std::string> numbers = NumbersIn(m_szFolder + "numbers" + std::to_string(p) + ".txt");
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(iEach)) << "helper " << p;
    for (const std::string& szNumber : numbers) taken.insert(std::atoi(szNumber.c_str()));
  }
  const std::set<int> distinct(taken.begin(), taken.end());
  EXPECT_EQ(distinct.size(), taken.size()) << "a serial number was taken twice";
  // Fatal, because the next lines dereference begin() and rbegin(), which an empty set does not
  // allow. With 90 distinct numbers, a smallest of 1 and a largest of 90 leave no room for a gap.
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(iProcesses * iEach));
  EXPECT_EQ(*distinct.begin(), 1);
  EXPECT_EQ(*distinct.rbegin(), iProcesses * iEach) << "no number was skipped either";

  // A process started after the others have ended must continue at 91.
  ASSERT_EQ(RunHelper(m_szFolder + "after.txt", 1), 0);
  EXPECT_EQ(NumbersIn(m_szFolder + "after.txt"),
            std::vector<std::string>{std::to_string(iProcesses * iEach + 1)});
}

} // namespace
