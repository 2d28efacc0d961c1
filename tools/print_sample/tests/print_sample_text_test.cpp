// Runs the built pelo-print-sample program: its text reaches every sheet of
// every arrangement, and fonts it cannot use stop it before the document
// starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "spool/spool_reader.h"
#include "tools/tests/program_run.h"

namespace {

namespace fs = std::filesystem;

// A fresh root with the scaling library and one printer folder.
fs::path WorkRoot() {
  // The running test's name is the last folder of the path, so the two tests of this file work in
  // separate roots. The cases of one test share a name and therefore a path, and each case calls
  // this again before it runs the program.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return q455::testing::MakeProgramRoot(fs::path(PRINT_SAMPLE_TEST_WORK_DIR) / "text_test" / info->name(), Q455_QUENPIX_LIBRARY);
}

using SampleRun = q455::testing::ProgramRun;
using q455::testing::ReadText;

// Starts the sample with this argument vector and Q455_ROOT in `dir`.
SampleRun RunSample(const fs::path& dir, const std::vector<std::string>& args) {
  return q455::testing::SpawnProgram(PRINT_SAMPLE_EXE, args, dir, {"Q455_ROOT=" + (dir / "root").string()});
}

// Text records per sheet.
class TextCounter : public pelo::dump::SpoolVisitor {
 public:
  std::map<unsigned, int> perSheet;
  // Adding 0 creates the map entry without changing a count already there. A sheet without text
  // thus still appears with count 0, and the map's size is the number of sheets: the poster gives
  // 4 entries, 3 of them above 0.
  void SheetStart(unsigned sheet, unsigned) override { perSheet[sheet] += 0, sheet_ = sheet; }
  void Record(uint16_t type, std::span<const uint8_t>) override {
    // Only records of type 84 count as text, and they go to the sheet announced last.
    if (type == 84) ++perSheet[sheet_];
  }

 private:
  unsigned sheet_ = 0;
};

// Each case prints into its own root, reads the stream back and lets CheckSpool walk it with the
// counter as visitor. The ASSERT checks leave the whole test, so a case that fails one of them
// also stops the cases after it.
TEST(PrintSampleText, EverySheetOfEveryArrangementHasText) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    unsigned sheetsWithText;  // posters: the sheets of the tiles the text reaches
    unsigned sheets;
  };
  // The sheet counts follow from the arguments: 3 pages at 2 per sheet round up to 2 sheets, while
  // 1 page on 4 tiles makes 4.
  const Case cases[] = {
      {"one page per sheet", {"--pages", "2"}, 2, 2},
      {"landscape", {"--pages", "1", "--landscape", "--letter"}, 1, 1},
      {"landscape at 600 dpi", {"--pages", "1", "--landscape", "--resolution", "600"}, 1, 1},
      {"two-up landscape", {"--pages", "3", "--per-sheet", "2", "--landscape"}, 2, 2},
      {"four-up", {"--pages", "4", "--per-sheet", "4"}, 1, 1},
      {"six-up at 600 dpi", {"--pages", "6", "--per-sheet", "6", "--resolution", "600"}, 1, 1},
      {"poster: the text in the upper half, its last lines on the lower right tile", {"--pages", "1", "--tiles", "4"}, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = WorkRoot();
    const SampleRun run = RunSample(dir, c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(pelo::dump::ReadStreamFile((dir / "root" / "printers" / "Q455" / "job-1.prn").string(), stream));
    TextCounter counter;
    pelo::dump::DumpOptions options;
    options.visitor = &counter;
    const pelo::dump::DumpResult checked = pelo::dump::CheckSpool(stream, options);
    ASSERT_TRUE(checked.ok) << checked.offset << ": " << checked.message;
    // This has to stop the test on a mismatch: every case expects at least one sheet, so passing
    // it means the map is not empty and begin() may be dereferenced below.
    ASSERT_EQ(counter.perSheet.size(), c.sheets);
    unsigned withText = 0;
    for (const auto& [sheet, count] : counter.perSheet) withText += count > 0 ? 1 : 0;
    EXPECT_EQ(withText, c.sheetsWithText);
    // The map is ordered by sheet number, so this is the lowest sheet. In the poster case it shows
    // that the one tile without text is not the first.
    EXPECT_GT(counter.perSheet.begin()->second, 0);
  }
}

// Copies the build's fonts into a folder of the test, where a case may
// spoil them.
fs::path CopyFonts(const fs::path& dir) {
  const fs::path fonts = dir / "fonts";
  fs::create_directories(fonts);
  // copy_file has no overwrite option here and throws when the target exists, so the folder must
  // not yet hold these fonts.
  for (const auto& entry : fs::directory_iterator(Q455_SAMPLE_FONT_DIR)) {
    fs::copy_file(entry.path(), fonts / entry.path().filename());
  }
  return fonts;
}

// Every case spoils a private copy of the fonts, so neither the build's folder nor the next case
// is affected.
TEST(PrintSampleText, FontsItCannotUse) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& fonts);
    // A fragment looked for anywhere in the error output, so a folder path may stand before the
    // file name.
    const char* message;
  };
  const Case cases[] = {
      {"no such folder", [](const fs::path& fonts) { fs::remove_all(fonts); },
       "sans-10pt-300dpi.fnt: cannot read the font file"},
      {"one font missing", [](const fs::path& fonts) { fs::remove(fonts / "sans-24pt-300dpi.fnt"); },
       "sans-24pt-300dpi.fnt: cannot read the font file"},
      {"cut short",
       [](const fs::path& fonts) { fs::resize_file(fonts / "sans-14pt-300dpi.fnt", 1000); },
       "sans-14pt-300dpi.fnt: not a usable raster font: the size field says"},
      {"another resolution",
       [](const fs::path& fonts) {
         // The 600 dpi file is intact and only sits under the wrong name, so the resolution inside
         // the file has to be noticed. Without overwrite_existing the copy would throw, as the
         // target is already there.
         fs::copy_file(fonts / "sans-10pt-600dpi.fnt", fonts / "sans-10pt-300dpi.fnt",
                       fs::copy_options::overwrite_existing);
       },
       "sans-10pt-300dpi.fnt: made for 600 x 600 dpi, the document is printed at 300 dpi"},
      {"without Latin-1",
       [](const fs::path& fonts) {
         fs::copy_file(fonts / "sans-14pt-300dpi.fnt", fonts / "serif-12pt-300dpi.fnt",
                       fs::copy_options::overwrite_existing);
       },
       "serif-12pt-300dpi.fnt: has no character 233"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = WorkRoot();
    const fs::path fonts = CopyFonts(dir);
    c.spoil(fonts);
    const SampleRun run = RunSample(dir, {"--pages", "1", "--fonts", fonts.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The document never started: nothing reached the printer.
    EXPECT_TRUE(fs::is_empty(dir / "root" / "printers" / "Q455"));
  }
}

}  // namespace
