#include "TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zebtest {

namespace {

// The module writes its last lines (leaked instances, destroy threads) while
// it unloads, after TearDown: the folders of this process are removed once
// more at exit. A forked child (a death test) leaves them to its parent.
void RemoveAtExit(const std::string& szFolder) {
  static std::mutex lock;
  static std::vector<std::string> folders;
  static const pid_t owner = ::getpid();
  std::lock_guard guard(lock);
  if (folders.empty())
    std::atexit([] {
      if (::getpid() != owner || std::getenv("ZEB_KEEP_TEST_FOLDER") != nullptr) return;
      for (const std::string& szPath : folders) RemoveTree(szPath);
    });
  folders.push_back(szFolder);
}

} // namespace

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
  RemoveAtExit(m_szFolder);
}

void ModuleFolderTest::TearDown() {
  if (std::getenv("ZEB_KEEP_TEST_FOLDER") == nullptr) RemoveTree(m_szFolder);
}

} // namespace zebtest
