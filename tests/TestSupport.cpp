#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zebtest {

std::string MakeTempFolder(const std::string& szPrefix) {
  std::string szTemplate = (std::filesystem::temp_directory_path() / (szPrefix + "XXXXXX")).string();
  char* szMade = ::mkdtemp(szTemplate.data());
  if (szMade == nullptr) throw std::runtime_error("mkdtemp failed");
  return szMade;
}

void RemoveTree(const std::string& szPath) {
  std::error_code ec;
  std::filesystem::remove_all(szPath, ec);
}

std::string ReadText(const std::string& szPath) {
  std::ifstream in(szPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> ReadLines(const std::string& szPath) {
  std::vector<std::string> lines;
  std::ifstream in(szPath, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadAllLogs(const std::string& szModuleFolder) {
  std::string text;
  std::filesystem::path folder = std::filesystem::path(szModuleFolder) / "ZEB_ModuleLOG";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) text += ReadText(file.string());
  return text;
}

void ModuleFolderTest::SetUp() {
  m_szFolder = MakeTempFolder("zebtest-") + "/";
  ::setenv("ZEB_MODULE_HOME", m_szFolder.c_str(), 1);
}

void ModuleFolderTest::TearDown() {
  if (std::getenv("ZEB_KEEP_TEST_FOLDER") == nullptr) RemoveTree(m_szFolder);
}

} // namespace zebtest
