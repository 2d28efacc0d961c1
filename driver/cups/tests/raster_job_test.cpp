/*
 * Builds raster streams in memory, feeds them to the raster job code through a read callback, and
 * checks what reaches a recorder that stores calls instead of printing. Whole-job tests go through
 * Print, which clears the recorder's shared call list, runs one job and returns its result with
 * the reported page numbers; the calls are then read from the recorder, so this must happen before
 * the next Print. Tests of the paper and option rules call the header and option functions
 * directly on a header and need no stream.
 */
#include "driver/cups/raster_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/cups/tests/raster_bytes.h"
#include "driver/testing/recording_recorder.h"

namespace q455::driver::cups {
namespace {

using driver::testing::RecordingRecorder;
using testing::A6Header;
using testing::CmykA6Header;
using testing::SixteenBitA6Header;
using testing::PageHeader;
using testing::RasterBytes;

// The unread rest of a stream. It does not own the bytes, so the vector behind it must outlive the
// job.
struct Memory {
  const uint8_t* data;
  size_t size;
};

// Read callback that consumes the stream: each call copies at most what is left and moves the
// Memory forward, so successive calls continue where the last one stopped. A request beyond the
// end gets a short count, then 0, which is how the truncated streams show their end.
ssize_t ReadMemory(void* context, unsigned char* buffer, size_t length) {
  auto* m = static_cast<Memory*>(context);
  const size_t n = std::min(length, m->size);
  if (n == 0) return 0;  // an empty stream has no data pointer
  std::memcpy(buffer, m->data, n);
  m->data += n;
  m->size -= n;
  return static_cast<ssize_t>(n);
}

struct JobRun {
  RasterJobResult result;
  std::vector<int> pagesReported;
};

// The request holds the address of `memory`, and its callback holds a reference to `run`; both are
// locals, which works because the job is run to its end before this function returns.
JobRun Print(const std::vector<uint8_t>& bytes, const std::string& options = "") {
  RecordingRecorder::Reset();
  Memory memory{bytes.data(), bytes.size()};
  JobRun run;
  RasterJobRequest request;
  request.read = ReadMemory;
  request.context = &memory;
  request.title = "Letter to Mum";
  request.options = options;
  request.pagePrinted = [&](int page) { run.pagesReported.push_back(page); };
  run.result = PrintRasterJob(RecordingRecorder::EntryPoints(), request);
  return run;
}

// Names in the order the calls were recorded, so comparing the whole list also catches extra,
// absent or reordered calls.
std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const auto& call : RecordingRecorder::Calls()) names.push_back(call.name);
  return names;
}

TEST(RasterJob, PrintsEachPageAtItsPlaceAndEndsTheDocument) {
  // A6 at 300 dpi: the margins are 59 dots left and top (5 mm, truncated).
  const auto bytes = RasterBytes().Page(A6Header(), 100, 200, 10).Page(A6Header()).bytes;
  const JobRun run = Print(bytes);
  ASSERT_EQ(run.result.error, "");
  EXPECT_EQ(run.result.pages, 2);
  EXPECT_EQ(run.pagesReported, (std::vector<int>{1, 2}));
  // The second page is entirely white, so it adds a page dump but no bitmap. The first page's
  // bitmap is only the 10 x 10 square, not the page, and lands at (41, 141) once the margins are
  // taken off.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"StartDoc32", "DIBitsToDevice32", "OnePageDump32",
                                                   "OnePageDump32", "EndDoc32"}));
  const auto& calls = RecordingRecorder::Calls();
  EXPECT_EQ(calls[0].documentName, "Letter to Mum");
  const auto& dib = calls[1];
  EXPECT_EQ(dib.x, 100 - 59);
  EXPECT_EQ(dib.y, 200 - 59);
  EXPECT_EQ(dib.dibWidth, 10);
  EXPECT_EQ(dib.dibHeight, 10);
}

TEST(RasterJob, GreyAndLandscapePagesPrint) {
  // The square starts at the paper's corner and is 80 pixels wide so that it reaches past the
  // 59-dot margins, leaving 21 x 21 pixels of ink in the printable area.
  RasterJobResult grey = Print(RasterBytes().Page(A6Header(CUPS_CSPACE_W), 0, 0, 80).bytes).result;
  EXPECT_EQ(grey.error, "");
  EXPECT_EQ(grey.pages, 1);

  // A6 with both its points and its pixels swapped: the paper must still be found as A6, with the
  // turn reported in `landscape`.
  const auto wide = PageHeader(1750, 1237, 420, 297);
  const auto checked = CheckPageHeader(wide);
  ASSERT_EQ(checked.error, "");
  EXPECT_TRUE(checked.format.landscape);
  EXPECT_STREQ(checked.format.paper->name, "A6");
  EXPECT_EQ(Print(RasterBytes().Page(wide).bytes).result.error, "");
}

TEST(RasterJob, PaperIsFoundBySizeWithinTwoPointsOrByName) {
  struct Case {
    unsigned width, height, pointsWide, pointsHigh, dpi;
    const char* name;  // cupsPageSizeName
    const char* paper;  // null: refused
  };
  // Pixel sizes follow the paper that is found, not the declared points: the 596 x 841 row keeps
  // A4's 2479 x 3508, although 596 points at 300 dpi would give 2483 pixels.
  const Case cases[] = {
      {2479, 3508, 595, 842, 300, "", "A4"},
      {4958, 7016, 595, 842, 600, "", "A4"},
      {2550, 3300, 612, 792, 300, "", "Letter"},
      {2150, 3037, 516, 729, 300, "", "B5"},
      {1750, 2479, 420, 595, 300, "", "A5"},
      {2479, 3508, 596, 841, 300, "", "A4"},          // within two points
      {2479, 3508, 598, 845, 300, "", "A4"},          // too far, but named? no name: refused below
      {2479, 3508, 598, 845, 300, "A4", "A4"},        // named
      {2479, 3508, 600, 900, 300, "Tabloid", nullptr},
      {2000, 2000, 480, 480, 300, "", nullptr},
  };
  for (const Case& c : cases) {
    auto h = PageHeader(c.width, c.height, c.pointsWide, c.pointsHigh, c.dpi);
    // PageHeader zeroes the structure, so copying at most one byte less than the field leaves the
    // name terminated.
    std::strncpy(h.cupsPageSizeName, c.name, sizeof h.cupsPageSizeName - 1);
    const auto checked = CheckPageHeader(h);
    SCOPED_TRACE(std::to_string(c.pointsWide) + "x" + std::to_string(c.pointsHigh) + " " + c.name);
    // 598 x 845 is three points off A4 on both sides. Without a name it must be refused, so the
    // "A4" in that row's paper column is not used; the same size with the name A4 goes through the
    // ordinary checks below.
    if (c.pointsWide == 598 && c.name[0] == '\0') {
      EXPECT_NE(checked.error, "");
      continue;
    }
    if (c.paper == nullptr) {
      EXPECT_NE(checked.error.find("is not one of Letter, B5, A4, A5, A6"), std::string::npos) << checked.error;
    } else {
      // A fatal check, because the next line follows the paper pointer, which is only meaningful
      // when the header was accepted.
      ASSERT_EQ(checked.error, "");
      EXPECT_STREQ(checked.format.paper->name, c.paper);
      EXPECT_EQ(checked.format.resolution, c.dpi);
    }
  }
}

// Every bad stream: one message naming the fault, and the document never
// ended (nothing of it is sent).
TEST(RasterJob, BadStreamsFailWithoutEndingTheDocument) {
  const auto sixteenBits = SixteenBitA6Header();
  const auto cmyk = CmykA6Header();
  auto banded = A6Header();
  banded.cupsColorOrder = CUPS_ORDER_BANDED;
  // The line length is zeroed with the width so that the two agree and the page carries no pixel
  // bytes; the zero width itself is then the only thing to refuse.
  auto zero = A6Header();
  zero.cupsWidth = 0;
  zero.cupsBytesPerLine = 0;
  auto zeroHigh = A6Header();
  zeroHigh.cupsHeight = 0;
  auto twoResolutions = A6Header();
  twoResolutions.HWResolution[1] = 600;
  // The points say A6 but the width is 1000 pixels instead of 1237, so the paper is recognised and
  // the pixel count is what fails.
  const auto wrongSize = PageHeader(1000, 1750, 297, 420);
  // A valid page by itself; it is refused only as the second page of a job that began with A6.
  const auto a5 = PageHeader(1750, 2479, 420, 595);
  auto badLine = A6Header();
  // One byte more than the 3711 that 1237 pixels of three bytes need.
  badLine.cupsBytesPerLine = 1237 * 3 + 1;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Messages are matched as parts, so "page 1: " alone pins just the page number. In the truncated
  // header case, Cut removes the second page's 1237 * 1750 * 3 = 6494250 pixel bytes and then 100
  // bytes of its header, leaving page 1 whole.
  const Case cases[] = {
      {"empty", {}, "the raster is empty"},
      {"not a raster", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}, "not a CUPS raster stream"},
      {"no page", RasterBytes().bytes, "the raster holds no page"},
      {"truncated pixels", RasterBytes().Page(A6Header()).Cut(1).bytes, "page 1: the raster ends inside the page"},
      {"truncated second header", RasterBytes().Page(A6Header()).Page(A6Header()).Cut(1237 * 1750 * 3 + 100).bytes,
       "page 2: the page header is truncated or malformed"},
      {"16 bits per colour", RasterBytes().Page(sixteenBits).bytes, "page 1: 16 bits per colour; only 8 are printed"},
      {"CMYK", RasterBytes().Page(cmyk).bytes, "page 1: colour space CMYK is not printed"},
      {"K", RasterBytes().Page(A6Header(CUPS_CSPACE_K)).bytes, "page 1: colour space K is not printed"},
      {"banded", RasterBytes().Page(banded).bytes, "page 1: banded colour order"},
      {"zero width", RasterBytes().Page(zero).bytes, "page 1: "},
      {"zero height", RasterBytes().Page(zeroHigh).bytes, "page 1: "},
      {"two resolutions", RasterBytes().Page(twoResolutions).bytes, "resolution 300x600 dpi"},
      {"wrong size", RasterBytes().Page(wrongSize).bytes, "page 1: the page is 1000 x 1750 pixels; A6 at 300 dpi is 1237 x 1750"},
      {"bytes per line", RasterBytes().Page(badLine).bytes, "page 1: "},
      {"second page differs", RasterBytes().Page(A6Header()).Page(a5).bytes, "page 2 is A5 1750 x 2479 pixels"},
      {"bad option", RasterBytes().Page(A6Header()).bytes, "pages per sheet '3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name decides whether the option is passed: renaming "bad option" would print a
    // good stream without options, and the case would fail.
    const JobRun run = Print(c.bytes, std::string(c.name) == "bad option" ? "PagesPerSheet=3" : "");
    EXPECT_NE(run.result.error.find(c.message), std::string::npos) << run.result.error;
    EXPECT_EQ(run.result.error.find('\n'), std::string::npos);
    for (const auto& call : RecordingRecorder::Calls()) EXPECT_NE(call.name, "EndDoc32");
  }
}

TEST(RasterJob, OptionsComeFromTheHeaderAndTheJobOptions) {
  struct Case {
    unsigned integers[3];  // cupsInteger0..2 as the PPD's code sets them
    const char* options;
    uint16_t pagesPerSheet, posterTiles;
    bool reverse;
    const char* error;  // part of the message, or null
  };
  // A zero integer leaves the default, so 0 and 1 both give one page per sheet and one tile. A
  // poster counts its tiles, 2x2 giving 4. Options such as number-up and OutputOrder must be
  // ignored without an error, and in rows with an error the expected values are not compared.
  const Case cases[] = {
      {{0, 0, 0}, "", 1, 1, false, nullptr},
      {{1, 1, 0}, "", 1, 1, false, nullptr},
      {{4, 1, 1}, "", 4, 1, true, nullptr},
      {{1, 9, 0}, "", 1, 9, false, nullptr},
      {{0, 0, 0}, "PagesPerSheet=6 ReverseOrder=True", 6, 1, true, nullptr},
      {{0, 0, 0}, "Poster=2x2", 1, 4, false, nullptr},
      {{0, 0, 0}, "Poster=3x3 ReverseOrder=False", 1, 9, false, nullptr},
      {{0, 0, 0}, "Poster=None", 1, 1, false, nullptr},
      {{4, 0, 1}, "PagesPerSheet=2 ReverseOrder=False", 2, 1, false, nullptr},  // the job's options win
      {{0, 0, 0}, "number-up=4 OutputOrder=Reverse PageSize=A5 Resolution=600dpi", 1, 1, false, nullptr},
      {{0, 0, 0}, "PagesPerSheet=3", 1, 1, false, "pages per sheet '3'"},
      {{0, 0, 0}, "Poster=4x4", 1, 1, false, "poster '4x4'"},
      {{0, 0, 0}, "ReverseOrder=maybe", 1, 1, false, "reverse order 'maybe'"},
      {{5, 0, 0}, "", 1, 1, false, "cupsInteger0 of the raster header"},
      {{0, 2, 0}, "", 1, 1, false, "cupsInteger1 of the raster header"},
      {{0, 0, 7}, "", 1, 1, false, "cupsInteger2 of the raster header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.integers[0]) + std::to_string(c.integers[1]) +
                 std::to_string(c.integers[2]));
    auto h = A6Header();
    for (int i = 0; i < 3; ++i) h.cupsInteger[i] = c.integers[i];
    PrintOptions options;
    // The header goes first so that the job's options can overwrite it: {4, 0, 1} sets four pages
    // reversed, then PagesPerSheet=2 ReverseOrder=False turns that into two, not reversed. After a
    // header error the job's options are not applied, so the header's message is the one checked.
    std::string error = ApplyHeaderOptions(h, options);
    if (error.empty()) error = ApplyJobOptions(c.options, options);
    if (c.error != nullptr) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(options.pagesPerSheet, c.pagesPerSheet);
    EXPECT_EQ(options.posterTiles, c.posterTiles);
    EXPECT_EQ(options.reverseOrder, c.reverse);
    // The header here is A6, so A4 also shows that neither call takes the paper from it; the
    // whole-job test below finds A6 in the settings.
    EXPECT_STREQ(options.paper->name, "A4");  // PageSize is the header's, never the options'
    EXPECT_EQ(options.resolution, 300);
  }
}

TEST(RasterJob, OptionsReachTheSettingsBlock) {
  auto h = A6Header();
  h.cupsInteger[0] = 4;
  const JobRun run = Print(RasterBytes().Page(h).bytes, "ReverseOrder=True");
  ASSERT_EQ(run.result.error, "");
  // Taken from the first recorded call, the one that starts the document. Four pages come from the
  // header and the reverse order from the job's options, so both sources must survive into the
  // same block.
  const auto& s = RecordingRecorder::Calls().front().settings;
  namespace off = pelo::settings_offset;
  EXPECT_EQ(s.U16(off::kPagesPerSheet), 4);
  EXPECT_EQ(s.U16(off::kReverseOrder), 1);
  EXPECT_EQ(s.U16(off::kPaperSize), 70);  // A6
  EXPECT_EQ(s.U16(off::kResolution), 300);
}

}  // namespace
}  // namespace q455::driver::cups
