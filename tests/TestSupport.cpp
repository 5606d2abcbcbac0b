/*
 * Gives each test a scratch folder and reads back what the module wrote there. SetUp makes the
 * folder, names it in ZEB_MODULE_HOME and notes it for removal at exit; TearDown removes it a
 * first time. The list of folders and the random generator are shared by the whole process, each
 * behind a mutex. When ZEB_KEEP_TEST_FOLDER is set, whatever its value, neither removal takes
 * place.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/Platform.h"

namespace zebtest {

namespace {

// The module writes its last lines (leaked instances, destroy threads) while
// it unloads, after TearDown: the folders of this process are removed once
// more at exit. A forked child (a death test) leaves them to its parent.
void RemoveAtExit(const std::string& szFolder) {
  static std::mutex lock;
  static std::vector<std::string> folders;
  // Fixed at the first call, so a forked child inherits the parent's number and the exit handler
  // finds that its own differs.
  static const std::uint32_t owner = zeb::platform::ProcessId();
  std::lock_guard guard(lock);
  // Registered once, after the statics above exist: exit runs the handler before it destroys them.
  if (folders.empty())
    std::atexit([] {
      if (zeb::platform::ProcessId() != owner || std::getenv("ZEB_KEEP_TEST_FOLDER") != nullptr) return;
      for (const std::string& szPath : folders) RemoveTree(szPath);
    });
  folders.push_back(szFolder);
}

// Eight random letters and digits; tests make folders from several threads.
std::string RandomSuffix() {
  static std::mutex lock;
  static std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::lock_guard guard(lock);
  std::string szSuffix;
  for (int i = 0; i < 8; ++i) szSuffix += kDigits[random() % (sizeof kDigits - 1)];
  return szSuffix;
}

} // namespace

std::string MakeTempFolder(const std::string& szPrefix) {
  for (int iTry = 0; iTry < 100; ++iTry) {
    const std::string szName = szPrefix + RandomSuffix();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / szName;
    std::error_code ec;
    // False also when the name exists already, so a clash just draws a new suffix.
    if (std::filesystem::create_directory(folder, ec)) return folder.string();
  }
  throw std::runtime_error("no temporary folder could be made");
}

void RemoveTree(const std::string& szPath) {
  std::error_code ec;
  // Errors are dropped: a folder that is already gone, as at exit, is no failure.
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
  // Directory order is unspecified; sorting by name makes the joined text repeatable. A missing
  // folder gives no files and so an empty text.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) text += ReadText(file.string());
  return text;
}

void ModuleFolderTest::SetUp() {
  m_szFolder = MakeTempFolder("zebtest-") + "/";
  zeb::platform::SetEnv("ZEB_MODULE_HOME", m_szFolder.c_str());
  RemoveAtExit(m_szFolder);
}

void ModuleFolderTest::TearDown() {
  if (std::getenv("ZEB_KEEP_TEST_FOLDER") == nullptr) RemoveTree(m_szFolder);
}

} // namespace zebtest
