// The library's exported symbols, and unloading it while instances live and
// destroy threads still run.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "ZEB_Module.h"

namespace {

// Lists the library's symbols with nm into a file and reads the names back. A failing command does
// not end the test here, but the set then lacks the names the caller compares.
std::set<std::string> DefinedDynamicSymbols(const std::string& szLibrary, const std::string& szListing) {
  const std::string szCommand = "nm -D --defined-only \"" + szLibrary + "\" > \"" + szListing + "\"";
  EXPECT_EQ(std::system(szCommand.c_str()), 0) << szCommand;
  std::set<std::string> symbols;
  std::ifstream in(szListing);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string szAddress, szType, szName;
    // Only lines with all three columns (address, type and name) count; shorter ones are skipped.
    if (fields >> szAddress >> szType >> szName) symbols.insert(szName);
  }
  return symbols;
}

class SharedLibraryTest : public zebtest::ModuleFolderTest {};

TEST_F(SharedLibraryTest, OnlyTheEntryPointsAreExported) {
  std::set<std::string> symbols = DefinedDynamicSymbols(ZEB_MODULE_LIBRARY, m_szFolder + "symbols.txt");
  // Names with the prefix of JNI functions are set aside, so the exact comparison below covers the
  // rest in both directions: a missing name fails as well as an extra one.
  std::erase_if(symbols, [](const std::string& szName) { return szName.starts_with("Java_"); });
  // The functions of include/ZEB_Module.h.
  const std::set<std::string> expected = {"ZEB_Cancel",  "ZEB_Confirm",    "ZEB_Creat",
                                          "ZEB_Destroy", "ZEB_Execute",    "ZEB_Input",
                                          "ZEB_Output",  "ZEB_ResultText", "ZEB_Version"};
  EXPECT_EQ(symbols, expected);
}

// Every result code the header names, read from the header itself, as
// name and value.
std::vector<std::pair<std::string, int>> NamedResultCodes() {
  std::ifstream header(ZEB_MODULE_HEADER);
  // The parentheses round the value are optional, so both "(-12)" and "0" are read as numbers.
  // Other macros of the header do not match and are passed over.
  const std::regex define(R"(^#define (ZEB_(?:OK|ERR_\w+|LINK_\w+)) \(?(-?\d+)\)?)");
  std::vector<std::pair<std::string, int>> codes;
  for (std::string line; std::getline(header, line);)
    if (std::smatch match; std::regex_search(line, match, define))
      codes.emplace_back(match[1], std::stoi(match[2]));
  return codes;
}

TEST_F(SharedLibraryTest, EveryNamedResultHasATextOfItsOwnAndTheVersionIsTheHeaders) {
  // Loading at run time, instead of calling the linked functions, lets the test hold and release
  // the library itself.
  void* pLibrary = ::dlopen(ZEB_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(pLibrary, nullptr) << ::dlerror();
  auto fnText = reinterpret_cast<const char* (*)(int)>(::dlsym(pLibrary, "ZEB_ResultText"));
  auto fnVersion = reinterpret_cast<const char* (*)()>(::dlsym(pLibrary, "ZEB_Version"));
  ASSERT_NE(fnText, nullptr);
  ASSERT_NE(fnVersion, nullptr);
  EXPECT_STREQ(fnVersion(), ZEB_VERSION_STRING);

  const auto codes = NamedResultCodes();
  // Without this, a pattern that matched nothing would leave the loop below empty and the test
  // would pass without checking a single text.
  ASSERT_GT(codes.size(), 50u) << "the header's codes were not found";
  // A text that a range or the fallback gives stands for codes without a
  // name; a named code has its own.
  const std::set<std::string> generic = {fnText(-2999), fnText(-3999), fnText(-4999),
                                         fnText(-5999), fnText(-7999), fnText(12345)};
  // Five ranges and the fallback must give six different texts, otherwise the lookup in the loop
  // would compare against fewer than intended.
  EXPECT_EQ(generic.size(), 6u);
  std::set<std::string> texts;
  for (const auto& [szName, iCode] : codes) {
    // The text is copied, so the sets stay valid whatever becomes of the library's own strings
    // after dlclose.
    const std::string szText = fnText(iCode);
    EXPECT_FALSE(szText.empty()) << szName;
    EXPECT_EQ(generic.count(szText), 0u) << szName << ": " << szText;
    EXPECT_TRUE(texts.insert(szText).second) << szName << " shares its text: " << szText;
  }
  EXPECT_STREQ(fnText(ZEB_ERR_UNKNOWN_WORK), "unknown work key");
  EXPECT_STREQ(fnText(-7999), "terminal link error");
  EXPECT_STREQ(fnText(1), "unknown result");
  ASSERT_EQ(::dlclose(pLibrary), 0);
}

// Of instances 1 to 4, two are destroyed and two left alive. Unloading must report 1 and 4 as
// leaked, in that order, and let the threads destroying 2 and 3 write their end lines.
TEST_F(SharedLibraryTest, UnloadingDeletesLiveInstancesAndWaitsForDestroys) {
  void* pLibrary = ::dlopen(ZEB_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(pLibrary, nullptr) << ::dlerror();
  auto fnCreat = reinterpret_cast<int (*)()>(::dlsym(pLibrary, "ZEB_Creat"));
  auto fnDestroy = reinterpret_cast<int (*)(int)>(::dlsym(pLibrary, "ZEB_Destroy"));
  ASSERT_NE(fnCreat, nullptr);
  ASSERT_NE(fnDestroy, nullptr);
  for (int i = 0; i < 4; ++i) fnCreat();
  fnDestroy(2);
  fnDestroy(3); // their threads may not even have started yet
  ASSERT_EQ(::dlclose(pLibrary), 0);

  // The log is read only after dlclose has returned, so a line missing now means that unloading
  // did not wait for it.
  const std::string szLogs = Logs();
  const auto iFirst = szLogs.find("[ERR.]\t[Memory Leak] GarbagePI ZEB_Creat[1]|");
  const auto iFourth = szLogs.find("[ERR.]\t[Memory Leak] GarbagePI ZEB_Creat[4]|");
  ASSERT_NE(iFirst, std::string::npos) << "unloaded by dlclose";
  ASSERT_NE(iFourth, std::string::npos);
  EXPECT_LT(iFirst, iFourth);
  for (const char* szLine :
       {"[Resource] ZEB_Destroy (2) Thread End|", "[Resource] ZEB_Destroy (3) Thread End|"})
    EXPECT_NE(szLogs.find(szLine), std::string::npos) << szLine;
  // A destroyed instance must not turn up among the leaked ones too.
  EXPECT_EQ(szLogs.find("GarbagePI ZEB_Creat[2]"), std::string::npos);
}

} // namespace
