// Printing a scanned image: the size on paper, the strips, and the calls on
// the printer's device context, with a recording device context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/fakes/fake_scan_platform.h"
#include "scanner/default_destinations.h"
#include "scanner/image_printing.h"
#include "scanner/scan_host_dialog.h"
#include "scanner/string_table.h"
#include "scanner/testing/fake_twain_driver.h"

namespace q455::scanner {
namespace {

using Strings = std::vector<std::string>;
constexpr int32_t k300Dpi = 11811;  // pixels per metre
constexpr int32_t k150Dpi = 5906;

TEST(PrintPlan, SizesAndStripsFollowTheResolutionsAndLimits) {
  struct Case {
    const char* what;
    int32_t w, h;
    uint16_t bits;
    int32_t ppmX, ppmY;
    int dpiX, dpiY, pw, ph;
    PrintPlan expected;
  };
  const std::vector<Case> cases = {
      // The A4 example: 4960 x 7016 is too large; rx 1.0333 > ry 1.0318.
      {"A4 at 300 on 600", 2480, 3508, 24, k300Dpi, k300Dpi, 600, 600, 4800, 6800, {4800, 6789, 3, 2263, 1169}},
      // 2000 x 2000 x 8 bits: 4,000,000 bytes, one strip.
      {"8-bit square", 2000, 2000, 8, k300Dpi, k300Dpi, 300, 300, 2400, 3300, {2000, 2000, 1, 2000, 2000}},
      // 1700 pixels of 1 bit make 216 bytes a row: 9300 rows are 2,008,800 bytes.
      {"1-bit rows round to 4 bytes", 1700, 9300, 1, k300Dpi, k300Dpi, 300, 300, 2400, 9400, {1700, 9300, 2, 4650, 4650}},
      // Smaller than the page: enlarged by the resolutions only. 5906
      // pixels per metre are 150.0124 dpi, so 1000 x 300 / 150.0124 is
      // 1999.8, truncated.
      {"150 dpi on 300", 1000, 500, 24, k150Dpi, k150Dpi, 300, 300, 2400, 3300, {1999, 999, 1, 999, 500}},
      // Different horizontal and vertical resolutions (11811: 299.9994 dpi).
      {"300 x 150 dpi", 600, 300, 24, k300Dpi, k150Dpi, 600, 600, 4800, 6800, {1200, 1199, 1, 1199, 300}},
      // Taller than wide: the height decides (ry > rx).
      {"tall", 1000, 8000, 8, k300Dpi, k300Dpi, 300, 300, 2400, 3200, {400, 3200, 2, 1600, 4000}},
      // No resolution in the image: the printer's.
      {"no resolution", 100, 50, 24, 0, 0, 300, 300, 2400, 3300, {100, 50, 1, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PrintPlan> plan = PlanPrint(c.w, c.h, c.bits, c.ppmX, c.ppmY, c.dpiX, c.dpiY, c.pw, c.ph);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->width, c.expected.width);
    EXPECT_EQ(plan->height, c.expected.height);
    EXPECT_EQ(plan->strips, c.expected.strips);
    EXPECT_EQ(plan->stripHeight, c.expected.stripHeight);
    EXPECT_EQ(plan->stripRows, c.expected.stripRows);
  }
  // Depths that are not printed.
  for (uint16_t bits : {4, 16, 32, 48}) {
    EXPECT_FALSE(PlanPrint(100, 100, bits, k300Dpi, k300Dpi, 300, 300, 2400, 3300)) << bits;
  }
}

struct PrintRun {
  PrintRun() {
    fake.registry.Set(RegistryHive::kCurrentUser, "Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03", "UICaption",
                      "Scan Panel");
    host.defaultPrinterName = "Q455";
    host.printerDevMode = "default-devmode";
  }
  Strings Messages() const {
    Strings texts;
    for (const HeadlessMessage& m : fake.dialogs.messages()) texts.push_back(m.text);
    return texts;
  }
  void Print(const testing::FakePage& page) {
    ScanImage image;
    image.info = page.info;
    image.byteCount = static_cast<uint32_t>(page.bits.size());
    image.bits.reset(new uint8_t[page.bits.size()]);
    std::copy(page.bits.begin(), page.bits.end(), image.bits.get());
    EXPECT_TRUE(destinations.Print(host, image));
  }

  fakes::FakeScanPlatform fake;
  EmbeddedStringTable strings;
  DefaultDestinations destinations;
  CScanHostDialog host{fake.platform, strings, SystemCodePage(), nullptr, destinations};
};

TEST(PrintSetup, OpensOnTheDefaultPrinterAndMakesADeviceContext) {
  PrintRun run;
  ASSERT_TRUE(run.destinations.RunPrintSetup(run.host));
  EXPECT_EQ(run.fake.printers.log, (Strings{"PrintSetup Q455 default-devmode", "CreateDC winspool Q455 chosen-devmode"}));
  EXPECT_EQ(run.host.printerDevMode, "chosen-devmode");
  EXPECT_NE(run.host.printerDC, nullptr);
  EXPECT_TRUE(run.Messages().empty());
}

TEST(PrintSetup, RefusalsGiveTheirMessages) {
  {
    PrintRun run;
    run.host.defaultPrinterName.clear();
    EXPECT_FALSE(run.destinations.RunPrintSetup(run.host));
    EXPECT_EQ(run.Messages(), Strings{"No Printer"});
    EXPECT_TRUE(run.fake.printers.log.empty()) << "no dialog without a printer";
  }
  {
    PrintRun run;
    run.fake.printers.choice.reset();
    EXPECT_FALSE(run.destinations.RunPrintSetup(run.host));
    EXPECT_TRUE(run.Messages().empty());
    EXPECT_EQ(run.host.printerDC, nullptr);
  }
  {
    PrintRun run;
    run.fake.printers.dcFails = true;
    EXPECT_FALSE(run.destinations.RunPrintSetup(run.host));
    EXPECT_EQ(run.Messages(), Strings{"Printer Error"});
    EXPECT_EQ(run.fake.dialogs.messages()[0].caption, "ZorvexMFP.exe");
  }
}

TEST(PrintImage, A4ScanPrintsInThreeStripsAndEveryRow) {
  PrintRun run;
  ASSERT_TRUE(run.destinations.RunPrintSetup(run.host));
  run.Print(testing::MakeFakePage(2480, 3508, 24, 300, 1));
  const Strings expected = {"StartDoc ZorvexScan-Q455MF picture",
                            "StartPage",
                            "Stretch 0 4526 4800 2263 <- 0 0 2480 1169",
                            "Stretch 0 2263 4800 2263 <- 0 1169 2480 1169",
                            // The last strip takes the top row the divisions leave over.
                            "Stretch 0 0 4800 2263 <- 0 2338 2480 1170",
                            "EndPage",
                            "EndDoc"};
  const Strings& log = run.fake.printers.log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(Strings(log.begin() + 2, log.end()), expected);
  EXPECT_TRUE(run.Messages().empty());
  EXPECT_EQ(run.host.printerDC, nullptr) << "the device context is deleted";
}

TEST(PrintImage, LeftoverPrintedRowsGoToTheTopStrip) {
  PrintRun run;
  run.fake.printers.caps[PrinterDeviceContext::kHorzRes] = 2400;
  run.fake.printers.caps[PrinterDeviceContext::kVertRes] = 3301;
  run.fake.printers.caps[PrinterDeviceContext::kLogPixelsX] = 300;
  run.fake.printers.caps[PrinterDeviceContext::kLogPixelsY] = 300;
  ASSERT_TRUE(run.destinations.RunPrintSetup(run.host));
  // 1700 x 9301 at 1 bit (216 bytes a row): two strips of 4650 rows, the
  // second one row more, over 3301 printed rows: the top strip takes 1651,
  // the one below starts a row lower. The width is 1700 / (9301 / 3301) =
  // 603.3.
  run.Print(testing::MakeFakePage(1700, 9301, 1, 300, 2));
  const Strings& log = run.fake.printers.log;
  ASSERT_EQ(log.size(), 2u + 6);
  EXPECT_EQ(log[4], "Stretch 0 1651 603 1650 <- 0 0 1700 4650");
  EXPECT_EQ(log[5], "Stretch 0 0 603 1651 <- 0 4650 1700 4651");
}

TEST(PrintImage, AFailingStepShowsPrinterErrorAndStops) {
  for (const std::string step : {"StartDoc", "StartPage", "Stretch", "EndPage", "EndDoc"}) {
    SCOPED_TRACE(step);
    PrintRun run;
    run.fake.printers.results[step] = step == "EndDoc" ? -1 : 0;
    ASSERT_TRUE(run.destinations.RunPrintSetup(run.host));
    run.Print(testing::MakeFakePage(2480, 3508, 24, 300, 1));
    EXPECT_EQ(run.Messages(), Strings{"Printer Error"});
    const Strings& log = run.fake.printers.log;
    // Nothing after the failing call.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().substr(0, step.size()), step);
    EXPECT_EQ(run.host.printerDC, nullptr);
  }
}

TEST(PrintImage, DeepImagesAreNotPrintedAndOtherDepthsAreRefused) {
  {
    PrintRun run;
    ASSERT_TRUE(run.destinations.RunPrintSetup(run.host));
    run.Print(testing::MakeFakePage(100, 100, 48, 300, 1));
    EXPECT_EQ(run.fake.printers.log.size(), 2u) << "no call after the setup";
    EXPECT_TRUE(run.Messages().empty());
  }
  {
    PrintRun run;
    ASSERT_TRUE(run.destinations.RunPrintSetup(run.host));
    run.Print(testing::MakeFakePage(100, 100, 16, 300, 1));
    EXPECT_EQ(run.Messages(), Strings{"Printer Error"});
  }
  {
    // "02" prints without a setup before it: no device context.
    PrintRun run;
    run.Print(testing::MakeFakePage(10, 10, 24, 300, 1));
    EXPECT_EQ(run.Messages(), Strings{"Printer Error"});
  }
}

}  // namespace
}  // namespace q455::scanner
