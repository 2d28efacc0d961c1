// Posters print the page whole: the sample page and a page of the test
// PDF, printed over 2 x 2 and 3 x 3 sheets in both orientations, are put
// together from each sheet's printable area only (as the printed sheets
// are, their margins cut off), brought back to the page's size and compared
// with the same page printed on one sheet. Scaling filters differ a little
// at edges, so at most 1 % of the pixels may be off by more than a quarter
// of the range; a strip lost at a seam, or a drawing left at page size or
// on one tile, is far more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "playback/page_view.h"
#include "playback/picture_io.h"
#include "playback/renderer.h"
#include "spool/spool_reader.h"
#include "tools/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using pelo::playback::Raster;
using q455::testing::ProgramRun;
using q455::testing::SpawnProgram;

// A fresh root with the scaling library and the printer folder Q455.
fs::path WorkDir(const std::string& name) {
  return q455::testing::MakeProgramRoot(fs::path(PELO_PRINT_TEST_WORK_DIR) / "poster" / name, Q455_QUENPIX_LIBRARY);
}

enum class Document { kSample, kPdf };

// Prints page 1 of the document on `tiles` sheets; the spool file.
fs::path Print(Document document, int tiles, bool landscape, const fs::path& dir) {
  std::vector<std::string> args;
  std::string program;
  if (document == Document::kSample) {
    program = PRINT_SAMPLE_EXE;
    args = {"--pages", "1", "--tiles", std::to_string(tiles), "--fonts", Q455_SAMPLE_FONT_DIR};
  } else {
    program = PELO_PRINT_EXE;
    args = {"--pages", "1", "--poster", tiles == 1 ? "1" : tiles == 4 ? "2x2" : "3x3",
            std::string(Q455_TEST_DOCUMENT_DIR) + "/sample-20.pdf"};
  }
  if (landscape) args.insert(args.begin(), "--landscape");
  const ProgramRun run =
      SpawnProgram(program, args, dir, {"Q455_ROOT=" + (dir / "root").string(), "Q455_SPOOLER=folder"});
  EXPECT_EQ(run.status, 0) << run.err;
  return dir / "root" / "printers" / "Q455" / "job-1.prn";
}

// The page as printed: the printable area of its one sheet, or the poster
// put together from its sheets' printable areas.
Raster PrintedPage(const fs::path& stream) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(pelo::dump::ReadStreamFile(stream.string(), bytes)) << stream;
  Raster page;
  pelo::playback::PosterPage poster;
  const pelo::playback::RenderResult result =
      pelo::playback::RenderSpool(bytes, [&](const pelo::playback::RenderedSheet& s) {
        if (s.frame.tileCount > 1) {
          pelo::playback::AddTile(poster, s.picture, s.frame, s.sheet - 1);
        } else {
          page = pelo::playback::PageView(s.picture, s.frame);
        }
        return true;
      });
  EXPECT_TRUE(result.check.ok) << result.check.message;
  EXPECT_TRUE(result.stats.skipped.empty()) << "every record is drawn";
  return result.frame.tileCount > 1 ? poster.picture : page;
}

// The share of pixels in which some channel differs by more than 64.
double FarOff(const Raster& a, const Raster& b) {
  size_t off = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      const uint8_t* p = a.Row(y) + 3 * x;
      const uint8_t* q = b.Row(y) + 3 * x;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int{p[c]} - int{q[c]}) > 64) {
          ++off;
          break;
        }
      }
    }
  }
  return static_cast<double>(off) / (static_cast<double>(a.width) * a.height);
}

// The share of pixels that are not white, to see that a page holds ink.
double Ink(const Raster& r) {
  size_t ink = 0;
  for (size_t i = 0; i + 2 < r.pixels.size(); i += 3) ink += (r.pixels[i] & r.pixels[i + 1] & r.pixels[i + 2]) < 200;
  return static_cast<double>(ink) / (static_cast<double>(r.pixels.size()) / 3);
}

struct Case {
  const char* name;
  Document document;
  bool landscape;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PosterWhole : public ::testing::TestWithParam<Case> {};

TEST_P(PosterWhole, PutTogetherFromPrintableAreasItIsThePageEnlarged) {
  const Case& c = GetParam();
  const Raster single = PrintedPage(Print(c.document, 1, c.landscape, WorkDir(std::string(c.name) + "-1")));
  ASSERT_GT(Ink(single), 0.02) << "the page holds drawing";
  for (const int tiles : {4, 9}) {
    SCOPED_TRACE(std::to_string(tiles) + " sheets");
    const int m = tiles == 4 ? 2 : 3;
    const Raster poster =
        PrintedPage(Print(c.document, tiles, c.landscape, WorkDir(std::string(c.name) + "-" + std::to_string(tiles))));
    ASSERT_EQ(poster.width, m * single.width);
    ASSERT_EQ(poster.height, m * single.height);
    // Brought back to the page's size by area averaging, m x m dots each.
    const double off = FarOff(pelo::playback::Downscale(poster, single.width, single.height), single);
    std::cout << c.name << ", " << m << " x " << m << ": " << off * 100 << " % of the pixels off by more than 64\n";
    RecordProperty(std::to_string(m) + "x" + std::to_string(m), std::to_string(off));
    EXPECT_LE(off, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PosterWhole,
                         ::testing::Values(Case{"sample_portrait", Document::kSample, false},
                                           Case{"sample_landscape", Document::kSample, true},
                                           Case{"pdf_portrait", Document::kPdf, false},
                                           Case{"pdf_landscape", Document::kPdf, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
