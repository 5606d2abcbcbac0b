// The library's exported symbols, and unloading it while instances live and
// destroy threads still run.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& szLibrary, const std::string& szListing) {
  const std::string szCommand = "nm -D --defined-only \"" + szLibrary + "\" > \"" + szListing + "\"";
  EXPECT_EQ(std::system(szCommand.c_str()), 0) << szCommand;
  std::set<std::string> symbols;
  std::ifstream in(szListing);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string szAddress, szType, szName;
    if (fields >> szAddress >> szType >> szName) symbols.insert(szName);
  }
  return symbols;
}

class SharedLibraryTest : public zebtest::ModuleFolderTest {};

TEST_F(SharedLibraryTest, OnlyTheEntryPointsAreExported) {
  std::set<std::string> symbols = DefinedDynamicSymbols(ZEB_MODULE_LIBRARY, m_szFolder + "symbols.txt");
  std::erase_if(symbols, [](const std::string& szName) { return szName.starts_with("Java_"); });
  // The functions of include/ZEB_Module.h.
  const std::set<std::string> expected = {"ZEB_Cancel",  "ZEB_Confirm", "ZEB_Creat", "ZEB_Destroy",
                                          "ZEB_Execute", "ZEB_Input",   "ZEB_Output"};
  EXPECT_EQ(symbols, expected);
}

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

  const std::string szLogs = Logs();
  const auto iFirst = szLogs.find("[ERR.]\t[Memory Leak] GarbagePI ZEB_Creat[1]|");
  const auto iFourth = szLogs.find("[ERR.]\t[Memory Leak] GarbagePI ZEB_Creat[4]|");
  ASSERT_NE(iFirst, std::string::npos) << "unloaded by dlclose";
  ASSERT_NE(iFourth, std::string::npos);
  EXPECT_LT(iFirst, iFourth);
  for (const char* szLine :
       {"[Resource] ZEB_Destroy (2) Thread End|", "[Resource] ZEB_Destroy (3) Thread End|"})
    EXPECT_NE(szLogs.find(szLine), std::string::npos) << szLine;
  EXPECT_EQ(szLogs.find("GarbagePI ZEB_Creat[2]"), std::string::npos);
}

} // namespace
