// Shared fixture: every test gets a fresh module folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zebtest {

// Makes an empty folder below the system's temporary folder.
std::string MakeTempFolder(const std::string& szPrefix);
void RemoveTree(const std::string& szPath);
std::string ReadText(const std::string& szPath);
std::vector<std::string> ReadLines(const std::string& szPath);
// Text of every log file in the module folder, day files concatenated.
std::string ReadAllLogs(const std::string& szModuleFolder);

// Points ZEB_MODULE_HOME at a fresh folder for the test and removes it
// afterwards.
class ModuleFolderTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string Logs() const { return ReadAllLogs(m_szFolder); }
  std::string m_szFolder; // with a trailing "/"
};

} // namespace zebtest
