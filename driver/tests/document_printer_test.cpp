// What the driver hands the recorder for page images: strips, positions,
// bitmaps, and the calling sequence.
#include "driver/document_printer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "driver/testing/recording_recorder.h"

namespace q455::driver {
namespace {

using testing::RecordedCall;
using testing::RecordingRecorder;

// A white page image with some pixels set, handed out row by row; counts
// what was read.
class TestImage : public RowSource {
 public:
  TestImage(int32_t w, int32_t h, PixelFormat f) : image{w, h, f}, bpp(f == PixelFormat::kRgb24 ? 3 : 1) {
    pixels.assign(static_cast<size_t>(w) * h * bpp, 0xFF);
  }
  void Set(int32_t x, int32_t y, std::vector<uint8_t> v) {
    std::copy(v.begin(), v.end(), pixels.begin() + (static_cast<size_t>(y) * image.width + x) * bpp);
  }
  bool ReadRows(uint8_t* out, int32_t count) override {
    reads.push_back(count);
    if (failAtRead != 0 && static_cast<int>(reads.size()) == failAtRead) return false;
    const size_t n = static_cast<size_t>(count) * image.width * bpp;
    if (next + n > pixels.size()) return false;
    std::copy(pixels.begin() + next, pixels.begin() + next + n, out);
    next += n;
    return true;
  }
  int32_t RowsRead() const { return static_cast<int32_t>(next / (static_cast<size_t>(image.width) * bpp)); }

  PageImage image;
  int bpp;
  std::vector<uint8_t> pixels;
  size_t next = 0;
  std::vector<int32_t> reads;
  int failAtRead = 0;  // 1-based; 0: never
};

class DocumentPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { RecordingRecorder::Reset(); }
  std::vector<RecordedCall>& Calls() { return RecordingRecorder::Calls(); }
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const auto& c : Calls()) n.push_back(c.name);
    return n;
  }
  // A6 at 300 dpi, margins 5, 5, 5, 10 mm: page (0, 0) is image pixel
  // (59, 59); the printable area is 1163 x 1588.
  PrintOptions A6() {
    PrintOptions o;
    o.paper = FindPaper("A6");
    o.documentName = "test page";
    return o;
  }
};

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
  const Box expected[] = {{41, 41, 1, 1}, {10, 200, 2, 3}, {7, 399, 1, 1}, {9, 400, 1, 1},
                          {90, 1000, 11, 8}, {100, 1020, 1, 1}, {0, 1587, 1, 1}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    const RecordedCall& c = Calls()[1 + i];
    const Box& b = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(c.name, "DIBitsToDevice32");
    EXPECT_EQ(c.x, b.x);
    EXPECT_EQ(c.y, b.y);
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
  EXPECT_EQ(Calls()[1].bits, (std::vector<uint8_t>{0, 0, 0xFF, 0}));
}

TEST_F(DocumentPrinterTest, GreyPagesStayGreyWithAGreyColourTable) {
  DocumentPrinter printer(RecordingRecorder::EntryPoints(), A6());
  ASSERT_TRUE(printer.Start());
  TestImage img(200, 200, PixelFormat::kGray8);
  img.Set(60, 60, {0x00});
  img.Set(62, 61, {0x80});
  ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kPaperPixels)) << printer.error();
  ASSERT_EQ(Calls().size(), 3u);
  const RecordedCall& c = Calls()[1];
  EXPECT_EQ(c.dibBitCount, 8);
  EXPECT_EQ(c.x, 1);
  EXPECT_EQ(c.y, 1);
  ASSERT_EQ(c.colourTable.size(), 1024u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ((std::vector<uint8_t>(c.colourTable.begin() + 4 * i, c.colourTable.begin() + 4 * i + 4)),
              (std::vector<uint8_t>{uint8_t(i), uint8_t(i), uint8_t(i), 0}));
  }
  // 3 x 2 pixels, rows of 4 bytes, bottom row first.
  EXPECT_EQ(c.bits, (std::vector<uint8_t>{0xFF, 0xFF, 0x80, 0, 0x00, 0xFF, 0xFF, 0}));
}

TEST_F(DocumentPrinterTest, FitPageScalesInStripsWhoseDestinationsJoinAndSkipsWhiteStrips) {
  DocumentPrinter printer(RecordingRecorder::EntryPoints(), A6());
  ASSERT_TRUE(printer.Start());
  // 100 x 50 onto 1163 x 1588: 1163 x 581 at (0, 503). Strips of 34 source
  // rows (400 printed rows' worth): rows 0..33 go to page rows 503..897,
  // rows 34..49 to 898..1083.
  TestImage img(100, 50, PixelFormat::kRgb24);
  img.Set(0, 0, {1, 2, 3});
  img.Set(99, 40, {4, 5, 6});
  ASSERT_TRUE(printer.PrintPage(img.image, img, Placement::kFitPage)) << printer.error();
  ASSERT_EQ(Names(), (std::vector<std::string>{"StartDoc32", "StretchDIB32", "StretchDIB32", "OnePageDump32"}));
  const RecordedCall& a = Calls()[1];
  EXPECT_EQ((std::vector<int16_t>(a.dest, a.dest + 4)), (std::vector<int16_t>{0, 503, 1163, 395}));
  EXPECT_EQ((std::vector<int16_t>(a.source, a.source + 4)), (std::vector<int16_t>{0, 0, 100, 34}));
  EXPECT_EQ((std::vector<int16_t>(a.clip, a.clip + 4)), (std::vector<int16_t>{0, 503, 1163, 898}));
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
  ASSERT_TRUE(printer.PrintPage(tall.image, tall, Placement::kFitPage)) << printer.error();
  ASSERT_EQ(Names(), (std::vector<std::string>{"StretchDIB32", "OnePageDump32"}));
  EXPECT_EQ((std::vector<int16_t>(Calls()[0].dest, Calls()[0].dest + 4)), (std::vector<int16_t>{184, 0, 794, 397}));
  EXPECT_EQ(tall.RowsRead(), 100);
}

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
    RecordingRecorder::drawResult = c.drawResult;
    DocumentPrinter printer(RecordingRecorder::EntryPoints(), A6());
    ASSERT_TRUE(printer.Start());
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

  RecordingRecorder::Reset();
  PrintOptions bad = A6();
  bad.pagesPerSheet = 3;
  DocumentPrinter invalid(RecordingRecorder::EntryPoints(), bad);
  EXPECT_FALSE(invalid.Start());
  EXPECT_TRUE(Calls().empty()) << "options that make no settings block never reach the recorder";
  TestImage img(10, 10, PixelFormat::kRgb24);
  EXPECT_FALSE(invalid.PrintPage(img.image, img, Placement::kPaperPixels));
  EXPECT_FALSE(invalid.Finish());
}

}  // namespace
}  // namespace q455::driver
