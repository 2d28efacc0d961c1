// The host registry on $Q455_ROOT/registry.reg in a temporary root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "platform/registry_file.h"

namespace q455 {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary root folder, writes a registry file into it and reads strings back
// through the registry port. SetUp must set the environment variable before it opens the registry,
// and TearDown unsets it and deletes the folder. Write replaces the whole file, and Read looks in
// one fixed key of the current user, so a test can alternate the two on the same registry object.
class PosixRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "q455-registry-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer;
    // afterwards pattern holds the folder's real name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    ::setenv("Q455_ROOT", root.c_str(), 1);
    registry = OpenSystemRegistry();
  }
  void TearDown() override {
    ::unsetenv("Q455_ROOT");
    fs::remove_all(root);
  }
  void Write(const std::string& bytes) {
    // The stream closes when Write returns, so the file is complete before the next Read.
    std::ofstream out(root / "registry.reg", std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::optional<std::string> Read(const std::string& name, size_t maxChars = 255) {
    return registry->ReadString(RegistryHive::kCurrentUser, "Software\\Maker\\Scan", name, maxChars);
  }

  fs::path root;
  std::unique_ptr<Registry> registry;
};

TEST_F(PosixRegistry, ReadsStringsThatFitTheCallersBuffer) {
  Write(
      "REGEDIT4\r\n"
      "[HKEY_CURRENT_USER\\Software\\Maker\\Scan]\r\n"
      "@=\"default\"\r\n"
      "\"Folder\"=\"C:\\\\Scans\"\r\n"
      "\"Temp\"=hex(2):25,54,45,4d,50,25,00\r\n"
      "\"Count\"=dword:00000001\r\n"
      "\"Blob\"=hex:41,42,00\r\n"
      "\"List\"=hex(7):41,00,00\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Scan]\r\n"
      "\"Folder\"=\"machine\"\r\n");
  EXPECT_EQ(Read(""), "default");
  EXPECT_EQ(Read("folder"), "C:\\Scans");
  EXPECT_EQ(registry->ReadString(RegistryHive::kLocalMachine, "software\\maker\\scan", "Folder", 255), "machine");
  EXPECT_EQ(Read("Temp"), "%TEMP%") << "not expanded";
  // Blob holds 41,42,00, which would read as AB; its binary type alone keeps it from being
  // returned.
  for (const char* notString : {"Count", "Blob", "List", "Missing"}) EXPECT_FALSE(Read(notString)) << notString;
  EXPECT_FALSE(registry->ReadString(RegistryHive::kCurrentUser, "Software\\Maker", "Folder", 255));
  // "C:\Scans" is 8 characters: a buffer of 9.
  EXPECT_EQ(Read("Folder", 8), "C:\\Scans");
  EXPECT_FALSE(Read("Folder", 7));
  // The limit counts characters without the terminator: %TEMP% has 6, although 7 bytes are stored.
  EXPECT_EQ(Read("Temp", 6), "%TEMP%");
  EXPECT_FALSE(Read("Temp", 5));
}

TEST_F(PosixRegistry, FileIsReadAfreshAtEveryCall) {
  EXPECT_FALSE(Read("Folder")) << "no file yet";
  Write("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Maker\\Scan]\n\"Folder\"=\"one\"\n");
  EXPECT_EQ(Read("Folder"), "one");
  Write("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Maker\\Scan]\n\"Folder\"=\"two\"\n");
  EXPECT_EQ(Read("Folder"), "two");
  // Regedit's own export: UTF-16LE with its BOM.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("Windows Registry Editor Version 5.00\r\n[HKCU\\Software\\Maker\\Scan]\r\n"
                            "\"Folder\"=\"three\"\r\n")) {
    // The text is plain ASCII, so each character is its own low byte and the high byte is zero.
    utf16 += c;
    utf16 += '\0';
  }
  Write(utf16);
  EXPECT_EQ(Read("Folder"), "three");
  // The key and value are well formed, but without the header the whole file counts as unusable.
  Write("[HKEY_CURRENT_USER\\Software\\Maker\\Scan]\n\"Folder\"=\"no header\"\n");
  EXPECT_FALSE(Read("Folder"));
  fs::remove(root / "registry.reg");
  EXPECT_FALSE(Read("Folder"));
  fs::create_directory(root / "registry.reg");
  EXPECT_FALSE(Read("Folder")) << "a folder is no file";
}

TEST_F(PosixRegistry, FilesBeyondTheLimitHoldNothing) {
  // The closing semicolon makes the padding a comment, so the file at exactly the limit still
  // parses, and one more space makes it too large.
  std::string file = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Maker\\Scan]\n\"Folder\"=\"x\"\n;";
  file.resize(kMaxRegistryFileBytes, ' ');
  Write(file);
  EXPECT_EQ(Read("Folder"), "x");
  Write(file + " ");
  EXPECT_FALSE(Read("Folder"));
}

}  // namespace
}  // namespace q455
