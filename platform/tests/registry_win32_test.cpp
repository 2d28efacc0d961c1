// The registry port on the real registry (under Wine in the cross builds'
// test runs): values written under a test key of HKEY_CURRENT_USER.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/registry.h"

namespace q455 {
namespace {

class Win32Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    key = "Software\\Q455 registry test " + std::to_string(::GetCurrentProcessId());
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    registry = OpenSystemRegistry();
  }
  void TearDown() override {
    if (opened != nullptr) ::RegCloseKey(opened);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  }
  // `size` bytes of `data` as they are stored, with or without a zero.
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(::RegSetValueExA(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  std::optional<std::string> Read(const std::string& name, size_t maxChars) {
    return registry->ReadString(RegistryHive::kCurrentUser, key, name, maxChars);
  }

  std::string key;
  HKEY opened = nullptr;
  std::unique_ptr<Registry> registry;
};

TEST_F(Win32Registry, StringsThatFitTheCallersBufferAndNothingElse) {
  Set("Folder", REG_SZ, "C:\\Scans", 9);
  // Stored without its terminator through the wide call, which keeps the
  // bytes as given (Wine's reads add the terminator all the same, so there
  // this case only checks the sizes).
  ASSERT_EQ(::RegSetValueExW(opened, L"NoZero", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 6), ERROR_SUCCESS);
  Set("Temp", REG_EXPAND_SZ, "%TEMP%", 7);
  Set("", REG_SZ, "default", 8);
  const DWORD one = 1;
  Set("Count", REG_DWORD, &one, sizeof one);
  Set("Blob", REG_BINARY, "AB", 3);

  struct Case {
    const char* name;
    size_t maxChars;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Folder", 255, "C:\\Scans"}, {"folder", 8, "C:\\Scans"},  {"Folder", 7, std::nullopt},
      {"Folder", 0, std::nullopt},  {"NoZero", 3, "abc"},        {"NoZero", 2, std::nullopt},
      {"Temp", 6, "%TEMP%"},        {"Temp", 5, std::nullopt},   {"", 255, "default"},
      {"Count", 255, std::nullopt}, {"Blob", 255, std::nullopt}, {"Missing", 255, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.name, c.maxChars), c.value) << c.name << " in " << c.maxChars;

  std::string upper = key;
  for (char& ch : upper) ch = static_cast<char>(::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(registry->ReadString(RegistryHive::kCurrentUser, upper, "Folder", 255), "C:\\Scans");
  EXPECT_FALSE(registry->ReadString(RegistryHive::kCurrentUser, key + "\\Missing", "Folder", 255));
  EXPECT_FALSE(registry->ReadString(RegistryHive::kLocalMachine, key, "Folder", 255));
}

}  // namespace
}  // namespace q455
