// The filter program as CUPS runs it: arguments, standard input or a file,
// messages on standard error, the spool stream on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/cups/tests/raster_bytes.h"

// Handed to the child, so variables a test sets with setenv reach the filter.
extern char** environ;

namespace q455::driver::cups {
namespace {

using testing::A6Header;
using testing::CmykA6Header;
using testing::SixteenBitA6Header;
using testing::RasterBytes;

struct Outcome {
  // Stays -1 when the filter could not be started, and is also used when a signal ended it.
  int exitCode = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, so a test that expects output has to check
// for it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a fresh folder for the input raster and the two captured streams.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/q455-filter-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    dir_ = folder;
  }
  void TearDown() override {
    // rmdir removes only empty folders, so each file that Run creates has to be listed here.
    for (const char* f : {"/in.ras", "/out", "/err"}) ::unlink((dir_ + f).c_str());
    ::rmdir(dir_.c_str());
  }

  // Runs the filter with the raster on standard input, or as its file
  // argument.
  Outcome Run(const std::vector<uint8_t>& raster, bool asFile, std::vector<std::string> args = {}) {
    const std::string in = dir_ + "/in.ras";
    // The stream is a temporary and closes at the end of the statement, so the raster is complete
    // on disk before the child opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(raster.data()), raster.size());
    if (args.empty()) args = {"rastertoq455", "17", "someone", "Title", "1", "ReverseOrder=False"};
    if (asFile) args.push_back(in);
    std::vector<char*> argv;
    // The pointers refer into args, which must not change from here on; the file argument is
    // therefore added first.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With a file argument, standard input is /dev/null, so a filter that read the wrong source
    // would find an empty raster and fail.
    posix_spawn_file_actions_addopen(&actions, 0, asFile ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    Outcome o;
    const int rc = posix_spawn(&pid, RASTERTOQ455, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return o;
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadAll(dir_ + "/out");
    o.err = ReadAll(dir_ + "/err");
    return o;
  }

  static int CountLines(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::istringstream in(text);
    // rfind from position 0 matches only at the start of the line, so the prefix is not counted
    // inside a message; the comparison adds 0 or 1.
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }

  std::string dir_;
};

TEST_F(FilterTest, PrintsFromStandardInputAndFromAFile) {
  const auto raster = RasterBytes().Page(A6Header(), 300, 300, 50).Page(A6Header(), 10, 10, 5).bytes;
  for (bool asFile : {false, true}) {
    SCOPED_TRACE(asFile ? "file" : "standard input");
    const Outcome o = Run(raster, asFile);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // One such line per page, with the page number first.
    EXPECT_NE(o.err.find("PAGE: 1 1\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("PAGE: 2 1\n"), std::string::npos) << o.err;
    EXPECT_EQ(CountLines(o.err, "ERROR:"), 0) << o.err;
    EXPECT_FALSE(o.out.empty());
  }
}

TEST_F(FilterTest, BadInputIsOneErrorLineAndNoOutput) {
  const auto sixteen = SixteenBitA6Header();
  const auto cmyk = CmykA6Header();
  auto zero = A6Header();
  zero.cupsHeight = 0;
  struct Case {
    const char* name;
    std::vector<uint8_t> raster;
    const char* error;
  };
  // An expected text ending in a newline fixes the whole end of the message; the others check only
  // its beginning. In the last case the width 1237 fits 297 points at 300 dpi, but 1700 rows are
  // 50 short of the 1750 for 420 points.
  const Case cases[] = {
      {"not a raster", {'h', 'e', 'l', 'l', 'o', '\n'}, "ERROR: not a CUPS raster stream\n"},
      {"empty", {}, "ERROR: the raster is empty\n"},
      // The first page is good: the second's failure must still send nothing.
      {"truncated", RasterBytes().Page(A6Header(), 0, 0, 9).Page(A6Header()).Cut(5000).bytes,
       "ERROR: page 2: the raster ends inside the page\n"},
      {"16 bits", RasterBytes().Page(sixteen).bytes, "ERROR: page 1: 16 bits per colour; only 8 are printed\n"},
      {"CMYK", RasterBytes().Page(cmyk).bytes, "ERROR: page 1: colour space CMYK is not printed"},
      {"zero height", RasterBytes().Page(zero).bytes, "ERROR: page 1: "},
      {"wrong size", RasterBytes().Page(testing::PageHeader(1237, 1700, 297, 420)).bytes,
       "ERROR: page 1: the page is 1237 x 1700 pixels; A6 at 300 dpi is 1237 x 1750\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run(c.raster, false);
    EXPECT_EQ(o.exitCode, 1);
    // Exactly one line, so a failure is not reported again by an outer layer.
    EXPECT_EQ(CountLines(o.err, "ERROR:"), 1) << o.err;
    EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
    EXPECT_EQ(o.out.size(), 0u);
  }
}

// The spooler keeps the document in the temporary folder: the message names
// it and says what to do, not only that the printer did not open.
TEST_F(FilterTest, AMissingTemporaryFolderIsNamedWithWhatToDo) {
  const std::string missing = dir_ + "/missing";
  const char* old = std::getenv("TMPDIR");
  // Copied, because the pointer from getenv may not survive the setenv below. The old value is put
  // back before the checks, so a failed one leaves no changed environment to later tests.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", missing.c_str(), 1);
  const Outcome o = Run(RasterBytes().Page(A6Header()).bytes, false);
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(CountLines(o.err, "ERROR:"), 1) << o.err;
  EXPECT_NE(o.err.find("ERROR: printer 'Q455' did not open: the temporary folder " + missing +
                       " does not exist: create it, or set TMPDIR to a folder that does\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.out.size(), 0u);
}

TEST_F(FilterTest, BadArgumentsFail) {
  const auto raster = RasterBytes().Page(A6Header()).bytes;
  // One argument short: five with the program name, where the filter takes six or seven.
  Outcome o = Run(raster, false, {"rastertoq455", "1", "u", "t", "1"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("Usage:"), std::string::npos);
  // The path is given directly instead of through asFile, which would append the existing raster.
  o = Run(raster, false, {"rastertoq455", "1", "u", "t", "1", "", "/nonexistent/raster"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("ERROR: cannot open /nonexistent/raster"), std::string::npos) << o.err;
  // Each option is valid alone; together they are refused, and the empty output shows that nothing
  // was sent before that.
  o = Run(raster, false, {"rastertoq455", "1", "u", "t", "1", "Poster=2x2 PagesPerSheet=4"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("ERROR: a poster prints one page over several sheets"), std::string::npos) << o.err;
  EXPECT_TRUE(o.out.empty());
}

}  // namespace
}  // namespace q455::driver::cups
