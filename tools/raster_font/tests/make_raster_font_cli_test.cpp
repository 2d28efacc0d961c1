// Runs the built make-raster-font program: the file it writes, and its exit
// statuses for bad arguments and fonts it cannot render.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/raster_font/raster_font_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path WorkDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(RASTER_FONT_TEST_WORK_DIR) / "cli_test" / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Starts the program with this argument vector, its output in files.
ToolRun RunTool(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {MAKE_RASTER_FONT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, MAKE_RASTER_FONT_EXE, &actions, nullptr, pointers.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

const std::string kSans = std::string(Q455_DEJAVU_DIR) + "/DejaVuSans.ttf";

TEST(MakeRasterFontCli, WritesAFontTheReaderAccepts) {
  const fs::path dir = WorkDir();
  const fs::path out = dir / "sans.fnt";
  const ToolRun run = RunTool(dir, {kSans, "12", "600", out.string(), "--first", "48", "--last", "57"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("DejaVu Sans, 12 points at 600 dpi, characters 48..57"), std::string::npos) << run.out;
  const std::string text = ReadText(out);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const pelo::raster_font::ReadResult r = pelo::raster_font::ReadRasterFont(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.font.firstChar, '0');
  EXPECT_EQ(r.font.lastChar, '9');
  EXPECT_EQ(r.font.points, 12);
  EXPECT_EQ(r.font.verticalDpi, 600);
  EXPECT_FALSE(fs::exists(dir / "sans.fnt.part"));
}

TEST(MakeRasterFontCli, UsageErrors) {
  const fs::path dir = WorkDir();
  const std::string out = (dir / "out.fnt").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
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
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(MakeRasterFontCli, FontsItCannotRenderOrWrite) {
  const fs::path dir = WorkDir();
  std::ofstream(dir / "junk.ttf") << "junk";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{(dir / "missing.ttf").string(), "10", "300", (dir / "a.fnt").string()}, "not a font file"},
      {{(dir / "junk.ttf").string(), "10", "300", (dir / "a.fnt").string()}, "not a font file"},
      {{kSans, "300", "600", (dir / "a.fnt").string()}, "pixels per em"},
      {{kSans, "10", "300", (dir / "no-such-folder" / "a.fnt").string()}, "cannot write the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[3]);
    const ToolRun run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(c.args[3]));
  }
}

}  // namespace
