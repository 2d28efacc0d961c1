// pelo-print's parts without the program: flags onto print options, page
// lists, the kind of a file, the raster size of a PDF page, and the PNG and
// JPEG readers on files the tests make.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/testing/recording_recorder.h"
#include "tools/pelo_print/image_file.h"
#include "tools/pelo_print/pdf_pages.h"
#include "tools/pelo_print/print_command.h"
#include "tools/pelo_print/tests/test_images.h"

namespace {

using namespace q455::pelo_print;
using q455::driver::PixelFormat;
using q455::pelo_print::testing::JpegSpec;
using q455::pelo_print::testing::MakeJpeg;
using q455::pelo_print::testing::MakePng;
using q455::pelo_print::testing::PngHeaderOnly;
using q455::pelo_print::testing::PngSpec;

// A braced list converts to the vector, and the vector to the span that ParseCommand takes.
CommandResult Parse(std::vector<std::string_view> args) { return ParseCommand(args); }

// One command line with nearly all kinds of flag, each value in an argument of its own, so a value
// wrongly taken as a file would show up in the file list at the end.
TEST(PeloPrintCommand, FlagsSetTheDriverOptions) {
  const CommandResult r = Parse({"--printer", "Office", "--paper", "letter", "--resolution", "600", "--landscape",
                                 "--per-sheet", "4", "--reverse", "--margins", "3,4,5,6", "--document", "Report",
                                 "--pages", "2-3,7", "a.pdf", "b.png"});
  ASSERT_TRUE(r.command) << r.error;
  const auto& o = r.command->options;
  EXPECT_EQ(o.printer, "Office");
  // The flag said "letter"; the paper is found without regard to that difference in case, and the
  // name comes from the paper itself.
  EXPECT_STREQ(o.paper->name, "Letter");
  EXPECT_EQ(o.resolution, 600);
  EXPECT_TRUE(o.landscape);
  EXPECT_EQ(o.pagesPerSheet, 4);
  EXPECT_TRUE(o.reverseOrder);
  // Four different values, so that two swapped sides cannot go unnoticed: the order is left, top,
  // right, bottom.
  EXPECT_EQ(o.margins.left, 3);
  EXPECT_EQ(o.margins.top, 4);
  EXPECT_EQ(o.margins.right, 5);
  EXPECT_EQ(o.margins.bottom, 6);
  EXPECT_EQ(o.documentName, "Report");
  EXPECT_TRUE(r.command->documentGiven);
  // A single page becomes a range that starts and ends on it, so 7 is {7, 7}.
  EXPECT_EQ(r.command->pages, (std::vector<PageRange>{{2, 3}, {7, 7}}));
  EXPECT_EQ(r.command->files, (std::vector<std::string>{"a.pdf", "b.png"}));
}

TEST(PeloPrintCommand, DefaultsAndOtherSpellings) {
  CommandResult r = Parse({"x.jpg"});
  ASSERT_TRUE(r.command) << r.error;
  // These are the values left when no flag touches them; the checks on other options rely on them
  // being different from what the flags set.
  EXPECT_EQ(r.command->options.printer, "Q455");
  EXPECT_STREQ(r.command->options.paper->name, "A4");
  EXPECT_EQ(r.command->options.resolution, 300);
  EXPECT_FALSE(r.command->options.landscape);
  EXPECT_EQ(r.command->options.posterTiles, 1);
  EXPECT_FALSE(r.command->documentGiven);
  EXPECT_TRUE(r.command->pages.empty());

  // "=" values, the last orientation wins, a poster, "--" before a file
  // that looks like a flag.
  r = Parse({"--paper=A6", "--landscape", "--portrait", "--poster=3x3", "--", "--odd name.png"});
  ASSERT_TRUE(r.command) << r.error;
  EXPECT_STREQ(r.command->options.paper->name, "A6");
  // Both orientation flags set the same driver option, so --portrait simply overwrites what
  // --landscape stored.
  EXPECT_FALSE(r.command->options.landscape);
  // The option holds the number of tiles, not the tiles along a side: 3x3 gives 9, and no poster
  // is 1.
  EXPECT_EQ(r.command->options.posterTiles, 9);
  EXPECT_EQ(r.command->files, std::vector<std::string>{"--odd name.png"});

  // No file is given here: help is answered before the check for files.
  r = Parse({"--help"});
  ASSERT_TRUE(r.command);
  EXPECT_TRUE(r.command->help);

  // Each way of sizing pictures.
  r = Parse({"--fit-to-page", "a.png"});
  // The three sizing flags are parsed one at a time because giving --fit-to-page with either of
  // the others is an error.
  ASSERT_TRUE(r.command) << r.error;
  EXPECT_TRUE(r.command->options.picture.fitToPage);
  r = Parse({"--scaling=40", "a.png"});
  ASSERT_TRUE(r.command) << r.error;
  EXPECT_EQ(r.command->options.picture.scaling, 40);
  r = Parse({"--ppi", "72", "a.png"});
  ASSERT_TRUE(r.command) << r.error;
  EXPECT_EQ(r.command->options.picture.ppi, 72);
}

// The messages come from three places: ParseCommand's own checks, a refused value, which gets the
// flag's name in front, and options that clash only once they are combined. Looking for a fragment
// leaves the driver free to word the rest.
TEST(PeloPrintCommand, UsageErrorsNameTheProblem) {
  struct Case {
    std::vector<std::string_view> args;
    const char* error;  // part of the one line
  };
  // The empty command line passes the loop untouched and fails at the check for files. In "f
  // --paper" the flag is last, so there is no next argument to take, while --landscape=yes fails
  // because that flag has a fixed value.
  const Case cases[] = {
      {{}, "no file to print"},
      {{"--paper", "A3", "f"}, "--paper"},
      {{"--resolution", "1200", "f"}, "--resolution"},
      {{"--per-sheet", "3", "f"}, "--per-sheet"},
      {{"--poster", "4x4", "f"}, "--poster"},
      {{"--margins", "1,2,3", "f"}, "--margins"},
      {{"--margins", "60,5,5,5", "f"}, "--margins"},
      {{"--colour", "f"}, "unknown option --colour"},
      {{"-x", "f"}, "unknown option -x"},
      {{"f", "--paper"}, "--paper needs a value"},
      {{"--landscape=yes", "f"}, "--landscape takes no value"},
      {{"--pages", "3-1", "f"}, "--pages"},
      {{"--poster", "2x2", "--per-sheet", "2", "f"}, "poster"},
      {{"--scaling", "150", "f"}, "--scaling"},
      {{"--ppi", "0", "f"}, "--ppi"},
      {{"--fit-to-page", "--scaling", "50", "f"}, "give one of them"},
      {{"--ppi", "300", "--fit-to-page", "f"}, "give one of them"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Parse(c.args);
    EXPECT_FALSE(r.command) << c.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    // The error is promised as one line, so a driver message with a line break in it would fail
    // here.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

TEST(PeloPrintCommand, PageRanges) {
  using Ranges = std::vector<PageRange>;
  EXPECT_EQ(ParsePageRanges("1-3,5"), (Ranges{{1, 3}, {5, 5}}));
  EXPECT_EQ(ParsePageRanges("7"), (Ranges{{7, 7}}));
  // Ranges stay in the order given; they are neither sorted nor merged.
  EXPECT_EQ(ParsePageRanges("2-2,1"), (Ranges{{2, 2}, {1, 1}}));
  EXPECT_EQ(ParsePageRanges("99999"), (Ranges{{99999, 99999}}));
  // "1," and ",1" leave an empty part beside the comma. "-2" has an empty start, since the dash at
  // 0 splits it, and "1--2" an end of -2, which is below 1. "1-2-3" splits at its first dash only,
  // and the "2-3" that remains is not a number.
  for (const char* bad : {"", ",", "1,", ",1", "0", "1-", "-2", "3-1", "1--2", "a", "1-2-3", " 1", "100000", "1.5"}) {
    EXPECT_FALSE(ParsePageRanges(bad)) << bad;
  }
}

TEST(PeloPrintFiles, KindFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    FileKind kind;
  };
  // Only the leading bytes count: a PDF header with nothing after it is still a PDF, and three
  // bytes are enough for a JPEG. A signature that is cut short or has spaces before it is unknown.
  const Case cases[] = {
      {"", FileKind::kEmpty},
      {"%PDF-1.7\n", FileKind::kPdf},
      {std::string("\x89PNG\r\n\x1a\n", 8), FileKind::kPng},
      {"\xff\xd8\xff\xe0", FileKind::kJpeg},
      {"\xff\xd8\xff", FileKind::kJpeg},
      {"%PDF", FileKind::kUnknown},   // cut short
      {"\x89PNG\r\n", FileKind::kUnknown},
      {"GIF89a", FileKind::kUnknown},
      {"  %PDF-1.4", FileKind::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}), c.kind) << c.bytes;
  }
}

// The page sizes cups-filters' pdftoraster produced for these papers (the
// point size over 72, times the resolution, plus a half, truncated).
TEST(PeloPrintPdf, RasterSizeIsTheOneCupsGives) {
  struct Case {
    const char* paper;
    int dpi;
    bool landscape;
    int width, height;
  };
  // The remarks give the sizes before the half is added. B5's height and A6's width fall exactly
  // on a half and go up, 3037.5 to 3038 and 1237.5 to 1238, while A4's 2479.17 goes down.
  // Landscape swaps the two results.
  const Case cases[] = {
      {"A4", 300, false, 2479, 3508},    // 2479.17, 3508.33
      {"A4", 600, false, 4958, 7017},    // 4958.33, 7016.67
      {"A4", 300, true, 3508, 2479},
      {"B5", 300, false, 2150, 3038},    // 2150, 3037.5
      {"A6", 300, false, 1238, 1750},    // 1237.5, 1750
      {"Letter", 600, false, 5100, 6600},
      {"A5", 300, false, 1750, 2479},
  };
  for (const Case& c : cases) {
    q455::driver::PrintOptions o;
    o.paper = q455::driver::FindPaper(c.paper);
    o.resolution = static_cast<uint16_t>(c.dpi);
    o.landscape = c.landscape;
    const RasterSize s = PaperRaster(o);
    EXPECT_EQ(s.width, c.width) << c.paper << " " << c.dpi;
    EXPECT_EQ(s.height, c.height) << c.paper << " " << c.dpi;
  }
}

// Where pages of other sizes and shapes land on A4 at 300 dpi: a raster of
// 2479 x 3508 (3508 x 2479 in landscape), printable 2362 x 3330 from
// (59, 59). Worked out by hand: turned when the shape differs; larger than
// the raster: the side that fills the printable area, the other by
// proportion (rounded down), centred on it, at the filling side's
// resolution; smaller: its own size, centred on the raster.
TEST(PeloPrintPdf, PagesAreTurnedReducedOrCentredAsCupsLaysThemOut) {
  struct Case {
    const char* what;
    double w, h;
    bool landscape;
    PageFit fit;
  };
  // The box is the page after any turn. A5 is 1750 x 2479 dots, so it starts at (2479 - 1750) / 2
  // = 364 and (3508 - 2479) / 2 = 514, rounded down. Letter would be 2550 dots wide, more than
  // 2479, so its width becomes 2362 and its height 792 * 2362 / 612 = 3056, starting at 59 + (3330
  // - 3056) / 2 = 196. A page without a size gives an empty box at 300 dpi.
  const Case cases[] = {
      {"A4 page", 595, 842, false, {false, 300, 0, 0, 2479, 3508}},
      {"A4 landscape page", 842, 595, false, {true, 300, 0, 0, 2479, 3508}},
      {"A4 page printed landscape", 595, 842, true, {true, 300, 0, 0, 3508, 2479}},
      {"A4 landscape page printed landscape", 842, 595, true, {false, 300, 0, 0, 3508, 2479}},
      {"A5 page: centred", 420, 595, false, {false, 300, 364, 514, 1750, 2479}},
      {"square page: never turned", 500, 500, false, {false, 300, 198, 712, 2083, 2083}},
      {"A3 page: the height fills", 842, 1191, false, {false, 3330 * 72.0 / 1191, 63, 59, 2354, 3330}},
      {"A3 landscape page", 1191, 842, false, {true, 3330 * 72.0 / 1191, 63, 59, 2354, 3330}},
      {"Letter page: the width fills", 612, 792, false, {false, 2362 * 72.0 / 612, 59, 196, 2362, 3056}},
      {"no size", 0, 0, false, {false, 300, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q455::driver::PrintOptions o;
    o.landscape = c.landscape;
    const PageFit f = FitPdfPage(c.w, c.h, PaperRaster(o), q455::driver::GeometryOf(o), 300);
    EXPECT_EQ(f.turned, c.fit.turned);
    // The resolution of a reduced page is a quotient such as 3330 * 72 / 1191, about 201.3, so it
    // is compared with a tolerance; the box is whole dots and must match exactly.
    EXPECT_NEAR(f.dpi, c.fit.dpi, 1e-9);
    // Comparing the four numbers as one vector prints the whole box when any of them differs.
    EXPECT_EQ((std::vector<int32_t>{f.x, f.y, f.width, f.height}),
              (std::vector<int32_t>{c.fit.x, c.fit.y, c.fit.width, c.fit.height}));
  }
}

// All rows of `bytes` through a reader from memory.
struct Decoded {
  // Set when the reader does not open; the fields below then keep their defaults.
  std::string openError;
  PixelFormat format = PixelFormat::kRgb24;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::string rowError;
};

Decoded Decode(const std::vector<uint8_t>& bytes, DecodeLimits limits = {}) {
  Decoded d;
  // The probe is capped at the data's own size, because several tests pass fewer bytes than a full
  // file would have.
  const FileKind kind = KindOf({bytes.data(), std::min(bytes.size(), kKindProbeBytes)});
  auto reader = ImageReader::Open(kind, {nullptr, bytes}, &d.openError, limits);
  if (!reader) return d;
  d.format = reader->image().format;
  d.width = reader->image().width;
  d.height = reader->image().height;
  // Rows are packed without padding, one byte a pixel for grey and three for RGB. For an image one
  // row high the second read below asks for 0 rows, and that has to succeed: the sample format
  // cases are all of that height.
  const size_t rowBytes = static_cast<size_t>(d.width) * (d.format == PixelFormat::kGray8 ? 1 : 3);
  d.pixels.resize(rowBytes * d.height);
  // Two strips, as the driver reads: one row, then the rest.
  if (!reader->ReadRows(d.pixels.data(), 1) ||
      !reader->ReadRows(d.pixels.data() + rowBytes, d.height - 1)) {
    d.rowError = reader->error();
    // Tests take an empty rowError as success, so a failure without a message must still leave
    // some text.
    if (d.rowError.empty()) d.rowError = "(no reason given)";
  }
  return d;
}

// Taking ints lets characters and numbers stand in one list; the vector is built from the iterator
// pair, which converts each value to a byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) { return {values.begin(), values.end()}; }

TEST(PeloPrintPng, SamplesBecomeEightBitGreyOrRgbOnWhite) {
  struct Case {
    const char* name;
    PngSpec spec;
    PixelFormat format;
    std::vector<uint8_t> pixels;
  };
  // Rows are given packed, as PNG stores them: 0b00010000 at 2 bits holds the indexes 0, 1, 0, and
  // entry 0 is fully transparent, hence white, black, white. In 16 bits 0x8080 is 32896 and gives
  // 128, and 0x00FF gives 255 / 257 = 0.99, rounded to 1, where dropping the low byte would give
  // 0. Black at alpha 128 on white is 255 * 127 / 255 = 127.
  const Case cases[] = {
      {"grey stays grey", {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, Bytes({0, 128, 255})},
       PixelFormat::kGray8, Bytes({0, 128, 255})},
      {"1-bit grey widened", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, Bytes({0b10100000})},
       PixelFormat::kGray8, Bytes({255, 0, 255})},
      // 16 to 8 bits: v * 255 / 65535, rounded.
      {"16-bit grey", {3, 1, PNG_COLOR_TYPE_GRAY, 16, false, {}, {}, Bytes({0xFF, 0xFF, 0x80, 0x80, 0x00, 0xFF})},
       PixelFormat::kGray8, Bytes({255, 128, 1})},
      // (v a + 255 (255 - a)) / 255, rounded.
      {"grey with alpha on white", {3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, Bytes({0, 0, 0, 255, 0, 128})},
       PixelFormat::kGray8, Bytes({255, 0, 127})},
      {"RGB", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, Bytes({1, 2, 3, 250, 251, 252})},
       PixelFormat::kRgb24, Bytes({1, 2, 3, 250, 251, 252})},
      {"RGBA on white", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, Bytes({255, 0, 0, 128, 10, 20, 30, 255})},
       PixelFormat::kRgb24, Bytes({255, 127, 127, 10, 20, 30})},
      {"16-bit RGB", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {}, {}, Bytes({0xFF, 0xFF, 0x00, 0x00, 0x32, 0x32})},
       PixelFormat::kRgb24, Bytes({255, 0, 50})},
      {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, Bytes({10, 20, 30, 200, 100, 50}), {}, Bytes({1, 0})},
       PixelFormat::kRgb24, Bytes({200, 100, 50, 10, 20, 30})},
      {"2-bit palette with transparent entry",
       {3, 1, PNG_COLOR_TYPE_PALETTE, 2, false, Bytes({10, 20, 30, 0, 0, 0}), Bytes({0, 255}), Bytes({0b00010000})},
       PixelFormat::kRgb24, Bytes({255, 255, 255, 0, 0, 0, 255, 255, 255})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(MakePng(c.spec));
    // Errors are checked first, so a failed decode shows its message and not a long list of
    // differing pixels.
    ASSERT_EQ(d.openError, "");
    ASSERT_EQ(d.rowError, "");
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.width, c.spec.width);
    EXPECT_EQ(d.pixels, c.pixels);
  }
}

// A fixed seed makes the same pixels on every run, and unsigned overflow simply wraps. The byte is
// taken from bits 16 to 23 because the low bits of such a generator repeat after short periods.
// Noise hardly compresses, so most of the encoded file is image data, which the tests that cut
// files short depend on.
PngSpec Noise(int width, int height, bool interlaced) {
  PngSpec spec{width, height, PNG_COLOR_TYPE_RGB, 8, interlaced, {}, {}, {}};
  uint32_t v = 12345;
  for (int i = 0; i < width * height * 3; ++i) {
    v = v * 1103515245u + 12345u;
    spec.rows.push_back(static_cast<uint8_t>(v >> 16));
  }
  return spec;
}

TEST(PeloPrintPng, InterlacedRowsEqualTheImage) {
  // Neither side is a multiple of 8, so the interlace pattern ends in partial blocks. Parts of row
  // 0 arrive as late as the sixth of the seven passes, yet Decode asks for that row alone first,
  // so the reader has to put the image together before it hands out rows.
  const PngSpec spec = Noise(37, 23, true);
  const Decoded d = Decode(MakePng(spec));
  ASSERT_EQ(d.openError, "");
  ASSERT_EQ(d.rowError, "");
  EXPECT_EQ(d.pixels, spec.rows);
}

TEST(PeloPrintPng, ReadFromAnOpenFile) {
  const PngSpec spec = Noise(20, 10, false);
  const std::vector<uint8_t> png = MakePng(spec);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(png.data(), 1, png.size(), file);
  // Writing left the position at the end; the reader starts from where the file stands.
  std::rewind(file);
  std::string error;
  auto reader = ImageReader::Open(FileKind::kPng, {file, {}}, &error);
  ASSERT_TRUE(reader) << error;
  std::vector<uint8_t> rows(spec.rows.size());
  EXPECT_TRUE(reader->ReadRows(rows.data(), 10));
  EXPECT_EQ(rows, spec.rows);
  EXPECT_FALSE(reader->ReadRows(rows.data(), 1));  // past the last row
  // The reader goes before the file it reads from, which the test closes itself.
  reader.reset();
  std::fclose(file);
}

TEST(PeloPrintJpeg, GreyRgbAndCmyk) {
  struct Case {
    const char* name;
    int components;
    bool adobe, progressive;
    std::vector<uint8_t> pixel;  // as stored
    PixelFormat format;
    std::vector<uint8_t> expected;
  };
  // Adobe's 255, 0, 0, 255 means no cyan and no black with full magenta and yellow, which is red.
  // In plain CMYK the values are amounts of ink, so black 128 leaves 255 - 128 = 127 on all three
  // channels.
  const Case cases[] = {
      {"grey stays grey", 1, false, false, Bytes({100}), PixelFormat::kGray8, Bytes({100})},
      {"RGB", 3, false, false, Bytes({200, 50, 30}), PixelFormat::kRgb24, Bytes({200, 50, 30})},
      {"progressive RGB", 3, false, true, Bytes({20, 150, 230}), PixelFormat::kRgb24, Bytes({20, 150, 230})},
      // Adobe's inverted CMYK: 255 is no ink. Magenta and yellow in full.
      {"Adobe CMYK", 4, true, false, Bytes({255, 0, 0, 255}), PixelFormat::kRgb24, Bytes({255, 0, 0})},
      // Plain CMYK: half black over no colour.
      {"plain CMYK", 4, false, false, Bytes({0, 0, 0, 128}), PixelFormat::kRgb24, Bytes({127, 127, 127})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegSpec spec{16, 8, c.components, c.adobe, c.progressive, {}};
    // One flat colour over the picture keeps the loss from JPEG compression small, which is what
    // allows the narrow tolerance below.
    for (int i = 0; i < 16 * 8; ++i) spec.pixels.insert(spec.pixels.end(), c.pixel.begin(), c.pixel.end());
    const Decoded d = Decode(MakeJpeg(spec));
    ASSERT_EQ(d.openError, "");
    ASSERT_EQ(d.rowError, "");
    EXPECT_EQ(d.format, c.format);
    // The loop below runs over whatever was decoded, so the size is settled first: 128 samples for
    // grey, 384 for RGB.
    ASSERT_EQ(d.pixels.size(), 16u * 8 * c.expected.size());
    for (size_t i = 0; i < d.pixels.size(); ++i) {
      // JPEG is lossy, so values may be off by up to 3; the remainder walks through the channels
      // of the expected pixel.
      EXPECT_NEAR(d.pixels[i], c.expected[i % c.expected.size()], 3) << "sample " << i;
    }
  }
}

TEST(PeloPrintFiles, ThePictureResolutionComesFromPhysOrJfif) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    double xppi, yppi;
  };
  const auto png = [](uint32_t x, uint32_t y, int unit) {
    PngSpec spec{2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, std::vector<uint8_t>(4, 0)};
    spec.xPerUnit = x, spec.yPerUnit = y, spec.physUnit = unit;
    return MakePng(spec);
  };
  const auto jpeg = [](int unit, uint16_t x, uint16_t y) {
    JpegSpec spec{8, 8, 1, false, false, std::vector<uint8_t>(64, 0)};
    spec.densityUnit = unit, spec.xDensity = x, spec.yDensity = y;
    return MakeJpeg(spec);
  };
  // PNG counts pixels per metre, so 2000 is 2000 * 0.0254 = 50.8 ppi; JFIF unit 1 is per inch and
  // unit 2 per centimetre, so 40 is 40 * 2.54 = 101.6. Unit 0 gives only the pixel's shape, and
  // that counts as no resolution, reported as 0. A zero on one axis discards the other as well.
  const Case cases[] = {
      {"PNG without pHYs", png(0, 0, 1), 0, 0},
      {"PNG, 3937 per metre", png(3937, 3937, 1), 3937 * 0.0254, 3937 * 0.0254},
      {"PNG, pixels twice as high as wide", png(2000, 1000, 1), 50.8, 25.4},
      {"PNG, aspect only", png(3, 2, 0), 0, 0},
      {"PNG, zero per metre", png(0, 3937, 1), 0, 0},
      {"JPEG, aspect only", jpeg(0, 1, 1), 0, 0},
      {"JPEG, 150 dpi", jpeg(1, 150, 150), 150, 150},
      {"JPEG, 72 x 144 dpi", jpeg(1, 72, 144), 72, 144},
      {"JPEG, 40 dots per cm", jpeg(2, 40, 40), 101.6, 101.6},
      {"JPEG, zero dpi", jpeg(1, 0, 150), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto reader = ImageReader::Open(KindOf(c.bytes), {nullptr, c.bytes}, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_NEAR(reader->image().xppi, c.xppi, 1e-9);
    EXPECT_NEAR(reader->image().yppi, c.yppi, 1e-9);
  }
}

TEST(PeloPrintFiles, BadImagesFailWithAReason) {
  const std::vector<uint8_t> png = MakePng(Noise(64, 64, false));
  JpegSpec spec{64, 64, 3, false, false, {}};
  spec.pixels = Noise(64, 64, false).rows;
  const std::vector<uint8_t> jpeg = MakeJpeg(spec);
  // The same pixels are encoded again, now in several scans, so the two JPEG files differ only in
  // how they are stored.
  spec.progressive = true;
  const std::vector<uint8_t> progressive = MakeJpeg(spec);
  // The first n bytes as a new file; n must not be larger than b.
  const auto cut = [](const std::vector<uint8_t>& b, size_t n) { return std::vector<uint8_t>(b.begin(), b.begin() + n); };

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;  // the header reads; the rows then fail
    const char* error;
    DecodeLimits limits = {};
  };
  // A PNG cut at 20 bytes keeps the 8 of the signature, the 8 of the chunk's length and type, and
  // the width, but not the height, so it cannot open. A cut at two thirds leaves the header whole,
  // and the fault shows only when rows are read. The last case is a good 64 x 64 JPEG, refused
  // because of the limit of 32 passed with it.
  const Case cases[] = {
      {"PNG cut in its image data", cut(png, png.size() * 2 / 3), true, "ends early"},
      {"PNG cut in its header", cut(png, 20), false, "ends early"},
      {"PNG signature then junk", Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       false, "bad PNG"},
      {"PNG of width 0", PngHeaderOnly(0, 10), false, "width"},
      {"PNG of height 0", PngHeaderOnly(10, 0), false, "height"},
      {"PNG wider than the limit", PngHeaderOnly(40000, 10), false, "bad PNG"},
      {"JPEG cut in its scan", cut(jpeg, jpeg.size() * 2 / 3), true, "Premature end"},
      {"progressive JPEG cut", cut(progressive, progressive.size() * 2 / 3), true, "bad JPEG"},
      {"JPEG marker only", Bytes({0xff, 0xd8, 0xff}), false, "bad JPEG"},
      {"JPEG larger than the limit", jpeg, false, "larger than 32 pixels", {32, 1u << 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.bytes, c.limits);
    // The stage that should fail supplies the message. If a file expected to be refused opens
    // after all, openError is empty and the search below fails.
    const std::string& error = c.opens ? d.rowError : d.openError;
    if (c.opens) {
      EXPECT_EQ(d.openError, "");
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << "error: '" << error << "'";
  }
}

// A grey picture reaches the recorder as an 8-bit DIB with a grey colour
// table, an RGB one as a 24-bit DIB.
TEST(PeloPrintPng, GreyStaysGreyInTheRecorderCalls) {
  using q455::driver::testing::RecordingRecorder;
  for (const bool grey : {true, false}) {
    SCOPED_TRACE(grey ? "grey" : "RGB");
    PngSpec spec{4, 2, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}};
    // The buffer is 8 bytes for grey and 24 for RGB, all of one value, since only the format of
    // the calls matters here.
    spec.rows.assign(static_cast<size_t>(4 * 2 * (grey ? 1 : 3)), 90);
    const std::vector<uint8_t> png = MakePng(spec);
    std::string error;
    auto reader = ImageReader::Open(FileKind::kPng, {nullptr, png}, &error);
    ASSERT_TRUE(reader) << error;
    // The recorded calls are shared by the whole program, so without this the RGB round would also
    // see the 8-bit calls of the grey one.
    RecordingRecorder::Reset();
    q455::driver::DocumentPrinter printer(RecordingRecorder::EntryPoints(), {});
    ASSERT_TRUE(printer.Start()) << printer.error();
    // The reader serves twice: its image tells the printer the size and format, and the reader
    // itself then delivers the rows.
    ASSERT_TRUE(printer.PrintPage(reader->image(), *reader, q455::driver::Placement::kPicture)) << printer.error();
    int stretches = 0;
    for (const auto& call : RecordingRecorder::Calls()) {
      if (call.name != "StretchDIB32") continue;
      ++stretches;
      EXPECT_EQ(call.dibBitCount, grey ? 8 : 24);
      // A grey table has 256 entries of 4 bytes, 1024 in all; a 24-bit DIB carries its colours in
      // the pixels and has no table.
      EXPECT_EQ(call.colourTable.size(), grey ? 1024u : 0u);
    }
    // The checks above run only for stretch calls, so a page that made none would otherwise pass.
    EXPECT_GT(stretches, 0);
  }
}

}  // namespace
