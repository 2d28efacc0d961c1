// What the driver hands the recorder for page images: strips, positions,
// bitmaps, and the calling sequence.
#include "driver/document_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "driver/testing/recording_recorder.h"
#include "outside/quenpix/quenpix.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace q455::driver {
namespace {

using testing::RecordedCall;
using testing::RecordingRecorder;

// A white page image with some pixels set, handed out row by row; counts
// what was read.
class TestImage : public RowSource {
 public:
  // Every byte starts at 0xFF, white in both formats, so a test sets only its ink.
  TestImage(int32_t w, int32_t h, PixelFormat f) : image{w, h, f}, bpp(f == PixelFormat::kRgb24 ? 3 : 1) {
    pixels.assign(static_cast<size_t>(w) * h * bpp, 0xFF);
  }
  // v holds bpp bytes, red first in colour; x and y must lie inside the image.
  void Set(int32_t x, int32_t y, std::vector<uint8_t> v) {
    std::copy(v.begin(), v.end(), pixels.begin() + (static_cast<size_t>(y) * image.width + x) * bpp);
  }
  // Each call is noted in reads, also a failing one, and a failed read leaves next where it was.
  // Asking for more rows than are left fails as a whole: with 10 rows left, a count of 11 copies
  // none.
  bool ReadRows(uint8_t* out, int32_t count) override {
    reads.push_back(count);
    if (failAtRead != 0 && static_cast<int>(reads.size()) == failAtRead) return false;
    const size_t n = static_cast<size_t>(count) * image.width * bpp;
    if (next + n > pixels.size()) return false;
    std::copy(pixels.begin() + next, pixels.begin() + next + n, out);
    next += n;
    return true;
  }
  // Worked out from the bytes handed out, so failed reads do not count. The image's width must not
  // be 0.
  int32_t RowsRead() const { return static_cast<int32_t>(next / (static_cast<size_t>(image.width) * bpp)); }

  PageImage image;
  // Bytes per pixel, not bits: 3 for kRgb24, otherwise 1.
  int bpp;
  std::vector<uint8_t> pixels;
  // Offset of the next unread pixel, in bytes, not rows.
  size_t next = 0;
  std::vector<int32_t> reads;
  int failAtRead = 0;  // 1-based; 0: never
};

// Works on the process-wide log of RecordingRecorder. SetUp empties it and puts the answers back
// to 1, so a refusal that one test asked for does not reach the next.
class DocumentPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { RecordingRecorder::Reset(); }
  // The live log, not a copy: a further recorder call, a clear or a Reset can invalidate
  // references taken from it.
  std::vector<RecordedCall>& Calls() { return RecordingRecorder::Calls(); }
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const auto& c : Calls()) n.push_back(c.name);
    return n;
  }
  // A6 at 300 dpi, margins 5, 5, 5, 10 mm: page (0, 0) is image pixel
  // (59, 59); the printable area is 1163 x 1588.
  PrintOptions A6() {
    // What is not set here stays at its default, and the tests rely on that: 300 dpi, the margins,
    // and the printer name Q455 in the error texts.
    PrintOptions o;
    o.paper = FindPaper("A6");
    o.documentName = "test page";
    return o;
  }
};

// Each pixel set below tries one rule: ink in the margins is cut, white is left out, ink close
// together shares a box, and a box ends where its strip ends. That makes seven draw calls, with
// StartDoc32 before them and OnePageDump32 and EndDoc32 after: ten in all.
TEST_F(DocumentPrinterTest, PaperPixelsDrawOnlyTheInkOfThePrintableAreaInStripsThatKeepToBands) {
  DocumentPrinter printer(RecordingRecorder::EntryPoints(), A6());
  ASSERT_TRUE(printer.Start()) << printer.error();
  TestImage img(1240, 1748, PixelFormat::kRgb24);
  // Page point (x, y) is image pixel (59 + x, 59 + y).
  const auto at = [&](int32_t x, int32_t y, std::vector<uint8_t> rgb) { img.Set(59 + x, 59 + y, std::move(rgb)); };
  img.Set(10, 10, {0, 0, 0});                // in the top left margin: cut
  img.Set(59 + 1163, 500, {0, 0, 0});        // first column right of the printable area: cut
  img.Set(300, 59 + 1588, {0, 0, 0});        // first row below it: cut
  at(41, 41, {0xFF, 0, 0});                  // alone
  at(10, 200, {0x11, 0x12, 0x13});           // a 2 x 3 box, each row its own colours
  at(11, 200, {0x14, 0x15, 0x16});
  at(10, 201, {0x21, 0x22, 0x23});
  at(10, 202, {0x31, 0x32, 0x33});
  at(7, 399, {0x10, 0x20, 0x30});            // last row of the first strip
  at(9, 400, {0x40, 0x50, 0x60});            // first row of the second
  at(100, 1000, {0, 0, 0});                  // rows 1000 and 1007: 6 white rows
  at(90, 1007, {0, 0, 0});                   // between, drawn as one box
  at(100, 1020, {0, 0, 0});                  // 12 white rows further: a box of its own
  at(0, 1587, {0x01, 0x02, 0x03});           // the printable area's last row, first column
  ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kPaperPixels)) << printer.error();
  ASSERT_TRUE(printer.Finish()) << printer.error();

  EXPECT_EQ(img.RowsRead(), 1748) << "the whole page is read, also the rows that are cut";
  for (int32_t n : img.reads) EXPECT_LE(n, kMaxStripRows);
  ASSERT_EQ(Calls().size(), 10u);
  EXPECT_EQ(Calls()[0].name, "StartDoc32");
  EXPECT_EQ(Calls()[0].documentName, "test page");
  EXPECT_EQ(Calls()[0].settings.paperSize(), 70);
  EXPECT_EQ(Calls()[8].name, "OnePageDump32");
  EXPECT_EQ(Calls()[9].name, "EndDoc32");

  struct Box {
    int16_t x, y, w, h;
  };
  // Columns 90 to 100 and rows 1000 to 1007 make the 11 x 8 box. Rows 399 and 400 are neighbours,
  // yet give two boxes, as they lie in different strips.
  const Box expected[] = {{41, 41, 1, 1}, {10, 200, 2, 3}, {7, 399, 1, 1}, {9, 400, 1, 1},
                          {90, 1000, 11, 8}, {100, 1020, 1, 1}, {0, 1587, 1, 1}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Call 0 is StartDoc32, so box i is call i + 1.
    const RecordedCall& c = Calls()[1 + i];
    const Box& b = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.name, "DIBitsToDevice32");
    EXPECT_EQ(c.x, b.x);
    EXPECT_EQ(c.y, b.y);
    // The clip holds edges, not a size, and its right and bottom lie one past the box: the 2 x 3
    // box at (10, 200) gives 10, 200, 12, 203.
    EXPECT_EQ((std::vector<int16_t>(c.clip, c.clip + 4)),
              (std::vector<int16_t>{b.x, b.y, int16_t(b.x + b.w), int16_t(b.y + b.h)}));
    EXPECT_EQ(c.dibWidth, b.w);
    EXPECT_EQ(c.dibHeight, b.h);
    EXPECT_EQ(c.dibBitCount, 24);
  }
  // The 2 x 3 box: rows of 8 bytes (6, padded), bottom row first, blue
  // green red; white where nothing was set.
  EXPECT_EQ(Calls()[2].bits, (std::vector<uint8_t>{0x33, 0x32, 0x31, 0xFF, 0xFF, 0xFF, 0, 0,  //
                                                   0x23, 0x22, 0x21, 0xFF, 0xFF, 0xFF, 0, 0,  //
                                                   0x13, 0x12, 0x11, 0x16, 0x15, 0x14, 0, 0}));
  // One red pixel: blue, green, red, then a byte of padding.
  EXPECT_EQ(Calls()[1].bits, (std::vector<uint8_t>{0, 0, 0xFF, 0}));
}

TEST_F(DocumentPrinterTest, GreyPagesStayGreyWithAGreyColourTable) {
  DocumentPrinter printer(RecordingRecorder::EntryPoints(), A6());
  ASSERT_TRUE(printer.Start());
  TestImage img(200, 200, PixelFormat::kGray8);
  // Less the margin of 59 dots, the two pixels are page points (1, 1) and (3, 2), so one box of 3
  // x 2 at (1, 1) holds both.
  img.Set(60, 60, {0x00});
  img.Set(62, 61, {0x80});
  ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kPaperPixels)) << printer.error();
  // StartDoc32, one box and OnePageDump32. Finish is not called, so there is no EndDoc32.
  ASSERT_EQ(Calls().size(), 3u);
  const RecordedCall& c = Calls()[1];
  EXPECT_EQ(c.dibBitCount, 8);
  EXPECT_EQ(c.x, 1);
  EXPECT_EQ(c.y, 1);
  // 256 entries of 4 bytes. Entry i has blue, green and red all at i, so a pixel's byte is its own
  // grey level.
  ASSERT_EQ(c.colourTable.size(), 1024u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ((std::vector<uint8_t>(c.colourTable.begin() + 4 * i, c.colourTable.begin() + 4 * i + 4)),
              (std::vector<uint8_t>{uint8_t(i), uint8_t(i), uint8_t(i), 0}));
  }
  // 3 x 2 pixels, rows of 4 bytes, bottom row first.
  EXPECT_EQ(c.bits, (std::vector<uint8_t>{0xFF, 0xFF, 0x80, 0, 0x00, 0xFF, 0xFF, 0}));
}

TEST_F(DocumentPrinterTest, FitPageScalesInStripsWhoseDestinationsJoinAndSkipsWhiteStrips) {
  PrintOptions fit = A6();
  fit.picture.fitToPage = true;
  DocumentPrinter printer(RecordingRecorder::EntryPoints(), fit);
  ASSERT_TRUE(printer.Start());
  // 100 x 50 onto 1163 x 1588: 1163 x 581 at (0, 503). Strips of 34 source
  // rows (400 printed rows' worth): rows 0..33 go to page rows 503..897,
  // rows 34..49 to 898..1083.
  TestImage img(100, 50, PixelFormat::kRgb24);
  img.Set(0, 0, {1, 2, 3});
  // Ink in row 40 keeps the second strip from being skipped as white.
  img.Set(99, 40, {4, 5, 6});
  ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kPicture)) << printer.error();
  ASSERT_EQ(Names(), (std::vector<std::string>{"StartDoc32", "StretchDIB32", "StretchDIB32", "OnePageDump32"}));
  // 34 x 581 / 50 is 395, rounded down, so the first strip ends at 503 + 395 = 898, where the
  // second must begin. That one takes the remaining 581 - 395 = 186 rows. A gap between them would
  // leave a white line across the picture.
  const RecordedCall& a = Calls()[1];
  EXPECT_EQ((std::vector<int16_t>(a.dest, a.dest + 4)), (std::vector<int16_t>{0, 503, 1163, 395}));
  EXPECT_EQ((std::vector<int16_t>(a.source, a.source + 4)), (std::vector<int16_t>{0, 0, 100, 34}));
  EXPECT_EQ((std::vector<int16_t>(a.clip, a.clip + 4)), (std::vector<int16_t>{0, 503, 1163, 898}));
  // SRCCOPY in Windows terms: the picture replaces what is under it.
  EXPECT_EQ(a.rop, 0x00CC0020u);
  EXPECT_EQ(a.dibHeight, 34);
  const RecordedCall& b = Calls()[2];
  EXPECT_EQ((std::vector<int16_t>(b.dest, b.dest + 4)), (std::vector<int16_t>{0, 898, 1163, 186}));
  EXPECT_EQ((std::vector<int16_t>(b.source, b.source + 4)), (std::vector<int16_t>{0, 0, 100, 16}));

  // A tall image fills the height and is centred across; its white second
  // strip is not drawn.
  RecordingRecorder::Calls().clear();
  TestImage tall(50, 100, PixelFormat::kGray8);  // 794 x 1588 at (184, 0)
  tall.Set(0, 0, {0});
  ASSERT_TRUE(printer.PrintPage(tall.image, tall, Placement::kPicture)) << printer.error();
  // There is no second StartDoc32, because the same printer goes on with the second page of its
  // document.
  ASSERT_EQ(Names(), (std::vector<std::string>{"StretchDIB32", "OnePageDump32"}));
  // (1163 - 794) / 2 is 184, rounded down. The 397 rows are 25 source rows at 15.88 printed rows
  // each.
  EXPECT_EQ((std::vector<int16_t>(Calls()[0].dest, Calls()[0].dest + 4)), (std::vector<int16_t>{184, 0, 794, 397}));
  // The white rows are not drawn but are still read to the end.
  EXPECT_EQ(tall.RowsRead(), 100);
}

// Each case makes a new printer, so the failing page is page 1. It must neither be put out with
// OnePageDump32 nor be counted as printed.
TEST_F(DocumentPrinterTest, FailuresAreReportedAndTheDocumentIsNotEnded) {
  struct Case {
    const char* what;
    int32_t w, h;
    int failAtRead;
    int32_t drawResult;
  } cases[] = {
      {"empty", 0, 10, 0, 1},
      {"no rows", 10, 0, 0, 1},
      {"larger than 16-bit coordinates", 40000, 10, 0, 1},
      {"rows run out", 1240, 1748, 3, 1},
      {"recorder refuses", 200, 200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingRecorder::Reset();
    // Has to follow Reset, which puts this answer back to 1.
    RecordingRecorder::drawResult = c.drawResult;
    DocumentPrinter printer(RecordingRecorder::EntryPoints(), A6());
    ASSERT_TRUE(printer.Start());
    // The buffer is at least 200 x 200, so that the pixel at (100, 100) has a place in it even
    // when the case's own size is 0 or 10. The case's size replaces the description only after the
    // pixel is set.
    TestImage img(std::max(c.w, 200), std::max(c.h, 200), PixelFormat::kRgb24);
    img.Set(100, 100, {0, 0, 0});
    img.image = {c.w, c.h, PixelFormat::kRgb24};
    img.failAtRead = c.failAtRead;
    EXPECT_FALSE(printer.PrintPage(img.image, img, Placement::kPaperPixels));
    EXPECT_NE(printer.error().find("page 1"), std::string::npos) << printer.error();
    for (const auto& call : Calls()) EXPECT_NE(call.name, "OnePageDump32");
    EXPECT_EQ(printer.pagesPrinted(), 0);
  }
}

// StartDoc32 answers 0 for both failures. Start tells them apart by what EndDoc32 answers next: 1
// when there was a job to end, 0 when there was none.
TEST_F(DocumentPrinterTest, StartSaysWhetherThePrinterOrTheSettingsFailedAndLeavesNoJob) {
  RecordingRecorder::startDocResult = 0;  // printer missing: the job exists and is ended at once
  DocumentPrinter missing(RecordingRecorder::EntryPoints(), A6());
  EXPECT_FALSE(missing.Start());
  EXPECT_EQ(missing.error(), "printer 'Q455' did not open");
  EXPECT_EQ(Names(), (std::vector<std::string>{"StartDoc32", "EndDoc32"}));

  RecordingRecorder::Reset();
  RecordingRecorder::startDocResult = 0;
  RecordingRecorder::endDocResult = 0;  // no job: the settings were refused
  DocumentPrinter refused(RecordingRecorder::EntryPoints(), A6());
  EXPECT_FALSE(refused.Start());
  EXPECT_EQ(refused.error(), "the recorder refused the job's settings");

  // The answers are back at 1, so the failure below can come only from the options: 3 pages per
  // sheet is not among 1, 2, 4 and 6.
  RecordingRecorder::Reset();
  PrintOptions bad = A6();
  bad.pagesPerSheet = 3;
  DocumentPrinter invalid(RecordingRecorder::EntryPoints(), bad);
  EXPECT_FALSE(invalid.Start());
  EXPECT_TRUE(Calls().empty()) << "options that make no settings block never reach the recorder";
  TestImage img(10, 10, PixelFormat::kRgb24);
  // A printer whose Start failed refuses pages, and the end of the document too.
  EXPECT_FALSE(invalid.PrintPage(img.image, img, Placement::kPaperPixels));
  EXPECT_FALSE(invalid.Finish());
}

// Boxes count from the printable area's corner, not the paper's: the picture that just fits lies
// at (0, 0). One case traced: 100 x 50 pixels at 100 ppi are 300 x 150 dots, centred at (1163 -
// 300) / 2 = 431 and (1588 - 150) / 2 = 719.
TEST(PlacePictureTest, OwnSizeFitsOrIsReducedAndTheOptionsSizeItTheirWay) {
  // A6 at 300 dpi: printable 1163 x 1588 (1588 x 1163 in landscape, margins
  // 5, 5, 5, 10 mm: 59 and 118 dots). Boxes worked out by hand: own size is
  // pixels x 300 / ppi, rounded; fitted, the side that fills and the other
  // by proportion, rounded down; centred, halves rounded down.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    int32_t w, h;
    // 0 stands for a file without a density, for which 200 ppi is taken unless the options give
    // one.
    double xppi, yppi;
    // Written in the table as fitToPage, scaling, ppi; {} leaves the picture its own size.
    PictureSizing sizing;
    bool landscape;
    PictureBox box;
  } cases[] = {
      {"no density: 200 ppi", 100, 50, 0, 0, {}, false, {506, 756, 150, 75}},
      {"100 ppi", 100, 50, 100, 100, {}, false, {431, 719, 300, 150}},
      {"3937 per metre rounds to 300 dots", 100, 50, 3937 * 0.0254, 3937 * 0.0254, {}, false, {431, 719, 300, 150}},
      {"one pixel", 1, 1, 0, 0, {}, false, {580, 793, 2, 2}},
      {"too large: fitted", 2000, 1000, 100, 100, {}, false, {0, 503, 1163, 581}},
      {"too tall: fitted", 500, 1000, 100, 100, {}, false, {184, 0, 794, 1588}},
      {"just fits", 1163, 1588, 300, 300, {}, false, {0, 0, 1163, 1588}},
      {"one dot too wide", 1164, 1000, 300, 300, {}, false, {0, 294, 1163, 999}},
      {"landscape", 100, 50, 100, 100, {}, true, {644, 506, 300, 150}},
      {"fit-to-page enlarges", 100, 50, 100, 100, {true, 0, 0}, false, {0, 503, 1163, 581}},
      {"scaling 50", 100, 50, 100, 100, {false, 50, 0}, false, {291, 649, 581, 290}},
      {"scaling 1", 100, 50, 100, 100, {false, 1, 0}, false, {576, 791, 11, 5}},
      {"ppi over the file's", 100, 50, 100, 100, {false, 0, 50}, false, {281, 644, 600, 300}},
      {"ppi without a density", 100, 50, 0, 0, {false, 0, 600}, false, {556, 781, 50, 25}},
      {"pixels twice as high as wide", 100, 100, 100, 50, {}, false, {431, 494, 300, 600}},
      {"such pixels fitted", 1000, 1000, 100, 50, {}, false, {184, 0, 794, 1588}},
      {"a density of infinity is no density", 100, 50, kInfinity, kInfinity, {}, false, {506, 756, 150, 75}},
  };
  // Two roundings to watch: one pixel at 200 ppi is 1.5 dots and becomes 2, while scaling 50 fills
  // 581 of 1163 dots, the half dot dropped. A picture 1164 dots wide is one too many, so it is
  // fitted to 1163 x 999 and moves to (0, 294).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintOptions o;
    o.paper = FindPaper("A6");
    o.landscape = c.landscape;
    o.picture = c.sizing;
    PageImage image{c.w, c.h, PixelFormat::kRgb24, c.xppi, c.yppi};
    // Both arguments come from the same options, so landscape swaps the sides the picture is
    // centred in: (1588 - 300) / 2 gives 644.
    const PictureBox b = PlacePicture(image, o, GeometryOf(o));
    EXPECT_EQ((std::vector<int64_t>{b.x, b.y, b.width, b.height}),
              (std::vector<int64_t>{c.box.x, c.box.y, c.box.width, c.box.height}));
  }
}

// The scaling library linked into the test; counts its calls.
class LinkedScaler : public BandScaler {
 public:
  // Makes the same call as the driver's own library scaler: any pixel size but one byte is colour,
  // and only 1 is success.
  bool Scale(const uint8_t* src, uint32_t srcStride, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
             uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight, uint32_t bytesPerPixel) override {
    ++calls;
    const auto fn = bytesPerPixel == 1 ? ScalingGrayByBand : ScalingColorByBand;
    return fn(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, 1, nullptr) == 1;
  }
  int calls = 0;
};

TEST_F(DocumentPrinterTest, APictureWithMorePixelsThanItPrintsIsReducedToItsPrintedSize) {
  // 2326 x 3176 fitted on A6 prints 1163 x 1588: every printed dot is the
  // mean of a 2 x 2 block, which the library rounds within one level
  // (narrowed first, then reduced in height).
  PrintOptions fit = A6();
  fit.picture.fitToPage = true;
  // Declared before the printer, which gets a pointer to it, so that it is destroyed after the
  // printer.
  LinkedScaler scaler;
  DocumentPrinter printer(RecordingRecorder::EntryPoints(), fit, &scaler);
  ASSERT_TRUE(printer.Start());
  TestImage img(2326, 3176, PixelFormat::kRgb24);
  for (int32_t y = 0; y < 3176; ++y) {
    for (int32_t x = 0; x < 2326; ++x) {
      uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * 2326 + x) * 3;
      // Red runs with the column, green with the row and blue with both, so swapped colours, rows
      // or columns show up as wrong samples.
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>((x + 3 * y) / 16);
    }
  }
  ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kPicture)) << printer.error();
  EXPECT_EQ(img.RowsRead(), 3176);
  EXPECT_GT(scaler.calls, 0);
  int32_t nextRow = 0;
  // Counted, not checked one by one, so that a bad reduction gives one message instead of
  // thousands.
  size_t far = 0;
  for (const RecordedCall& c : Calls()) {
    if (c.name != "StretchDIB32") continue;
    SCOPED_TRACE(nextRow);
    // Strip lengths are taken as they come. What must hold is that each strip starts where the one
    // before ended, that it prints as many rows as it holds, and that all of them add up to 1588.
    const int32_t rows = c.source[3];
    EXPECT_EQ((std::vector<int16_t>(c.source, c.source + 4)), (std::vector<int16_t>{0, 0, 1163, c.source[3]}));
    EXPECT_EQ((std::vector<int16_t>(c.dest, c.dest + 4)), (std::vector<int16_t>{0, static_cast<int16_t>(nextRow), 1163,
                                                                                 static_cast<int16_t>(rows)}))
        << "one printed row per reduced row, strips joined";
    ASSERT_EQ(c.dibWidth, 1163);
    ASSERT_EQ(c.dibHeight, rows);
    // 1163 pixels are 3489 bytes, padded to 3492.
    const size_t stride = (1163 * 3 + 3) / 4 * 4;
    for (int32_t r = 0; r < rows; ++r) {
      // The bottom row comes first, so row r of the strip is row rows - 1 - r in memory.
      const uint8_t* row = c.bits.data() + stride * static_cast<size_t>(rows - 1 - r);
      const int32_t Y = nextRow + r;
      // Steps of 7 save time and still reach both edges: 166 x 7 is 1162, the last column.
      for (int32_t X = 0; X < 1163; X += 7) {
        // Blue, green, red in the DIB.
        double want[3] = {0, 0, 0};
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            const int32_t x = 2 * X + dx, y = 2 * Y + dy;
            // The value wraps to a byte before it is averaged, as it did in the picture: columns
            // 256 and 257 count as 0 and 1. Red is first in the picture but last in the DIB, hence
            // index 2.
            want[2] += static_cast<uint8_t>(x) / 4.0;
            want[1] += static_cast<uint8_t>(y) / 4.0;
            want[0] += ((x + 3 * y) / 16 & 0xFF) / 4.0;
          }
        }
        for (int k = 0; k < 3; ++k) {
          if (std::abs(row[3 * X + k] - want[k]) > 1.01) ++far;
        }
      }
    }
    nextRow += rows;
  }
  EXPECT_EQ(nextRow, 1588);
  EXPECT_EQ(far, 0u) << "samples more than one level from the mean of their block";
}

TEST_F(DocumentPrinterTest, PicturesAreReducedOnlyAlongASideWithMorePixelsThanDots) {
  struct Case {
    const char* what;
    int32_t w, h;
    double xppi, yppi;
    bool withScaler;
    // The printed width where the width is reduced, else the picture's own.
    int16_t sourceWidth;
    int32_t sourceRows;  // in all strips
  } cases[] = {
      // 3000 x 100 fitted: 1163 x 38; both sides reduced.
      {"wide and low", 3000, 100, 0, 0, true, 1163, 38},
      // Pixels six times as wide as high: 100 x 3000 is 600 x 3000 dots,
      // fitted 317 x 1588: only the height is reduced.
      {"only the height", 100, 3000, 50, 300, true, 100, 1588},
      // 300 x 200 fitted: 1163 x 775, larger than the picture: as it is.
      {"smaller than it prints", 300, 200, 0, 0, true, 300, 200},
      {"without the library", 3000, 100, 0, 0, false, 3000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the strips of earlier cases would be added to the sum as well.
    RecordingRecorder::Reset();
    PrintOptions fit = A6();
    // Cases without a density are fitted by the option. The one with a density is fitted without
    // it, because its 3000 dots are more than the 1588 the page has in height.
    fit.picture.fitToPage = c.xppi == 0;
    LinkedScaler scaler;
    // With a null scaler the picture goes out unreduced, and the recorder gets all 3000 x 100
    // pixels.
    DocumentPrinter printer(RecordingRecorder::EntryPoints(), fit, c.withScaler ? &scaler : nullptr);
    ASSERT_TRUE(printer.Start());
    TestImage img(c.w, c.h, PixelFormat::kGray8);
    img.image.xppi = c.xppi, img.image.yppi = c.yppi;
    // Leaves no white anywhere: a white strip is not drawn, and its rows would be missing from the
    // sum.
    std::fill(img.pixels.begin(), img.pixels.end(), 0x40);
    ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kPicture)) << printer.error();
    int32_t rows = 0;
    for (const RecordedCall& call : Calls()) {
      if (call.name != "StretchDIB32") continue;
      EXPECT_EQ(call.source[2], c.sourceWidth);
      rows += call.source[3];
      EXPECT_EQ(call.bits[0], 0x40) << "an even grey stays as it is";
    }
    EXPECT_EQ(rows, c.sourceRows);
    EXPECT_EQ(img.RowsRead(), c.h);
  }
}

#ifndef _WIN32
// TMPDIR set for a test's span, and put back.
class TmpdirFor {
 public:
  explicit TmpdirFor(const std::string& value) {
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  // Runs also when an ASSERT leaves the test early, so later tests find the variable as it was.
  ~TmpdirFor() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Without a value when TMPDIR was not set, which differs from set but empty: the destructor then
  // removes the variable instead of setting it.
  std::optional<std::string> old_;
};

TEST(TemporaryFolderTest, ItIsTmpdirAndItsProblemsAreNamedWithWhatToDo) {
  namespace fs = std::filesystem;
  // Worked out before TMPDIR is changed, since temp_directory_path reads it too. The process
  // number keeps test runs going on at the same time apart.
  const fs::path base = fs::temp_directory_path() / ("q455-temporary-folder-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same number may have left; a missing path is no error.
  fs::remove_all(base);
  fs::create_directories(base / "folder");
  { std::ofstream(base / "file") << "x"; }
  {
    TmpdirFor tmpdir((base / "folder").string());
    EXPECT_EQ(TemporaryFolder(), base / "folder");
  }
  {
    // An empty TMPDIR counts as none, so the folder is /tmp.
    TmpdirFor tmpdir("");
    EXPECT_EQ(TemporaryFolder(), fs::path("/tmp"));
  }
  const std::string missing = (base / "missing").string(), file = (base / "file").string();
  EXPECT_EQ(TemporaryFolderProblem(base / "missing"),
            "the temporary folder " + missing + " does not exist: create it, or set TMPDIR to a folder that does");
  EXPECT_EQ(TemporaryFolderProblem(base / "file"),
            "the temporary folder " + file + " is not a folder: set TMPDIR to a folder");
  EXPECT_EQ(TemporaryFolderProblem(base / "folder"), "");
  // Less free than asked for: full.
  const std::string full = TemporaryFolderProblem(base / "folder", UINTMAX_MAX);
  // The number of free kilobytes differs between machines, so the text before it and the text
  // after it are matched apart. rfind at position 0 asks whether the message begins with the text.
  EXPECT_EQ(full.rfind("the temporary folder " + (base / "folder").string() + " is full (", 0), 0u) << full;
  EXPECT_NE(full.find(" KB free): free some space there, or set TMPDIR to a folder with room"), std::string::npos)
      << full;
  // A folder this user cannot write (root writes everywhere).
  if (::geteuid() != 0) {
    // Read and execute stay, so the folder can still be opened and entered, and writing is what
    // fails.
    fs::permissions(base / "folder", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(TemporaryFolderProblem(base / "folder").find("cannot be written"), std::string::npos);
    // Made writable again before the clean-up, which needs that to delete anything inside the
    // folder.
    fs::permissions(base / "folder", fs::perms::owner_all);
  }
  // Reached after failed checks as well, since EXPECT lets the test go on.
  fs::remove_all(base);
}

TEST_F(DocumentPrinterTest, FailuresNameTheTemporaryFolderWhenItIsTheCause) {
  const std::string missing = "/nonexistent/q455-temporary-folder";
  // Holds to the end of the test. A missing folder does not by itself make Start fail, as the two
  // later printers show; it is named once a recorder call has failed.
  TmpdirFor tmpdir(missing);
  const std::string why = ": the temporary folder " + missing +
                          " does not exist: create it, or set TMPDIR to a folder that does";
  RecordingRecorder::startDocResult = 0;  // the spooler could not take the document
  DocumentPrinter notOpened(RecordingRecorder::EntryPoints(), A6());
  EXPECT_FALSE(notOpened.Start());
  EXPECT_EQ(notOpened.error(), "printer 'Q455' did not open" + why);

  RecordingRecorder::Reset();
  RecordingRecorder::pageResult = 0;  // the sheets could not be kept
  DocumentPrinter lost(RecordingRecorder::EntryPoints(), A6());
  ASSERT_TRUE(lost.Start());
  // Ends a page on which nothing was drawn; OnePageDump32 is still called, and its 0 makes the
  // page fail.
  EXPECT_FALSE(lost.EndPage());
  EXPECT_EQ(lost.error(), "the recorder could not keep page 1" + why);
  // The lost document is ended at once, which aborts its spool job.
  EXPECT_EQ(Names(), (std::vector<std::string>{"StartDoc32", "OnePageDump32", "EndDoc32"}));
  // The document has already been ended, so there is nothing left to finish.
  EXPECT_FALSE(lost.Finish());

  RecordingRecorder::Reset();
  // The meaning of a 0 from EndDoc32 depends on when it comes: after a refused StartDoc32 it says
  // there was no job, after a good Start it says the document was not sent.
  RecordingRecorder::endDocResult = 0;
  DocumentPrinter unsent(RecordingRecorder::EntryPoints(), A6());
  ASSERT_TRUE(unsent.Start());
  EXPECT_FALSE(unsent.Finish());
  EXPECT_EQ(unsent.error(), "the recorder could not send the document" + why);
}
#endif

}  // namespace
}  // namespace q455::driver
