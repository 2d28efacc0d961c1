// Documents printed by the driver through the real recorder, whose spooler
// is the in-memory fake: the spool document each arrangement produces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/document_printer.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "playback/renderer.h"
#include "recorder/bytes.h"
#include "recorder/geometry.h"
#include "spool/spool_reader.h"

namespace q455 {
// The recorder's exports, compiled into this test, reach the fakes.
RecorderPlatform& DefaultRecorderPlatform() {
  static fakes::FakeRecorderPlatform fake;
  return fake.platform;
}
}  // namespace q455

namespace q455::driver {
namespace {

namespace dump = pelo::dump;

fakes::FakePrinterSpooler& Spooler() { return static_cast<fakes::FakePrinterSpooler&>(DefaultRecorderPlatform().spooler); }

class Pixels : public RowSource {
 public:
  Pixels(int32_t w, int32_t h) : image{w, h, PixelFormat::kRgb24}, data(static_cast<size_t>(w) * h * 3, 0xFF) {}
  void Box(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) {
        uint8_t* p = &data[(static_cast<size_t>(j) * image.width + i) * 3];
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
  bool ReadRows(uint8_t* out, int32_t count) override {
    const size_t n = static_cast<size_t>(count) * image.width * 3;
    std::copy(data.begin() + at, data.begin() + at + n, out);
    at += n;
    return true;
  }
  PageImage image;
  std::vector<uint8_t> data;
  size_t at = 0;
};

struct Seen {
  unsigned sheet;
  uint16_t type;
  int16_t left, top, width, height;
  std::vector<uint8_t> payload;
};

struct Collect : dump::SpoolVisitor {
  std::vector<uint8_t> header;
  std::vector<Seen> records;
  unsigned sheet = 0;
  void Header(std::span<const uint8_t> h) override { header.assign(h.begin(), h.end()); }
  void SheetStart(unsigned s, unsigned) override { sheet = s; }
  void Record(uint16_t type, std::span<const uint8_t> p) override {
    records.push_back({sheet, type, pelo::LoadI16(p.data()), pelo::LoadI16(p.data() + 2), pelo::LoadI16(p.data() + 4),
                       pelo::LoadI16(p.data() + 6), std::vector<uint8_t>(p.begin(), p.end())});
  }
};

Collect Printed() {
  Collect c;
  dump::DumpOptions o;
  o.visitor = &c;
  const dump::DumpResult r = dump::CheckSpool(Spooler().written, o);
  EXPECT_TRUE(r.ok) << r.message << " at " << r.offset;
  return c;
}

class ThroughRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    Spooler().written.clear();
    Spooler().log.clear();
  }
  // A6 at 300 dpi: 1281 x 1765 paper, page (0, 0) at paper (59, 59).
  PrintOptions A6(const char* pagesPerSheet = "1", const char* poster = "1", bool reverse = false) {
    PrintOptions o;
    o.paper = FindPaper("A6");
    EXPECT_EQ(SetOption(o, "PagesPerSheet", pagesPerSheet), "");
    EXPECT_EQ(SetOption(o, "Poster", poster), "");
    o.reverseOrder = reverse;
    return o;
  }
  // Page n of a test document: a 2 x 2 box at page (10 n, 20).
  bool PrintPages(DocumentPrinter& printer, int pages) {
    for (int n = 1; n <= pages; ++n) {
      Pixels page(1281, 1765);
      page.Box(59 + 10 * n, 59 + 20, 2, 2, 0xFF, 0, static_cast<uint8_t>(n));
      if (!printer.PrintPage(page.image, page, Placement::kPaperPixels)) return false;
    }
    return printer.Finish();
  }
};

TEST_F(ThroughRecorder, OnePagePerSheetRecordsEachPagesInkAtItsPagePosition) {
  DocumentPrinter printer(driver::LinkedPelo32(), A6());
  ASSERT_TRUE(printer.Start()) << printer.error();
  ASSERT_TRUE(PrintPages(printer, 2)) << printer.error();
  const Collect c = Printed();
  ASSERT_EQ(c.header.size(), 114u);
  EXPECT_EQ(pelo::LoadU16(&c.header[4]), 1281);
  EXPECT_EQ(pelo::LoadU16(&c.header[6]), 1765);
  EXPECT_EQ(pelo::LoadU16(&c.header[64]), 70);
  // Margins in dots: 5, 5, 5, 10 mm at 300 dpi.
  EXPECT_EQ(pelo::LoadU16(&c.header[92]), 59);
  EXPECT_EQ(pelo::LoadU16(&c.header[98]), 118);
  EXPECT_EQ(pelo::LoadU16(&c.header[112]), 2) << "two sheets";
  std::vector<Seen> images;
  for (const Seen& s : c.records)
    if (s.type != dump::kFillerType) images.push_back(s);
  ASSERT_EQ(images.size(), 2u);
  for (unsigned n = 1; n <= 2; ++n) {
    const Seen& s = images[n - 1];
    EXPECT_EQ(s.sheet, n);
    EXPECT_EQ(s.type, 80);
    EXPECT_EQ(s.left, static_cast<int16_t>(10 * n));
    EXPECT_EQ(s.top, 20);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 2);
    // Four rows of 8 bytes (two pixels, padded): the neighbour rows repeat
    // the bitmap's first and last rows.
    ASSERT_EQ(s.payload.size(), 8u + 4 * 8);
    for (int row = 0; row < 4; ++row) {
      const uint8_t* p = s.payload.data() + 8 + 8 * row;
      EXPECT_EQ((std::vector<uint8_t>(p, p + 8)), (std::vector<uint8_t>{uint8_t(n), 0, 0xFF, uint8_t(n), 0, 0xFF, 0, 0}));
    }
  }
  EXPECT_EQ(Spooler().log.front(), "OpenPrinterA(Q455)");
}

TEST_F(ThroughRecorder, ArrangementsGiveTheSheetsTheRecorderMakesOfThem) {
  struct Case {
    const char* what;
    const char* perSheet;
    const char* poster;
    bool reverse;
    int pages;
    unsigned sheets;
    uint16_t imageType;
    std::vector<unsigned> sheetOfEachImage;  // in stream order
    std::vector<int16_t> lefts;              // of one-page-per-sheet images: 10 x the page number
  } cases[] = {
      {"reverse order", "1", "1", true, 3, 3, 80, {1, 2, 3}, {30, 20, 10}},
      {"4 per sheet", "4", "1", false, 5, 2, 80, {1, 1, 1, 1, 2}, {}},
      // The box at (10, 20) enlarged 2 x 2 lies on the first tile only.
      {"2 x 2 poster", "1", "2x2", false, 1, 4, 81, {1}, {20}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    DocumentPrinter printer(driver::LinkedPelo32(), A6(k.perSheet, k.poster, k.reverse));
    ASSERT_TRUE(printer.Start()) << printer.error();
    ASSERT_TRUE(PrintPages(printer, k.pages)) << printer.error();
    const Collect c = Printed();
    EXPECT_EQ(pelo::LoadU16(&c.header[112]), k.sheets);
    std::vector<unsigned> sheets;
    std::vector<int16_t> lefts;
    for (const Seen& s : c.records) {
      if (s.type == dump::kFillerType) continue;
      EXPECT_EQ(s.type, k.imageType);
      sheets.push_back(s.sheet);
      lefts.push_back(s.left);
    }
    EXPECT_EQ(sheets, k.sheetOfEachImage);
    if (!k.lefts.empty()) {
      EXPECT_EQ(lefts, k.lefts);
    }
  }
}

// Pages that share a sheet are whole papers shrunk into the printer's
// cells, which lie on the paper from its corner: a page whose frame runs
// around its printable area (the paper less the margins, where its content
// may reach) keeps the whole frame on the sheet's printable area, in every
// arrangement, portrait and landscape. Each frame's four sides are found
// drawn where the cell puts them.
TEST_F(ThroughRecorder, PagesSharingASheetKeepTheirWholeFrameOnThePrintableArea) {
  for (const char* perSheet : {"2", "4", "6"}) {
    for (const bool landscape : {false, true}) {
      SCOPED_TRACE(std::string(perSheet) + (landscape ? " per sheet, landscape" : " per sheet, portrait"));
      SetUp();
      PrintOptions o = A6(perSheet);
      o.landscape = landscape;
      const PageGeometry g = GeometryOf(o);
      DocumentPrinter printer(driver::LinkedPelo32(), o);
      ASSERT_TRUE(printer.Start()) << printer.error();
      const int pages = std::stoi(perSheet);
      for (int n = 0; n < pages; ++n) {
        Pixels page(g.paperWidth, g.paperHeight);
        const int32_t l = g.marginLeft, t = g.marginTop, w = g.printableWidth, h = g.printableHeight;
        page.Box(l, t, w, 8, 0, 0, 0);
        page.Box(l, t + h - 8, w, 8, 0, 0, 0);
        page.Box(l, t, 8, h, 0, 0, 0);
        page.Box(l + w - 8, t, 8, h, 0, 0, 0);
        ASSERT_TRUE(printer.PrintPage(page.image, page, Placement::kPaperPixels)) << printer.error();
      }
      ASSERT_TRUE(printer.Finish()) << printer.error();

      std::vector<pelo::playback::Raster> sheets;
      pelo::playback::SheetFrame frame;
      const pelo::playback::RenderResult r =
          pelo::playback::RenderSpool(Spooler().written, [&](const pelo::playback::RenderedSheet& s) {
            sheets.push_back(s.picture);
            frame = s.frame;
            return true;
          });
      ASSERT_TRUE(r.check.ok) << r.check.message;
      ASSERT_EQ(sheets.size(), 1u);
      const pelo::playback::Raster& sheet = sheets[0];
      // The printable area the header gives: all of the paper.
      EXPECT_EQ(frame.originX, 0);
      EXPECT_EQ(frame.originY, 0);
      EXPECT_EQ(frame.printableWidth, sheet.width);
      EXPECT_EQ(frame.printableHeight, sheet.height);
      const auto inked = [&](int32_t x, int32_t y) {
        for (int32_t j = std::max(0, y - 3); j <= std::min(sheet.height - 1, y + 3); ++j)
          for (int32_t i = std::max(0, x - 3); i <= std::min(sheet.width - 1, x + 3); ++i)
            if (sheet.Row(j)[3 * i] < 128) return true;
        return false;
      };
      for (uint16_t cell = 1; cell <= pages; ++cell) {
        SCOPED_TRACE("page " + std::to_string(cell));
        const auto cellFrame = pelo::CellFrameFor(printer.settings(), cell);
        const auto placement = pelo::PlacementFor(printer.settings().orientation(), printer.settings().pagesPerSheet());
        ASSERT_TRUE(cellFrame && placement);
        const pelo::ShortRect box = pelo::Place(
            *placement,
            pelo::ShortRect{static_cast<int16_t>(g.marginLeft), static_cast<int16_t>(g.marginTop),
                            static_cast<int16_t>(g.marginLeft + g.printableWidth),
                            static_cast<int16_t>(g.marginTop + g.printableHeight)},
            *cellFrame);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, sheet.width);
        EXPECT_LE(box.bottom, sheet.height);
        const int32_t midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
        EXPECT_TRUE(inked(box.left + 1, midY)) << "left side";
        EXPECT_TRUE(inked(box.right - 2, midY)) << "right side";
        EXPECT_TRUE(inked(midX, box.top + 1)) << "top side";
        EXPECT_TRUE(inked(midX, box.bottom - 2)) << "bottom side";
      }
    }
  }
}

TEST_F(ThroughRecorder, APageThatFailsLeavesNothingPrinted) {
  struct Broken : RowSource {
    bool ReadRows(uint8_t*, int32_t) override { return false; }
  } broken;
  DocumentPrinter printer(driver::LinkedPelo32(), A6());
  ASSERT_TRUE(printer.Start());
  EXPECT_FALSE(printer.PrintPage({1281, 1765, PixelFormat::kRgb24}, broken, Placement::kPaperPixels));
  // The caller gives up; the next document replaces the unended one, which
  // the recorder aborts.
  DocumentPrinter next(driver::LinkedPelo32(), A6());
  ASSERT_TRUE(next.Start());
  EXPECT_TRUE(Spooler().written.empty());
  // The second document opens before the first is dropped.
  EXPECT_EQ(Spooler().log, (std::vector<std::string>{"OpenPrinterA(Q455)", "StartDocPrinterA(Untitled,RAW)",
                                                     "OpenPrinterA(Q455)", "StartDocPrinterA(Untitled,RAW)",
                                                     "AbortPrinter", "ClosePrinter"}));
  EXPECT_TRUE(next.Finish());
}

}  // namespace
}  // namespace q455::driver
