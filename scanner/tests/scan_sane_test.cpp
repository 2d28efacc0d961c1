// The scan program on the host's own facilities (registry file, host
// windows, threads, lock file) against SANE's test scanner, through a
// private SANE configuration and a root of the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "outside/scanbridge/twain_driver.h"
#include "outside/scanbridge/twain_driver_sane.h"
#include "platform/code_page.h"
#include "platform/headless_dialog_host.h"
#include "platform/posix/scan_platform_posix.h"
#include "platform/posix/window_queue_posix.h"
#include "scanner/string_table.h"
#include "scanner/testing/recording_destinations.h"
#include "scanner/zorvex_program.h"

// As in Scanbridge's own tests: the test backend now and then loses a
// buffer of its reader thread when a scan ends, and libsane unloads it at
// sane_exit, which would leave the leak report without names.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
static void* const keptTestBackend = dlopen(SANE_TEST_BACKEND, RTLD_NOW);

namespace q455::scanner {
namespace {

namespace fs = std::filesystem;
using testing::FakePage;
using testing::RecordingDestinations;

constexpr char kProduct[] = "ZorvexScan-Q455MF V1.03";

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

class ScanOnSaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "zorvex-sane-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "sane");
    fs::create_directories(dir_ / "root/windows/TWain_32");
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "out");
    WriteFile(dir_ / "sane/dll.conf", "test\n");
    // Room for an A4 page; the backend's own default stops short of it.
    WriteFile(dir_ / "sane/test.conf", "number_of_devices 1\ngeometry_max 300.0\nbr_x 80.0\nbr_y 60.0\n");
    WriteFile(dir_ / "root/windows/TWain_32/scanbridge.conf",
              std::string("\"") + kProduct +
                  "\" = test:0 mode=Color depth=8 resolution=50 source=\"Automatic Document Feeder\" "
                  "test-picture=\"Color pattern\"\n");
    WriteFile(dir_ / "root/registry.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03]\n"
              "\"DstID\"=\"1\"\n\"UICaption\"=\"Scan Panel\"\n");
    setenv("SANE_CONFIG_DIR", (dir_ / "sane").c_str(), 1);
    setenv("Q455_ROOT", (dir_ / "root").c_str(), 1);
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    scanbridge::SetHostOverrides(std::nullopt, 3);
  }

  void TearDown() override {
    scanbridge::SetHostOverrides(std::nullopt, std::nullopt);
    unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The batch as the scanner gives it to anyone who asks, without the program.
  std::vector<FakePage> ScanDirectly() {
    std::vector<FakePage> pages;
    posix::HostWindowQueue window;
    CTwainDriver driver;
    EXPECT_TRUE(driver.LoadSM() && driver.OpenSM(window.handle()) && driver.OpenDS(kProduct) &&
                driver.EnableDS(1, window.handle()))
        << scanbridge::LastError();
    for (;;) {
      FakePage page;
      page.info.assign(scanbridge::kBitmapInfoSize, 0);
      tagScanData data;
      if (!driver.DoMemXfer(page.info.data(), nullptr, &data)) break;
      page.bits.assign(data.imageBytes, 0);
      EXPECT_TRUE(driver.DoMemXfer(page.info.data(), page.bits.data(), &data));
      pages.push_back(std::move(page));
    }
    driver.CancelXfer();
    driver.DisableDS(1, window.handle());
    driver.CloseDS();
    driver.CloseSM(window.handle());
    driver.UnloadSM();
    return pages;
  }

  fs::path dir_;
};

TEST_F(ScanOnSaneTest, ThreePageBatchReachesTheDestinationThreeTimesUnchanged) {
  const std::vector<FakePage> expected = ScanDirectly();
  ASSERT_EQ(expected.size(), 3u);

  std::ostringstream errors;
  HeadlessDialogHost dialogs({}, errors);
  posix::HostScanPlatform host(dialogs);
  EmbeddedStringTable strings;
  RecordingDestinations destinations;
  destinations.folder = (dir_ / "out").string();
  const int code = RunZorvexMfp(
      host.platform(), strings, SystemCodePage(), [] { return std::make_unique<CTwainDriver>(); }, destinations,
      "ZorvexMFP");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(errors.str(), "");

  const std::string out = (dir_ / "out").string();
  EXPECT_EQ(destinations.calls,
            (std::vector<std::string>{"save-dialog deep=0", "file " + out + "\\Image1.bmp", "save-dialog deep=0",
                                      "file " + out + "\\Image2.bmp", "save-dialog deep=0",
                                      "file " + out + "\\Image3.bmp", "save-dialog deep=0"}));
  ASSERT_EQ(destinations.delivered.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(destinations.delivered[i].info, expected[i].info) << "page " << i + 1;
    EXPECT_EQ(destinations.delivered[i].bits, expected[i].bits) << "page " << i + 1;
    // A colour page of the backend's pattern: 24 bits, not blank.
    EXPECT_EQ(expected[i].info[14], 24);
    EXPECT_NE(std::count(expected[i].bits.begin(), expected[i].bits.end(), 0), static_cast<long>(expected[i].bits.size()));
  }
  EXPECT_TRUE(fs::exists(dir_ / "out/Image3.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "out/Image4.bmp")) << "the last dialog's file is removed when the batch has ended";
}

TEST_F(ScanOnSaneTest, SecondStartFindsTheProgramsMutexHeld) {
  std::ostringstream errors;
  HeadlessDialogHost dialogs({}, errors);
  posix::HostScanPlatform first(dialogs);
  posix::HostScanPlatform second(dialogs);
  bool existed = true;
  std::unique_ptr<NamedMutex> held = first.platform().locks.CreateMutexA("ZorvexMFP", existed);
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(existed);

  EmbeddedStringTable strings;
  RecordingDestinations destinations;
  bool created = false;
  EXPECT_EQ(RunZorvexMfp(second.platform(), strings, SystemCodePage(),
                         [&] {
                           created = true;
                           return std::make_unique<CTwainDriver>();
                         },
                         destinations, "ZorvexMFP"),
            0);
  EXPECT_FALSE(created) << "a second start ends before its window exists";
  EXPECT_EQ(errors.str(), "");

  // Once the first has gone, the name is free again; names that would
  // reach another folder are refused.
  held.reset();
  EXPECT_NE(second.platform().locks.CreateMutexA("ZorvexMFP", existed), nullptr);
  for (const char* bad : {"", "..", "a/b", "a\\b"}) {
    EXPECT_EQ(second.platform().locks.CreateMutexA(bad, existed), nullptr) << bad;
  }
}

}  // namespace
}  // namespace q455::scanner
