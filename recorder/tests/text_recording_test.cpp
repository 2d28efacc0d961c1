// Text on sheets of one page: the glyph image operations, the font lookup,
// and the portrait and landscape records byte for byte, with a hand-made
// raster font whose glyphs make every cut and turn visible. Letter at 300
// dpi: bands of 800 rows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// An 8-bit image written as rows of '#' (255), '.' (0) or digits, top row
// first, turned into the stored form: rows padded to 4 bytes, bottom first.
Payload Image(const std::vector<std::string>& rowsTopDown) {
  const size_t width = rowsTopDown.empty() ? 0 : rowsTopDown[0].size();
  const size_t stride = (width + 3) / 4 * 4;
  Payload out;
  for (size_t k = rowsTopDown.size(); k-- > 0;) {
    for (size_t x = 0; x < stride; ++x) {
      out.push_back(x < width && rowsTopDown[k][x] == '#' ? 255 : 0);
    }
  }
  return out;
}

// The same, rows given in stored order (bottom row first).
Payload Stored(const std::vector<std::string>& rowsBottomUp) {
  return Image(std::vector<std::string>(rowsBottomUp.rbegin(), rowsBottomUp.rend()));
}

// The fixture font, characters 'A' to 'D', cells of 4 rows.
const FixtureGlyph kA{{"#.#",  //
                       ".#.",  //
                       "##.",  //
                       "..#"}};
const FixtureGlyph kB{{"#...#",  //
                       ".###.",  //
                       "#.#.#",  //
                       "....."}};
const FixtureGlyph kC{{"#........#",  //
                       ".#......#.",  //
                       "..#....#..",  //
                       "###..#..##"}};
const FixtureGlyph kD{{"##.....#",  //
                       "#.#.....",  //
                       "#..#....",  //
                       "#...####"}};
constexpr uint16_t kCell = 4;

RasterFontFixture Font() { return MakeRasterFont('A', {kA, kB, kC, kD}, kCell); }

// ---------------------------------------------------------------------------
// Glyph image operations.

TEST(GlyphOps, ExpandGlyphSpreadsColumnBitsIntoBottomUpRows) {
  const RasterFontFixture font = Font();
  const FontView view(font.block(), kCell);
  const Glyph c = view.GlyphAt(2);
  ASSERT_EQ(c.width, 10u);
  ASSERT_NE(c.bits, nullptr);
  Payload out(12 * 4, 0xEE);
  ExpandGlyph(c.bits, 10, 4, out.data());
  // Stride 12; the lowest row first; padding 0.
  const Payload expected = {
      255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0,  // "###..#..##"
      0,   0,   255, 0, 0, 0,   0, 255, 0, 0,   0, 0,  // "..#....#.."
      0,   255, 0,   0, 0, 0,   0, 0, 255, 0,   0, 0,  // ".#......#."
      255, 0,   0,   0, 0, 0,   0, 0, 0,   255, 0, 0,  // "#........#"
  };
  EXPECT_EQ(out, expected);
}

// A 5 x 3 image of distinct values, rows top down 1..5, 6..10, 11..15.
Payload Numbered() {
  return {11, 12, 13, 14, 15, 0, 0, 0,  //
          6,  7,  8,  9,  10, 0, 0, 0,  //
          1,  2,  3,  4,  5,  0, 0, 0};
}

TEST(GlyphOps, CropImageCopiesTheBlockBottomUpFromTheSkipOn) {
  // Rows 1..3, columns c + s .. c + n = 2..4 (half-open), to destination
  // columns 1..3; destination row 0 (the bottom) is source row 2.
  Payload dest(8, 0xEE);
  CropImage(Numbered().data(), 5, 3, {1, 1, 3, 2}, 4, dest.data(), 1);
  EXPECT_EQ(dest, (Payload{0xEE, 13, 14, 0xEE, 0xEE, 8, 9, 0xEE}));
}

TEST(GlyphOps, CropImageRefusesBlocksOutsideTheImage) {
  struct Case {
    const char* what;
    ImageBlock block;
  };
  const std::vector<Case> cases = {
      {"first column at the width", {5, 0, 0, 1}},
      {"first row at the height", {0, 3, 1, 0}},
      {"columns past the right edge", {3, 0, 3, 1}},
      {"rows past the bottom", {0, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    Payload dest(16, 0xEE);
    CropImage(Numbered().data(), 5, 3, c.block, 4, dest.data(), 0);
    EXPECT_EQ(dest, Payload(16, 0xEE)) << c.what;
  }
}

TEST(GlyphOps, RotateImageTurnsTheTopEdgeToTheRight) {
  // 3 x 2, rows top down "1 2 3" and "4 5 6": the left column (1 over 4)
  // becomes the top row "4 1", the right column the bottom row "6 3".
  const Payload source = {4, 5, 6, 0, 1, 2, 3, 0};
  Payload dest(12, 0xEE);
  RotateImage(source.data(), 3, 2, dest.data());
  EXPECT_EQ(dest, (Payload{6, 3, 0, 0, 5, 2, 0, 0, 4, 1, 0, 0}));
}

TEST(GlyphOps, CutsTakeTheirRowsAndColumnsFromTheGlyphBits) {
  const RasterFontFixture font = Font();
  const Glyph c = FontView(font.block(), kCell).GlyphAt(2);

  // Rows 1..3, copy width 9 from column 1: row 2's last ink (column 9) and
  // column 0 stay out.
  Payload rows(12 * 2, 0);
  GlyphRowsCut(c.bits, 10, 4, rows.data(), 1, 3, 9, 1);
  EXPECT_EQ(rows, Image({".#......#...",  //
                         "..#....#...."}));

  // Rows 0..2, columns 8..10, into a stride of 4.
  Payload block(4 * 2, 0);
  GlyphBlockCut(c.bits, 10, 4, block.data(), 0, 2, 8, 10);
  EXPECT_EQ(block, Image({".#",  //
                          "#."}));

  // Columns 0..2 of all rows, turned: 4 wide, 2 high; the top row is
  // column 0 read bottom up.
  Payload image(12 * 4);
  ExpandGlyph(c.bits, 10, 4, image.data());
  Payload turned(4 * 2, 0xEE);
  PieceRotate(image.data(), 10, 4, turned.data(), 0, 4, 0, 2);
  EXPECT_EQ(turned, Image({"#..#",  //
                           "#.#."}));
}

TEST(FontLookup, IndexesTheTableByCodeOrIndexWithinItsBounds) {
  RasterFontFixture font = Font();
  const FontView bytes(font.block(), kCell);
  const uint8_t text[] = {'A', 'D', '@', 'F'};
  EXPECT_EQ(bytes.IndexOf(text, 0), 0);
  EXPECT_EQ(bytes.IndexOf(text, 1), 3);
  EXPECT_EQ(bytes.IndexOf(text, 2), -1);
  EXPECT_EQ(bytes.GlyphAt(3).width, 8u);
  // Below the first character, and past the sentinel entry (index 4):
  // blank, no width.
  EXPECT_EQ(bytes.GlyphAt(-1).width, 0u);
  EXPECT_EQ(bytes.GlyphAt(-1).bits, nullptr);
  EXPECT_EQ(bytes.GlyphAt(5).width, 0u);
  EXPECT_EQ(bytes.GlyphAt(5).bits, nullptr);

  font.SetType(1);
  const FontView wide(font.block(), kCell);
  const uint8_t indices[] = {3, 0, 1, 0};
  EXPECT_EQ(wide.IndexOf(indices, 0), 3);
  EXPECT_EQ(wide.IndexOf(indices, 1), 1);
}

TEST(FontLookup, BitsPastTheFontsEndAreNeverUsed) {
  RasterFontFixture font = Font();
  const uint32_t size = static_cast<uint32_t>(font.file.size());
  // Glyph D's bits (one column of 4 bytes) end exactly at the file's end.
  font.SetEntry(3, 8, size - 4);
  EXPECT_NE(FontView(font.block(), kCell).GlyphAt(3).bits, nullptr);
  font.SetEntry(3, 8, size - 3);
  EXPECT_EQ(FontView(font.block(), kCell).GlyphAt(3).bits, nullptr);
  EXPECT_EQ(FontView(font.block(), kCell).GlyphAt(3).width, 8u);
  // A table entry past the end: the font claims more characters than it holds.
  font.block()[30] = 'Z';
  font.SetFileSize(66 + 82 + 6 * 4);
  EXPECT_EQ(FontView(font.block(), kCell).GlyphAt(4).width, 0u);
  EXPECT_EQ(FontView(font.block(), kCell).GlyphAt(3).width, 8u);
}

// ---------------------------------------------------------------------------
// Recording through the entry.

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

constexpr uint32_t kTextColour = 0x00112233;
constexpr uint32_t kBackColour = 0x00AABBCC;
constexpr int16_t kBkMode = 2;

struct Rect {
  int16_t left, top, right, bottom;
};
struct Window {
  uint16_t top = 0, bottom = 800, left = 0, right = 2550;
};

Payload RectBytes(const Rect& r) {
  Bytes b;
  b.u16(static_cast<uint16_t>(r.left)).u16(static_cast<uint16_t>(r.top));
  b.u16(static_cast<uint16_t>(r.right)).u16(static_cast<uint16_t>(r.bottom));
  return b.v;
}

struct Call {
  int16_t x = 100;
  int16_t y = 10;
  std::optional<Rect> clip;
  std::string text = "AB";
  std::vector<int16_t> widths;  // empty: none
  std::optional<Rect> opaque;
  int16_t options = 0;
  Window window;
  int16_t fontType = 0;  // nonzero: text holds 16-bit indices, one per char
};

class TextTest : public ::testing::Test {
 protected:
  void Start(bool landscape, uint16_t tiles = 1) {
    SettingsFields f;
    f.tileCount = tiles;
    if (tiles > 1) f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;  // tiles of the page's size
    if (landscape) {
      f.orientation = 2;
      f.pageWidth = 3300;
      f.pageHeight = 2550;
      f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;
    }
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake.platform);
  }

  int32_t Draw(const Call& c) {
    font = Font();
    font.SetType(c.fontType);
    Payload string;
    for (char ch : c.text) {
      if (c.fontType != 0) {
        string.push_back(static_cast<uint8_t>(ch - 'A'));
        string.push_back(0);
      } else {
        string.push_back(static_cast<uint8_t>(ch));
      }
    }
    Payload drawMode(32, 0);
    StoreI16(drawMode.data() + 2, kBkMode);
    StoreU32(drawMode.data() + 24, kBackColour);
    StoreU32(drawMode.data() + 28, kTextColour);
    const Payload xform = {kCell, 0};
    Payload widths;
    for (int16_t w : c.widths) {
      widths.push_back(static_cast<uint8_t>(w));
      widths.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    const Payload window = Bytes{}.u16(c.window.top).u16(c.window.bottom).u16(c.window.left).u16(c.window.right).v;
    const Payload clip = c.clip ? RectBytes(*c.clip) : Payload{};
    const Payload opaque = c.opaque ? RectBytes(*c.opaque) : Payload{};
    TextCall call;
    call.x = c.x;
    call.y = c.y;
    call.clipRect = c.clip ? clip.data() : nullptr;
    call.string = string.data();
    call.count = static_cast<int32_t>(c.text.size());
    call.fontInfo = font.block();
    call.drawMode = drawMode.data();
    call.textXform = xform.data();
    call.charWidths = c.widths.empty() ? nullptr : widths.data();
    call.opaqueRect = c.opaque ? opaque.data() : nullptr;
    call.options = c.options;
    call.bandWindow = window.data();
    return RecordExtTextOut(*started.job, call);
  }

  std::vector<Recorded> Records(int tile = 0) const {
    std::vector<Recorded> out;
    const Sheet& sheet = started.job->currentSheet(tile);
    for (size_t b = 0; b < sheet.bands.size(); ++b) {
      for (const DrawRecord& r : sheet.bands[b].records) {
        EXPECT_EQ(r.type, 84);
        out.push_back({b, Payload(r.payload.get(), r.payload.get() + r.length)});
      }
    }
    return out;
  }

  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
  RasterFontFixture font;
};

// ---------------------------------------------------------------------------
// Portrait.

struct Entry {
  uint32_t width;
  uint16_t advance;
  uint32_t rows;
  Payload pixels;
};

Payload BandText(int32_t x, int32_t top, int32_t rows, int16_t options, const std::vector<Entry>& entries,
                 std::optional<Rect> opaque = std::nullopt) {
  Bytes b;
  b.u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(top)).u32(static_cast<uint32_t>(entries.size()));
  b.u32(static_cast<uint32_t>(rows)).u32(kTextColour).u32(kBackColour).u16(kBkMode).u16(static_cast<uint16_t>(options));
  if (opaque) b.raw(RectBytes(*opaque));
  for (const Entry& e : entries) b.u32(e.width).u16(e.advance).u32(e.rows).raw(e.pixels);
  return b.zeros(4).v;
}

const Payload kImageA = Image(kA.rows);
const Payload kImageB = Image(kB.rows);

struct PortraitCase {
  const char* what;
  Call call;
  int32_t result;
  std::vector<Recorded> expected;
};

TEST_F(TextTest, PortraitRecordsOneRunPerBand) {
  const std::vector<PortraitCase> cases = {
      {"inside one band, the band window as clip",
       {},
       1,
       {{0, BandText(100, 10, 4, 0, {{3, 3, 4, kImageA}, {5, 5, 4, kImageB}})}}},
      {"rows across the band edge at 800: one record per band, each with its own rows",
       {.y = 798, .window = {0, 1600, 0, 2550}},
       1,
       {{0, BandText(100, 798, 2, 0, {{3, 3, 2, Image({"#.#", ".#."})}, {5, 5, 2, Image({"#...#", ".###."})}})},
        {1, BandText(100, 800, 2, 0, {{3, 3, 2, Image({"##.", "..#"})}, {5, 5, 2, Image({"#.#.#", "....."})}})}}},
      {"the piece starting at the window's bottom is left to the next window",
       {.y = 798, .clip = Rect{0, 0, 2550, 3300}},
       1,
       {{0, BandText(100, 798, 2, 0, {{3, 3, 2, Image({"#.#", ".#."})}, {5, 5, 2, Image({"#...#", ".###."})}})}}},
      {"clip rows cut the cells: rows 11..13",
       {.clip = Rect{0, 11, 2550, 13}},
       1,
       {{0, BandText(100, 11, 2, 0, {{3, 3, 2, Image({".#.", "##."})}, {5, 5, 2, Image({".###.", "#.#.#"})}})}}},
      {"starting left of the clip: the first visible character whole in width, trimmed to 0",
       {.clip = Rect{102, 0, 2550, 800}},
       1,
       {{0, BandText(100, 10, 4, 0, {{3, 3, 4, Image({"..#", "...", "...", "..#"})}, {5, 5, 4, kImageB}})}}},
      {"leading characters ending exactly at clip left: the next one starts the run, untrimmed",
       {.clip = Rect{103, 0, 2550, 800}},
       1,
       {{0, BandText(103, 10, 4, 0, {{5, 5, 4, kImageB}})}}},
      {"a character passing clip right is the last, cut to what stays inside",
       {.clip = Rect{0, 0, 106, 800}, .text = "ABA"},
       1,
       {{0, BandText(100, 10, 4, 0, {{3, 3, 4, kImageA}, {5, 5, 4, Image({"#....", ".##..", "#.#..", "....."})}})}}},
      {"given advances are stored and walk the left end",
       {.clip = Rect{104, 0, 2550, 800}, .text = "ABA", .widths = {4, 6, 2}},
       1,
       {{0, BandText(104, 10, 4, 0, {{5, 6, 4, kImageB}, {3, 2, 4, kImageA}})}}},
      {"options 2: the opaque rectangle",
       {.opaque = Rect{90, 5, 120, 20}, .options = 2},
       1,
       {{0, BandText(100, 10, 4, 2, {{3, 3, 4, kImageA}, {5, 5, 4, kImageB}}, Rect{90, 5, 120, 20})}}},
      {"options 2 without an opaque rectangle: the clip stands in",
       {.clip = Rect{0, 0, 2000, 700}, .options = 2},
       1,
       {{0, BandText(100, 10, 4, 2, {{3, 3, 4, kImageA}, {5, 5, 4, kImageB}}, Rect{0, 0, 2000, 700})}}},
      {"options 6 is not 2: no rectangle",
       {.opaque = Rect{90, 5, 120, 20}, .options = 6},
       1,
       {{0, BandText(100, 10, 4, 6, {{3, 3, 4, kImageA}, {5, 5, 4, kImageB}})}}},
      {"16-bit indices pick table entries directly",
       {.text = "DB", .fontType = 1},
       1,
       {{0, BandText(100, 10, 4, 0, {{8, 8, 4, Image(kD.rows)}, {5, 5, 4, kImageB}})}}},
      {"16-bit index 0 is the table's first glyph, and the count alone ends the string",
       {.text = "BAB", .fontType = 1},
       1,
       {{0, BandText(100, 10, 4, 0, {{5, 5, 4, kImageB}, {3, 3, 4, kImageA}, {5, 5, 4, kImageB}})}}},
  };
  for (const PortraitCase& c : cases) {
    Start(false);
    EXPECT_EQ(Draw(c.call), c.result) << c.what;
    EXPECT_EQ(Records(), c.expected) << c.what;
  }
}

TEST_F(TextTest, PortraitResultsWhenNothingIsRecorded) {
  struct Case {
    const char* what;
    Call call;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"cells wholly above the band window", {.y = -4}, 1},
      {"cells below the band window", {.y = 800}, 1},
      {"clip bottom above the run", {.clip = Rect{0, 0, 2550, 9}}, 0},
      {"clip top below the run", {.clip = Rect{0, 15, 2550, 800}}, 0},
      {"run starts right of the clip", {.clip = Rect{0, 0, 99, 800}}, 0},
      {"every character left of the clip", {.clip = Rect{108, 0, 2550, 800}}, 1},
      {"an empty string", {.text = ""}, 1},
      {"a clip turned inside out within the cells", {.clip = Rect{0, 13, 2550, 11}}, 1},
  };
  for (const Case& c : cases) {
    Start(false);
    EXPECT_EQ(Draw(c.call), c.result) << c.what;
    EXPECT_TRUE(Records().empty()) << c.what;
  }
}

TEST_F(TextTest, BadGlyphsAndStringsRecordBlanksAndReadNothingOutside) {
  // 'Z' lies past the table: an entry of width 0 without pixels; so does a
  // 16-bit index past the sentinel entry.
  Start(false);
  EXPECT_EQ(Draw({.text = "AZ"}), 1);
  EXPECT_EQ(Records(), (std::vector<Recorded>{{0, BandText(100, 10, 4, 0, {{3, 3, 4, kImageA}, {0, 0, 4, {}}})}}));

  Start(false);
  font = Font();
  font.SetType(1);
  const uint16_t indices[] = {3, 0, 9};  // D, A, then past the table
  Payload drawMode(32, 0);
  StoreI16(drawMode.data() + 2, kBkMode);
  StoreU32(drawMode.data() + 24, kBackColour);
  StoreU32(drawMode.data() + 28, kTextColour);
  const Payload xform = {kCell, 0};
  const Payload window = Bytes{}.u16(0).u16(800).u16(0).u16(2550).v;
  TextCall call;
  call.x = 100;
  call.y = 10;
  call.string = reinterpret_cast<const uint8_t*>(indices);
  call.count = 3;
  call.fontInfo = font.block();
  call.drawMode = drawMode.data();
  call.textXform = xform.data();
  call.bandWindow = window.data();
  ASSERT_EQ(RecordExtTextOut(*started.job, call), 1);
  EXPECT_EQ(Records(), (std::vector<Recorded>{
                           {0, BandText(100, 10, 4, 0, {{8, 8, 4, Image(kD.rows)}, {3, 3, 4, kImageA}, {0, 0, 4, {}}})}}));

  // A glyph of width 0 whose bits lie inside the font: no pixels, no read.
  Start(false);
  font.SetType(0);
  font.SetEntry(0, 0, font.BitsOffset(0));
  const uint8_t a[] = {'A'};
  call.string = a;
  call.count = 1;
  ASSERT_EQ(RecordExtTextOut(*started.job, call), 1);
  EXPECT_EQ(Records(), (std::vector<Recorded>{{0, BandText(100, 10, 4, 0, {{0, 0, 4, {}}})}}));

  // Missing blocks.
  call.fontInfo = nullptr;
  EXPECT_EQ(RecordExtTextOut(*started.job, call), 0);
}

// On a 2 x 2 poster the run is enlarged twice, glyphs and advances with it,
// and every tile it reaches records the part it shows from its own corner:
// "AB" at x 1270 runs from 2540 to 2556 on the enlarged page, across the
// seam at 2550.
TEST_F(TextTest, PortraitPosterEnlargesTheRunOntoEveryTileItReaches) {
  Start(false, 4);
  EXPECT_EQ(Draw({.x = 1270, .window = {0, 3300, 0, 2550}}), 1);
  const Payload a2 = Image({"##..##", "##..##", "..##..", "..##..", "####..", "####..", "....##", "....##"});
  const Payload bLeft = Image({"##........", "##........", "..##......", "..##......", "##........", "##........",
                               "..........", ".........."});
  const Payload bRight = Image({"........##", "........##", "....####..", "....####..", "....##..##", "....##..##",
                                "..........", ".........."});
  // Tile 1: A whole, B cut at the seam after 4 columns. Tile 2: B from 4
  // columns left of its corner, those columns blank.
  EXPECT_EQ(Records(0), (std::vector<Recorded>{{0, BandText(2540, 20, 8, 0, {{6, 6, 8, a2}, {10, 10, 8, bLeft}})}}));
  EXPECT_EQ(Records(1), (std::vector<Recorded>{{0, BandText(-4, 20, 8, 0, {{10, 10, 8, bRight}})}}));
  EXPECT_TRUE(Records(2).empty());
  EXPECT_TRUE(Records(3).empty());

  // Across the seam between the upper and the lower tiles: rows 1648 ..
  // 1652 enlarged are 3296 .. 3304, four rows on each side.
  Start(false, 4);
  EXPECT_EQ(Draw({.y = 1648, .text = "A", .window = {0, 3300, 0, 2550}}), 1);
  EXPECT_EQ(Records(0), (std::vector<Recorded>{{4, BandText(200, 3296, 4, 0, {{6, 6, 4, Image({"##..##", "##..##",
                                                                                               "..##..", "..##.."})}})}}));
  EXPECT_EQ(Records(2), (std::vector<Recorded>{{0, BandText(200, 0, 4, 0, {{6, 6, 4, Image({"####..", "####..",
                                                                                            "....##", "....##"})}})}}));
}

// ---------------------------------------------------------------------------
// Landscape: the sheet is 2550 wide without margins, so sheetX = 2550 - V1.

Payload Piece(int32_t sheetX, int32_t column, int32_t pieceColumns, int16_t options, int32_t visible,
              int32_t advance, const Payload& pixels, std::optional<std::array<int16_t, 4>> cell = std::nullopt) {
  Bytes b;
  b.u32(static_cast<uint32_t>(sheetX)).u32(static_cast<uint32_t>(column)).u32(1);
  b.u32(static_cast<uint32_t>(pieceColumns)).u32(kTextColour).u32(kBackColour).u16(kBkMode);
  b.u16(static_cast<uint16_t>(options));
  if (cell) {
    for (int16_t v : *cell) b.u16(static_cast<uint16_t>(v));
  }
  b.u32(static_cast<uint32_t>(visible)).u16(static_cast<uint16_t>(visible)).u32(static_cast<uint32_t>(advance));
  return b.raw(pixels).v;
}

// Glyph D's columns read bottom up (rows 3, 2, 1, 0), each a stored row of
// a turned piece; a piece of columns c..c2 stores column c2 - 1 first.
const std::vector<std::string> kDColumns = {
    "####",  // column 0
    "...#",  // 1
    "..#.",  // 2
    ".#..",  // 3
    "#...",  // 4
    "#...",  // 5
    "#...",  // 6
    "#..#",  // 7
};
Payload TurnedD(int from, int to) {
  Payload out;
  for (int col = to - 1; col >= from; --col) {
    for (char ch : kDColumns[static_cast<size_t>(col)]) out.push_back(ch == '#' ? 255 : 0);
  }
  return out;
}

struct LandscapeCase {
  const char* what;
  Call call;
  int32_t result;
  std::vector<Recorded> expected;
};

TEST_F(TextTest, LandscapeRecordsTurnedGlyphPieces) {
  const Window band0{0, 2550, 0, 800};
  const std::vector<LandscapeCase> cases = {
      {"width 8 reaching 3 past clip right: whole",
       {.clip = Rect{0, 0, 105, 2550}, .text = "D", .window = band0},
       1,
       {{0, Piece(2536, 100, 8, 0, 4, 8, TurnedD(0, 8))}}},
      {"width 8 reaching 5 past clip right: cut at it",
       {.clip = Rect{0, 0, 103, 2550}, .text = "D", .window = band0},
       1,
       {{0, Piece(2536, 100, 3, 0, 4, 3, TurnedD(0, 3))}}},
      {"across the band edge at 800: two pieces, each advancing its own columns",
       {.x = 796, .text = "D", .widths = {9}, .window = band0},
       1,
       {{0, Piece(2536, 796, 4, 0, 4, 4, TurnedD(0, 4))}, {1, Piece(2536, 800, 4, 0, 4, 4, TurnedD(4, 8))}}},
      {"left of the clip: the columns inside",
       {.clip = Rect{102, 0, 3300, 2550}, .text = "D", .window = band0},
       1,
       {{0, Piece(2536, 102, 6, 0, 4, 6, TurnedD(2, 8))}}},
      {"a whole glyph stores the given advance",
       {.text = "D", .widths = {11}, .window = band0},
       1,
       {{0, Piece(2536, 100, 8, 0, 4, 11, TurnedD(0, 8))}}},
      {"clip rows 11..13: two visible rows",
       {.clip = Rect{0, 11, 3300, 13}, .text = "D", .window = band0},
       1,
       {{0, Piece(2550 - 13, 100, 8, 0, 2, 8, Stored({"..", "..", "..", "..", "#.", ".#", "..", "##"}))}}},
      {"a window running past band 0 records nothing there",
       {.text = "D", .window = {0, 2550, 0, 1600}},
       1,
       {}},
      {"an advance carrying the run two bands on records in the band that holds it",
       {.text = "DD", .widths = {2000, 8}, .window = {0, 2550, 0, 2400}},
       1,
       {{2, Piece(2536, 2100, 8, 0, 4, 8, TurnedD(0, 8))}}},
  };
  for (const LandscapeCase& c : cases) {
    Start(true);
    EXPECT_EQ(Draw(c.call), c.result) << c.what;
    EXPECT_EQ(Records(), c.expected) << c.what;
  }
}

// Glyph D enlarged twice, turned: column i is D's column i / 2, each of its
// rows twice.
Payload TurnedD2(int from, int to) {
  Payload out;
  for (int col = to - 1; col >= from; --col) {
    for (char ch : kDColumns[static_cast<size_t>(col / 2)]) out.insert(out.end(), 2, ch == '#' ? 255 : 0);
  }
  return out;
}

// A landscape poster: D at x 1646 is enlarged to columns 3292 .. 3308,
// across the seam at 3300 between tiles 1 and 2. The window of page
// columns 1600 .. 2400 is two bands of the enlarged page; each tile records
// its half of the glyph, rows 20 .. 28 turned to sheet columns from 2522.
TEST_F(TextTest, LandscapePosterEnlargesGlyphsOntoEveryTileTheyReach) {
  Start(true, 4);
  EXPECT_EQ(Draw({.x = 1646, .text = "D", .window = {0, 2550, 1600, 2400}}), 1);
  EXPECT_EQ(Records(0), (std::vector<Recorded>{{4, Piece(2522, 3292, 8, 0, 8, 8, TurnedD2(0, 8))}}));
  EXPECT_EQ(Records(1), (std::vector<Recorded>{{0, Piece(2522, 0, 8, 0, 8, 8, TurnedD2(8, 16))}}));
  EXPECT_TRUE(Records(2).empty());
  EXPECT_TRUE(Records(3).empty());

  // Inside one tile, the window of page band 0 covers bands 0 and 1 of the
  // enlarged page: the glyph is recorded once, in the band that holds it.
  Start(true, 4);
  EXPECT_EQ(Draw({.x = 100, .text = "D", .window = {0, 2550, 0, 800}}), 1);
  EXPECT_EQ(Records(0), (std::vector<Recorded>{{0, Piece(2522, 200, 16, 0, 8, 16, TurnedD2(0, 16))}}));
}

TEST_F(TextTest, LandscapeOpaqueCellsFollowTheRun) {
  const Window band0{0, 2550, 0, 800};
  const Rect opaque{90, 5, 120, 20};
  // Cells: M - opaque top = 2545, M - opaque bottom = 2530 across; along
  // the run the first from opaque left, the middle ones from the last cell
  // end, the last to opaque right.
  Start(true);
  EXPECT_EQ(Draw({.text = "ADA", .opaque = opaque, .options = 2, .window = band0}), 1);
  const Payload turnedA = Stored({"#..#", ".##.", ".#.#"});  // A's columns 2, 1, 0 read bottom up
  EXPECT_EQ(Records(), (std::vector<Recorded>{
                           {0, Piece(2536, 100, 3, 2, 4, 3, turnedA, std::array<int16_t, 4>{2545, 90, 2530, 103})},
                           {0, Piece(2536, 103, 8, 2, 4, 8, TurnedD(0, 8), std::array<int16_t, 4>{2545, 103, 2530, 111})},
                           {0, Piece(2536, 111, 3, 2, 4, 3, turnedA, std::array<int16_t, 4>{2545, 111, 2530, 120})}}));

  // The first character outside the clip: the next cell starts at the
  // band window's left.
  Start(true);
  EXPECT_EQ(Draw({.clip = Rect{104, 0, 3300, 2550}, .text = "AD", .opaque = opaque, .options = 2, .window = {0, 2550, 30, 800}}),
            1);
  EXPECT_EQ(Records(), (std::vector<Recorded>{{0, Piece(2536, 104, 7, 2, 4, 7, TurnedD(1, 8),
                                                        std::array<int16_t, 4>{2545, 30, 2530, 120})}}));
}

TEST_F(TextTest, LandscapeResults) {
  struct Case {
    const char* what;
    Call call;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"clip bottom above the run", {.clip = Rect{0, 0, 3300, 9}}, 0},
      {"clip top below the run", {.clip = Rect{0, 15, 3300, 2550}}, 0},
      {"an empty string", {.text = ""}, 1},
      {"run starts right of the clip", {.clip = Rect{0, 0, 50, 2550}}, 0},
      {"a clip turned inside out within the cells", {.clip = Rect{0, 13, 3300, 11}}, 1},
  };
  for (const Case& c : cases) {
    Start(true);
    EXPECT_EQ(Draw(c.call), c.result) << c.what;
    EXPECT_TRUE(Records().empty()) << c.what;
  }
}

}  // namespace
}  // namespace pelo
