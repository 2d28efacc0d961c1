// Stretched images (StretchDIB32) recorded through the real scaling library:
// type-81 records byte for byte, with source and destination boxes of equal
// size wherever the library decides which source rows a piece needs; one
// page upright, mirrored, on a poster and in landscape; every several-pages
// arrangement; the caller's blocks the recorders write into; and bad input.
#include "recorder/image_recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "platform/recorder_platform.h"
#include "recorder/tests/dib_test_support.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::GreyRampDib;
using testing::MakeSettings;
using testing::Numbered;
using testing::NumberedColourDib;
using testing::SettingsFields;
using testing::TestDib;

using Pixels = std::vector<uint8_t>;
using Indices = std::vector<int32_t>;

// Any raster operation: the record carries it as passed.
constexpr uint32_t kRop = 0x00EE0086;
constexpr uint16_t kStretchedImage = 81;
constexpr size_t kHeaderSize = 24;

// first, first +- 1, ..., last.
Indices Seq(int32_t first, int32_t last) {
  Indices v;
  for (int32_t i = first;; i += first <= last ? 1 : -1) {
    v.push_back(i);
    if (i == last) break;
  }
  return v;
}

Indices Join(std::initializer_list<Indices> parts) {
  Indices v;
  for (const Indices& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The 3 bytes a test bitmap holds at column x of memory row r.
using PixelOf = std::function<Pixels(int32_t x, int32_t r)>;
const PixelOf kNumbered = [](int32_t x, int32_t r) { return Numbered(x, r); };
// GreyRampDib: palette entry 16 r + x, whose colour is that grey.
const PixelOf kGreyRamp = [](int32_t x, int32_t r) {
  const auto v = static_cast<uint8_t>(16 * r + x);
  return Pixels{v, v, v};
};

// Appends the pixels of one row and pads it with zeros to a multiple of 4 bytes.
template <typename Fn>
void AppendRow(Pixels& out, size_t count, Fn&& pixel) {
  const size_t start = out.size();
  for (size_t i = 0; i < count; ++i) {
    const Pixels p = pixel(i);
    out.insert(out.end(), p.begin(), p.end());
  }
  while ((out.size() - start) % 4 != 0) out.push_back(0);
}

// Upright pixels: one row per memory row listed (bottom row first), each
// holding columns x0 .. x0 + w - 1.
Pixels UprightRows(const PixelOf& px, int32_t x0, int32_t w, const Indices& rows) {
  Pixels out;
  for (const int32_t r : rows) {
    AppendRow(out, static_cast<size_t>(w), [&](size_t i) { return px(x0 + static_cast<int32_t>(i), r); });
  }
  return out;
}

// A quarter-turned image: one row per bitmap column listed (bottom row first
// on the sheet), each holding that column's pixels of the memory rows listed.
Pixels TurnedRows(const PixelOf& px, const Indices& columns, const Indices& rows) {
  Pixels out;
  for (const int32_t x : columns) AppendRow(out, rows.size(), [&](size_t i) { return px(x, rows[i]); });
  return out;
}

// A type-81 payload written out field by field; pixelBytes is the size of
// the pixels that follow.
Pixels StretchPayload(int16_t left, int16_t top, int16_t width, int16_t height, int16_t srcWidth, int16_t srcHeight,
                      const Pixels& pixels) {
  return Bytes()
      .u16(static_cast<uint16_t>(left))
      .u16(static_cast<uint16_t>(top))
      .u16(static_cast<uint16_t>(width))
      .u16(static_cast<uint16_t>(height))
      .u16(0)
      .u16(0)
      .u16(static_cast<uint16_t>(srcWidth))
      .u16(static_cast<uint16_t>(srcHeight))
      .u32(kRop)
      .u32(static_cast<uint32_t>(pixels.size()))
      .raw(pixels)
      .v;
}

// A ShortBox (x, y, width, height) or ShortRect (left, top, right, bottom).
Pixels Quad(int16_t a, int16_t b, int16_t c, int16_t d) {
  return Bytes().u16(static_cast<uint16_t>(a)).u16(static_cast<uint16_t>(b)).u16(static_cast<uint16_t>(c))
      .u16(static_cast<uint16_t>(d)).v;
}

// A record where it was appended: tile, band of the tile's open sheet, payload.
struct Rec {
  int tile = 0;
  size_t band = 0;
  Pixels payload;
};

std::string Describe(const std::vector<Rec>& recs) {
  std::ostringstream s;
  for (const Rec& r : recs) {
    s << "  tile " << r.tile << " band " << r.band << ":";
    if (r.payload.size() >= kHeaderSize) {
      for (size_t i = 0; i < 16; i += 2) s << ' ' << LoadI16(r.payload.data() + i);
      s << " rop " << std::hex << LoadU32(r.payload.data() + 16) << std::dec << " pixelBytes "
        << LoadU32(r.payload.data() + 20);
    }
    s << " (" << r.payload.size() << " bytes)\n";
  }
  return s.str();
}

// The blocks of one StretchDIB32 call, owned by the test like a caller's.
struct Blocks {
  TestDib dib;
  Pixels src, dst, clip;
  Pixels drawMode = Pixels(32, 0x5A);
  StretchDibCall call() {
    return {dst.data(), src.data(), dib.bits.data(), dib.header.data(), kRop, drawMode.data(), clip.data()};
  }
};

SettingsFields Portrait(uint16_t pagesPerSheet = 1, uint16_t tileCount = 1) {
  SettingsFields f;
  f.pagesPerSheet = pagesPerSheet;
  f.tileCount = tileCount;
  return f;
}

// Letter lying on its side; margins 5, 3, 5, 10 mm become 59, 35, 59, 118
// dots, so the printable page ends at x 3300 - 59 - 59 = 3182 and y 2550 -
// 35 - 118 = 2397, and a piece ending at page y b starts at sheet column
// 2550 - 118 - 35 - b = 2397 - b.
SettingsFields Landscape(uint16_t pagesPerSheet = 1, uint16_t tileCount = 1) {
  SettingsFields f = Portrait(pagesPerSheet, tileCount);
  f.orientation = 2;
  f.pageWidth = 3300;
  f.pageHeight = 2550;
  f.clipExtentY = 2550;
  return f;
}

class StretchImageTest : public ::testing::Test {
 protected:
  PrintJob& Start(const SettingsFields& f) {
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake.platform);
    EXPECT_TRUE(started.job);
    started.job->scaler = ScalerBinding(q455::DefaultRecorderPlatform().loader.LoadLibraryA(Q455_QUENPIX_LIBRARY));
    EXPECT_TRUE(started.job->scaler.loaded());
    return *started.job;
  }

  std::vector<Rec> Records() {
    std::vector<Rec> all;
    PrintJob& job = *started.job;
    for (int tile = 0; tile < job.tileCount(); ++tile) {
      const Sheet& sheet = job.currentSheet(tile);
      for (size_t b = 0; b < sheet.bands.size(); ++b) {
        for (const DrawRecord& r : sheet.bands[b].records) {
          EXPECT_EQ(r.type, kStretchedImage);
          all.push_back({tile, b, Pixels(r.payload.get(), r.payload.get() + r.length)});
        }
      }
    }
    return all;
  }

  // Every record of every tile, in tile, band and appending order.
  void ExpectRecords(const std::vector<Rec>& expected) {
    const std::vector<Rec> actual = Records();
    ASSERT_EQ(actual.size(), expected.size()) << "recorded:\n" << Describe(actual) << "expected:\n"
                                              << Describe(expected);
    for (size_t i = 0; i < actual.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      const Rec& a = actual[i];
      const Rec& e = expected[i];
      EXPECT_EQ(a.tile, e.tile);
      EXPECT_EQ(a.band, e.band);
      ASSERT_GE(a.payload.size(), kHeaderSize) << Describe({a});
      EXPECT_EQ(Pixels(a.payload.begin(), a.payload.begin() + kHeaderSize),
                Pixels(e.payload.begin(), e.payload.begin() + kHeaderSize))
          << "header: recorded\n" << Describe({a}) << "expected\n" << Describe({e});
      ASSERT_EQ(a.payload.size(), e.payload.size());
      for (size_t k = kHeaderSize; k < a.payload.size(); ++k) {
        ASSERT_EQ(a.payload[k], e.payload[k]) << "pixel byte " << k - kHeaderSize;
      }
    }
  }

  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
};

// ---------------------------------------------------------------------------
// One page per sheet, upright.

struct UprightCase {
  const char* what;
  TestDib dib;
  Pixels src, dst, clip;
  std::vector<Rec> records;
};

// The library maps the clip back onto the source box, rows in memory order
// (bottom row first); the recorder takes the columns itself, truncating; the
// pixels get the memory row below and the one above the region (the
// region's own first or last row again at the bitmap's edge).
TEST_F(StretchImageTest, OnePageRecordsTheSourcePartOfEachPieceWithItsNeighbourRows) {
  UprightCase cases[] = {
      // Rows of 6 pixels: 18 bytes, stride 20. The clip is the whole page;
      // only the part the image covers is recorded.
      {"whole image at its own size",
       NumberedColourDib(6, 4),
       Quad(0, 0, 6, 4),
       Quad(100, 200, 6, 4),
       Quad(0, 0, 2550, 3300),
       {{0, 0, StretchPayload(100, 200, 6, 4, 6, 4, UprightRows(kNumbered, 0, 6, {0, 0, 1, 2, 3, 3}))}}},
      // Source box columns 1..4, memory rows 1..2. Clip columns 101..103 are
      // source columns 2..3; clip row 200 is the box's top row, memory row 2.
      {"part of a source box",
       NumberedColourDib(6, 4),
       Quad(1, 1, 4, 2),
       Quad(100, 200, 4, 2),
       Quad(101, 200, 103, 201),
       {{0, 0, StretchPayload(101, 200, 2, 1, 2, 1, UprightRows(kNumbered, 2, 2, {1, 2, 3}))}}},
      // Twice as wide: columns 3 * 6 / 12 = 1 to 5 * 6 / 12 = 2 (truncated,
      // where the library would round the right edge up to 3). Rows 201..203
      // of a 4-row box are displayed rows 1..2, memory rows 1..2.
      {"widened, columns truncated",
       NumberedColourDib(6, 4),
       Quad(0, 0, 6, 4),
       Quad(100, 200, 12, 4),
       Quad(103, 201, 105, 203),
       {{0, 0, StretchPayload(103, 201, 2, 2, 1, 2, UprightRows(kNumbered, 1, 1, {0, 1, 2, 3}))}}},
      // Rows 795..805 cross the band boundary at 800: rows 795..800 are the
      // top half (memory rows 5..9), 800..805 the bottom half (0..4).
      {"across a band boundary",
       NumberedColourDib(6, 10),
       Quad(0, 0, 6, 10),
       Quad(100, 795, 6, 10),
       Quad(0, 0, 2550, 3300),
       {{0, 0, StretchPayload(100, 795, 6, 5, 6, 5, UprightRows(kNumbered, 0, 6, {4, 5, 6, 7, 8, 9, 9}))},
        {0, 1, StretchPayload(100, 800, 6, 5, 6, 5, UprightRows(kNumbered, 0, 6, {0, 0, 1, 2, 3, 4, 5}))}}},
  };
  for (UprightCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrintJob& job = Start(Portrait());
    Blocks b{c.dib, c.src, c.dst, c.clip};
    ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
    ExpectRecords(c.records);
    EXPECT_EQ(b.dst, c.dst) << "an upright destination box is left as it is";
    EXPECT_EQ(b.clip, c.clip) << "so is the clip rectangle";
    EXPECT_EQ(b.src, c.src);
  }
}

// A clip without rows gives the library nothing to map: the source row
// above (in memory order, below) is recorded instead, or row 0 when the box
// starts there.
TEST_F(StretchImageTest, PieceWithoutSourceRowsRecordsOneRow) {
  struct Case {
    const char* what;
    Pixels src;
    Indices rows;  // neighbour below, the row, neighbour above
  } cases[] = {
      {"box from memory row 5: row 4", Quad(0, 5, 6, 3), {3, 4, 5}},
      {"box from memory row 0: row 0", Quad(0, 0, 6, 3), {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintJob& job = Start(Portrait());
    Blocks b{NumberedColourDib(6, 8), c.src, Quad(100, 200, 6, 3), Quad(100, 201, 106, 201)};
    ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
    ExpectRecords({{0, 0, StretchPayload(100, 201, 6, 0, 6, 1, UprightRows(kNumbered, 0, 6, c.rows))}});
  }
}

// A negative destination height draws the image upside down onto the same
// rectangle: a 24-bit bitmap's rows are read mirrored; a palette bitmap's
// are not.
TEST_F(StretchImageTest, NegativeHeightMirrorsTwentyFourBitRowsOnly) {
  struct Case {
    const char* what;
    TestDib dib;
    const PixelOf& px;
    Indices mirroredRows;
  } cases[] = {
      // Clip rows 210..213 are displayed rows 10..12: memory rows 87..89 of
      // the upright image, 12..10 of the mirrored one, which shows memory
      // row 0 at the top.
      {"24 bits", NumberedColourDib(4, 100), kNumbered, {13, 12, 11, 10, 9}},
      {"8-bit palette", GreyRampDib(4, 100), kGreyRamp, {86, 87, 88, 89, 90}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pixels clip = Quad(100, 210, 104, 213);
    PrintJob& job = Start(Portrait());
    Blocks upright{c.dib, Quad(0, 0, 4, 100), Quad(100, 200, 4, 100), clip};
    ASSERT_EQ(RecordStretchDIB(job, upright.call()), 1);
    ExpectRecords({{0, 0, StretchPayload(100, 210, 4, 3, 4, 3, UprightRows(c.px, 0, 4, {86, 87, 88, 89, 90}))}});

    PrintJob& again = Start(Portrait());
    Blocks mirrored{c.dib, Quad(0, 0, 4, 100), Quad(100, 300, 4, -100), clip};
    ASSERT_EQ(RecordStretchDIB(again, mirrored.call()), 1);
    EXPECT_EQ(mirrored.dst, Quad(100, 200, 4, 100)) << "the caller's box is made upright";
    ExpectRecords({{0, 0, StretchPayload(100, 210, 4, 3, 4, 3, UprightRows(c.px, 0, 4, c.mirroredRows))}});
  }
}

// A mirrored source box that does not start at row 0 is mirrored within
// itself. Box rows 4 .. 9 of a 4 x 10 bitmap, destination height -6: the
// destination's top three rows show the box's bottom rows, memory rows 4,
// 5 and 6 (stored bottom row first: 6, 5, 4), with the neighbour rows 7
// below and 4 again above; no row outside the box is read.
TEST_F(StretchImageTest, MirroredSourceBoxIsMirroredWithinItself) {
  PrintJob& job = Start(Portrait());
  Blocks b{NumberedColourDib(4, 10), Quad(0, 4, 4, 6), Quad(100, 306, 4, -6), Quad(100, 300, 104, 303)};
  ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
  EXPECT_EQ(b.dst, Quad(100, 300, 4, 6));
  ExpectRecords({{0, 0, StretchPayload(100, 300, 4, 3, 4, 3, UprightRows(kNumbered, 0, 4, {7, 6, 5, 4, 4}))}});
}

// Poster of 2 x 2 sheets: the page doubles to 5100 x 6600 and each tile
// shows a page-sized quarter of it. The image (1270, 1599) 10 x 52 becomes
// (2540, 3198) 20 x 104, as large as its source, and covers the corner where
// the four tiles meet: tiles 1 and 2 show its rows 3198..3300 (bands 3 and
// 4 of their sheets), tiles 3 and 4 its rows 3300..3302 (band 0). Each
// piece is in its tile's own coordinates.
// Without margins a poster's tiles are as large as the page; the pieces'
// places below are worked out for tiles of 2550 x 3300 (3300 x 2550 in
// landscape).
SettingsFields WithoutMargins(SettingsFields f) {
  f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;
  return f;
}

TEST_F(StretchImageTest, PosterPiecesGoToEveryTileTheyTouchOnePerBand) {
  PrintJob& job = Start(WithoutMargins(Portrait(1, 4)));
  Blocks b{NumberedColourDib(20, 104), Quad(0, 0, 20, 104), Quad(1270, 1599, 10, 52), Quad(0, 0, 2550, 3300)};
  ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
  // Displayed rows 0..2 are memory rows 102..103, rows 2..102 memory rows
  // 2..101, rows 102..104 memory rows 0..1. Rows of 10 pixels: stride 32.
  const Indices top = {101, 102, 103, 103}, middle = Join({{1}, Seq(2, 101), {102}}), bottom = {0, 0, 1, 2};
  ExpectRecords({
      {0, 3, StretchPayload(2540, 3198, 10, 2, 10, 2, UprightRows(kNumbered, 0, 10, top))},
      {0, 4, StretchPayload(2540, 3200, 10, 100, 10, 100, UprightRows(kNumbered, 0, 10, middle))},
      {1, 3, StretchPayload(0, 3198, 10, 2, 10, 2, UprightRows(kNumbered, 10, 10, top))},
      {1, 4, StretchPayload(0, 3200, 10, 100, 10, 100, UprightRows(kNumbered, 10, 10, middle))},
      {2, 0, StretchPayload(2540, 0, 10, 2, 10, 2, UprightRows(kNumbered, 0, 10, bottom))},
      {3, 0, StretchPayload(0, 0, 10, 2, 10, 2, UprightRows(kNumbered, 10, 10, bottom))},
  });
}

// ---------------------------------------------------------------------------
// One page per sheet, landscape: page x runs down the sheet, so bands are
// cut along x, and the source part is turned a quarter with a neighbour
// column (the column left of the region, or its first column again).

struct LandscapeCase {
  const char* what;
  TestDib dib;
  Pixels src, dst, clip;
  Pixels dstAfter, clipAfter;
  std::vector<Rec> records;
};

TEST_F(StretchImageTest, LandscapePiecesAreTurnedWithTheirNeighbourColumn) {
  const Pixels page = Quad(0, 0, 3300, 2550), printable = Quad(0, 0, 3182, 2397);
  LandscapeCase cases[] = {
      // Page rows 100..103 are the 3 source rows, top (memory row 2) first;
      // turned, each sheet row holds one source column, rightmost first,
      // from memory row 0 on the left. 3 pixels per row: stride 12.
      {"whole image",
       NumberedColourDib(5, 3),
       Quad(0, 0, 5, 3),
       Quad(700, 100, 5, 3),
       page,
       Quad(700, 100, 5, 3),
       printable,
       {{0, 0, StretchPayload(2397 - 103, 700, 3, 5, 3, 5, TurnedRows(kNumbered, {4, 3, 2, 1, 0, 0}, {0, 1, 2}))}}},
      // Source box columns 1..4, memory rows 1..3 (row 3 on top). Clip
      // columns 701..704 are source columns 2..4, clip rows 101..103 the
      // box's rows 1..2 from the top: memory rows 2 and 1.
      {"part of a source box",
       NumberedColourDib(6, 5),
       Quad(1, 1, 4, 3),
       Quad(700, 100, 4, 3),
       Quad(701, 101, 704, 103),
       Quad(700, 100, 4, 3),
       Quad(701, 101, 704, 103),
       {{0, 0, StretchPayload(2397 - 103, 701, 2, 3, 2, 3, TurnedRows(kNumbered, {4, 3, 2, 1}, {1, 2}))}}},
      // Mirrored: memory row 0 is on top, so the left sheet column is row 2.
      {"mirrored 24 bits",
       NumberedColourDib(5, 3),
       Quad(0, 0, 5, 3),
       Quad(700, 103, 5, -3),
       page,
       Quad(700, 100, 5, 3),
       printable,
       {{0, 0, StretchPayload(2397 - 103, 700, 3, 5, 3, 5, TurnedRows(kNumbered, {4, 3, 2, 1, 0, 0}, {2, 1, 0}))}}},
      // Mirrored and cut by the clip to page rows 101..102: the mirrored
      // image shows memory rows 1 and 2 there, not the rows an upright
      // image shows (1 and 0).
      {"mirrored 24 bits, clip rows 101..103",
       NumberedColourDib(5, 3),
       Quad(0, 0, 5, 3),
       Quad(700, 103, 5, -3),
       Quad(700, 101, 705, 103),
       Quad(700, 100, 5, 3),
       Quad(700, 101, 705, 103),
       {{0, 0, StretchPayload(2397 - 103, 700, 2, 5, 2, 5, TurnedRows(kNumbered, {4, 3, 2, 1, 0, 0}, {2, 1}))}}},
      // Page columns 795..805 cross the band boundary at sheet row 800.
      {"across a band boundary",
       NumberedColourDib(10, 2),
       Quad(0, 0, 10, 2),
       Quad(795, 100, 10, 2),
       page,
       Quad(795, 100, 10, 2),
       printable,
       {{0, 0, StretchPayload(2397 - 102, 795, 2, 5, 2, 5, TurnedRows(kNumbered, {4, 3, 2, 1, 0, 0}, {0, 1}))},
        {0, 1, StretchPayload(2397 - 102, 800, 2, 5, 2, 5, TurnedRows(kNumbered, {9, 8, 7, 6, 5, 4}, {0, 1}))}}},
  };
  for (LandscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    PrintJob& job = Start(Landscape());
    Blocks b{c.dib, c.src, c.dst, c.clip};
    ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
    EXPECT_EQ(b.clip, c.clipAfter) << "the caller's clip is limited to the printable page";
    EXPECT_EQ(b.dst, c.dstAfter);
    ExpectRecords(c.records);
  }
}

// Landscape poster: the page doubles to 6600 x 5100. The image (1645, 1300)
// 20 x 6 after doubling (3290, 2600), as large as its source, lies on the
// lower tiles 3 and 4 on both sides of x 3300. The clip from page row 1301
// (2602 doubled) leaves its rows 2..6, memory rows 3..0. Each tile's piece
// takes the source rows of its own place on the enlarged page.
TEST_F(StretchImageTest, LandscapePosterPiecesReadTheRowsOfTheirOwnTile) {
  PrintJob& job = Start(WithoutMargins(Landscape(1, 4)));
  Blocks b{NumberedColourDib(20, 6), Quad(0, 0, 20, 6), Quad(1645, 1300, 10, 3), Quad(0, 1301, 3300, 2550)};
  ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
  EXPECT_EQ(b.clip, Quad(0, 1301, 3300, 2550));
  // Tile rows 52..56; 10 columns each side, turned into 11 sheet rows of 4
  // pixels (stride 12). Tile 3's piece is in its last band (x 3290..3300).
  ExpectRecords({
      {2, 4, StretchPayload(2550 - 56, 3290, 4, 10, 4, 10, TurnedRows(kNumbered, Join({Seq(9, 0), {0}}), Seq(0, 3)))},
      {3, 0, StretchPayload(2550 - 56, 0, 4, 10, 4, 10, TurnedRows(kNumbered, Join({Seq(19, 10), {9}}), Seq(0, 3)))},
  });
}

// ---------------------------------------------------------------------------
// Several pages per sheet (Letter, 300 dpi). The source box is chosen as
// large as the placed destination box, so the library maps clip rows and
// columns one to one.

struct SeveralCase {
  const char* name;
  uint16_t orientation, pagesPerSheet, cellIndex;
  int32_t dibWidth, dibHeight;
  Pixels src, dst, clip;
  Pixels srcAfter, dstAfter, clipAfter;
  std::vector<Rec> records;
};

void PrintTo(const SeveralCase& c, std::ostream* os) { *os << c.name; }

class SeveralPages : public StretchImageTest, public ::testing::WithParamInterface<SeveralCase> {};

TEST_P(SeveralPages, PlacesTheImageInTheCellAndRecordsEachBandSegment) {
  const SeveralCase& c = GetParam();
  PrintJob& job = Start(c.orientation == 1 ? Portrait(c.pagesPerSheet) : Landscape(c.pagesPerSheet));
  for (int i = 1; i < c.cellIndex; ++i) OnePageDump(job);
  Blocks b{NumberedColourDib(c.dibWidth, c.dibHeight), c.src, c.dst, c.clip};
  ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
  EXPECT_EQ(b.dst, c.dstAfter) << "destination box";
  EXPECT_EQ(b.clip, c.clipAfter) << "clip rectangle";
  EXPECT_EQ(b.src, c.srcAfter) << "source box";
  ExpectRecords(c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Arrangements, SeveralPages,
    ::testing::Values(
        // Portrait 2-up, cell 1 (66, 0, 2087 x 1621), pages turned. Box
        // (500, 1000, 10, 20) turns to (2280, 500, 20, 10) and lands at (66 +
        // 2087 * 2280 / 3300, 1621 * 500 / 2550) = (1507, 317), 13 x 7 (sizes
        // rounded up). Clip (502, 1000, 510, 1015) turns to (2285, 502, 2300,
        // 510): (1511, 319), right 1511 + 10 cut to the box's 1520, bottom
        // 319 + 6 cut to 324. The source box (0, 0, 7, 13) turns by the
        // bitmap's height to (0, 0, 13, 7). The library gives columns 4..13
        // and memory-order rows 0..5 of the turned box: bitmap columns 7 - 5
        // = 2..6 (neighbour column 1) of memory rows 4..12 (the turned x
        // runs along the memory rows: the clip leaves out the bitmap's bottom
        // rows, memory rows 0..3); turned, sheet row j holds column 6 - j,
        // neighbour last; stride 4 * ceil(27 / 4) = 28.
        SeveralCase{"portrait2", 1, 2, 1, 7, 13,
                    Quad(0, 0, 7, 13), Quad(500, 1000, 10, 20), Quad(502, 1000, 510, 1015),
                    Quad(0, 0, 13, 7), Quad(1507, 317, 13, 7), Quad(1511, 319, 1520, 324),
                    {{0, 0, StretchPayload(1511, 319, 9, 5, 9, 5, TurnedRows(kNumbered, Seq(6, 1), Seq(4, 12)))}}},
        // Portrait 4-up, cell 1 (40, 14, 1195 x 1536), not turned. Box (1000,
        // 1683, 10, 10) lands at (40 + 468, 14 + 783) = (508, 797), 5 x 5;
        // clip (1000, 1683, 1020, 1693) at (508, 797), right 508 + 10 cut to
        // 513, bottom 802. Rows 797..800 (band 0) are memory rows 2..4, rows
        // 800..802 (band 1) rows 0..1; the neighbour row below and the region
        // are recorded. The clip's top advances to the second band's top.
        SeveralCase{"portrait4", 1, 4, 1, 5, 5,
                    Quad(0, 0, 5, 5), Quad(1000, 1683, 10, 10), Quad(1000, 1683, 1020, 1693),
                    Quad(0, 0, 5, 5), Quad(508, 797, 5, 5), Quad(508, 800, 513, 802),
                    {{0, 0, StretchPayload(508, 797, 5, 3, 5, 3, UprightRows(kNumbered, 0, 5, {1, 2, 3, 4}))},
                     {0, 1, StretchPayload(508, 800, 5, 2, 5, 2, UprightRows(kNumbered, 0, 5, {0, 0, 1}))}}},
        // Portrait 6-up, cell 5 (47, 1154, 1205 x 937). Box turned as for
        // 2-up, at (47 + 832, 1154 + 183) = (879, 1337), 8 x 4, in band 1;
        // the clip is the box. Source box (0, 0, 4, 8) turns to (0, 0, 8, 4);
        // all of it: columns 0..3 (neighbour: column 0 again), rows 7..0.
        SeveralCase{"portrait6", 1, 6, 5, 4, 8,
                    Quad(0, 0, 4, 8), Quad(500, 1000, 10, 20), Quad(500, 1000, 510, 1020),
                    Quad(0, 0, 8, 4), Quad(879, 1337, 8, 4), Quad(879, 1337, 887, 1341),
                    {{0, 1, StretchPayload(879, 1337, 8, 4, 8, 4, TurnedRows(kNumbered, {3, 2, 1, 0, 0}, Seq(0, 7)))}}},
        // Landscape 2-up, cell 1 (66, 0, 2087 x 1621), not turned, page 3300
        // x 2550. Box (1000, 500, 10, 10) at (66 + 632, 317), 7 x 7; clip
        // (1000, 502, 1010, 512) at (698, 319), right 705, bottom 326 cut to
        // 324: the box's rows 2..7, memory rows 0..4.
        SeveralCase{"landscape2", 2, 2, 1, 7, 7,
                    Quad(0, 0, 7, 7), Quad(1000, 500, 10, 10), Quad(1000, 502, 1010, 512),
                    Quad(0, 0, 7, 7), Quad(698, 317, 7, 7), Quad(698, 319, 705, 324),
                    {{0, 0, StretchPayload(698, 319, 7, 5, 7, 5, UprightRows(kNumbered, 0, 7, {0, 0, 1, 2, 3, 4}))}}},
        // Landscape 4-up, cell 1 (14, 40, 1536 x 1195) on the lying sheet.
        // Box (1000, 500, 20, 10) placed at (479, 274), 10 x 5, turned by the
        // paper width: (2550 - 5 - 274, 479) = (2271, 479), 5 x 10. Clip
        // (1000, 502, 1014, 510) placed (479, 275, 486, 279), turned (2271,
        // 479, 2275, 486). Source box (0, 0, 10, 5) turned (0, 0, 5, 10); the
        // library gives columns 0..4 and rows 3..10: bitmap columns 10 - 10 =
        // 0..6 of memory rows 0..3 (the clip leaves out the page's top rows,
        // the bitmap's top memory row 4). The caller's blocks are left as
        // they were.
        SeveralCase{"landscape4", 2, 4, 1, 10, 5,
                    Quad(0, 0, 10, 5), Quad(1000, 500, 20, 10), Quad(1000, 502, 1014, 510),
                    Quad(0, 0, 10, 5), Quad(1000, 500, 20, 10), Quad(1000, 502, 1014, 510),
                    {{0, 0, StretchPayload(2271, 479, 4, 7, 4, 7,
                                           TurnedRows(kNumbered, {6, 5, 4, 3, 2, 1, 0, 0}, {0, 1, 2, 3}))}}},
        // Landscape 6-up, cell 4 (1298, 1154, 1205 x 937). Box (1000, 500,
        // 10, 10) at (1298 + 365, 1154 + 183) = (1663, 1337), 4 x 4; clip
        // (1003, 500, 1010, 510) at (1664, 1337), right 1667, bottom 1341:
        // source columns 1..3, all rows.
        SeveralCase{"landscape6", 2, 6, 4, 4, 4,
                    Quad(0, 0, 4, 4), Quad(1000, 500, 10, 10), Quad(1003, 500, 1010, 510),
                    Quad(0, 0, 4, 4), Quad(1663, 1337, 4, 4), Quad(1664, 1337, 1667, 1341),
                    {{0, 1, StretchPayload(1664, 1337, 3, 4, 3, 4, UprightRows(kNumbered, 1, 3, {0, 0, 1, 2, 3}))}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Portrait 4-up: box (1000, 2000, 10, 10) at (508, 944), 5 x 5 in band 1;
// clip (1000, 1000, 1010, 2010) at (508, 479), bottom cut to 949. The clip
// reaches above the box, so its top is limited to the box's (944): the walk
// starts in band 1 with the image instead of ending on an empty segment.
TEST_F(StretchImageTest, SeveralPagesLimitTheClipToThePlacedBox) {
  PrintJob& job = Start(Portrait(4));
  Blocks b{NumberedColourDib(5, 5), Quad(0, 0, 5, 5), Quad(1000, 2000, 10, 10), Quad(1000, 1000, 1010, 2010)};
  EXPECT_EQ(RecordStretchDIB(job, b.call()), 1);
  EXPECT_EQ(b.dst, Quad(508, 944, 5, 5));
  EXPECT_EQ(b.clip, Quad(508, 944, 513, 949));
  ExpectRecords({{0, 1, StretchPayload(508, 944, 5, 5, 5, 5, UprightRows(kNumbered, 0, 5, {0, 0, 1, 2, 3, 4}))}});
}

// With several pages per sheet a negative height does not mirror, but the
// box still lies above its corner: the same record as the upright box. (Read
// as an upright box of negative height, it lost the image.)
TEST_F(StretchImageTest, SeveralPagesPlaceABoxOfNegativeHeightAboveItsCorner) {
  PrintJob& job = Start(Portrait(4));
  Blocks b{NumberedColourDib(5, 5), Quad(0, 0, 5, 5), Quad(1000, 2010, 10, -10), Quad(1000, 1000, 1010, 2010)};
  EXPECT_EQ(RecordStretchDIB(job, b.call()), 1);
  EXPECT_EQ(b.dst, Quad(508, 944, 5, 5));
  ExpectRecords({{0, 1, StretchPayload(508, 944, 5, 5, 5, 5, UprightRows(kNumbered, 0, 5, {0, 0, 1, 2, 3, 4}))}});
}

// A clip without width: the library finds no source columns, and the zero
// stride ends the call with 1 before anything is recorded.
TEST_F(StretchImageTest, SeveralPagesEndAtASegmentWithoutSourceColumns) {
  PrintJob& job = Start(Portrait(4));
  Blocks b{NumberedColourDib(5, 5), Quad(0, 0, 5, 5), Quad(1000, 2000, 10, 10), Quad(1004, 2000, 1004, 2010)};
  EXPECT_EQ(RecordStretchDIB(job, b.call()), 1);
  ExpectRecords({});
}

TEST_F(StretchImageTest, SeveralPagesWithoutALayoutRecordNothing) {
  PrintJob& job = Start(Portrait(2));
  job.settings.SetU16(settings_offset::kPagesPerSheet, 3);
  Blocks b{NumberedColourDib(5, 5), Quad(0, 0, 5, 5), Quad(100, 100, 5, 5), Quad(0, 0, 2550, 3300)};
  EXPECT_EQ(RecordStretchDIB(job, b.call()), 1);
  ExpectRecords({});
  EXPECT_EQ(b.dst, Quad(100, 100, 5, 5));
  EXPECT_EQ(b.clip, Quad(0, 0, 2550, 3300));
}

// Portrait 2-up, cell 2 (66, 1687, 2087 x 1621) reaches below the sheet's
// last row 3300. Box (2530, 1000, 10, 20) lands at (1507, 1687 + 1608) =
// (1507, 3295), 13 x 7; the walk records rows 3295..3300 in the last band,
// cuts the segment at the band's bottom and moves the clip's top there.
TEST_F(StretchImageTest, ClipTopMovesToTheBottomOfTheLastBandCut) {
  PrintJob& job = Start(Portrait(2));
  OnePageDump(job);
  Blocks b{NumberedColourDib(7, 13), Quad(0, 0, 7, 13), Quad(2530, 1000, 10, 20), Quad(2530, 1000, 2540, 1020)};
  ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
  // Rows 3295..3300 are the box's rows 0..5 of 7 (memory-order rows 2..7 of
  // the turned box): bitmap columns 0..4 of all 13 rows.
  ExpectRecords({{0, 4, StretchPayload(1507, 3295, 13, 5, 13, 5,
                                       TurnedRows(kNumbered, {4, 3, 2, 1, 0, 0}, Seq(0, 12)))}});
  EXPECT_EQ(b.clip, Quad(1507, 3300, 1520, 3302));
}

// The turned recorders read a monochrome bitmap's colours without touching
// the caller's DrawMode.
TEST_F(StretchImageTest, TurnedSeveralPagesLeaveTheDrawModeAlone) {
  PrintJob& job = Start(Portrait(2));
  // Entry 0 (1, 2, 3) is not white; columns 4..6 of every row are set.
  TestDib mono(7, 13, 1, {1, 2, 3, 0, 4, 5, 6, 0});
  for (int32_t r = 0; r < 13; ++r) mono.Row(r)[0] = 0x0E;
  Blocks b{mono, Quad(0, 0, 7, 13), Quad(500, 1000, 10, 20), Quad(502, 1000, 510, 1015)};
  const Pixels drawMode = b.drawMode;
  ASSERT_EQ(RecordStretchDIB(job, b.call()), 1);
  EXPECT_EQ(b.drawMode, drawMode);
  const PixelOf px = [](int32_t x, int32_t) { return x >= 4 ? Pixels{4, 5, 6} : Pixels{1, 2, 3}; };
  ExpectRecords({{0, 0, StretchPayload(1511, 319, 9, 5, 9, 5, TurnedRows(px, Seq(6, 1), Seq(0, 8)))}});
}

// ---------------------------------------------------------------------------
// Bad input: a clear result, nothing recorded, and (in the sanitizer build)
// no access outside the caller's blocks, which are exactly as large as
// their contents.

TEST_F(StretchImageTest, BadInputRecordsNothing) {
  using Spoil = std::function<void(Blocks&, StretchDibCall&)>;
  struct Case {
    const char* what;
    uint16_t orientation, pagesPerSheet;
    Spoil spoil;
    int32_t result;
    bool records = false;
  };
  const auto dib = [](TestDib d) { return Spoil([d](Blocks& b, StretchDibCall& c) {
                                     b.dib = d;
                                     c.bits = b.dib.bits.data(), c.dibInfo = b.dib.header.data();
                                   }); };
  const auto src = [](Pixels box) { return Spoil([box](Blocks& b, StretchDibCall&) { b.src = box; }); };
  const auto dst = [](Pixels box) { return Spoil([box](Blocks& b, StretchDibCall&) { b.dst = box; }); };
  const auto clip = [](Pixels rect) { return Spoil([rect](Blocks& b, StretchDibCall&) { b.clip = rect; }); };
  const Spoil asGiven = [](Blocks&, StretchDibCall&) {};
  const Spoil noBits = [](Blocks&, StretchDibCall& c) { c.bits = nullptr; };
  const TestDib topDown = NumberedColourDib(6, -4);
  const TestDib sixteen(6, 4, 16);

  const Case cases[] = {
      {"portrait: as given", 1, 1, asGiven, 1, true},
      {"portrait: no destination box", 1, 1, [](Blocks&, StretchDibCall& c) { c.destinationBox = nullptr; }, 0},
      {"portrait: no source box", 1, 1, [](Blocks&, StretchDibCall& c) { c.sourceBox = nullptr; }, 0},
      {"portrait: no clip", 1, 1, [](Blocks&, StretchDibCall& c) { c.clip = nullptr; }, 0},
      {"portrait: no DibInfo", 1, 1, [](Blocks&, StretchDibCall& c) { c.dibInfo = nullptr; }, 0},
      {"portrait: no bits", 1, 1, noBits, 1},
      {"portrait: 16 bits per pixel", 1, 1, dib(sixteen), 1},
      {"portrait: top-down bitmap", 1, 1, dib(topDown), 1},
      {"portrait: zero destination width", 1, 1, dst(Quad(100, 200, 0, 4)), 1},
      {"portrait: negative destination width", 1, 1, dst(Quad(100, 200, -6, 4)), 1},
      {"portrait: zero destination height", 1, 1, dst(Quad(100, 200, 6, 0)), 1},
      {"portrait: negative source width", 1, 1, src(Quad(0, 0, -6, 4)), 1},
      {"portrait: clip below the page", 1, 1, clip(Quad(0, 4000, 2550, 4100)), 1},
      {"portrait: clip beside the image", 1, 1, clip(Quad(200, 0, 300, 3300)), 1},
      {"portrait: source box past the right edge", 1, 1, src(Quad(2, 0, 6, 4)), 1},
      {"portrait: source box left of the bitmap", 1, 1, src(Quad(-2, 0, 6, 4)), 1},
      {"portrait: source box past the top row", 1, 1, src(Quad(0, 1, 6, 4)), 1},
      {"portrait: mirrored, source box past the top row", 1, 1,
       [](Blocks& b, StretchDibCall&) { b.src = Quad(0, 1, 6, 4), b.dst = Quad(100, 204, 6, -4); }, 1},
      {"landscape: as given", 2, 1, asGiven, 1, true},
      {"landscape: no bits", 2, 1, noBits, 1},
      {"landscape: 16 bits per pixel", 2, 1, dib(sixteen), 1},
      {"landscape: top-down bitmap", 2, 1, dib(topDown), 1},
      {"landscape: zero destination width", 2, 1, dst(Quad(100, 200, 0, 4)), 1},
      {"landscape: zero destination height", 2, 1, dst(Quad(100, 200, 6, 0)), 1},
      {"landscape: clip below the printable page", 2, 1, clip(Quad(0, 2400, 3300, 2550)), 1},
      {"landscape: source box past the right edge", 2, 1, src(Quad(2, 0, 6, 4)), 1},
      {"landscape: source box past the top row", 2, 1, src(Quad(0, 1, 6, 4)), 1},
      {"4-up: as given", 1, 4, asGiven, 1, true},
      {"4-up: no destination box", 1, 4, [](Blocks&, StretchDibCall& c) { c.destinationBox = nullptr; }, 0},
      {"4-up: no bits", 1, 4, noBits, 0},
      {"4-up: 16 bits per pixel", 1, 4, dib(sixteen), 0},
      {"4-up: top-down bitmap", 1, 4, dib(topDown), 0},
      {"4-up: source box past the right edge", 1, 4, src(Quad(2, 0, 6, 4)), 0},
      {"4-up: source box past the top row", 1, 4, src(Quad(0, 1, 6, 4)), 0},
      {"4-up: clip right of the image", 1, 4, clip(Quad(2000, 0, 2550, 3300)), 1},
      {"2-up: as given", 1, 2, asGiven, 1, true},
      {"2-up: no clip", 1, 2, [](Blocks&, StretchDibCall& c) { c.clip = nullptr; }, 0},
      {"2-up: 16 bits per pixel", 1, 2, dib(sixteen), 0},
      {"2-up: top-down bitmap", 1, 2, dib(topDown), 0},
      {"2-up: no bits", 1, 2, noBits, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool portrait = c.orientation == 1;
    PrintJob& job = Start(portrait ? Portrait(c.pagesPerSheet) : Landscape(c.pagesPerSheet));
    Blocks b{NumberedColourDib(6, 4), Quad(0, 0, 6, 4), Quad(100, 200, 6, 4),
             portrait ? Quad(0, 0, 2550, 3300) : Quad(0, 0, 3300, 2550)};
    StretchDibCall call = b.call();
    c.spoil(b, call);
    if (call.destinationBox != nullptr) call.destinationBox = b.dst.data();
    if (call.sourceBox != nullptr) call.sourceBox = b.src.data();
    if (call.clip != nullptr) call.clip = b.clip.data();
    EXPECT_EQ(RecordStretchDIB(job, call), c.result);
    EXPECT_EQ(!Records().empty(), c.records);
  }
}

}  // namespace
}  // namespace pelo
