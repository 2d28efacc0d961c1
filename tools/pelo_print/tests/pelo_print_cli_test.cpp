// Runs the built pelo-print into a folder spooler: the spool files pass
// pelo-dump, pelo-render shows pictures fitted where the page geometry puts
// them and PDF pages as pdftoppm draws them, and bad files stop it before
// anything is printed.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/print_options.h"
#include "playback/picture_io.h"
#include "tools/pelo_print/tests/test_images.h"
#include "tools/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using q455::pelo_print::testing::JpegSpec;
using q455::pelo_print::testing::MakeJpeg;
using q455::pelo_print::testing::MakePng;
using q455::pelo_print::testing::PngHeaderOnly;
using q455::pelo_print::testing::PngSpec;
using q455::pelo_print::testing::ReadPngFile;
using q455::pelo_print::testing::RgbPicture;
using q455::pelo_print::testing::WriteFile;
using q455::testing::ProgramRun;
using q455::testing::SpawnProgram;

// A fresh root with the scaling library and the printer folder Q455.
fs::path WorkDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return q455::testing::MakeProgramRoot(
      fs::path(PELO_PRINT_TEST_WORK_DIR) / "cli" / info->test_suite_name() / info->name(), Q455_QUENPIX_LIBRARY);
}

fs::path Printer(const fs::path& dir) { return dir / "root" / "printers" / "Q455"; }

ProgramRun PeloPrint(const fs::path& dir, const std::vector<std::string>& args) {
  return SpawnProgram(PELO_PRINT_EXE, args, dir,
                      {"Q455_ROOT=" + (dir / "root").string(), "Q455_SPOOLER=folder"});
}

// The job's first sheet drawn by pelo-render at the job's resolution, after
// pelo-dump has checked the stream.
RgbPicture FirstSheet(const fs::path& dir, const std::string& job = "job-1.prn") {
  const std::string stream = (Printer(dir) / job).string();
  const ProgramRun dump = SpawnProgram(PELO_DUMP_EXE, {stream}, dir);
  EXPECT_EQ(dump.status, 0) << dump.err;
  const ProgramRun render = SpawnProgram(PELO_RENDER_EXE, {stream, "-o", (dir / "sheets").string()}, dir);
  EXPECT_EQ(render.status, 0) << render.err;
  return ReadPngFile((dir / "sheets" / "sheet-001.png").string());
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// Page dot (x, y) in pelo-render's picture of the upright sheet, whose
// printable area starts at the portrait margins. A landscape page lies with
// its top edge along the sheet's right-hand side.
struct SheetMap {
  q455::driver::PageGeometry upright;
  bool landscape = false;
  std::pair<int, int> operator()(int x, int y) const {
    if (!landscape) return {upright.marginLeft + x, upright.marginTop + y};
    return {upright.marginLeft + upright.printableWidth - 1 - y, upright.marginTop + x};
  }
};

// Four flat quadrants: red, green / blue, dark grey.
const uint8_t kQuadrants[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 210}, {60, 60, 60}};

std::vector<uint8_t> QuadrantPixels(int w, int h, int components) {
  std::vector<uint8_t> p;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = kQuadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
      if (components == 1) {
        p.push_back(c[0]);
      } else {
        p.insert(p.end(), c, c + 3);
      }
    }
  }
  return p;
}

bool Near(const uint8_t* px, const uint8_t* want, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(px[c] - want[c]) > tolerance) return false;
  }
  return true;
}

std::string Rgb(const uint8_t* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(PeloPrintCli, PicturesPrintAtTheirOwnSizeAndAreReducedToFit) {
  // Hand-worked boxes. A4 at 300 dpi, margins 5, 5, 5, 10 mm (59, 59, 59,
  // 118 dots): the printable area is 2362 x 3330 dots (3330 x 2362 in
  // landscape). A picture's size is its pixels over its resolution (else
  // 200 ppi), centred; larger than the area, it is fitted: the side that
  // fills, the other by proportion, rounded down.
  struct Case {
    const char* name;
    const char* file;
    int width, height;
    bool grey;
    uint32_t perMetre;  // PNG pHYs
    int densityUnit;    // JPEG JFIF
    uint16_t density;
    std::vector<std::string> flags;
    Box box;
    const char* printed;
  };
  const Case cases[] = {
      // 3937 pixels per metre is 99.9998 ppi: 400 x 300 prints 1200 x 900.
      {"PNG at 100 ppi", "wide.png", 400, 300, false, 3937, 0, 0, {}, {581, 1215, 1200, 900}, "101.6 x 76.2 mm"},
      {"JPEG at 150 dpi", "tall.jpg", 150, 400, false, 0, 1, 150, {}, {1031, 1265, 300, 800}, "25.4 x 67.7 mm"},
      {"grey PNG without a density: 200 ppi", "grey.png", 300, 300, true, 0, 0, 0, {}, {956, 1440, 450, 450},
       "38.1 x 38.1 mm"},
      // 40 dots per cm is 101.6 dpi: 200 x 120 prints 1181.1 x 708.7 dots
      // at 600 dpi, rounded; A5 at 600 dpi has 3260 x 4606 printable.
      {"grey JPEG at 40 dots per cm, A5 at 600 dpi", "grey.jpg", 200, 120, true, 0, 2, 40,
       {"--paper", "A5", "--resolution", "600"}, {1039, 1948, 1181, 709}, "50.0 x 30.0 mm"},
      {"PNG in landscape", "land.png", 300, 200, false, 0, 0, 0, {"--landscape"}, {1440, 1031, 450, 300},
       "38.1 x 25.4 mm"},
      // 9000 x 6000 dots at 100 ppi: fitted to 2362 x 2000 * 2362 / 3000.
      {"PNG larger than the page", "large.png", 3000, 2000, false, 3937, 0, 0, {}, {0, 878, 2362, 1574},
       "200.0 x 133.3 mm"},
      {"--fit-to-page enlarges", "small.png", 40, 30, false, 3937, 0, 0, {"--fit-to-page"}, {0, 779, 2362, 1771},
       "200.0 x 149.9 mm"},
      {"--scaling 50: half the fitted size", "half.png", 400, 300, false, 3937, 0, 0, {"--scaling", "50"},
       {590, 1222, 1181, 885}, "100.0 x 74.9 mm"},
      {"--ppi 300 over the file's 100", "ppi.png", 400, 300, false, 3937, 0, 0, {"--ppi", "300"},
       {981, 1515, 400, 300}, "33.9 x 25.4 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = WorkDir();
    const std::string file = (dir / c.file).string();
    const int components = c.grey ? 1 : 3;
    if (fs::path(c.file).extension() == ".png") {
      PngSpec spec{c.width, c.height, c.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, 8, false, {}, {},
                   QuadrantPixels(c.width, c.height, components)};
      spec.xPerUnit = spec.yPerUnit = c.perMetre;
      WriteFile(file, MakePng(spec));
    } else {
      JpegSpec spec{c.width, c.height, components, false, false, QuadrantPixels(c.width, c.height, components)};
      spec.densityUnit = c.densityUnit;
      spec.xDensity = spec.yDensity = c.density;
      WriteFile(file, MakeJpeg(spec));
    }
    std::vector<std::string> args = c.flags;
    args.push_back(file);
    const ProgramRun run = PeloPrint(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("page 1 of 1: " + file + " (" + std::to_string(c.width) + " x " +
                           std::to_string(c.height) + ", " + (c.grey ? "grey" : "RGB") + ", printed " + c.printed +
                           ")"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(std::string("printed 1 page(s) of \"") + c.file + "\" to printer Q455"),
              std::string::npos)
        << run.out;

    q455::driver::PrintOptions options;
    for (size_t i = 0; i < c.flags.size(); ++i) {
      const std::string flag = c.flags[i].substr(2);
      const bool bare = flag == "landscape" || flag == "fit-to-page";
      const std::string name = flag == "paper" ? "PageSize" : flag == "resolution" ? "Resolution" : flag;
      const std::string value = bare ? "true" : c.flags[++i];
      ASSERT_EQ(q455::driver::SetOption(options, name, value), "");
    }
    const Box box = c.box;
    q455::driver::PrintOptions upright = options;
    upright.landscape = false;
    const SheetMap map{q455::driver::GeometryOf(upright), options.landscape};
    const RgbPicture sheet = FirstSheet(dir);
    ASSERT_EQ(sheet.width, map.upright.paperWidth) << "the picture is the paper";

    // Each quadrant's middle has its colour (grey pictures: the red
    // channel, on all three).
    for (int q = 0; q < 4; ++q) {
      const auto [x, y] = map(box.x + box.width * (q % 2 ? 3 : 1) / 4, box.y + box.height * (q / 2 ? 3 : 1) / 4);
      uint8_t want[3] = {kQuadrants[q][0], kQuadrants[q][1], kQuadrants[q][2]};
      if (c.grey) want[1] = want[2] = want[0];
      EXPECT_TRUE(Near(sheet.At(x, y), want, 6)) << "quadrant " << q << " at " << x << "," << y << ": "
                                                  << Rgb(sheet.At(x, y));
    }
    // The box's edges: inked two dots inside, white three dots outside
    // (where the box reaches the printable area's edge, that is margin).
    const uint8_t white[3] = {255, 255, 255};
    const int midX = box.x + box.width / 2, midY = box.y + box.height / 2;
    const struct {
      int x, y;
      bool inked;
    } probes[] = {
        {box.x + 2, midY, true},
        {box.x + box.width - 3, midY, true},
        {midX, box.y + 2, true},
        {midX, box.y + box.height - 3, true},
        {box.x - 3, midY, false},
        {box.x + box.width + 2, midY, false},
        {midX, box.y - 3, false},
        {midX, box.y + box.height + 2, false},
    };
    for (const auto& p : probes) {
      const auto [x, y] = map(p.x, p.y);
      EXPECT_EQ(Near(sheet.At(x, y), white, 0), !p.inked) << x << "," << y << ": " << Rgb(sheet.At(x, y));
    }
    if (c.grey) {
      for (int y = box.y; y < box.y + box.height; y += 7) {
        const auto [px, py] = map(midX, y);
        const uint8_t* v = sheet.At(px, py);
        ASSERT_TRUE(v[0] == v[1] && v[1] == v[2]) << "not grey at " << px << "," << py << ": " << Rgb(v);
      }
    }
  }
}

TEST(PeloPrintCli, APixelPrintsAsAPixelAndALargePictureIsSentAtItsPrintedSize) {
  // One red pixel at 200 ppi is 1.5 dots, 2 once rounded, in the middle of
  // A4's 2362 x 3330 printable dots: at (1180, 1664) from its corner.
  {
    const fs::path dir = WorkDir();
    const std::string file = (dir / "pixel.png").string();
    WriteFile(file, MakePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {255, 0, 0}}));
    const ProgramRun run = PeloPrint(dir, {file});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbPicture sheet = FirstSheet(dir);
    int inked = 0;
    for (int y = 0; y < sheet.height; ++y) {
      for (int x = 0; x < sheet.width; ++x) {
        const uint8_t* p = sheet.At(x, y);
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
        ++inked;
        EXPECT_TRUE(x >= 59 + 1180 && x < 59 + 1182 && y >= 59 + 1664 && y < 59 + 1666) << x << "," << y;
        EXPECT_EQ(Rgb(p), "255,0,0");
      }
    }
    EXPECT_EQ(inked, 4);
  }
  // 4000 x 3000 at 200 ppi is 6000 x 4500 dots, fitted to 2362 x 1771 at
  // (0, 779). The stream carries those dots, not the 36 MB of pixels, and
  // they show the picture: a linear ramp, whose mean over the source
  // pixels under printed dot X is its value at the centre of those pixels,
  // 255 / 3999 x ((X + 0.5) x 4000 / 2362 - 0.5).
  const fs::path dir = WorkDir();
  const std::string file = (dir / "large.png").string();
  const int w = 4000, h = 3000;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
  const auto ramp = [](double v, int n) { return 255.0 * v / (n - 1); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
      p[0] = static_cast<uint8_t>(std::lround(ramp(x, w)));
      p[1] = static_cast<uint8_t>(std::lround(ramp(y, h)));
      p[2] = static_cast<uint8_t>(std::lround(ramp(x + y, w + h - 1)));
    }
  }
  WriteFile(file, MakePng({w, h, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, std::move(pixels)}));
  const ProgramRun run = PeloPrint(dir, {file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("(4000 x 3000, RGB, printed 200.0 x 149.9 mm)"), std::string::npos) << run.out;
  const auto streamBytes = fs::file_size(Printer(dir) / "job-1.prn");
  EXPECT_LT(streamBytes, 2362u * 1771u * 3u * 11u / 10u) << "the stream holds more than the printed dots";
  const RgbPicture sheet = FirstSheet(dir);
  const double scaleX = 4000.0 / 2362, scaleY = 3000.0 / 1771;
  double sum = 0, worst = 0;
  size_t n = 0;
  for (int Y = 0; Y < 1771; Y += 5) {
    for (int X = 0; X < 2362; X += 5) {
      const double sx = (X + 0.5) * scaleX - 0.5, sy = (Y + 0.5) * scaleY - 0.5;
      const double want[3] = {ramp(sx, w), ramp(sy, h), ramp(sx + sy, w + h - 1)};
      const uint8_t* got = sheet.At(59 + X, 59 + 779 + Y);
      for (int k = 0; k < 3; ++k, ++n) {
        const double d = std::abs(got[k] - want[k]);
        sum += d;
        worst = std::max(worst, d);
      }
    }
  }
  EXPECT_LT(sum / static_cast<double>(n), 1.0);
  EXPECT_LE(worst, 3.0);
}

// Without its temporary folder the recorder cannot keep the sheets: the
// message names the folder and what to do, and no spool file is left.
TEST(PeloPrintCli, AMissingTemporaryFolderIsNamedAndLeavesNoSpoolFile) {
  const fs::path dir = WorkDir();
  const std::string file = (dir / "grey.png").string();
  WriteFile(file, MakePng({8, 8, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, std::vector<uint8_t>(64, 0)}));
  const std::string missing = (dir / "missing").string();
  const ProgramRun run = SpawnProgram(PELO_PRINT_EXE, {file}, dir,
                                      {"Q455_ROOT=" + (dir / "root").string(), "Q455_SPOOLER=folder",
                                       "TMPDIR=" + missing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "pelo-print: " + file + ": the recorder could not keep page 1: the temporary folder " + missing +
                         " does not exist: create it, or set TMPDIR to a folder that does; the document was not "
                         "finished: nothing of it is printed\n");
  EXPECT_TRUE(fs::is_empty(Printer(dir))) << "no job-N.prn.part is left";
}

// pdftoppm's drawing of a PDF page at 300 dpi (poppler, as pelo-print).
RgbPicture Pdftoppm(const fs::path& dir, const std::string& pdf, int page) {
  const std::string n = std::to_string(page);
  const ProgramRun run =
      SpawnProgram(PDFTOPPM_EXE, {"-r", "300", "-png", "-f", n, "-l", n, "-singlefile", pdf, (dir / "ppm").string()},
                   dir);
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadPngFile((dir / "ppm.png").string());
}

struct Difference {
  double mean = 0;       // mean absolute difference per sample
  double farShare = 0;   // share of samples more than 24 apart
};

// `sheet` from (sx, sy) against `want` over its whole size.
Difference Compare(const RgbPicture& sheet, int sx, int sy, const pelo::playback::Raster& want) {
  double sum = 0;
  size_t far = 0, n = 0;
  for (int y = 0; y < want.height; ++y) {
    const uint8_t* a = sheet.At(sx, sy + y);
    const uint8_t* b = want.Row(y);
    for (int i = 0; i < want.width * 3; ++i, ++n) {
      const int d = std::abs(a[i] - b[i]);
      sum += d;
      far += d > 24;
    }
  }
  return {sum / static_cast<double>(n), static_cast<double>(far) / static_cast<double>(n)};
}

// The part of `picture` at (x, y) of size w x h.
pelo::playback::Raster Crop(const RgbPicture& picture, int x, int y, int w, int h) {
  pelo::playback::Raster r(w, h);
  for (int row = 0; row < h; ++row) std::copy_n(picture.At(x, y + row), static_cast<size_t>(w) * 3, r.Row(row));
  return r;
}

TEST(PeloPrintCli, PdfPagesPrintAsPdftoppmDrawsThem) {
  const std::string pdf = std::string(Q455_TEST_DOCUMENT_DIR) + "/sample-2.pdf";
  const q455::driver::PageGeometry g = q455::driver::GeometryOf({});
  // One page per sheet: the page's printable area as drawn, dot for dot.
  {
    const fs::path dir = WorkDir();
    const ProgramRun run = PeloPrint(dir, {"--document", "two pages", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("page 2 of 2: " + pdf + " page 2 (2479 x 3508, 300 dpi)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("printed 2 page(s) of \"two pages\" to printer Q455"), std::string::npos) << run.out;
    const RgbPicture sheet = FirstSheet(dir);
    const RgbPicture page = Pdftoppm(dir, pdf, 1);
    ASSERT_GT(page.width, 0);
    const auto want = Crop(page, g.marginLeft, g.marginTop, g.printableWidth, g.printableHeight);
    const Difference d = Compare(sheet, g.marginLeft, g.marginTop, want);
    EXPECT_LT(d.mean, 0.05);
    EXPECT_EQ(d.farShare, 0.0);
  }
  // Four per sheet, hand-worked cells of the A4 column of the paper table
  // (rows 6, 7, 8, 9, 15, 17, 18 = 7, 19, 1198, 1687, 20, 40, 40): cell 1 at
  // (40 - 19, 20 - 7), cell 2 at (2480 - 40 - 1198 + 19, 20 - 7) from the
  // paper's corner (the sheet carries no margins), each 1198 x 1687 for the
  // 2480 x 3507 page. The page's printable area keeps its place on the page:
  // it shrinks to 1198 * 2362 / 2480 x 1687 * 3330 / 3507 at the margins
  // shrunk the same way.
  {
    const fs::path dir = WorkDir();
    const ProgramRun run = PeloPrint(dir, {"--per-sheet", "4", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    const RgbPicture sheet = FirstSheet(dir);
    const int cellX[2] = {21, 1261}, cellY = 13;
    const int w = 1198 * 2362 / 2480, h = 1687 * 3330 / 3507;
    for (int p = 1; p <= 2; ++p) {
      SCOPED_TRACE("page " + std::to_string(p));
      const RgbPicture page = Pdftoppm(dir, pdf, p);
      ASSERT_GT(page.width, 0);
      const auto want = pelo::playback::Downscale(
          Crop(page, g.marginLeft, g.marginTop, g.printableWidth, g.printableHeight), w, h);
      ASSERT_EQ(want.width, w);
      // The recorder's scaler is sharper than area averaging: the page
      // matches loosely, and best at its own place (the margins shrunk,
      // rounded to the nearest dot: 28.5 and 28.4 here, so the place lies
      // between dots across), not two dots beside it.
      const int x = cellX[p - 1] + (g.marginLeft * 1198 + 1240) / 2480, y = cellY + (g.marginTop * 1687 + 1753) / 3507;
      const Difference d = Compare(sheet, x, y, want);
      EXPECT_LT(d.mean, 6.0);
      EXPECT_LT(d.farShare, 0.05);
      for (const auto& [dx, dy] : {std::pair{-2, 0}, std::pair{2, 0}, std::pair{0, -2}, std::pair{0, 2}}) {
        EXPECT_GT(Compare(sheet, x + dx, y + dy, want).mean, d.mean + 0.2) << dx << "," << dy;
      }
    }
  }
}

TEST(PeloPrintCli, BadFilesPrintNothing) {
  const std::string pdf = std::string(Q455_TEST_DOCUMENT_DIR) + "/sample-2.pdf";
  PngSpec big{300, 300, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}};
  for (int i = 0; i < 300 * 300 * 3; ++i) big.rows.push_back(static_cast<uint8_t>(i * 7919 >> 3));
  const std::vector<uint8_t> png = MakePng(big);
  std::vector<uint8_t> pixels(300 * 300 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31 % 251);
  const std::vector<uint8_t> jpeg = MakeJpeg({300, 300, 3, false, false, pixels});

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // written to the file unless it is missing
    bool missing;
    bool foundWhilePrinting;  // the header is fine: the document starts, then is not finished
    const char* error;
  };
  const Case cases[] = {
      {"missing file", {}, true, false, "cannot be opened"},
      {"empty file", {}, false, false, "the file is empty"},
      {"text file", {'h', 'e', 'l', 'l', 'o', '\n'}, false, false, "not a PDF, PNG or JPEG file"},
      {"PDF poppler cannot read", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 'x'}, false, false, "not a PDF"},
      {"PNG cut in its header", {png.begin(), png.begin() + 20}, false, false, "bad PNG"},
      {"PNG of no pixels", PngHeaderOnly(0, 0), false, false, "is zero"},
      {"JPEG marker only", {0xff, 0xd8, 0xff}, false, false, "bad JPEG"},
      {"PNG cut in its image data", {png.begin(), png.begin() + static_cast<long>(png.size() / 2)}, false, true,
       "ends early"},
      {"JPEG cut in its scan", {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)}, false, true,
       "Premature end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = WorkDir();
    const std::string file = (dir / "input.bin").string();
    if (!c.missing) WriteFile(file, c.bytes);
    // A good PDF first: a bad file anywhere stops the whole document.
    const ProgramRun run = PeloPrint(dir, {pdf, file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("pelo-print: " + file + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out.find("printed"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(Printer(dir) / "job-1.prn"));
    // The document was started only when every header read well.
    EXPECT_EQ(fs::exists(Printer(dir) / "job-1.prn.part"), c.foundWhilePrinting);
  }
}

#ifdef GS_EXE
// A PDF that opens only with its password.
TEST(PeloPrintCli, LockedPdfsAndPdfsWhoseOwnerForbidsPrintingPrintNothing) {
  // Permissions -3904 clear bit 3 (print) and keep the rest; -4 sets every
  // bit: without an open password poppler reads the PDF either way.
  struct Case {
    const char* file;
    std::vector<std::string> flags;
    const char* error;  // "" when it prints
  } cases[] = {
      {"locked.pdf", {"-sOwnerPassword=owner", "-sUserPassword=user"}, "the PDF is locked by a password"},
      {"no-printing.pdf", {"-sOwnerPassword=owner", "-dPermissions=-3904", "-dEncryptionR=3", "-dKeyLength=128"},
       "the PDF's owner does not allow printing it"},
      {"printing-allowed.pdf", {"-sOwnerPassword=owner", "-dPermissions=-4", "-dEncryptionR=3", "-dKeyLength=128"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path dir = WorkDir();
    const std::string pdf = (dir / c.file).string();
    std::vector<std::string> args = {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    // A filled box: text would bring in fontconfig, whose caches outlive
    // the process (the sanitizer build counts them as leaks).
    args.insert(args.end(), {"-sOutputFile=" + pdf, "-c", "0 0 1 setrgbcolor 72 600 200 100 rectfill showpage"});
    const ProgramRun made = SpawnProgram(GS_EXE, args, dir);
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun run = PeloPrint(dir, {pdf});
    if (*c.error == '\0') {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fs::exists(Printer(dir) / "job-1.prn"));
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelo-print: " + pdf + ": " + c.error + "; nothing was printed\n");
    EXPECT_TRUE(fs::is_empty(Printer(dir)));
  }
}
#endif

TEST(PeloPrintCli, PageSelectionAndRefusals) {
  const std::string pdf = std::string(Q455_TEST_DOCUMENT_DIR) + "/sample-2.pdf";
  const fs::path dir = WorkDir();
  ProgramRun run = PeloPrint(dir, {"--pages", "2", pdf});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("page 1 of 1: " + pdf + " page 2 "), std::string::npos) << run.out;

  run = PeloPrint(dir, {"--pages", "2-3", pdf});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--pages asks for page 3, the PDF has 2"), std::string::npos) << run.err;

  run = PeloPrint(dir, {"--per-sheet", "5", pdf});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("pelo-print: --per-sheet: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

  run = PeloPrint(dir, {"--printer", "Nowhere", pdf});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Nowhere"), std::string::npos) << run.err;

  EXPECT_FALSE(fs::exists(Printer(dir) / "job-2.prn.part"));
  EXPECT_FALSE(fs::exists(Printer(dir) / "job-2.prn"));
}

}  // namespace
