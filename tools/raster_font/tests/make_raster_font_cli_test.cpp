// Runs the built make-raster-font program: the file it writes, and its exit
// statuses for bad arguments and fonts it cannot render.

#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/raster_font/raster_font_file.h"
#include "tools/tests/program_run.h"

namespace {

namespace fs = std::filesystem;

using ToolRun = q455::testing::ProgramRun;
using q455::testing::ReadText;

// Gives each test its own folder, named after the running test, and empties it first so that files
// from an earlier run cannot sway the checks on which files exist. Call it only from inside a
// test: outside one, current_test_info() returns null.
fs::path WorkDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(RASTER_FONT_TEST_WORK_DIR) / "cli_test" / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Starts the program with this argument vector, its output in files.
ToolRun RunTool(const fs::path& dir, const std::vector<std::string>& args) {
  return q455::testing::SpawnProgram(MAKE_RASTER_FONT_EXE, args, dir);
}

const std::string kSans = std::string(Q455_DEJAVU_DIR) + "/DejaVuSans.ttf";

TEST(MakeRasterFontCli, WritesAFontTheReaderAccepts) {
  const fs::path dir = WorkDir();
  const fs::path out = dir / "sans.fnt";
  // Codes 48 to 57 are the digits '0' to '9', which the reader's firstChar and lastChar must give
  // back below.
  const ToolRun run = RunTool(dir, {kSans, "12", "600", out.string(), "--first", "48", "--last", "57"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("DejaVu Sans, 12 points at 600 dpi, characters 48..57"), std::string::npos) << run.out;
  const std::string text = ReadText(out);
  // The reader's font keeps a span into these bytes, so they must outlive `r`.
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const pelo::raster_font::ReadResult r = pelo::raster_font::ReadRasterFont(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.font.firstChar, '0');
  EXPECT_EQ(r.font.lastChar, '9');
  EXPECT_EQ(r.font.points, 12);
  EXPECT_EQ(r.font.verticalDpi, 600);
  EXPECT_FALSE(fs::exists(dir / "sans.fnt.part"));
}

// Bad arguments end with status 2 and the usage text, while a font that cannot be rendered or
// written ends with status 1.
TEST(MakeRasterFontCli, UsageErrors) {
  const fs::path dir = WorkDir();
  const std::string out = (dir / "out.fnt").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The numbers sit at the edges of what is accepted: "300dpi" starts with digits but has text
  // after them, 0 gets the same message as a non-number, and 256 is one past the last character
  // code.
  const Case cases[] = {
      {{}, "FONT, POINTS, DPI and OUT.fnt are needed"},
      {{kSans, "10", "300"}, "FONT, POINTS, DPI and OUT.fnt are needed"},
      {{kSans, "10", "300", out, "extra"}, "FONT, POINTS, DPI and OUT.fnt are needed"},
      {{kSans, "ten", "300", out}, "POINTS must be a number"},
      {{kSans, "10", "300dpi", out}, "DPI must be a number"},
      {{kSans, "10", "0", out}, "DPI must be a number"},
      {{kSans, "10", "300", out, "--first"}, "--first needs a character code"},
      {{kSans, "10", "300", out, "--last", "256"}, "--last needs a character code"},
      {{kSans, "10", "300", out, "--first", "90", "--last", "80"}, "--first comes after --last"},
      {{kSans, "10", "300", out, "--bold"}, "unknown option --bold"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const ToolRun run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: make-raster-font"), std::string::npos);
    // The cases share one output path and the folder is emptied only once, so a file written by
    // one case would fail the later ones too.
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(MakeRasterFontCli, FontsItCannotRenderOrWrite) {
  const fs::path dir = WorkDir();
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(dir / "junk.ttf") << "junk";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // 300 points at 600 dpi is 300 * 600 / 72 = 2500 pixels per em, over the limit of 1000, although
  // both numbers are acceptable on their own.
  const Case cases[] = {
      {{(dir / "missing.ttf").string(), "10", "300", (dir / "a.fnt").string()}, "not a font file"},
      {{(dir / "junk.ttf").string(), "10", "300", (dir / "a.fnt").string()}, "not a font file"},
      {{kSans, "300", "600", (dir / "a.fnt").string()}, "pixels per em"},
      {{kSans, "10", "300", (dir / "no-such-folder" / "a.fnt").string()}, "cannot write the file"},
  };
  for (const Case& c : cases) {
    // Every case needs all four arguments, since the output path is taken from index 3 here and
    // below.
    SCOPED_TRACE(c.args[0] + " " + c.args[3]);
    const ToolRun run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(c.args[3]));
  }
}

}  // namespace
