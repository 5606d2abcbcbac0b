// The settings in the real registry: where they land, how foreign values
// read, and the serial-number exchange of several processes at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Registry.h"

namespace {

using namespace zeb::platform;

// The test program's main removes this same key before each test. The two texts must stay equal,
// or values of one test would remain for the next.
constexpr const char* kRoot = "SOFTWARE\\Velmora\\Module";
// Lies below kRoot, so the counter is absent at the start of each test.
constexpr const char* kKey = "SOFTWARE\\Velmora\\Module\\Common\\TransactionSerialNumber";
constexpr const char* kChildSwitch = "--exchange-child";
constexpr int kChildren = 4;
constexpr int kRoundsPerChild = 25;

// The value as another program reads it with the plain registry functions.
std::string ReadDirect(const char* szKey, const char* szName, DWORD& dwType) {
  char buffer[256] = {};
  // Holds the buffer's size on the way in and the number of bytes read on the way out.
  DWORD nSize = sizeof buffer;
  if (::RegGetValueA(HKEY_CURRENT_USER, szKey, szName, RRF_RT_ANY, &dwType, buffer, &nSize) != ERROR_SUCCESS)
    return "<absent>";
  // The terminating null is part of the result, so the tests can see that it was stored: "30"
  // comes back as three bytes.
  return std::string(buffer, nSize);
}

// Returns void because the ASSERT macros require it. A failure leaves this helper only, not the
// test that called it.
void WriteDirect(const char* szKey, const char* szName, DWORD dwType, const void* pData, DWORD nSize) {
  HKEY hKey = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, szKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr),
            0);
  ASSERT_EQ(::RegSetValueExA(hKey, szName, 0, dwType, static_cast<const BYTE*>(pData), nSize), 0);
  ::RegCloseKey(hKey);
}

// The callback receives the query's result and the old text and returns the text to store. The
// result is looked at before std::stoi runs, so an absent value counts as 0 and becomes "1"; a
// stored "1" becomes "2".
long Increment() {
  return RegistryExchangeString(kKey, "DATA", 64, [](long lQuery, const std::string& szValue) {
    return std::to_string((lQuery == kRegSuccess ? std::stoi(szValue) : 0) + 1);
  });
}

// A child process of this program that advances the counter.
struct SChildRun {
  // Runs as the constructor of a global object, before main. A child thus exits before the test
  // framework starts, and its main never removes the registry key that the parent and the other
  // children are using.
  SChildRun() {
    if (std::string(::GetCommandLineA()).find(kChildSwitch) == std::string::npos) return;
    for (int i = 0; i < kRoundsPerChild; ++i)
      if (Increment() != kRegSuccess) ::ExitProcess(1);
    ::ExitProcess(0);
  }
} g_childRun;

// The caller owns both handles in the result and has to close them.
PROCESS_INFORMATION StartChild() {
  char szPath[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
  // The quotes keep a path with spaces together as one argument.
  std::string szCommand = std::string("\"") + szPath + "\" " + kChildSwitch;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // An EXPECT, as the function returns a value. After a failure the zeroed handles make the wait
  // in the test fail as well.
  EXPECT_TRUE(::CreateProcessA(nullptr, szCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
  return process;
}

} // namespace

TEST(Win32Registry, StringsLandBelowTheModuleKeyOfTheCurrentUser) {
  const std::string szKey = std::string(kRoot) + "\\Common\\LogPeriod";
  ASSERT_EQ(RegistryCreateKey(szKey), kRegSuccess);
  ASSERT_EQ(RegistrySetString(szKey, "DATA", "30"), kRegSuccess);
  DWORD dwType = 0;
  // The explicit length keeps the null in the expected text; without it the string would end after
  // "30".
  EXPECT_EQ(ReadDirect(szKey.c_str(), "DATA", dwType), std::string("30\0", 3));
  EXPECT_EQ(dwType, static_cast<DWORD>(REG_SZ));

  char buffer[16] = {};
  // Capacity going in, length including the null coming out, hence 3 for "30".
  std::uint32_t nChars = sizeof buffer;
  ASSERT_EQ(RegistryQueryString(szKey, "DATA", buffer, nChars), kRegSuccess);
  EXPECT_STREQ(buffer, "30");
  EXPECT_EQ(nChars, 3u);
}

TEST(Win32Registry, RefusesKeysOutsideTheModuleKey) {
  EXPECT_EQ(RegistryCreateKey("SOFTWARE\\Velmora\\Other"), kRegAccessDenied);
  EXPECT_EQ(RegistryOpenKey("SOFTWARE\\Microsoft"), kRegNotFound);
  // ModuleX begins with the same letters as the module key. A plain prefix comparison would let it
  // through.
  EXPECT_EQ(RegistrySetString("SOFTWARE\\Velmora\\ModuleX", "DATA", "1"), kRegNotFound);
  EXPECT_EQ(RegistryOpenKey(std::string(kRoot) + "\\Common\\Missing"), kRegNotFound);
}

TEST(Win32Registry, ForeignValuesAreRefusedAsStrings) {
  const std::string szKey = std::string(kRoot) + "\\Common\\LogOption";
  const DWORD dwNumber = 7;
  WriteDirect(szKey.c_str(), "Number", REG_DWORD, &dwNumber, sizeof dwNumber);
  WriteDirect(szKey.c_str(), "Unended", REG_BINARY, "abc", 3);
  // With its null the text takes 11 bytes and cannot fit the buffer of 8 below. "Unended" above is
  // binary data stored without a null.
  WriteDirect(szKey.c_str(), "Long", REG_SZ, "0123456789", 11);
  char buffer[8] = {};
  const struct {
    const char* szName;
    long lResult;
  } cases[] = {{"Number", kRegInvalidData},
               {"Unended", kRegInvalidData},
               {"Long", kRegMoreData},
               {"Absent", kRegNotFound}};
  for (const auto& c : cases) {
    // Set again in each round, because the query may change it.
    std::uint32_t nChars = sizeof buffer;
    EXPECT_EQ(RegistryQueryString(szKey, c.szName, buffer, nChars), c.lResult) << c.szName;
  }
}

TEST(Win32Registry, ExchangeCreatesTheKeyAndStoresTheNextValue) {
  ASSERT_EQ(Increment(), kRegSuccess);
  ASSERT_EQ(Increment(), kRegSuccess);
  DWORD dwType = 0;
  EXPECT_EQ(ReadDirect(kKey, "DATA", dwType), std::string("2\0", 2));
}

TEST(Win32Registry, ProcessesAdvancingTheCounterAtOnceLoseNoStep) {
  std::vector<PROCESS_INFORMATION> children;
  // All children are started before the first wait, so that their exchanges can overlap.
  for (int i = 0; i < kChildren; ++i) children.push_back(StartChild());
  for (PROCESS_INFORMATION& child : children) {
    ASSERT_EQ(::WaitForSingleObject(child.hProcess, 120000), WAIT_OBJECT_0);
    // Starts as a failure, so an exit code that could not be read is not taken for success.
    DWORD dwExit = 1;
    ::GetExitCodeProcess(child.hProcess, &dwExit);
    EXPECT_EQ(dwExit, 0u);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
  }
  DWORD dwType = 0;
  // 4 children times 25 rounds give "100". If two processes read the same old value, one step
  // would be lost and the number would be lower.
  const std::string szExpected = std::to_string(kChildren * kRoundsPerChild);
  EXPECT_EQ(ReadDirect(kKey, "DATA", dwType), szExpected + '\0');
}
