// Drawn through the recorder, played back by the renderer: what the calls
// drew must be where the calls put it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "playback/page_view.h"
#include "playback/renderer.h"
#include "recorder/block_transfer.h"
#include "recorder/bytes.h"
#include "recorder/figure_recording.h"
#include "recorder/geometry.h"
#include "recorder/image_recording.h"
#include "recorder/print_job.h"
#include "recorder/tests/raster_font_fixture.h"
#include "recorder/text_recording.h"

namespace pelo::playback {
namespace {

using Bytes = std::vector<uint8_t>;

// A job on Letter at 300 dpi, portrait, with margins of 5, 3, 5 and 10 mm
// (or none), the scaling library's functions bound.
struct Job {
  q455::fakes::FakeRecorderPlatform fake;
  StartedJob started;

  explicit Job(uint16_t pagesPerSheet, bool landscape = false, uint16_t tiles = 1, bool margins = true) {
    std::array<uint8_t, 112> block{};
    namespace off = settings_offset;
    StoreU16(block.data() + off::kClipExtentY, landscape ? 2550 : 3300);
    StoreU16(block.data() + off::kPageWidth, landscape ? 3300 : 2550);
    StoreU16(block.data() + off::kPageHeight, landscape ? 2550 : 3300);
    std::memcpy(block.data() + off::kPrinterName, "Q455", 4);
    StoreU16(block.data() + off::kResolution, 300);
    StoreU16(block.data() + off::kOrientation, landscape ? 2 : 1);
    StoreU16(block.data() + off::kPaperSize, 1);
    StoreU16(block.data() + off::kPagesPerSheet, pagesPerSheet);
    StoreU16(block.data() + off::kTileCount, tiles);
    StoreU16(block.data() + off::kMarginLeft, margins ? 5 : 0);
    StoreU16(block.data() + off::kMarginTop, margins ? 3 : 0);
    StoreU16(block.data() + off::kMarginRight, margins ? 5 : 0);
    StoreU16(block.data() + off::kMarginBottom, margins ? 10 : 0);
    fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    started = StartDoc(block.data(), "end to end", fake.platform);
  }
  PrintJob& job() { return *started.job; }
  // Ends the document and plays it back; the pictures of every sheet.
  // The pages as the driver drew them (poster pages put together from their
  // tiles), or with `sheetsOnly` the sheets.
  std::vector<Raster> Play(RenderResult* result = nullptr, bool sheetsOnly = true) {
    OnePageDump(job());
    EndDoc(std::move(started.job), nullptr);
    std::vector<Raster> sheets;
    PosterPage poster;
    const RenderResult r = RenderSpool(fake.spooler.written, [&](const RenderedSheet& s) {
      if (sheetsOnly) {
        sheets.push_back(s.picture);
      } else if (s.frame.tileCount > 1) {
        AddTile(poster, s.picture, s.frame, s.sheet - 1);
        if (s.sheet == s.total) sheets.push_back(poster.picture);
      } else {
        sheets.push_back(PageView(s.picture, s.frame));
      }
      return true;
    });
    EXPECT_TRUE(r.check.ok) << r.check.message;
    if (result) *result = r;
    return sheets;
  }
};

// A 24-bit DIB whose every pixel differs: (x, y from the top) is blue x,
// green y, red x + y.
struct PhotoDib {
  int32_t width, height;
  Bytes info = Bytes(40, 0);
  Bytes bits;
  PhotoDib(int32_t w, int32_t h) : width(w), height(h) {
    StoreU32(info.data(), 40);
    StoreI32(info.data() + 4, w);
    StoreI32(info.data() + 8, h);
    StoreU16(info.data() + 12, 1);
    StoreU16(info.data() + 14, 24);
    const size_t row = (3 * static_cast<size_t>(w) + 3) / 4 * 4;
    bits.assign(row * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* r = bits.data() + row * static_cast<size_t>(h - 1 - y);  // bottom row first
      for (int32_t x = 0; x < w; ++x) {
        r[3 * x] = static_cast<uint8_t>(x), r[3 * x + 1] = static_cast<uint8_t>(y);
        r[3 * x + 2] = static_cast<uint8_t>(x + y);
      }
    }
  }
  std::array<uint8_t, 3> at(int32_t x, int32_t y) const {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)};
  }
};

std::array<uint8_t, 3> PixelOf(const Raster& r, int32_t x, int32_t y) {
  const uint8_t* p = r.Row(y) + 3 * static_cast<size_t>(x);
  return {p[0], p[1], p[2]};
}

// Margins 5, 3, 5 and 10 mm at 300 dpi are 59, 35, 59 and 118 dots.
constexpr int32_t kOriginX = 59, kOriginY = 35;

TEST(EndToEnd, OnePageImageLandsUnchangedAtItsPlace) {
  Job job(1);
  const PhotoDib dib(60, 900);  // crosses the band boundary at row 800
  std::vector<uint8_t> page = {0, 0, 0, 0, 0xF6, 0x09, 0xE4, 0x0C};  // 0, 0, 2550, 3300
  std::vector<uint8_t> drawMode(32, 0);
  ASSERT_EQ(RecordDIBitsToDevice(job.job(), {100, 200, page.data(), drawMode.data(), dib.bits.data(), dib.info.data()}),
            1);
  // A monochrome block transfer at equal size: a 16 x 2 source, rows 0xFF00
  // and 0x00FF, lands as white and black.
  const std::vector<uint8_t> header = {0, 0, 16, 0, 2, 0, 0, 0, 1, 1};
  const std::vector<uint8_t> monoBits = {0xFF, 0x00, 0x00, 0xFF};
  BitBltCall blt;
  blt.x = 1000, blt.y = 50, blt.width = 16, blt.height = 2, blt.rop = 0x00CC0020;
  blt.source = header.data(), blt.bits = monoBits.data();
  ASSERT_EQ(RecordBitBlt(job.job(), blt), 1);

  const std::vector<Raster> sheets = job.Play();
  ASSERT_EQ(sheets.size(), 1u);
  const Raster& s = sheets[0];
  EXPECT_EQ(s.width, 2550) << "the picture is the paper";
  EXPECT_EQ(s.height, 3300);
  for (int32_t y = 0; y < dib.height; y += 7) {
    for (int32_t x = 0; x < dib.width; x += 3) {
      ASSERT_EQ(PixelOf(s, kOriginX + 100 + x, kOriginY + 200 + y), dib.at(x, y)) << x << ", " << y;
    }
  }
  EXPECT_EQ(PixelOf(s, kOriginX + 100 + 59, kOriginY + 200 + 899), dib.at(59, 899));
  const std::array<uint8_t, 3> white{0xFF, 0xFF, 0xFF}, black{0, 0, 0};
  EXPECT_EQ(PixelOf(s, kOriginX + 99, kOriginY + 200), white);
  EXPECT_EQ(PixelOf(s, kOriginX + 100, kOriginY + 1100), white);
  for (int32_t x = 0; x < 16; ++x) {
    EXPECT_EQ(PixelOf(s, kOriginX + 1000 + x, kOriginY + 50), x < 8 ? white : black) << x;
    EXPECT_EQ(PixelOf(s, kOriginX + 1000 + x, kOriginY + 51), x < 8 ? black : white) << x;
  }
}

TEST(EndToEnd, FourUpPageLandsInItsCellAtTheCellsSize) {
  Job job(4);
  // A page-sized DIB: the left half red, the right half blue.
  const int32_t w = 2550, h = 3300;
  Bytes info(40, 0);
  StoreU32(info.data(), 40);
  StoreI32(info.data() + 4, w);
  StoreI32(info.data() + 8, h);
  StoreU16(info.data() + 12, 1);
  StoreU16(info.data() + 14, 24);
  const size_t row = (3 * static_cast<size_t>(w) + 3) / 4 * 4;
  Bytes bits(row * h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) bits[row * y + 3 * x + (x < w / 2 ? 2 : 0)] = 0xFF;
  std::vector<uint8_t> page = {0, 0, 0, 0, 0xF6, 0x09, 0xE4, 0x0C};
  std::vector<uint8_t> drawMode(32, 0);
  ASSERT_EQ(RecordDIBitsToDevice(job.job(), {0, 0, page.data(), drawMode.data(), bits.data(), info.data()}), 1);

  const auto cell = CellOfPortraitSheet(1, 300, 1, 4);
  ASSERT_TRUE(cell);
  const std::vector<Raster> sheets = job.Play();
  ASSERT_EQ(sheets.size(), 1u);
  const Raster& s = sheets[0];
  const std::array<uint8_t, 3> red{0, 0, 0xFF}, blue{0xFF, 0, 0}, white{0xFF, 0xFF, 0xFF};
  // Inside the cell, away from the seam where the scaler averages: red on
  // the left, blue on the right; the cell ends where the page ends.
  for (int32_t fy : {2, 50, 98}) {
    const int32_t y = kOriginY + cell->y + cell->height * fy / 100;
    EXPECT_EQ(PixelOf(s, kOriginX + cell->x + 2, y), red) << fy;
    EXPECT_EQ(PixelOf(s, kOriginX + cell->x + cell->width * 45 / 100, y), red) << fy;
    EXPECT_EQ(PixelOf(s, kOriginX + cell->x + cell->width * 55 / 100, y), blue) << fy;
    EXPECT_EQ(PixelOf(s, kOriginX + cell->x + cell->width - 2, y), blue) << fy;
    EXPECT_EQ(PixelOf(s, kOriginX + cell->x + cell->width + 2, y), white) << fy;
  }
  EXPECT_EQ(PixelOf(s, kOriginX + cell->x + 10, kOriginY + cell->y + cell->height + 2), white);
  EXPECT_EQ(PixelOf(s, kOriginX + cell->x + 10, kOriginY + cell->y - 2), white);
}

// A landscape page lies turned on the sheet; taken back off it, the image
// is where the driver put it on the page, across several bands.
TEST(EndToEnd, LandscapePageComesBackTheRightWayRound) {
  Job job(1, true);
  const PhotoDib dib(900, 60);  // page x 100 .. 1000 runs across the bands at 800
  std::vector<uint8_t> page = {0, 0, 0, 0, 0xE4, 0x0C, 0xF6, 0x09};  // 0, 0, 3300, 2550
  std::vector<uint8_t> drawMode(32, 0);
  ASSERT_EQ(RecordDIBitsToDevice(job.job(), {100, 200, page.data(), drawMode.data(), dib.bits.data(), dib.info.data()}),
            1);
  const std::vector<Raster> pages = job.Play(nullptr, false);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& p = pages[0];
  // The printable area of the turned page: its margins, 5, 3, 5 and 10 mm,
  // are 59, 35, 59 and 118 dots.
  EXPECT_EQ(p.width, 3300 - 59 - 59);
  EXPECT_EQ(p.height, 2550 - 35 - 118);
  for (int32_t y = 0; y < dib.height; y += 5)
    for (int32_t x = 0; x < dib.width; x += 11) ASSERT_EQ(PixelOf(p, 100 + x, 200 + y), dib.at(x, y)) << x << ", " << y;
  EXPECT_EQ(PixelOf(p, 100 + 899, 200 + 59), dib.at(899, 59));
  EXPECT_EQ(PixelOf(p, 99, 200), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

// A 2 x 2 poster: each tile shows its quarter of the enlarged printable
// page, 2550 - 59 - 59 by 3300 - 35 - 118 dots; the sheets' printable areas
// put together show the image twice its size at twice its place.
TEST(EndToEnd, PosterTilesPutTogetherShowTheEnlargedPage) {
  Job job(1, false, 4);
  const PhotoDib dib(40, 30);
  std::vector<uint8_t> page = {0, 0, 0, 0, 0xF6, 0x09, 0xE4, 0x0C};
  std::vector<uint8_t> drawMode(32, 0);
  // Page x 1200 .. 1240 doubles to 2400 .. 2480, across the seam at 2432.
  const DibitsCall call{1200, 100, page.data(), drawMode.data(), dib.bits.data(), dib.info.data()};
  ASSERT_EQ(RecordDIBitsToDevice(job.job(), call), 1);
  const std::vector<Raster> pages = job.Play(nullptr, false);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& p = pages[0];
  EXPECT_EQ(p.width, 2 * 2432);
  EXPECT_EQ(p.height, 2 * 3147);
  for (int32_t y = 0; y < 2 * dib.height; ++y)
    for (int32_t x = 0; x < 2 * dib.width; ++x)
      ASSERT_EQ(PixelOf(p, 2400 + x, 200 + y), dib.at(x / 2, y / 2)) << x << ", " << y;
}

// A filled area whose scans cross band edges (at 800, 2400 and, in one
// scan, both 2400 and 3200), one of them the first scan and one ending
// exactly on an edge: every row of it comes back painted, and nothing
// beside it.
TEST(EndToEnd, AreaAcrossBandEdgesComesBackWithEveryRow) {
  Job job(1, false, 1, false);  // no margins: the printable area is the page
  struct Scan {
    uint16_t top, bottom, left, right;
  };
  const Scan scans[] = {{750, 850, 100, 300}, {850, 1600, 150, 350}, {1600, 1700, 120, 320}, {1700, 3250, 200, 400}};
  Bytes words;
  for (const Scan& sc : scans) {
    for (uint16_t w : {uint16_t{2}, sc.top, sc.bottom, sc.left, sc.right, uint16_t{2}}) {
      words.push_back(static_cast<uint8_t>(w));
      words.push_back(static_cast<uint8_t>(w >> 8));
    }
  }
  Bytes brush(280, 0), drawMode(32, 0), window = {0, 0, 0xE4, 0x0C, 0, 0, 0xF6, 0x09};  // rows 0 .. 3300
  StoreU32(brush.data() + 10 + 4, 0x00C06000);
  StoreI16(drawMode.data(), 13);  // R2_COPYPEN
  FigureCall call;
  call.outputStyle = output_style::kScanList;
  call.pointCount = 4;
  call.points = words.data();
  call.brush = brush.data() + 10;
  call.drawMode = drawMode.data();
  call.bandWindow = window.data();
  ASSERT_EQ(RecordOutput(job.job(), call), 1);
  const std::vector<Raster> pages = job.Play(nullptr, false);
  ASSERT_EQ(pages.size(), 1u);
  const Raster& p = pages[0];
  const std::array<uint8_t, 3> white{0xFF, 0xFF, 0xFF};
  const std::array<uint8_t, 3> paint = PixelOf(p, 200, 760);
  ASSERT_NE(paint, white);
  for (const Scan& sc : scans) {
    for (int32_t y = sc.top; y < sc.bottom; ++y) {
      ASSERT_EQ(PixelOf(p, sc.left, y), paint) << "row " << y;
      ASSERT_EQ(PixelOf(p, sc.right - 1, y), paint) << "row " << y;
      ASSERT_EQ(PixelOf(p, sc.left - 1, y), white) << "row " << y;
      ASSERT_EQ(PixelOf(p, sc.right, y), white) << "row " << y;
    }
  }
  EXPECT_EQ(PixelOf(p, 200, 749), white);
  EXPECT_EQ(PixelOf(p, 200, 3250), white);
}

// Text drawn one page per sheet comes back as the font's pixels at their
// places: ink in the text colour exactly where a glyph has it, the rest of
// the cell white; the run crosses a band edge (portrait rows 800, landscape
// page columns 800), so every band's part must be there.
TEST(EndToEnd, TextComesBackAsTheFontsPixels) {
  const std::vector<testing::FixtureGlyph> glyphs = {
      {{"#....#", ".#..#.", "..##..", "..##..", ".#..#.", "#....#", "######"}},
      {{"###...", "#..#..", "###...", "#..#..", "#...#.", "#....#", "......"}},
      {{"..#...", ".#.#..", "#...#.", "#####.", "#...#.", "#...#.", "#...#."}},
  };
  const testing::RasterFontFixture font = testing::MakeRasterFont('X', glyphs, 7);
  const std::string text = "XYZYX";
  const Bytes xform = {7, 0};
  Bytes drawMode(32, 0);
  StoreU32(drawMode.data() + 28, 0x00FF0000);  // blue
  const std::array<uint8_t, 3> white{0xFF, 0xFF, 0xFF}, blue{0xFF, 0, 0};

  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    Job job(1, landscape);
    const int16_t x = landscape ? 790 : 300, y = landscape ? 500 : 797;
    TextCall call;
    call.x = x;
    call.y = y;
    call.string = reinterpret_cast<const uint8_t*>(text.data());
    call.count = static_cast<int32_t>(text.size());
    call.fontInfo = font.block();
    call.drawMode = drawMode.data();
    call.textXform = xform.data();
    // The driver draws band by band: rows (portrait) or page columns
    // (landscape) 0..800 and 800..1600.
    for (const uint16_t from : {uint16_t{0}, uint16_t{800}}) {
      Bytes window(8);
      StoreU16(window.data(), landscape ? 0 : from);
      StoreU16(window.data() + 2, landscape ? 2550 : from + 800);
      StoreU16(window.data() + 4, landscape ? from : 0);
      StoreU16(window.data() + 6, landscape ? from + 800 : 2550);
      call.bandWindow = window.data();
      ASSERT_EQ(RecordExtTextOut(job.job(), call), 1);
    }
    const std::vector<Raster> pages = job.Play(nullptr, false);
    ASSERT_EQ(pages.size(), 1u);
    for (size_t k = 0; k < text.size(); ++k) {
      const auto& rows = glyphs[static_cast<size_t>(text[k] - 'X')].rows;
      for (int32_t r = 0; r < 7; ++r) {
        for (int32_t c = 0; c < 6; ++c) {
          const bool ink = rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#';
          ASSERT_EQ(PixelOf(pages[0], x + 6 * static_cast<int32_t>(k) + c, y + r), ink ? blue : white)
              << "character " << k << ", row " << r << ", column " << c;
        }
      }
    }
    EXPECT_EQ(PixelOf(pages[0], x - 1, y), white);
    EXPECT_EQ(PixelOf(pages[0], x + 30, y + 6), white);
  }
}

}  // namespace
}  // namespace pelo::playback
