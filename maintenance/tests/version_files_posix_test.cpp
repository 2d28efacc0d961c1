// The version reader on real files of the host build: small DLLs made by
// the cross tools, this build's libraries, and the version box's text on
// the build's root through the host's file reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "maintenance/version_box.h"
#include "maintenance/version_info.h"
#include "platform/posix/defaults_posix.h"

namespace zeb {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in) << p;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets Q455_ROOT (or unsets it, for the build's root) for one test.
class RootScope {
 public:
  explicit RootScope(const std::optional<std::string>& root) {
    if (const char* saved = std::getenv("Q455_ROOT")) saved_ = saved;
    if (root) {
      ::setenv("Q455_ROOT", root->c_str(), 1);
    } else {
      ::unsetenv("Q455_ROOT");
    }
  }
  ~RootScope() {
    if (saved_) {
      ::setenv("Q455_ROOT", saved_->c_str(), 1);
    } else {
      ::unsetenv("Q455_ROOT");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(VersionFiles, DllsMadeByTheResourceCompilerGiveTheFirstTranslationsVersion) {
  // with_version.rc: Translation 0x407/1252 first, so the table "040704e4"
  // with "2.5.0.9 Gr" u-umlaut "n" (0xFC in code page 1252, U+00FC).
  const std::string dir = Q455_VERSION_FIXTURES;
  EXPECT_EQ(FileVersionOf(ReadWhole(dir + "/pe32_with_version.dll")), "2.5.0.9 Gr\xFCn");
  EXPECT_EQ(FileVersionOf(ReadWhole(dir + "/pe32plus_with_version.dll")), "2.5.0.9 Gr\xFCn");
  EXPECT_EQ(FileVersionOf(ReadWhole(dir + "/pe32_without_version.dll")), "");
}

TEST(VersionFiles, TheHostLibraryCarriesItsBuildVersion) {
  EXPECT_EQ(FileVersionOf(ReadWhole(ZEBADV32_LIBRARY)), ZEBADV32_FILE_VERSION);
}

TEST(VersionFiles, TheBoxOnTheBuildRootShowsTheLibrariesOfThisBuild) {
  RootScope root(std::nullopt);
  // Pelo.drv and Pelodpp.dll have no stand-in; ZebAdv32.dll, Pelomon.dll
  // (found as libpelomon.so regardless of case) and Pelo32.dll do.
  EXPECT_EQ(VersionText(q455::posix::DefaultSystemFolders(), q455::posix::DefaultFileReader()),
            std::string("Pelo.drv:  \n") + "ZebAdv32.dll:  " ZEBADV32_FILE_VERSION
                                           "\n"
                                           "Pelomon.dll:  " PELOMON_FILE_VERSION
                                           "\n"
                                           "Pelo32.dll:  " PELO32_FILE_VERSION
                                           "\n"
                                           "Pelodpp.dll:  \n");
}

class HostLibraryReads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "q455-version-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    system_ = root_ / "windows" / "system32";
    fs::create_directories(system_);
    scope_.emplace(root_.string());
  }
  void TearDown() override {
    scope_.reset();
    fs::remove_all(root_);
  }
  void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

  fs::path root_, system_;
  std::optional<RootScope> scope_;
};

TEST_F(HostLibraryReads, AFileIsReadWholeUpToTheLimit) {
  Write(system_ / "libpelomon.so", "0123456789");
  q455::FileReader& reader = q455::posix::DefaultFileReader();
  EXPECT_EQ(reader.ReadLibraryFile("C:\\windows\\system32\\Pelomon.dll", 10), "0123456789");
  EXPECT_EQ(reader.ReadLibraryFile("C:\\windows\\system32\\pelomon.DLL", 100), "0123456789");
  EXPECT_EQ(reader.ReadLibraryFile("C:\\windows\\system32\\Pelomon.dll", 9), std::nullopt) << "larger than the limit";
  EXPECT_EQ(reader.ReadLibraryFile("C:\\windows\\system32\\Other.dll", 100), std::nullopt);
}

TEST_F(HostLibraryReads, OnlyRegularFilesAreRead) {
  fs::create_directories(system_ / "libfolder.so");
  ASSERT_EQ(::mkfifo((system_ / "libpipe.so").c_str(), 0600), 0);
  q455::FileReader& reader = q455::posix::DefaultFileReader();
  EXPECT_EQ(reader.ReadLibraryFile("C:\\windows\\system32\\folder.dll", 100), std::nullopt);
  // A pipe without a writer would block a plain open.
  EXPECT_EQ(reader.ReadLibraryFile("C:\\windows\\system32\\pipe.dll", 100), std::nullopt);
}

}  // namespace
}  // namespace zeb
