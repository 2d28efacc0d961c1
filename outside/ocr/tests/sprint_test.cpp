// SPRINT.EXE as the scan program runs it: pages of printed words drawn in
// the test at 300 dpi, recognised into .txt and .rtf files; and the answers
// to bad arguments and bad files.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outside/ocr/tests/rtf_reader.h"

// Handed to each spawned program, so variables set in this process reach it as well.
extern char** environ;

// Cairo's font lookup leaves fontconfig's caches allocated at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 300;

// Each string is one printed line; a paragraph is a list of lines.
using PageText = std::vector<std::vector<std::string>>;

// The tests compare against these words after lower-casing them and stripping punctuation at their
// ends, so capitals and full stops here do not have to be recognised exactly.
const PageText kTwoParagraphs = {
    {"Every scanned page becomes", "plain text for the letter."},
    {"The printer makes sharp", "copies of colour photos."},
};
const PageText kOneLine = {{"Scanner output text"}};

// Gives each test the same route: DrawPage makes an image, RunSprint runs the program on it, and
// ReadFile with Words or PlainParagraphs turns the result into something to compare. The tests
// share one directory, so each picks file names of its own.
class SprintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The machine's cores are shared with the rest of the build.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("sprint_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() {
    // With an error code passed in, a failed removal does not throw and cannot spoil the test
    // results.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string PathOf(const std::string& name) { return (dir_ / name).string(); }

  // Draws the lines in 24-point DejaVu Sans on a white page, a blank line's
  // height between paragraphs, and writes it at 300 dpi in `format`.
  static std::string DrawPage(const PageText& text, const std::string& name, int format = IFF_PNG) {
    // A point is 1/72 inch, so 300 dpi gives about 4.17 pixels per point: 24 points are 100 pixels
    // and a line step is 150.
    const double pixelsPerPoint = kDpi / 72.0;
    const double fontPixels = 24 * pixelsPerPoint;
    const double lineStep = fontPixels * 1.5;
    size_t lines = 0;
    for (const auto& paragraph : text) {
      // The extra one is the blank line after each paragraph. Two paragraphs of two lines count as
      // 6, which makes the page about 7 steps or 1050 pixels high; an empty page still gets one
      // step, so the image is never of zero height.
      lines += paragraph.size() + 1;
    }
    const int width = 2200;
    const int height = static_cast<int>(lineStep * (static_cast<double>(lines) + 1));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontPixels);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // Cairo places text by its baseline, so the first one lies more than a full step down to leave
    // room for the tall letters.
    double y = lineStep * 1.2;
    for (const auto& paragraph : text) {
      for (const std::string& line : paragraph) {
        cairo_move_to(cr, 150, y);
        cairo_show_text(cr, line.c_str());
        y += lineStep;
      }
      y += lineStep;
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, or pending drawing might be
    // missing from them.
    cairo_surface_flush(surface);

    // Ink is alpha in the A8 surface; the page is its inverse in grey.
    Pix* pix = pixCreate(width, height, 8);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be padded to an alignment, so a row starts at row * stride, not row * width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        // Full ink has alpha 255 and becomes 0 (black); untouched paper has alpha 0 and becomes
        // 255 (white). Values between keep the smooth edges of the letters.
        pixSetPixel(pix, col, row, 255 - data[row * stride + col]);
      }
    }
    // The pixel data belongs to the surface, so it can only go once the copy is done.
    cairo_surface_destroy(surface);
    pixSetResolution(pix, kDpi, kDpi);
    const std::string path = PathOf(name);
    const int failed = pixWrite(path.c_str(), pix, format);
    pixDestroy(&pix);
    // An EXPECT, because ASSERT macros need a function that returns void. The path is returned
    // even after a failed write.
    EXPECT_EQ(failed, 0) << path;
    return path;
  }

  struct Run {
    int status = -1;  // exit status, or -1 when the program did not end normally
    std::string out;
    std::string err;
  };

  // Starts the program without a shell or a PATH search: `program` must be a path, and arguments
  // arrive exactly as given, including empty ones. Returns after the program has ended.
  static Run RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, so the list must be complete before this loop and
    // must not change until the spawn is done.
    for (std::string& a : all) {
      argv.push_back(a.data());
    }
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    const std::string outPath = PathOf("stdout.log");
    const std::string errPath = PathOf("stderr.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes let the parent wait first and read later; a full pipe would block
    // the child. O_TRUNC clears what the previous run left in the same logs.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Run run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    // Without a child there is nothing to wait for; the status stays -1, which no normal exit can
    // give.
    if (spawned != 0) {
      return run;
    }
    int wstatus = 0;
    // The logs are complete only after the child has ended, so the wait comes before the reads.
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
  }

  static Run RunSprint(const std::vector<std::string>& args) { return RunProgram(SPRINT_EXE, args); }

  // A file that cannot be opened reads as "", the same as an empty one.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Lower-case words with the punctuation at their ends removed.
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
      // The cast matters for bytes of 0x80 and above: std::ispunct is undefined for negative
      // values other than EOF.
      while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back()))) {
        word.pop_back();
      }
      while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.front()))) {
        word.erase(word.begin());
      }
      std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
      // A word made of punctuation alone has been stripped to nothing and is left out.
      if (!word.empty()) {
        words.push_back(word);
      }
    }
    return words;
  }

  static std::vector<std::string> Words(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
      // The space keeps the last word of one line apart from the first word of the next.
      joined += line + " ";
    }
    return Words(joined);
  }

  // The paragraphs of a plain-text result: runs of lines between blank lines.
  static std::vector<std::string> PlainParagraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::string current;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) {
        // Several blank lines in a row, or blank lines at the start, add no empty paragraphs.
        if (!current.empty()) {
          paragraphs.push_back(current);
        }
        current.clear();
      } else {
        current += line + "\n";
      }
    }
    // The last paragraph usually ends with the text and not with a blank line, so it is stored
    // here.
    if (!current.empty()) {
      paragraphs.push_back(current);
    }
    return paragraphs;
  }

  static inline fs::path dir_;
};

TEST_F(SprintTest, TextFileHoldsTheWordsInTwoParagraphs) {
  const std::string image = DrawPage(kTwoParagraphs, "two.png");
  const std::string out = PathOf("two.txt");
  const Run run = RunSprint({image, "-out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadFile(out);
  const auto paragraphs = PlainParagraphs(text);
  // An ASSERT, since the loop below uses the same index for the expected paragraphs and would run
  // past them if there were more.
  ASSERT_EQ(paragraphs.size(), 2u) << text;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    EXPECT_EQ(Words(paragraphs[i]), Words(kTwoParagraphs[i])) << text;
  }
  // Lines stay lines; the file ends with a line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
  // The five line breaks are two for each paragraph and one for the blank line between them. The
  // text is known not to be empty here, because two paragraphs were found in it.
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(SprintTest, RtfFileHoldsTheWordsInTwoParagraphsAtTheirSize) {
  const std::string image = DrawPage(kTwoParagraphs, "two-rtf.png");
  const std::string out = PathOf("two.rtf");
  const Run run = RunSprint({image, "-out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string rtf = ReadFile(out);
  ocr_test::RtfDocument document;
  std::string error;
  ASSERT_TRUE(ocr_test::ReadRtf(rtf, document, error)) << error << "\n" << rtf;
  ASSERT_EQ(document.paragraphs.size(), 2u) << rtf;
  for (size_t i = 0; i < document.paragraphs.size(); ++i) {
    EXPECT_EQ(Words(document.paragraphs[i]), Words(kTwoParagraphs[i])) << rtf;
    // The lines of a paragraph are joined into one.
    EXPECT_EQ(document.paragraphs[i].find('\n'), std::string::npos) << rtf;
  }
  // The page was printed at 24 points (48 half-points); the size comes from
  // the line height, so a point or two either way is fine.
  ASSERT_FALSE(document.halfPointSizes.empty()) << rtf;
  // The bounds are 40 and 56 half-points, 4 points to either side of the printed size.
  for (int size : document.halfPointSizes) {
    EXPECT_GE(size, 2 * 20) << rtf;
    EXPECT_LE(size, 2 * 28) << rtf;
  }
}

// A reader that is not ours takes the document too.
TEST_F(SprintTest, RtfFileOpensInUnrtf) {
  const char* unrtf = "/usr/bin/unrtf";
  // The test is skipped, not failed, on a machine without the program.
  if (access(unrtf, X_OK) != 0) {
    GTEST_SKIP() << "unrtf is not installed (Debian package unrtf)";
  }
  const std::string image = DrawPage(kTwoParagraphs, "unrtf.png");
  const std::string out = PathOf("unrtf.rtf");
  const Run run = RunSprint({image, "-out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const Run converted = RunProgram(unrtf, {"--text", out});
  ASSERT_EQ(converted.status, 0) << converted.err;
  // unrtf starts its text with "###" comment lines.
  std::string text;
  std::istringstream lines(converted.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Drops the comment lines and the dashed rule, which would otherwise add words that are not on
    // the page.
    if (line.rfind("###", 0) != 0 && line.rfind("-----", 0) != 0) {
      text += line + "\n";
    }
  }
  // Both paragraphs go into one list, so this test checks the words and their order but not the
  // paragraph break.
  std::vector<std::string> expected;
  for (const auto& paragraph : kTwoParagraphs) {
    const auto words = Words(paragraph);
    expected.insert(expected.end(), words.begin(), words.end());
  }
  EXPECT_EQ(Words(text), expected) << converted.out;
}

TEST_F(SprintTest, ReadsEveryCommonImageFormat) {
  struct Case {
    const char* name;
    int format;
  };
  // The format constant decides how the image is encoded; the file name only carries the matching
  // extension.
  const std::vector<Case> cases = {
      {"page.bmp", IFF_BMP},       {"page.tif", IFF_TIFF_LZW}, {"page.pgm", IFF_PNM},
      {"page.jpg", IFF_JFIF_JPEG}, {"page.gif", IFF_GIF},
  };
  for (const Case& c : cases) {
    const std::string image = DrawPage(kOneLine, c.name, c.format);
    // The extension is added to the whole name, as in "page.bmp.txt", so each case has its own
    // result file.
    const std::string out = PathOf(std::string(c.name) + ".txt");
    const Run run = RunSprint({image, "-out", out});
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(Words(ReadFile(out)), Words(kOneLine[0])) << c.name;
  }
}

TEST_F(SprintTest, OutputFormatFollowsTheExtensionWithoutRegardToCase) {
  struct Case {
    const char* name;
    bool rtf;
  };
  const std::vector<Case> cases = {{"upper.TXT", false}, {"mixed.Rtf", true}, {"other.doc", false}};
  // One image serves all cases; only the output name changes.
  const std::string image = DrawPage(kOneLine, "line.png");
  for (const Case& c : cases) {
    const std::string out = PathOf(c.name);
    const Run run = RunSprint({image, "-out", out});
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    const std::string text = ReadFile(out);
    // Checked in both directions: the RTF name must give the header and the other names must not.
    EXPECT_EQ(text.rfind("{\\rtf1", 0) == 0, c.rtf) << c.name << ": " << text;
    if (!c.rtf) {
      EXPECT_EQ(Words(text), Words(kOneLine[0])) << c.name;
    }
  }
}

TEST_F(SprintTest, BlankPageGivesAnEmptyResult) {
  // No paragraphs means no drawing at all: a white strip one line step high.
  const std::string image = DrawPage({}, "blank.png");
  const std::string txt = PathOf("blank.txt");
  const std::string rtf = PathOf("blank.rtf");
  {
    // Old content must be gone after the run, so a program that leaves the file alone fails the
    // test. The inner block closes the stream, which puts the text on disk before the program
    // starts.
    std::ofstream stale(txt);
    stale << "left from before";
  }
  Run run = RunSprint({image, "-out", txt});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(txt), "");
  run = RunSprint({image, "-out", rtf});
  ASSERT_EQ(run.status, 0) << run.err;
  ocr_test::RtfDocument document;
  std::string error;
  ASSERT_TRUE(ocr_test::ReadRtf(ReadFile(rtf), document, error)) << error;
  EXPECT_TRUE(document.paragraphs.empty());
}

TEST_F(SprintTest, BadArgumentsAndFilesFailWithAReason) {
  const std::string image = DrawPage(kOneLine, "good.png");
  const std::string notImage = PathOf("not-an-image.png");
  {
    // The name ends in .png but the content is text, so the failure has to come from reading the
    // data.
    std::ofstream text(notImage);
    text << "This is a text file, not a picture.\n";
  }
  const std::string out = PathOf("bad.txt");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;  // a piece of the line on stderr
  };
  // Status 2 goes with a wrong command line and a usage message, status 1 with a file that cannot
  // be read or written. "-OUT" is refused, so the option depends on case although the output
  // extension does not.
  const std::vector<Case> cases = {
      {"no arguments", {}, 2, "usage: SPRINT.EXE IMAGE -out TEXTFILE"},
      {"image only", {image}, 2, "usage:"},
      {"no output file", {image, "-out"}, 2, "usage:"},
      {"-out first", {"-out", out, image}, 2, "usage:"},
      {"-OUT", {image, "-OUT", out}, 2, "usage:"},
      {"one argument too many", {image, "-out", out, "extra"}, 2, "usage:"},
      {"missing image", {PathOf("missing.png"), "-out", out}, 1, "cannot read the image"},
      {"not an image", {notImage, "-out", out}, 1, "cannot read the image"},
      {"empty image path", {"", "-out", out}, 1, "cannot read the image"},
      {"output folder missing", {image, "-out", PathOf("no-such-folder/out.txt")}, 1, "cannot write"},
      {"output is a folder", {image, "-out", dir_.string()}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    const Run run = RunSprint(c.args);
    // EXPECT lets the remaining cases run after one fails; `what` tells which one it was.
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
  }
}

}  // namespace
