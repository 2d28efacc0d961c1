// Runs the built pelo-dump program: exit statuses and where its text goes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"
#include "tools/tests/program_run.h"

namespace pelo::dump {
namespace {

namespace fs = std::filesystem;

using q455::testing::ProgramRun;
using q455::testing::ReadText;

// Each test case gets its own folder, since CTest may run cases in parallel.
fs::path WorkDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(PELO_DUMP_TEST_WORK_DIR) / "cli_test" / info->name();
  fs::create_directories(dir);
  return dir;
}

fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path p = WorkDir() / name;
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

ProgramRun RunDump(const std::string& args) { return q455::testing::RunProgram(PELO_DUMP_EXE, args, WorkDir()); }

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

TEST(PeloDumpCli, WellFormedFileExitsZero) {
  // One sheet: a 283-byte block transfer without source, then the filler
  // sheet; records are 128 + 6 + 283 = 417 and 417 + 14 + 32 = 463.
  test_streams::StreamBuilder s;
  s.Raw(test_streams::SampleHeader(2));
  s.U16(1).Band(0, 64, 2400, 64, 289).U16(76).U32(283).Fill(283);
  s.U16(1).Band(0, 64, 2400, 64, 32).U16(84).U32(26).Fill(26);
  const fs::path file = WriteFile("job.prn", s.bytes());
  for (const char* mode : {"", "--summary "}) {
    SCOPED_TRACE(mode);
    const ProgramRun r = RunDump(mode + Quoted(file));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("end of stream @463: 2 sheets, 2 bands, 2 records\n"), std::string::npos)
        << r.out;
  }
}

TEST(PeloDumpCli, MalformedFileExitsOneWithOneMessage) {
  std::vector<uint8_t> bytes = test_streams::SampleStream();
  bytes.resize(test_streams::sample::kRecord1 + 12);
  const fs::path file = WriteFile("cut.prn", bytes);
  const ProgramRun r = RunDump(Quoted(file));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pelo-dump: " + file.string() +
                       ": offset 128: record of type 76 claims 20 payload bytes, but only 6 "
                       "remain in the file; the band's byteLength 32 runs to offset 160\n");
  EXPECT_NE(r.out.find("band 1 of 2 @116:"), std::string::npos) << r.out;
}

// A line record with a break marker is listed; an area record whose scan
// words do not add up ends the listing with one message at its offset.
TEST(PeloDumpCli, FigureRecordsAreListedAndChecked) {
  auto stream = [](uint16_t type, const std::vector<uint8_t>& payload) {
    test_streams::StreamBuilder s;
    s.Raw(test_streams::SampleHeader(1));
    s.U16(1).Band(0, 64, 2400, 64, static_cast<uint32_t>(6 + payload.size())).Record(type, payload);
    return s.bytes();
  };
  // Style 18, 4 points, a pen (solid, width 2, red), then (1, 2), (3, 4) and
  // the break marker (-3, 3), (3, -3).
  test_streams::StreamBuilder polyline;
  polyline.U16(18).U16(4).U32(0).U32(2).U32(0x000000FF);
  polyline.U32(1).U32(2).U32(3).U32(4).U32(static_cast<uint32_t>(-3)).U32(3).U32(3).U32(static_cast<uint32_t>(-3));
  const fs::path good = WriteFile("lines.prn", stream(4, polyline.bytes()));
  const ProgramRun listed = RunDump(Quoted(good));
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("    record 1 @128: type 4, figure (pen), length 48\n"
                            "      figure: style 18 (polyline), 4 points, pen form (body at 16)\n"
                            "      pen: style 0 (solid), width 2, colour 0x000000FF\n"
                            "      points 1-2: (1, 2) to (3, 4)\n"
                            "      points 3-4: break marker\n"
                            "end of stream @182: 1 sheet, 1 band, 1 record\n"),
            std::string::npos)
      << listed.out;

  // Style 5, one scan whose xCount is 3; its payload starts at 134.
  test_streams::StreamBuilder scans;
  scans.U16(5).U16(1).Fill(12).U16(3).U16(0).U16(1).U16(1).U16(2).U16(3).U16(3);
  const fs::path bad = WriteFile("areas.prn", stream(4, scans.bytes()));
  const ProgramRun refused = RunDump("--summary " + Quoted(bad));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "pelo-dump: " + bad.string() +
                             ": offset 150: record 1 (type 4, figure (pen)) in band 1 of 1 on sheet 1: scan 1 of 1 "
                             "has xCount 3, an odd number; x values come in (start, end) pairs\n");
}

// A stream of one band holding one type-84 record, under a header whose
// orientation and pages per sheet choose the record's layout.
std::vector<uint8_t> TextStream(uint16_t orientation, uint16_t pagesPerSheet, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> header = test_streams::SampleHeader(1);
  test_streams::PutU16(header, 60, orientation);
  test_streams::PutU16(header, 84, pagesPerSheet);
  test_streams::StreamBuilder s;
  s.Raw(header);
  s.U16(1).Band(0, 64, 2400, 64, static_cast<uint32_t>(6 + payload.size())).Record(84, payload);
  return s.bytes();
}

// A portrait band run at x 100, top 40 of one glyph 3 wide and 2 rows high
// (stored bottom row first: 0 255 0, then 255 128 255), 28 + 10 + 8 + 4
// bytes; its payload starts at 134.
std::vector<uint8_t> BandRun(uint8_t terminatorByte) {
  test_streams::StreamBuilder p;
  p.U32(100).U32(40).U32(1).U32(2).U32(0x000000FF).U32(0x00FFFFFF).U16(1).U16(0);
  p.U32(3).U16(3).U32(2).Raw({0, 255, 0, 0, 255, 128, 255, 0});
  p.Raw({0, terminatorByte, 0, 0});
  return p.bytes();
}

TEST(PeloDumpCli, TextRecordsAreListedWithTheirGlyphsOnRequest) {
  const fs::path file = WriteFile("text.prn", TextStream(1, 1, BandRun(0)));
  const std::string record =
      "    record 1 @128: type 84, text, length 50\n"
      "      text: band run (one page per sheet, portrait), 1 glyph from x 100, top 40, rows 2\n"
      "      colours: text 0x000000FF, background 0x00FFFFFF, bkMode 1, options 0\n"
      "      glyph 1 at 28: width 3, advance 3, rows 2, stride 4; left edge 100\n";
  const std::string end = "end of stream @184: 1 sheet, 1 band, 1 record\n";
  const ProgramRun plain = RunDump(Quoted(file));
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find(record + end), std::string::npos) << plain.out;
  const ProgramRun art = RunDump("--glyphs " + Quoted(file));
  EXPECT_EQ(art.status, 0) << art.err;
  EXPECT_NE(art.out.find(record + "        #+#\n        .#.\n" + end), std::string::npos) << art.out;

  // The same header fields choose the landscape piece and the scaled run.
  test_streams::StreamBuilder piece;  // sheetX 900, column 12, 1 x 2 pixels
  piece.U32(900).U32(12).U32(1).U32(1).U32(0).U32(0).U16(0).U16(0).U32(2).U16(2).U32(1).Raw({255, 86, 0, 0});
  const ProgramRun landscape = RunDump("--glyphs " + Quoted(WriteFile("piece.prn", TextStream(2, 1, piece.bytes()))));
  EXPECT_EQ(landscape.status, 0) << landscape.err;
  EXPECT_NE(landscape.out.find("      visibleRows: 2 (again 2), advance 1\n"
                               "      piece at 38: 2 x 1 pixels, stride 4; sheet columns 900 to 902, rows 12 to 13\n"
                               "        #+\n"),
            std::string::npos)
      << landscape.out;
  test_streams::StreamBuilder scaled;  // one glyph 1 x 1 at (7, 8)
  scaled.U32(7).U32(8).U32(1).U32(1).U32(0x00FF0000).U32(1).U16(1).Raw({200, 0, 0, 0});
  const ProgramRun fourUp = RunDump("--glyphs " + Quoted(WriteFile("scaled.prn", TextStream(1, 4, scaled.bytes()))));
  EXPECT_EQ(fourUp.status, 0) << fourUp.err;
  EXPECT_NE(fourUp.out.find("      colour: text 0x00FF0000\n"
                            "      glyph 1 at 20: width 1, advance 1, rows 1, stride 4; left edge 7\n"
                            "        *\n"),
            std::string::npos)
      << fourUp.out;
}

// A malformed text record ends the listing with one message at its file
// offset (payload start 134 + 47), in both listing modes.
TEST(PeloDumpCli, MalformedTextRecordExitsOneAtItsOffset) {
  const fs::path file = WriteFile("bad-text.prn", TextStream(1, 1, BandRun(1)));
  for (const char* mode : {"", "--summary ", "--glyphs "}) {
    SCOPED_TRACE(mode);
    const ProgramRun r = RunDump(mode + Quoted(file));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pelo-dump: " + file.string() +
                         ": offset 181: record 1 (type 84, text) in band 1 of 1 on sheet 1: terminating byte 2 of 4 "
                         "is 1, not 0\n");
  }
}

TEST(PeloDumpCli, UsageAndFileErrors) {
  const fs::path missing = WorkDir() / "no such file.prn";
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {"no file", "", 2, "pelo-dump: no FILE given\nusage: pelo-dump"},
      {"unknown option", "--verbose x", 2, "pelo-dump: unknown option --verbose\nusage:"},
      {"two files", "a b", 2, "pelo-dump: only one FILE may be given\nusage:"},
      {"missing file", Quoted(missing), 1,
       "pelo-dump: " + missing.string() + ": cannot read the file\n"},
      {"directory", Quoted(WorkDir()), 1, "pelo-dump: " + WorkDir().string() + ": cannot read"},
      {"help", "--help", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = RunDump(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
  }
  EXPECT_NE(RunDump("--help").out.find("Exit status:"), std::string::npos);
  EXPECT_NE(RunDump("--help").out.find("  --glyphs "), std::string::npos);
}

}  // namespace
}  // namespace pelo::dump
