// Text on sheets of 2, 4 and 6 pages: the type-84 records each recorder
// appends to tile 0's open sheet, byte for byte.
//
// Two kinds of settings. Pages whose extents equal their cell's (portrait
// 4-up 1195 x 1536, landscape 2-up 2087 x 1621, portrait 2-up 1621 x 2087,
// landscape 4-up 1536 x 1195) keep every glyph at its size, so the pixels
// are the glyph's own, turned where the cell is. Letter pages (2550 x 3300)
// shrink; there the sizes and positions are worked out by hand and the
// scaler's input is checked through a stand-in that notes every call.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/print_job.h"
#include "recorder/tests/raster_font_fixture.h"
#include "recorder/tests/test_support.h"
#include "recorder/text_glyphs.h"
#include "recorder/text_recording.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::FixtureGlyph;
using testing::MakeRasterFont;
using testing::MakeSettings;
using testing::RasterFontFixture;
using testing::SettingsFields;

using Payload = std::vector<uint8_t>;

constexpr uint32_t kTextColor = 0x00A1B2C3;

// ---------------------------------------------------------------------------
// Fonts.

// Cell height 4, characters 'A' to 'C'. 'A' has no symmetry, so a glyph
// turned the wrong way or mirrored shows; 'C' is blank (no bits).
const std::vector<std::string> kGlyphA = {"#..", "##.", "..#", ".#."};
const std::vector<std::string> kGlyphB = {"#...#", ".#.#.", "..#..", "#####"};
struct TestFont {
  RasterFontFixture file;
  uint16_t cellHeight = 0;
};

TestFont SmallFont() { return {MakeRasterFont('A', {{kGlyphA}, {kGlyphB}, {{}, 2}}, 4), 4}; }

// Cell height 16, characters 'a' to 'c': 'a' solid 8 wide, 'b' 8 wide with
// every row different (row i holds i + 1 in binary), 'c' solid 2 wide.
std::vector<std::string> CountingRows() {
  std::vector<std::string> rows;
  for (int i = 0; i < 16; ++i) {
    std::string row;
    for (int bit = 7; bit >= 0; --bit) row += ((i + 1) >> bit) & 1 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}
TestFont TallFont() {
  return {MakeRasterFont(
              'a', {{std::vector<std::string>(16, "########")}, {CountingRows()}, {std::vector<std::string>(16, "##")}},
              16),
          16};
}

// ---------------------------------------------------------------------------
// Pixels, drawn as rows top first: '#' 255, '.' 0. Stored as records hold
// them: rows padded to 4 bytes, bottom row first.

Payload Image(const std::vector<std::string>& rows) {
  const size_t width = rows.empty() ? 0 : rows[0].size();
  const size_t stride = (width + 3) / 4 * 4;
  Payload out(stride * rows.size(), 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t x = 0; x < width; ++x) {
      if (rows[r][x] == '#') out[(rows.size() - 1 - r) * stride + x] = 255;
    }
  }
  return out;
}

// An image whose `width` pixels of every row hold `value`.
Payload Filled(size_t width, size_t rows, uint8_t value) {
  std::vector<std::string> drawn(rows, std::string(width, '#'));
  Payload out = Image(drawn);
  for (uint8_t& b : out) b = b != 0 ? value : 0;
  return out;
}
Payload Zeros(size_t width, size_t rows) { return Filled(width, rows, 0); }

// Rows from..to of a drawn glyph.
std::vector<std::string> RowsOf(const std::vector<std::string>& glyph, size_t from, size_t to) {
  return {glyph.begin() + static_cast<ptrdiff_t>(from), glyph.begin() + static_cast<ptrdiff_t>(to)};
}

// Columns from..to of a drawn glyph, turned a quarter so that the top row
// goes to the right-hand side: drawn row i is glyph column from + i, read
// from the glyph's bottom row to its top row.
std::vector<std::string> Turned(const std::vector<std::string>& glyph, size_t from, size_t to) {
  std::vector<std::string> out;
  for (size_t c = from; c < to; ++c) {
    std::string row;
    for (size_t r = glyph.size(); r-- > 0;) row += glyph[r][c];
    out.push_back(row);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Records.

struct Entry {
  int32_t width = 0;
  int16_t advance = 0;
  Payload pixels;
};

// x, top, count, rows, text colour, then per glyph width, advance, pixels.
Payload TextRecord(int32_t x, int32_t top, int32_t rows, const std::vector<Entry>& entries) {
  Bytes b;
  b.u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(top));
  b.u32(static_cast<uint32_t>(entries.size())).u32(static_cast<uint32_t>(rows)).u32(kTextColor);
  for (const Entry& e : entries)
    b.u32(static_cast<uint32_t>(e.width)).u16(static_cast<uint16_t>(e.advance)).raw(e.pixels);
  return b.v;
}

struct Recorded {
  size_t band = 0;
  Payload payload;

  friend bool operator==(const Recorded&, const Recorded&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Recorded& r) {
    os << "band " << r.band << " [" << r.payload.size() << "]";
    for (uint8_t b : r.payload) os << ' ' << int(b);
    return os;
  }
};

// ---------------------------------------------------------------------------
// A scaler that notes its calls and fills every destination pixel with
// kMarker, so a record shows where and how large each scaled image is.

constexpr uint8_t kMarker = 0x77;

struct ScaleCall {
  uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  Payload source;  // srcStride x srcHeight bytes

  friend bool operator==(const ScaleCall&, const ScaleCall&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ScaleCall& c) {
    os << c.srcWidth << "x" << c.srcHeight << " -> " << c.dstWidth << "x" << c.dstHeight << " [";
    for (uint8_t b : c.source) os << ' ' << int(b);
    return os << " ]";
  }
};

std::vector<ScaleCall> gScaleCalls;

int32_t Q455_STDCALL NotingScalingGray(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                       uint32_t srcHeight, uint32_t, uint32_t dstStride, uint32_t dstWidth,
                                       uint32_t dstHeight, uint32_t, uint32_t, uint32_t) {
  EXPECT_EQ(srcStride, GlyphStride(srcWidth));
  EXPECT_EQ(dstStride, GlyphStride(dstWidth));
  gScaleCalls.push_back({srcWidth, srcHeight, dstWidth, dstHeight, Payload(src, src + size_t{srcStride} * srcHeight)});
  for (uint32_t y = 0; y < dstHeight; ++y) {
    for (uint32_t x = 0; x < dstWidth; ++x) dst[size_t{y} * dstStride + x] = kMarker;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Jobs.

enum class Scaler { kMissing, kReal, kNoting };

struct Layout {
  const char* name;
  uint16_t orientation;
  uint16_t pagesPerSheet;
  uint16_t cellIndex;
  uint16_t pageWidth;
  uint16_t pageHeight;
};

// Letter at 300 dpi (paper 2550 x 3300, bands of 800 rows cut along the
// page's longer extent). Cells: portrait 4-up 1 (40, 14, 1195, 1536);
// 2-up 1 (66, 0, 2087, 1621) on either sheet; landscape 4-up 1 lying
// (14, 40, 1536, 1195), turned upright by the paper width 2550; portrait
// 6-up 1 (1298, 10, 1205, 937); landscape 6-up 5 (47, 2351, 1205, 937).
constexpr Layout kPortrait4Exact{"portrait 4-up, page = cell", 1, 4, 1, 1195, 1536};
constexpr Layout kLandscape2Exact{"landscape 2-up, page = cell", 2, 2, 1, 2087, 1621};
constexpr Layout kPortrait2Exact{"portrait 2-up, page = turned cell", 1, 2, 1, 1621, 2087};
constexpr Layout kLandscape4Exact{"landscape 4-up, page = lying cell", 2, 4, 1, 1536, 1195};
constexpr Layout kPortrait4{"portrait 4-up Letter", 1, 4, 1, 2550, 3300};
constexpr Layout kPortrait6{"portrait 6-up Letter cell 1", 1, 6, 1, 2550, 3300};
constexpr Layout kLandscape6Cell5{"landscape 6-up Letter cell 5", 2, 6, 5, 3300, 2550};
constexpr Layout kLandscape4{"landscape 4-up Letter", 2, 4, 1, 3300, 2550};

struct Window {
  uint16_t top = 0, bottom = 3300, left = 0, right = 3300;
};

struct RunCall {
  std::string text;
  int16_t x = 0;
  int16_t y = 0;
  Window window = {};
  std::optional<std::vector<int16_t>> advances = std::nullopt;
};

class TextCellsTest : public ::testing::Test {
 protected:
  void SetUp() override { gScaleCalls.clear(); }

  int32_t Record(const Layout& layout, Scaler scaler, const TestFont& font, const RunCall& run) {
    started = {};  // the job goes before the platform it loaded its library from
    fake = std::make_unique<q455::fakes::FakeRecorderPlatform>();
    if (scaler == Scaler::kReal) fake->loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    if (scaler == Scaler::kNoting) {
      fake->loader.libraries[quenpix::kSystemPath] = {{"ScalingGray", reinterpret_cast<void*>(&NotingScalingGray)}};
    }
    SettingsFields f;
    f.orientation = layout.orientation;
    f.pagesPerSheet = layout.pagesPerSheet;
    f.pageWidth = layout.pageWidth;
    f.pageHeight = layout.pageHeight;
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake->platform);
    EXPECT_TRUE(started.job);
    EXPECT_EQ(started.job->scaler.loaded(), scaler != Scaler::kMissing);
    started.job->cellIndex = layout.cellIndex;

    view.emplace(font.file.block(), font.cellHeight);
    Bytes advances;
    for (int16_t a : run.advances.value_or(std::vector<int16_t>{})) advances.u16(static_cast<uint16_t>(a));
    charWidths = advances.v;

    TextRun textRun;
    textRun.x = run.x;
    textRun.y = run.y;
    textRun.string = reinterpret_cast<const uint8_t*>(run.text.data());
    textRun.count = static_cast<int32_t>(view->wideString() ? run.text.size() / 2 : run.text.size());
    textRun.font = &*view;
    textRun.textColor = kTextColor;
    textRun.charWidths = run.advances ? charWidths.data() : nullptr;
    textRun.window = {run.window.top, run.window.bottom, run.window.left, run.window.right};
    return RecordTextInCell(*started.job, textRun);
  }

  std::vector<Recorded> Records() {
    std::vector<Recorded> out;
    const Sheet& sheet = started.job->currentSheet(0);
    for (size_t b = 0; b < sheet.bands.size(); ++b) {
      for (const DrawRecord& r : sheet.bands[b].records) {
        EXPECT_EQ(r.type, 84);
        out.push_back({b, Payload(r.payload.get(), r.payload.get() + r.length)});
      }
    }
    return out;
  }

  struct Case {
    const char* what;
    Layout layout;
    Scaler scaler;
    TestFont font;
    RunCall run;
    std::vector<Recorded> expected;
    std::vector<ScaleCall> calls = {};  // checked with the noting scaler
    bool wide = false;                  // the string holds 16-bit indices
  };

  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.layout.name) + ": " + c.what);
      TestFont font = c.font;
      if (c.wide) font.file.SetType(1);
      gScaleCalls.clear();
      EXPECT_EQ(Record(c.layout, c.scaler, font, c.run), 1);
      EXPECT_EQ(Records(), c.expected);
      if (c.scaler == Scaler::kNoting) {
        EXPECT_EQ(gScaleCalls, c.calls);
      }
    }
  }

  std::unique_ptr<q455::fakes::FakeRecorderPlatform> fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
  std::optional<FontView> view;
  Payload charWidths;
};

// The small font's glyphs turned a quarter, worked out by hand: row i is
// glyph column i, read from the glyph's bottom row up to its top row.
const std::vector<std::string> kTurnedA = {"..##", "#.#.", ".#.."};
const std::vector<std::string> kTurnedB = {"#..#", "#.#.", "##..", "#.#.", "#..#"};

// ---------------------------------------------------------------------------
// Upright cells: one record per band, every glyph of the run in it.

TEST_F(TextCellsTest, UprightCellsGiveOneRecordPerBandWithEveryGlyph) {
  // Page = cell: x 40 + 10 = 50, top 14 + 20 = 34, 4 rows; widths 3 and 5
  // (strides 4 and 8).
  const std::vector<Case> cases = {
      {"a run inside one band: count is the string's length",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, 20},
       {{0, TextRecord(50, 34, 4, {{3, 3, Image(kGlyphA)}, {5, 5, Image(kGlyphB)}})}}},
      {"a glyph repeated in the run",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"ABA", 10, 20},
       {{0, TextRecord(50, 34, 4, {{3, 3, Image(kGlyphA)}, {5, 5, Image(kGlyphB)}, {3, 3, Image(kGlyphA)}})}}},
      {"the caller's advances, a negative one too",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, 20, {}, std::vector<int16_t>{7, -3}},
       {{0, TextRecord(50, 34, 4, {{3, 7, Image(kGlyphA)}, {5, -3, Image(kGlyphB)}})}}},
      {"a window from row 22: glyph rows 2 and 3 at sheet row 14 + 22",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, 20, {22, 1536, 0, 1195}},
       {{0, TextRecord(50, 36, 2, {{3, 3, Image(RowsOf(kGlyphA, 2, 4))}, {5, 5, Image(RowsOf(kGlyphB, 2, 4))}})}}},
      {"a window to row 22: glyph rows 0 and 1",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, 20, {0, 22, 0, 1195}},
       {{0, TextRecord(50, 34, 2, {{3, 3, Image(RowsOf(kGlyphA, 0, 2))}, {5, 5, Image(RowsOf(kGlyphB, 0, 2))}})}}},
      {"a run starting 2 rows above the page: its rows 2 and 3 at the cell's top",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, -2},
       {{0, TextRecord(50, 14, 2, {{3, 3, Image(RowsOf(kGlyphA, 2, 4))}, {5, 5, Image(RowsOf(kGlyphB, 2, 4))}})}}},
      // Rows 14 + 784 = 798 .. 802: rows 798, 799 in band 0 and 800, 801 in
      // band 1, each record 20 + (6 + 2 x 4) + (6 + 2 x 8) = 56 bytes.
      {"a run crossing a band boundary: one record per band, each with all glyphs",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, 784},
       {{0, TextRecord(50, 798, 2, {{3, 3, Image(RowsOf(kGlyphA, 0, 2))}, {5, 5, Image(RowsOf(kGlyphB, 0, 2))}})},
        {1, TextRecord(50, 800, 2, {{3, 3, Image(RowsOf(kGlyphA, 2, 4))}, {5, 5, Image(RowsOf(kGlyphB, 2, 4))}})}}},
      {"a blank glyph keeps its width; a code outside the table has width 0",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"CZA", 10, 20},
       {{0, TextRecord(50, 34, 4, {{2, 2, Zeros(2, 4)}, {0, 0, {}}, {3, 3, Image(kGlyphA)}})}}},
      {"16-bit glyph indices 1, 0",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {std::string("\x01\x00\x00\x00", 4), 10, 20},
       {{0, TextRecord(50, 34, 4, {{5, 5, Image(kGlyphB)}, {3, 3, Image(kGlyphA)}})}},
       {},
       true},
      // x 66 + 10 = 76, top 0 + 20.
      {"the landscape sheet's cell, pages upright",
       kLandscape2Exact,
       Scaler::kReal,
       SmallFont(),
       {"BA", 10, 20},
       {{0, TextRecord(76, 20, 4, {{5, 5, Image(kGlyphB)}, {3, 3, Image(kGlyphA)}})}}},
  };
  Check(cases);
}

TEST_F(TextCellsTest, UprightCellsShrinkEveryGlyphIntoTheCell) {
  const std::vector<Case> cases = {
      // x 40 + 1000 * 1195 / 2550 = 40 + 468; top 14 + 100 * 1536 / 3300 =
      // 14 + 46; rows 16 * 1536 / 3300 = 7; width 8 * 1195 / 2550 = 3.
      {"a solid glyph shrinks to solid pixels",
       kPortrait4,
       Scaler::kReal,
       TallFont(),
       {"a", 1000, 100},
       {{0, TextRecord(508, 60, 7, {{3, 3, Filled(3, 7, 255)}})}}},
      // 100 * 1195 / 2550 = 46.9 and -46.9, cut toward zero.
      {"advances shrink like widths",
       kPortrait4,
       Scaler::kReal,
       TallFont(),
       {"aa", 1000, 100, {}, std::vector<int16_t>{100, -100}},
       {{0, TextRecord(508, 60, 7, {{3, 46, Filled(3, 7, 255)}, {3, -46, Filled(3, 7, 255)}})}}},
      // x 47 + 1000 * 1205 / 3300 = 47 + 365; top 2351; rows 16 * 937 /
      // 2550 = 5; width 8 * 1205 / 3300 = 2. Band 2 holds rows 1600..2400.
      {"landscape 6-up: the landscape sheet's bottom row of cells",
       kLandscape6Cell5,
       Scaler::kReal,
       TallFont(),
       {"a", 1000, 0},
       {{2, TextRecord(412, 2351, 5, {{2, 2, Filled(2, 5, 255)}})}}},
      // Top 14 + 1683 * 1536 / 3300 = 14 + 783 = 797, 7 rows: 3 in band 0
      // from glyph rows 3 * 3300 / 1536 = 6 (rows 0..5), 4 in band 1 from
      // 4 * 3300 / 1536 = 8 further rows (6..13).
      {"each band shrinks its own glyph rows",
       kPortrait4,
       Scaler::kNoting,
       TallFont(),
       {"b", 0, 1683},
       {{0, TextRecord(40, 797, 3, {{3, 3, Filled(3, 3, kMarker)}})},
        {1, TextRecord(40, 800, 4, {{3, 3, Filled(3, 4, kMarker)}})}},
       {{8, 6, 3, 3, Image(RowsOf(CountingRows(), 0, 6))}, {8, 8, 3, 4, Image(RowsOf(CountingRows(), 6, 14))}}},
  };
  Check(cases);
}

// ---------------------------------------------------------------------------
// Turned cells: one record per glyph and band, the glyph turned a quarter.

TEST_F(TextCellsTest, TurnedCellsGiveOneRecordPerGlyphPiece) {
  // Portrait 2-up, page 1621 x 2087 = the turned cell: rows 50..54 become
  // 4 columns ending at 2087 * (3300 - 50) / 2087 + 66 = 3316, so x =
  // 3312; page column 100 becomes sheet row 0 + 100 * 1621 / 1621.
  const std::vector<Case> cases = {
      {"one record, count 1, the glyph turned",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"A", 100, 50},
       {{0, TextRecord(3312, 100, 3, {{4, 4, Image(kTurnedA)}})}}},
      {"each glyph its own record, the next one its width further down",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 100, 50},
       {{0, TextRecord(3312, 100, 3, {{4, 4, Image(kTurnedA)}})},
        {0, TextRecord(3312, 103, 5, {{4, 4, Image(kTurnedB)}})}}},
      {"the caller's advance moves the next glyph",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 100, 50, {}, std::vector<int16_t>{6, 1}},
       {{0, TextRecord(3312, 100, 3, {{4, 4, Image(kTurnedA)}})},
        {0, TextRecord(3312, 106, 5, {{4, 4, Image(kTurnedB)}})}}},
      {"a glyph crossing row 800: columns 0..2 in band 0, 3..4 in band 1",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"B", 797, 50},
       {{0, TextRecord(3312, 797, 3, {{4, 4, Image(RowsOf(kTurnedB, 0, 3))}})},
        {1, TextRecord(3312, 800, 2, {{4, 4, Image(RowsOf(kTurnedB, 3, 5))}})}}},
      {"a glyph past the last band (rows 1600..2087) is cut at its bottom",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"B", 2085, 50},
       {{2, TextRecord(3312, 2085, 2, {{4, 4, Image(RowsOf(kTurnedB, 0, 2))}})}}},
      // Glyph rows 2 and 3 only: 2 columns ending at 3300 - 52 + 66.
      {"a window from row 52 turns glyph rows 2 and 3",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"A", 100, 50, {52, 2087, 0, 1621}},
       {{0, TextRecord(3312, 100, 3, {{2, 2, Image({"..", "#.", ".#"})}})}}},
      {"a blank glyph gives its rows with no ink",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"CA", 100, 50},
       {{0, TextRecord(3312, 100, 2, {{4, 4, Zeros(4, 2)}})},
        {0, TextRecord(3312, 102, 3, {{4, 4, Image(kTurnedA)}})}}},
      // Landscape 4-up, page 1536 x 1195 = the lying cell (14, 40, 1536,
      // 1195): (100, 50) is placed at (114, 90) and turned by the paper
      // width to column 2550 - 90 = 2460, row 114. The 4 rows take 1195 * 4
      // / 1195 = 4 columns, so x = 2456.
      {"landscape 4-up: placed in the lying cell, then turned",
       kLandscape4Exact,
       Scaler::kReal,
       SmallFont(),
       {"A", 100, 50},
       {{0, TextRecord(2456, 114, 3, {{4, 4, Image(kTurnedA)}})}}},
      {"landscape 4-up: the caller's advance, 6 * 1536 / 1536",
       kLandscape4Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 100, 50, {}, std::vector<int16_t>{6, 1}},
       {{0, TextRecord(2456, 114, 3, {{4, 4, Image(kTurnedA)}})},
        {0, TextRecord(2456, 120, 5, {{4, 4, Image(kTurnedB)}})}}},
  };
  Check(cases);
}

TEST_F(TextCellsTest, TurnedCellsShrinkEveryPiece) {
  // Portrait 6-up Letter cell 1 (1298, 10, 1205, 937): rows 330..346 take
  // 1205 * 16 / 3300 = 5 columns ending at 1205 * (3300 - 330) / 3300 +
  // 1298 = 1084 + 1298, so x = 2377; column 255 becomes row 10 + 255 * 937
  // / 2550 = 10 + 93; 8 glyph columns become 8 * 937 / 2550 = 2 rows, shrunk
  // from 2 * 2550 / 937 = 5 glyph columns.
  const std::vector<Case> cases = {
      {"portrait 6-up: a solid glyph shrinks to solid pixels",
       kPortrait6,
       Scaler::kReal,
       TallFont(),
       {"a", 255, 330},
       {{0, TextRecord(2377, 103, 2, {{5, 5, Filled(5, 2, 255)}})}}},
      {"portrait 6-up: the turned glyph columns 0..4 go to the scaler",
       kPortrait6,
       Scaler::kNoting,
       TallFont(),
       {"b", 255, 330},
       {{0, TextRecord(2377, 103, 2, {{5, 5, Filled(5, 2, kMarker)}})}},
       {{16, 5, 5, 2, Image(Turned(CountingRows(), 0, 5))}}},
      // 300 * 937 / 2550 = 110.2.
      {"portrait 6-up: the caller's advance shrinks by the cell's height",
       kPortrait6,
       Scaler::kReal,
       TallFont(),
       {"aa", 255, 330, {}, std::vector<int16_t>{300, 0}},
       {{0, TextRecord(2377, 103, 2, {{5, 5, Filled(5, 2, 255)}})},
        {0, TextRecord(2377, 213, 2, {{5, 5, Filled(5, 2, 255)}})}}},
      // 'c' is 2 columns: 2 * 937 / 2550 = 0 rows. 'a' starts where it would.
      {"a glyph shrinking to no rows records nothing and moves nothing",
       kPortrait6,
       Scaler::kReal,
       TallFont(),
       {"ca", 255, 330},
       {{0, TextRecord(2377, 103, 2, {{5, 5, Filled(5, 2, 255)}})}}},
      // Landscape 4-up Letter: (1685, 255) is placed at (14 + 1685 * 1536 /
      // 3300, 40 + 255 * 1195 / 2550) = (14 + 784, 40 + 119) and turned to
      // column 2550 - 159 = 2391, row 798. 16 rows take 1195 * 16 / 2550 = 7
      // columns: x = 2384. 8 glyph columns: 8 * 1195 / 2550 = 3 rows, 2 in
      // band 0 from 2 * 2550 / 1195 = 4 glyph columns, 1 in band 1 from
      // 2550 / 1195 = 2 more.
      {"landscape 4-up: a piece per band, each from its own glyph columns",
       kLandscape4,
       Scaler::kNoting,
       TallFont(),
       {"b", 1685, 255},
       {{0, TextRecord(2384, 798, 2, {{7, 7, Filled(7, 2, kMarker)}})},
        {1, TextRecord(2384, 800, 1, {{7, 7, Filled(7, 1, kMarker)}})}},
       {{16, 4, 7, 2, Image(Turned(CountingRows(), 0, 4))}, {16, 2, 7, 1, Image(Turned(CountingRows(), 4, 6))}}},
  };
  Check(cases);
}

// ---------------------------------------------------------------------------
// Without the scaling library the records keep their sizes and positions
// but no ink, also where nothing would be scaled.

TEST_F(TextCellsTest, WithoutTheScalingLibraryEveryPixelIsZero) {
  const std::vector<Case> cases = {
      {"upright, page = cell",
       kPortrait4Exact,
       Scaler::kMissing,
       SmallFont(),
       {"AB", 10, 20},
       {{0, TextRecord(50, 34, 4, {{3, 3, Zeros(3, 4)}, {5, 5, Zeros(5, 4)}})}}},
      {"upright, shrunk",
       kPortrait4,
       Scaler::kMissing,
       TallFont(),
       {"a", 1000, 100},
       {{0, TextRecord(508, 60, 7, {{3, 3, Zeros(3, 7)}})}}},
      {"turned, page = cell",
       kPortrait2Exact,
       Scaler::kMissing,
       SmallFont(),
       {"A", 100, 50},
       {{0, TextRecord(3312, 100, 3, {{4, 4, Zeros(4, 3)}})}}},
      {"turned, shrunk",
       kLandscape4,
       Scaler::kMissing,
       TallFont(),
       {"b", 1685, 255},
       {{0, TextRecord(2384, 798, 2, {{7, 7, Zeros(7, 2)}})}, {1, TextRecord(2384, 800, 1, {{7, 7, Zeros(7, 1)}})}}},
  };
  Check(cases);
}

// ---------------------------------------------------------------------------
// Runs with nothing to record still count as handled.

constexpr Layout kPortrait2{"portrait 2-up Letter", 1, 2, 1, 2550, 3300};

// Page extents far smaller than the cell enlarge the glyphs past the sheet:
// what is wider (upright) or whose rows run wider across the sheet (turned)
// than the sheet itself fits nowhere on it. An upright entry keeps its
// place with width 0 and no pixels; a turned run records nothing.
TEST_F(TextCellsTest, GlyphsScaledPastTheSheetFitNowhere) {
  constexpr Layout kNarrowPage{"portrait 4-up, a page 1 dot wide", 1, 4, 1, 1, 1536};
  constexpr Layout kShortPage{"portrait 2-up, a page 1 dot high", 1, 2, 1, 1621, 1};
  Check({
      // x 40 + 10 x 1195; every glyph 1195 times its width, past 2550.
      {"upright", kNarrowPage, Scaler::kReal, SmallFont(), {"AB", 10, 20},
       {{0, TextRecord(11990, 34, 4, {{0, 0, {}}, {0, 0, {}}})}}},
      // The run's 4 rows turn into 2087 x 4 sheet columns.
      {"turned", kShortPage, Scaler::kReal, SmallFont(), {"AB", 10, 0}, {}},
  });
}

TEST_F(TextCellsTest, RunsWithNothingToRecordAreHandled) {
  const std::vector<Case> cases = {
      {"rows 20..24 end at the window's top",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"A", 10, 20, {24, 1536}},
       {}},
      {"rows 20..24 start at the window's bottom",
       kPortrait4Exact,
       Scaler::kReal,
       SmallFont(),
       {"A", 10, 20, {0, 20}},
       {}},
      // 2 * 1536 / 3300 = 0 rows.
      {"upright: 2 visible rows shrink to none", kPortrait4, Scaler::kReal, SmallFont(), {"AB", 10, 20, {0, 22}}, {}},
      // Row 14 + 1530 = 1544 is in band 1 by its number, below its bottom 1536.
      {"upright: rows below the last band", kPortrait4Exact, Scaler::kReal, SmallFont(), {"AB", 10, 1530}, {}},
      // 2087 * 1 / 3300 = 0 columns.
      {"turned: 1 visible row shrinks to no column",
       kPortrait2,
       Scaler::kReal,
       SmallFont(),
       {"AB", 10, 20, {0, 21}},
       {}},
      {"turned: a start row below the last band's bottom",
       kPortrait2Exact,
       Scaler::kReal,
       SmallFont(),
       {"AB", 2090, 50},
       {}},
      {"turned: a start row in no band", kPortrait2Exact, Scaler::kReal, SmallFont(), {"AB", 3000, 50}, {}},
  };
  Check(cases);
}

}  // namespace
}  // namespace pelo
