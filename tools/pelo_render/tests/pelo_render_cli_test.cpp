// Runs the built pelo-render program: the pictures it writes, what it says,
// and its exit statuses for bad streams and bad arguments.

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"
#include "tools/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using pelo::dump::test_streams::PutU16;
using pelo::dump::test_streams::StreamBuilder;

using q455::testing::ProgramRun;

// Gives the running test an empty folder named after it. Clearing it first keeps pictures from an
// earlier run from satisfying the exists checks. Call it once per test, inside the test body: a
// second call would delete the job file and pictures, and outside a running test
// current_test_info() is null.
fs::path WorkDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(PELO_RENDER_TEST_WORK_DIR) / "cli_test" / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The arguments travel as one command-line string, so callers put quotes around every path that
// may contain spaces.
ProgramRun RunRender(const fs::path& dir, const std::string& args) {
  return q455::testing::RunProgram(PELO_RENDER_EXE, args, dir);
}

// Two sheets of a 100 x 200 dot page at 300 dpi without margins: the first
// with a 1 x 1 red image at (10, 20), the second with nothing on it.
std::vector<uint8_t> TwoSheets() {
  // The header is these 114 bytes; DrawsText cuts the stream back to this length to reuse it.
  std::vector<uint8_t> h(114, 0);
  PutU16(h, 0, 200);
  PutU16(h, 4, 100);
  PutU16(h, 6, 200);
  PutU16(h, 56, 300);
  PutU16(h, 60, 1);
  PutU16(h, 84, 1);
  PutU16(h, 88, 1);
  // The number of sheets, which the program reports as "of 2". It has to match the sheets appended
  // below.
  PutU16(h, 112, 2);
  const std::vector<uint8_t> image = {10, 0, 20, 0, 1, 0, 1, 0,  // left, top, width, height
                                      0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0};
  StreamBuilder s;
  s.Raw(h);
  // The last Band argument is the record's payload plus 6, here 20 + 6 = 26.
  s.U16(1).Band(0, 200, 100, 200, 6 + static_cast<uint32_t>(image.size())).Record(80, image);
  // The same sum written out: 26 zero bytes + 6 = 32, so a change to the payload length must
  // change both numbers.
  s.U16(1).Band(0, 200, 100, 200, 32).Record(84, std::vector<uint8_t>(26, 0));
  return s.bytes();
}

// The temporary stream is closed at the end of its statement, so the bytes are on disk before the
// program is started. A second call with the same folder replaces the job.
fs::path Write(const fs::path& dir, const std::vector<uint8_t>& bytes) {
  const fs::path p = dir / "job.prn";
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return p;
}

struct Png {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Returns a picture of width 0 with no pixels when the file can't be read, so callers assert the
// width before they index rgb.
Png ReadPng(const fs::path& p) {
  Png result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, p.string().c_str())) return result;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it. The result is 3 bytes per pixel whatever the file holds.
  image.format = PNG_FORMAT_RGB;
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which the (y * width + x) * 3 indexing in the
  // tests relies on.
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) return {};
  result.width = image.width, result.height = image.height;
  return result;
}

TEST(PeloRenderCli, WritesOnePictureASheetAndSaysSo) {
  const fs::path dir = WorkDir();
  const fs::path file = Write(dir, TwoSheets());
  const ProgramRun r = RunRender(dir, "\"" + file.string() + "\" -o \"" + (dir / "pics").string() + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sheet 1 of 2: " + (dir / "pics" / "sheet-001.png").string() + ", 100 x 200 at 300 dpi\n" +
                       "sheet 2 of 2: " + (dir / "pics" / "sheet-002.png").string() + ", 100 x 200 at 300 dpi\n");
  const Png first = ReadPng(dir / "pics" / "sheet-001.png");
  ASSERT_EQ(first.width, 100u);
  ASSERT_EQ(first.height, 200u);
  // Row 20, column 10 of a 100-dot-wide picture: (2000 + 10) * 3 = byte 6030.
  const size_t at = (20 * 100 + 10) * 3;
  EXPECT_EQ(std::vector<uint8_t>(first.rgb.begin() + at, first.rgb.begin() + at + 3),
            (std::vector<uint8_t>{0xFF, 0, 0}))
      << "red, at its place";
  EXPECT_EQ(first.rgb[at + 3], 0xFF) << "white beside it";

  // One sheet, smaller.
  const ProgramRun one =
      RunRender(dir, "--sheet 2 --dpi 150 \"" + file.string() + "\" -o \"" + (dir / "one").string() + "\"");
  ASSERT_EQ(one.status, 0) << one.err;
  // The sheet keeps its number in the job, in both message and file name, and half the resolution
  // halves 100 x 200 to 50 x 100.
  EXPECT_EQ(one.out, "sheet 2 of 2: " + (dir / "one" / "sheet-002.png").string() + ", 50 x 100 at 150 dpi\n");
  EXPECT_FALSE(fs::exists(dir / "one" / "sheet-001.png"));
}

// Text is drawn, not counted as a record type left out: a portrait band run
// of one blue glyph dot at (30, 40) over its red rectangle (29, 39) to
// (32, 42), on the 100 x 200 page of TwoSheets.
TEST(PeloRenderCli, DrawsText) {
  const fs::path dir = WorkDir();
  std::vector<uint8_t> bytes = TwoSheets();
  // Keeps only the header; its sheet count then drops to 1 for the single sheet added below.
  bytes.resize(114);
  PutU16(bytes, 112, 1);
  StreamBuilder text;
  // Colours have blue in the high byte: 0x00FF0000 is the blue glyph, 0x000000FF the red
  // background.
  text.U32(30).U32(40).U32(1).U32(1).U32(0x00FF0000).U32(0x000000FF).U16(2).U16(2);
  text.U16(29).U16(39).U16(32).U16(42);
  text.U32(1).U16(1).U32(1).Raw({255, 0, 0, 0}).U32(0);
  StreamBuilder s;
  s.Raw(bytes);
  s.U16(1).Band(0, 200, 100, 200, static_cast<uint32_t>(6 + text.size())).Record(84, text.bytes());
  const fs::path file = Write(dir, s.bytes());
  const ProgramRun r = RunRender(dir, "\"" + file.string() + "\" -o \"" + (dir / "pics").string() + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sheet 1 of 1: " + (dir / "pics" / "sheet-001.png").string() + ", 100 x 200 at 300 dpi\n");
  const Png png = ReadPng(dir / "pics" / "sheet-001.png");
  ASSERT_EQ(png.width, 100u);
  // The fixed row length of 100 holds because the width was asserted just above.
  auto rgb = [&](size_t x, size_t y) {
    const size_t at = (y * 100 + x) * 3;
    return std::vector<uint8_t>(png.rgb.begin() + at, png.rgb.begin() + at + 3);
  };
  EXPECT_EQ(rgb(30, 40), (std::vector<uint8_t>{0, 0, 0xFF})) << "the glyph in the text colour";
  EXPECT_EQ(rgb(31, 41), (std::vector<uint8_t>{0xFF, 0, 0})) << "the background colour";
  // Column 32 is the rectangle's right edge, which is exclusive: red covers columns 29 to 31.
  EXPECT_EQ(rgb(32, 41), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF})) << "paper beside the rectangle";
}

TEST(PeloRenderCli, MalformedStreamsAndBadArgumentsGetOneMessage) {
  const fs::path dir = WorkDir();
  std::vector<uint8_t> bytes = TwoSheets();
  // The cut falls inside the second sheet's 26-byte payload, so the first sheet stays complete.
  bytes.resize(bytes.size() - 10);
  const fs::path file = Write(dir, bytes);
  const ProgramRun bad = RunRender(dir, "\"" + file.string() + "\" -o \"" + (dir / "pics").string() + "\"");
  EXPECT_EQ(bad.status, 1);
  // A position of 0 means the message must start with this text, not merely contain it.
  EXPECT_EQ(bad.err.find("pelo-render: " + file.string() + ": offset "), 0u) << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  EXPECT_TRUE(fs::exists(dir / "pics" / "sheet-001.png")) << "the whole first sheet is still written";

  // Status 2 stands for bad usage, 1 for a job that can't be read. The truncated job without -o
  // expects 2, so the usage error takes precedence over the damaged stream.
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"", 2},
      {"\"" + file.string() + "\"", 2},                           // no -o
      {"--dpi 0 x -o y", 2},
      {"--sheet 0 x -o y", 2},
      {"--frobnicate x -o y", 2},
      {"--poster --sheet 1 x -o y", 2},
      {"\"" + (dir / "missing.prn").string() + "\" -o \"" + (dir / "out").string() + "\"", 1},
  };
  for (const Case& c : cases) {
    const ProgramRun r = RunRender(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    // Here the prefix may stand anywhere in the error output, and the number of lines is left
    // open.
    EXPECT_NE(r.err.find("pelo-render: "), std::string::npos) << c.args;
  }
  EXPECT_EQ(RunRender(dir, "--help").status, 0);
}

}  // namespace
