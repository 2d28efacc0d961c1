// The driver against SANE's own backends, through a private SANE
// configuration folder (only the test and pnm backends) and a root of the
// test's own holding the product table.
#include "outside/scanbridge/twain_driver_sane.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "outside/scanbridge/twain_driver.h"
#include "platform/posix/window_queue_posix.h"

// libsane unloads its backends at sane_exit, which leaves the sanitizer
// builds' leak report without names. Kept loaded by the tests, the pnm
// backend's buffers stay reachable through its globals, and the test
// backend's reader thread, which now and then loses its 64 KiB buffer when
// a scan ends (seen with libsane alone, without this driver), can be told
// from our code and passed over.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
static void* const keptTestBackend = dlopen(SANE_TEST_BACKEND, RTLD_NOW);
static void* const keptPnmBackend = dlopen(SANE_PNM_BACKEND, RTLD_NOW);

namespace scanbridge {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The test backend's defaults as its own configuration file has them, with
// room for pages of any size the tests ask for.
constexpr char kTestBackendConf[] =
    "number_of_devices 2\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\nthree-pass-order RGB\n"
    "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
    "test-picture \"Solid black\"\nread-limit false\nread-limit-size 1\nread-delay false\n"
    "read-delay-duration 1000\nread-status-code \"Default\"\nfuzzy-parameters false\nppl-loss 0\n"
    "non-blocking false\nselect-fd false\nenable-test-options false\ngeometry_min 0.0\ngeometry_max 300.0\n"
    "geometry_quant 1.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";

struct Page {
  Bytes info;
  Bytes bits;
  tagScanData data;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The 40-byte header, written out field by field.
Bytes Header(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t imageSize, uint32_t pels, uint32_t colours) {
  Bytes out;
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (uint32_t field : {40u, width, height}) put(field, 4);
  put(1, 2);
  put(bitCount, 2);
  for (uint32_t field : {0u, imageSize, pels, pels, colours, colours}) put(field, 4);
  return out;
}

class SaneDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "scanbridge-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "sane");
    fs::create_directories(dir_ / "root/windows/TWain_32");
    WriteFile(dir_ / "sane/dll.conf", "test\npnm\n");
    WriteFile(dir_ / "sane/test.conf", kTestBackendConf);
    // Read by sane_init and by the driver at LoadSM.
    setenv("SANE_CONFIG_DIR", (dir_ / "sane").c_str(), 1);
    setenv("Q455_ROOT", (dir_ / "root").c_str(), 1);
    SetHostOverrides(std::nullopt, std::nullopt);
  }

  void TearDown() override {
    SetHostOverrides(std::nullopt, std::nullopt);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void WriteTable(const std::string& text) { WriteFile(SourceTablePath(), text); }

  // A file for the pnm backend; its path.
  std::string WritePnm(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }

  // Loads and opens the source manager for the test's window.
  void Open(CTwainDriver& driver) {
    ASSERT_EQ(driver.LoadSM(), 1) << LastError();
    ASSERT_EQ(driver.OpenSM(window_.handle()), 1) << LastError();
  }

  void OpenAndEnable(CTwainDriver& driver, const char* product) {
    Open(driver);
    ASSERT_EQ(driver.OpenDS(product), 1) << LastError();
    ASSERT_EQ(driver.EnableDS(1, window_.handle()), 1) << LastError();
  }

  // The window's queued messages as the driver's filter reads them.
  std::vector<int> Events(CTwainDriver& driver) {
    std::vector<int> events;
    while (std::optional<q455::WindowMessage> message = window_.TryGet()) {
      EXPECT_EQ(message->window, window_.handle());
      events.push_back(driver.TwainFilter(message->window, message->message, message->wParam, message->lParam));
    }
    return events;
  }

  // One page as the scan program takes it: the information, then the bits.
  static std::optional<Page> Transfer(CTwainDriver& driver) {
    Page page;
    page.info.assign(kBitmapInfoSize, 0xcc);
    if (driver.DoMemXfer(page.info.data(), nullptr, &page.data) == 0) return std::nullopt;
    page.bits.assign(page.data.imageBytes, 0xcc);
    EXPECT_EQ(driver.DoMemXfer(page.info.data(), page.bits.data(), &page.data), 1) << LastError();
    return page;
  }

  fs::path dir_;
  q455::posix::HostWindowQueue window_;
};

TEST_F(SaneDriverTest, KnownPnmPagesArriveAsBottomUpBitmaps) {
  // 3 x 2 colour pixels 01 02 03 | 04 05 06 | 07 08 09 over 0a 0b 0c | ...
  const std::string colour =
      WritePnm("colour.ppm", "P6\n3 2\n255\n" + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09"
                                                            "\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12",
                                                            18));
  const std::string grey = WritePnm("grey.pgm", std::string("P5\n3 2\n255\n\x01\x02\x03\x04\x05\x06", 17));
  // 10 x 2 lineart, PBM's 1 is black as SANE's: 1010 0101 11, 0000 1111 01.
  const std::string lineart = WritePnm("lineart.pbm", std::string("P4\n10 2\n\xa5\xc0\x0f\x40", 12));
  const Bytes colourBits = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
  // 150 dpi = 5905.51 pixels per metre.
  const struct {
    const char* name;
    std::string file;
    std::string options;
    int pixelType;
    Bytes header;
    Bytes bits;
  } cases[] = {
      {"colour", colour, "", kPixelTypeRgb, Header(3, 2, 24, 24, 5906, 0), colourBits},
      {"colour in three frames", colour, "three-pass=yes", kPixelTypeRgb, Header(3, 2, 24, 24, 5906, 0), colourBits},
      {"colour of unknown length", colour, "hand-scanner=YES", kPixelTypeRgb, Header(3, 2, 24, 24, 5906, 0),
       colourBits},
      {"grey", grey, "", kPixelTypeGray, Header(3, 2, 8, 8, 5906, 256), {4, 5, 6, 0, 1, 2, 3, 0}},
      {"lineart", lineart, "", kPixelTypeBw, Header(10, 2, 1, 8, 5906, 2), {0xf0, 0x80, 0, 0, 0x5a, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTable("\"Known page\" = pnm:0 filename=\"" + c.file + "\" resolution=150 " + c.options + "\n");
    CTwainDriver driver;
    OpenAndEnable(driver, "Known page");
    EXPECT_EQ(Events(driver), std::vector<int>{kTransferReady});
    int pixelType = -1;
    EXPECT_EQ(driver.GetCapImageType(&pixelType), 1);
    EXPECT_EQ(pixelType, c.pixelType);

    const std::optional<Page> page = Transfer(driver);
    ASSERT_TRUE(page) << LastError();
    EXPECT_EQ(Bytes(page->info.begin(), page->info.begin() + 40), c.header);
    EXPECT_EQ(page->bits, c.bits);
    EXPECT_EQ(page->data.imageBytes, c.bits.size());
    EXPECT_EQ(page->data.bytesPerRow, c.bits.size() / 2);  // every page here has 2 rows
    if (c.pixelType == kPixelTypeBw) {
      EXPECT_EQ(Bytes(page->info.begin() + 40, page->info.begin() + 48), (Bytes{0, 0, 0, 0, 0xff, 0xff, 0xff, 0}));
    }
    // A flatbed gives one page; then the source asks to be closed.
    EXPECT_TRUE(Events(driver).empty());
    EXPECT_FALSE(Transfer(driver));
    EXPECT_EQ(Events(driver), std::vector<int>{kCloseRequest});
    EXPECT_EQ(driver.DisableDS(1, window_.handle()), 1);
    EXPECT_EQ(driver.CloseDS(), 1);
  }
}

TEST_F(SaneDriverTest, SolidTestPicturesGiveTheirValueInEveryPixelAndZeroPadding) {
  const struct {
    const char* name;
    const char* options;
    int bitCount;
    uint8_t pixelByte;  // every byte of the pixels
  } cases[] = {
      {"colour white", "mode=Color depth=8 test-picture=\"Solid white\"", 24, 0xff},
      {"colour black", "mode=Color depth=8 test-picture=\"Solid black\"", 24, 0x00},
      {"48-bit white", "mode=Color depth=16 test-picture=\"Solid white\"", 48, 0xff},
      {"16-bit grey white", "mode=gray depth=16 test-picture=\"solid white\"", 16, 0xff},
      {"grey white", "mode=Gray depth=8 test-picture=\"Solid white\"", 8, 0xff},
      // SANE's lineart white is 0 bits, the bitmap's white is palette index 1.
      {"lineart white", "mode=Gray depth=1 test-picture=\"Solid white\"", 1, 0xff},
      {"lineart black", "mode=Gray depth=1 test-picture=\"Solid black\"", 1, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 10 dpi on 80 x 100 mm: 31 x 39 pixels, an odd width that needs padding.
    WriteTable(std::string("\"Solid\" = test:0 resolution=10 ") + c.options + "\n");
    CTwainDriver driver;
    OpenAndEnable(driver, "Solid");
    const std::optional<Page> page = Transfer(driver);
    ASSERT_TRUE(page) << LastError();
    const uint32_t width = 31, height = 39;
    const uint32_t stride = (width * c.bitCount + 31) / 32 * 4;
    const uint32_t colours = c.bitCount == 1 ? 2 : c.bitCount == 8 ? 256 : 0;
    // 10 dpi = 393.70 pixels per metre.
    EXPECT_EQ(Bytes(page->info.begin(), page->info.begin() + 40),
              Header(width, height, c.bitCount, stride * height, 394, colours));
    ASSERT_EQ(page->bits.size(), size_t{stride} * height);
    const uint32_t pixelBits = width * c.bitCount;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < stride; ++x) {
        uint8_t expected = 0;
        if ((x + 1) * 8 <= pixelBits) {
          expected = c.pixelByte;
        } else if (x * 8 < pixelBits) {
          expected = c.pixelByte & static_cast<uint8_t>(0xff << (8 - pixelBits % 8));
        }
        ASSERT_EQ(page->bits[y * stride + x], expected) << "row " << y << " byte " << x;
      }
    }
    // The test backend's flatbed would scan again and again; a flatbed batch
    // is one page.
    EXPECT_FALSE(Transfer(driver));
    EXPECT_EQ(Events(driver), (std::vector<int>{kTransferReady, kCloseRequest}));
  }
}

TEST_F(SaneDriverTest, FeederBatchRunsUntilTheFeederIsEmptyThenAsksToCloseOnce) {
  // The test backend's feeder holds 10 pages.
  WriteTable("\"Feeder\" = test:0 resolution=5 source=\"Automatic Document Feeder\"\n");
  CTwainDriver driver;
  OpenAndEnable(driver, "Feeder");
  EXPECT_EQ(Events(driver), std::vector<int>{kTransferReady});
  int pages = 0;
  while (Transfer(driver)) {
    ++pages;
    ASSERT_LE(pages, 10);
    EXPECT_TRUE(Events(driver).empty()) << "page " << pages;
  }
  EXPECT_EQ(pages, 10);
  EXPECT_EQ(Events(driver), std::vector<int>{kCloseRequest});
  // Asking again changes nothing.
  EXPECT_FALSE(Transfer(driver));
  EXPECT_EQ(driver.CancelXfer(), 1);
  EXPECT_TRUE(Events(driver).empty());
}

TEST_F(SaneDriverTest, PageLimitEndsAFeederBatchEarly) {
  WriteTable("\"Feeder\" = test:0 resolution=5 source=\"Automatic Document Feeder\"\n");
  SetHostOverrides(std::nullopt, 3);
  CTwainDriver driver;
  OpenAndEnable(driver, "Feeder");
  int pages = 0;
  while (Transfer(driver) && pages < 10) ++pages;
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(Events(driver), (std::vector<int>{kTransferReady, kCloseRequest}));
}

TEST_F(SaneDriverTest, InformationAskedTwiceDescribesTheSamePendingPage) {
  WriteTable("\"Feeder\" = test:0 resolution=5 source=\"Automatic Document Feeder\"\n");
  SetHostOverrides(std::nullopt, 2);
  CTwainDriver driver;
  OpenAndEnable(driver, "Feeder");
  // The scan program asks before its dialogs and again before the transfer.
  Bytes first(kBitmapInfoSize), second(kBitmapInfoSize);
  tagScanData data;
  ASSERT_EQ(driver.DoMemXfer(first.data(), nullptr, &data), 1) << LastError();
  ASSERT_EQ(driver.DoMemXfer(second.data(), nullptr, &data), 1) << LastError();
  EXPECT_EQ(first, second);
  Bytes bits(data.imageBytes);
  ASSERT_EQ(driver.DoMemXfer(second.data(), bits.data(), &data), 1);
  // Only two pages: the second was not taken by the repeated request.
  EXPECT_TRUE(Transfer(driver));
  EXPECT_FALSE(Transfer(driver));
}

TEST_F(SaneDriverTest, DeviceOverrideReplacesTheTablesDeviceButKeepsItsOptions) {
  const std::string grey = WritePnm("grey.pgm", std::string("P5\n1 1\n255\n\x42", 12));
  WriteTable("\"Scanner\" = test:0 filename=\"" + grey + "\"\n");
  SetHostOverrides("pnm:1", std::nullopt);
  CTwainDriver driver;
  OpenAndEnable(driver, "Scanner");
  const std::optional<Page> page = Transfer(driver);
  ASSERT_TRUE(page) << LastError();
  EXPECT_EQ(page->bits, (Bytes{0x42, 0, 0, 0}));
}

TEST_F(SaneDriverTest, CancelXferAbandonsThePageAndTheRestOfTheBatch) {
  WriteTable("\"Feeder\" = test:0 resolution=5 source=\"Automatic Document Feeder\"\n");
  CTwainDriver driver;
  OpenAndEnable(driver, "Feeder");
  ASSERT_TRUE(Transfer(driver));
  ASSERT_TRUE(Transfer(driver));
  Bytes info(kBitmapInfoSize);
  tagScanData data;
  ASSERT_EQ(driver.DoMemXfer(info.data(), nullptr, &data), 1);
  EXPECT_EQ(Events(driver), std::vector<int>{kTransferReady});

  EXPECT_EQ(driver.CancelXfer(), 1);
  EXPECT_EQ(Events(driver), std::vector<int>{kCloseRequest});
  Bytes bits(data.imageBytes);
  EXPECT_EQ(driver.DoMemXfer(info.data(), bits.data(), &data), 0);
  EXPECT_FALSE(Transfer(driver));
  EXPECT_EQ(driver.CancelXfer(), 1);
  EXPECT_TRUE(Events(driver).empty());

  // Enabled again, the source starts a new batch.
  EXPECT_EQ(driver.DisableDS(1, window_.handle()), 1);
  ASSERT_EQ(driver.EnableDS(1, window_.handle()), 1);
  EXPECT_EQ(Events(driver), std::vector<int>{kTransferReady});
  EXPECT_TRUE(Transfer(driver)) << LastError();
}

TEST_F(SaneDriverTest, OpenDsRefusesUnknownProductsDevicesAndOptionsAndOpensAGoodOneAfterwards) {
  WriteTable(
      "\"Good\" = test:0 mode=Color\n"
      "\"No device\" = nosuch:0\n"
      "\"No option\" = test:0 colour=yes\n"
      "\"Not in list\" = test:0 mode=Colour\n"
      "\"Not a number\" = test:0 resolution=high\n"
      "\"Not whole\" = test:0 ppl-loss=1.5\n"
      "\"Not a switch\" = test:0 hand-scanner=maybe\n"
      "\"Inactive\" = test:0 mode=Gray three-pass=yes\n"
      "\"Out of range\" = test:0 resolution=40000\n"
      "\"A list\" = test:0 gamma-table=1\n");
  const struct {
    const char* product;
    const char* reason;  // a word the error names
  } cases[] = {
      {"Unknown", "Unknown"},    {"Goo", "Goo"},  // a prefix is not a name
      {"No device", "nosuch:0"}, {"No option", "colour"},
      {"Not in list", "Colour"}, {"Not a number", "high"},
      {"Not whole", "1.5"},      {"Not a switch", "maybe"},
      {"Inactive", "inactive"},  {"Out of range", "40000"},
      {"A list", "gamma-table"},
  };
  CTwainDriver driver;
  Open(driver);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    EXPECT_EQ(driver.OpenDS(c.product), 0);
    EXPECT_NE(LastError().find(c.reason), std::string::npos) << LastError();
    EXPECT_EQ(driver.EnableDS(1, window_.handle()), 0);
  }
  ASSERT_EQ(driver.OpenDS("Good"), 1) << LastError();
  int pixelType = -1;
  EXPECT_EQ(driver.GetCapImageType(&pixelType), 1);
  EXPECT_EQ(pixelType, kPixelTypeRgb);
  EXPECT_EQ(driver.OpenDS("Good"), 0);  // already open
  EXPECT_EQ(driver.CloseDS(), 1);
  EXPECT_EQ(driver.CloseDS(), 0);
}

TEST_F(SaneDriverTest, TwainFilterAnswersOnlyItsOwnSourceEvents) {
  WriteTable("\"Flatbed\" = test:0 resolution=5\n");
  CTwainDriver driver, other;
  OpenAndEnable(driver, "Flatbed");
  const std::optional<q455::WindowMessage> ready = window_.TryGet();
  ASSERT_TRUE(ready);
  EXPECT_EQ(driver.TwainFilter(ready->window, ready->message, ready->wParam, ready->lParam), kTransferReady);
  EXPECT_EQ(driver.TwainFilter(ready->window, ready->message, 2, ready->lParam), kCloseRequest);

  q455::posix::HostWindowQueue otherWindow;
  const struct {
    const char* name;
    q455::WindowMessage message;
  } foreign[] = {
      {"another window", {otherWindow.handle(), ready->message, ready->wParam, ready->lParam}},
      {"another message", {ready->window, ready->message + 1, ready->wParam, ready->lParam}},
      {"a command", {ready->window, q455::window_message::kCommand, 1000, 0}},
      {"another driver's cookie", {ready->window, ready->message, ready->wParam, ready->lParam + 1}},
      {"an unknown event", {ready->window, ready->message, 3, ready->lParam}},
      {"no event", {ready->window, ready->message, 0, ready->lParam}},
  };
  for (const auto& c : foreign) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(driver.TwainFilter(c.message.window, c.message.message, c.message.wParam, c.message.lParam),
              kNotSourceEvent);
  }
  // Another driver does not take this one's events for its own.
  EXPECT_EQ(other.TwainFilter(ready->window, ready->message, ready->wParam, ready->lParam), kNotSourceEvent);
}

TEST_F(SaneDriverTest, DriverNamesAreTheTablesProductsBeginningWithTheMatch) {
  std::string table;
  for (int i = 1; i <= 12; ++i) {
    table += "\"Zorvex " + std::to_string(100 + i) + "\" = test:0\n";
    if (i == 2) table += "\"Other scanner\" = test:1\n";
  }
  WriteTable(table + "\"" + std::string(34, 'Z') + "\" = test:0\n");
  CTwainDriver driver;
  char names[kMaxSources * kSourceNameSize];
  EXPECT_EQ(driver.GetAllDriverName(names, "Zorvex"), 0);  // the source manager is not open
  Open(driver);

  auto field = [&](size_t i) { return std::string(names + i * kSourceNameSize, kSourceNameSize); };
  auto named = [](const std::string& name) { return name + std::string(kSourceNameSize - name.size(), '\0'); };
  std::memset(names, 'x', sizeof names);
  ASSERT_EQ(driver.GetAllDriverName(names, "Zorvex"), 1);
  for (size_t i = 0; i < kMaxSources; ++i) EXPECT_EQ(field(i), named("Zorvex " + std::to_string(101 + i)));

  std::memset(names, 'x', sizeof names);
  ASSERT_EQ(driver.GetAllDriverName(names, "Other"), 1);
  EXPECT_EQ(field(0), named("Other scanner"));
  EXPECT_EQ(field(1), named(""));

  std::memset(names, 'x', sizeof names);
  ASSERT_EQ(driver.GetAllDriverName(names, ""), 1);
  EXPECT_EQ(field(2), named("Other scanner"));
  EXPECT_EQ(field(9), named("Zorvex 109"));

  EXPECT_EQ(driver.GetAllDriverName(names, "zorvex"), 0);  // in its own case
  EXPECT_EQ(field(0), named(""));

  char name[kSourceNameSize];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(driver.GetDefaultDriverName(name, "Zorvex 11"), 1);
  EXPECT_EQ(std::string(name, sizeof name), named("Zorvex 110"));
  ASSERT_EQ(driver.GetDefaultDriverName(name, ""), 1);
  EXPECT_EQ(std::string(name, sizeof name), named("Zorvex 101"));
  EXPECT_EQ(driver.GetDefaultDriverName(name, "ZZ"), 0);  // the long name was refused
  EXPECT_NE(LastError().find("ZZ"), std::string::npos);
}

TEST_F(SaneDriverTest, MissingTableLoadsWithNoSources) {
  CTwainDriver driver;
  Open(driver);
  EXPECT_NE(LastError().find("scanbridge.conf"), std::string::npos) << LastError();
  char names[kMaxSources * kSourceNameSize];
  EXPECT_EQ(driver.GetAllDriverName(names, ""), 0);
  EXPECT_EQ(driver.OpenDS("ZorvexScan-Q455MF V1.03"), 0);
}

TEST_F(SaneDriverTest, NoTransferWithoutAnEnabledSourceOrAnAnnouncedPage) {
  WriteTable("\"Flatbed\" = test:0 resolution=5\n");
  CTwainDriver driver;
  Open(driver);
  Bytes info(kBitmapInfoSize), bits(64 * 1024);
  tagScanData data;
  EXPECT_EQ(driver.EnableDS(1, window_.handle()), 0);  // not open
  ASSERT_EQ(driver.OpenDS("Flatbed"), 1);
  EXPECT_EQ(driver.DoMemXfer(info.data(), nullptr, &data), 0);  // not enabled
  ASSERT_EQ(driver.EnableDS(1, window_.handle()), 1);
  EXPECT_EQ(driver.EnableDS(1, window_.handle()), 0);  // already enabled
  data.imageBytes = static_cast<uint32_t>(bits.size());
  EXPECT_EQ(driver.DoMemXfer(info.data(), bits.data(), &data), 0);  // bits before information
  // A window that has gone cannot receive the transfer-ready event.
  EXPECT_EQ(driver.DisableDS(1, window_.handle()), 1);
  q455::WindowHandle gone;
  {
    q455::posix::HostWindowQueue closed;
    gone = closed.handle();
  }
  EXPECT_EQ(driver.EnableDS(1, gone), 0);
}

}  // namespace
}  // namespace scanbridge
