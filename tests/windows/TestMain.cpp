// Test programs of the Windows build: each test starts with the module's
// part of the registry removed, as each test elsewhere starts with a fresh
// settings store in its own module folder.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class CFreshRegistry : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Velmora\\Module");
  }
};

} // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CFreshRegistry);
  return RUN_ALL_TESTS();
}
