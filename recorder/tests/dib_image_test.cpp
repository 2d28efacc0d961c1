// DIBitsToDevice32 through the real scaling library: byte-exact type-80
// records where the bitmap is placed 1:1 (one page per sheet) with its
// neighbour rows and columns, type-81 pieces on posters, and scaled cells
// where only sizes, placement and flat colours are fixed.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "platform/recorder_platform.h"
#include "recorder/geometry.h"
#include "recorder/image_recording.h"
#include "recorder/tests/dib_test_support.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::GreyRampDib;
using testing::MakeSettings;
using testing::Numbered;
using testing::QuarteredDib;
using testing::NumberedColourDib;
using testing::SettingsFields;
using testing::TestDib;

using Pixels = std::vector<uint8_t>;

constexpr uint32_t kSrcCopy = 0x00CC0020;

// One row of 3-byte pixels padded to a multiple of 4 bytes.
Pixels PaddedRow(const std::vector<Pixels>& pixels) {
  Pixels row;
  for (const Pixels& p : pixels) row.insert(row.end(), p.begin(), p.end());
  row.resize((row.size() + 3) / 4 * 4, 0);
  return row;
}

Pixels Grey(int v) { return {uint8_t(v), uint8_t(v), uint8_t(v)}; }

// Row `r` of GreyRampDib, columns x0 .. x0 + w - 1, padded.
Pixels GreyRow(int r, int x0, int w) {
  std::vector<Pixels> px;
  for (int x = x0; x < x0 + w; ++x) px.push_back(Grey(16 * r + x));
  return PaddedRow(px);
}

// A type-80 payload: header, then the rows given.
Pixels ImagePayload(int16_t left, int16_t top, uint16_t width, uint16_t height, const std::vector<Pixels>& rows) {
  Bytes b;
  b.u16(static_cast<uint16_t>(left)).u16(static_cast<uint16_t>(top)).u16(width).u16(height);
  for (const Pixels& r : rows) b.raw(r);
  return b.v;
}

// A type-81 payload: header, then the rows given.
Pixels StretchPayload(int16_t left, int16_t top, int16_t width, int16_t height, int16_t srcWidth, int16_t srcHeight,
                      uint32_t rop, const std::vector<Pixels>& rows) {
  Bytes b;
  b.u16(uint16_t(left)).u16(uint16_t(top)).u16(uint16_t(width)).u16(uint16_t(height)).u16(0).u16(0);
  b.u16(uint16_t(srcWidth)).u16(uint16_t(srcHeight)).u32(rop);
  size_t bytes = 0;
  for (const Pixels& r : rows) bytes += r.size();
  b.u32(static_cast<uint32_t>(bytes));
  for (const Pixels& r : rows) b.raw(r);
  return b.v;
}

class DibImageTest : public ::testing::Test {
 protected:
  PrintJob& Start(SettingsFields f) {
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake.platform);
    started.job->scaler = ScalerBinding(q455::DefaultRecorderPlatform().loader.LoadLibraryA(Q455_QUENPIX_LIBRARY));
    EXPECT_TRUE(started.job->scaler.loaded());
    return *started.job;
  }
  static SettingsFields NoMargins(SettingsFields f = {}) {
    f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;
    return f;
  }
  static SettingsFields Landscape(SettingsFields f = {}) {
    f.orientation = 2;
    f.pageWidth = 3300;
    f.pageHeight = 2550;
    f.clipExtentY = 2550;
    return f;
  }
  int32_t Draw(const TestDib& dib, int16_t x, int16_t y, std::array<int16_t, 4> clipRect) {
    clip = Bytes().u16(uint16_t(clipRect[0])).u16(uint16_t(clipRect[1])).u16(uint16_t(clipRect[2])).u16(
                      uint16_t(clipRect[3]))
               .v;
    return RecordDIBitsToDevice(*started.job, {x, y, clip.data(), drawMode.data(), dib.bits.data(), dib.header.data()});
  }
  int32_t DrawWhole(const TestDib& dib, int16_t x, int16_t y) {
    const auto info = dib.dib().info;
    return Draw(dib, x, y, {x, y, int16_t(x + info.biWidth), int16_t(y + std::abs(info.biHeight))});
  }
  const Band& BandOf(int tile, size_t band) { return started.job->currentSheet(tile).bands[band]; }
  static Pixels PayloadOf(const DrawRecord& r) { return Pixels(r.payload.get(), r.payload.get() + r.length); }
  // Every record on a tile's open sheet as (band, type, payload).
  struct Found {
    size_t band;
    uint16_t type;
    Pixels payload;
  };
  std::vector<Found> Records(int tile = 0) {
    std::vector<Found> all;
    const auto& bands = started.job->currentSheet(tile).bands;
    for (size_t b = 0; b < bands.size(); ++b)
      for (const DrawRecord& r : bands[b].records) all.push_back({b, r.type, PayloadOf(r)});
    return all;
  }

  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
  Pixels clip;
  Pixels drawMode = Pixels(32, 0x11);
};

TEST_F(DibImageTest, OnePageRecordsTheBitmapWithItsNeighbourRows) {
  Start({});
  const TestDib dib = GreyRampDib(10, 4);
  ASSERT_EQ(DrawWhole(dib, 100, 200), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].type, 80);
  // 8 + 32 x 6 bytes: memory row 0 again below, rows 0 .. 3, row 3 again above.
  EXPECT_EQ(found[0].payload, ImagePayload(100, 200, 10, 4,
                                           {GreyRow(0, 0, 10), GreyRow(0, 0, 10), GreyRow(1, 0, 10),
                                            GreyRow(2, 0, 10), GreyRow(3, 0, 10), GreyRow(3, 0, 10)}));
}

TEST_F(DibImageTest, EachBandGetsItsOwnPieceWithItsOwnNeighbourRows) {
  Start({});
  const TestDib dib = GreyRampDib(10, 4);
  ASSERT_EQ(DrawWhole(dib, 100, 798), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  // Page rows 798 and 799 are the bitmap's top rows: memory rows 2 and 3.
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].payload, ImagePayload(100, 798, 10, 2,
                                           {GreyRow(1, 0, 10), GreyRow(2, 0, 10), GreyRow(3, 0, 10),
                                            GreyRow(3, 0, 10)}));
  EXPECT_EQ(found[1].band, 1u);
  EXPECT_EQ(found[1].payload, ImagePayload(100, 800, 10, 2,
                                           {GreyRow(0, 0, 10), GreyRow(0, 0, 10), GreyRow(1, 0, 10),
                                            GreyRow(2, 0, 10)}));
}

TEST_F(DibImageTest, OnePageConvertsEveryDepth) {
  Start({});
  // 1 bit with white entry 0: bit 0 white, bit 1 black, whatever entry 1 says.
  TestDib mono(3, 1, 1, {0xFF, 0xFF, 0xFF, 0, 9, 9, 9, 0});
  mono.Row(0)[0] = 0b01000000;
  std::vector<uint8_t> table16;
  for (int i = 0; i < 16; ++i) table16.insert(table16.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0});
  TestDib nibbles(3, 1, 4, table16);
  nibbles.Row(0)[0] = 0x1F, nibbles.Row(0)[1] = 0x70;
  const TestDib colour = NumberedColourDib(3, 1);
  struct Case {
    const TestDib* dib;
    Pixels row;
  } cases[] = {
      {&mono, PaddedRow({{0xFF, 0xFF, 0xFF}, {0, 0, 0}, {0xFF, 0xFF, 0xFF}})},
      {&nibbles, PaddedRow({{1, 2, 3}, {15, 16, 17}, {7, 8, 9}})},
      {&colour, PaddedRow({Numbered(0, 0), Numbered(1, 0), Numbered(2, 0)})},
  };
  int16_t y = 10;
  for (const Case& c : cases) {
    ASSERT_EQ(DrawWhole(*c.dib, 50, y), 1);
    EXPECT_EQ(Records().back().payload, ImagePayload(50, y, 3, 1, {c.row, c.row, c.row})) << y;
    y += 10;
  }
  // The DrawMode is left alone by the upright recorder.
  EXPECT_EQ(drawMode, Pixels(32, 0x11));
}

TEST_F(DibImageTest, OnePageRecordsOnlyWhatTheClipShowsOfTheBitmap) {
  Start({});
  const TestDib dib = GreyRampDib(10, 4);
  // A clip reaching past the bitmap on every side (the whole page) records
  // the whole bitmap, as if clipped to it.
  ASSERT_EQ(Draw(dib, 100, 200, {0, 0, 2550, 3300}), 1);
  // A clip cutting off the two left columns and the top row.
  ASSERT_EQ(Draw(dib, 100, 300, {102, 301, 500, 500}), 1);
  // Wholly beside the bitmap: nothing.
  ASSERT_EQ(Draw(dib, 100, 400, {111, 400, 200, 404}), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].payload, ImagePayload(100, 200, 10, 4,
                                           {GreyRow(0, 0, 10), GreyRow(0, 0, 10), GreyRow(1, 0, 10),
                                            GreyRow(2, 0, 10), GreyRow(3, 0, 10), GreyRow(3, 0, 10)}));
  // Page rows 301 .. 303 are memory rows 2 .. 0; columns 2 .. 9.
  EXPECT_EQ(found[1].payload, ImagePayload(102, 301, 8, 3,
                                           {GreyRow(0, 2, 8), GreyRow(0, 2, 8), GreyRow(1, 2, 8),
                                            GreyRow(2, 2, 8), GreyRow(3, 2, 8)}));
}

TEST_F(DibImageTest, LandscapePageLimitsTheClipAndTurnsThePieceWithItsNeighbourColumn) {
  Start(NoMargins(Landscape()));
  const TestDib dib = NumberedColourDib(2, 3);
  ASSERT_EQ(DrawWhole(dib, 100, 200), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].band, 0u) << "page x chooses the band";
  // Each turned row is one bitmap column from its bottom row up (the page's
  // bottom lies at the sheet's left): the right column first, then the left
  // one, then the neighbour column (the left one again at the bitmap's edge).
  const std::vector<Pixels> rows = {
      PaddedRow({Numbered(1, 0), Numbered(1, 1), Numbered(1, 2)}),
      PaddedRow({Numbered(0, 0), Numbered(0, 1), Numbered(0, 2)}),
      PaddedRow({Numbered(0, 0), Numbered(0, 1), Numbered(0, 2)}),
  };
  // left = band width - marginBottom - marginTop - bottom; top = page x.
  EXPECT_EQ(found[0].payload, ImagePayload(2550 - 203, 100, 3, 2, rows));
}

TEST_F(DibImageTest, LandscapePageShowsTheClippedRowsTheRightWayRound) {
  for (const uint16_t depth : {8, 24}) {
    SCOPED_TRACE(::testing::Message() << depth << "-bit");
    Start(NoMargins(Landscape()));
    const TestDib dib = QuarteredDib(400, 400, depth);
    // The clip cuts off the bitmap's top 100 rows.
    ASSERT_EQ(Draw(dib, 0, 0, {0, 100, 400, 400}), 1);
    const auto found = Records();
    // Storage row t of a record is page x = top + height - 1 - t; pixel j is
    // page y = (band width - left) - 1 - j.
    auto pageAt = [&](int x, int y) -> int {
      for (const Found& f : found) {
        const int left = LoadI16(f.payload.data()), top = LoadI16(f.payload.data() + 2);
        const int w = LoadU16(f.payload.data() + 4), h = LoadU16(f.payload.data() + 6);
        const int bottom = 2550 - left;
        if (x < top || x >= top + h || y < bottom - w || y >= bottom) continue;
        const int stride = (3 * w + 3) / 4 * 4;
        return f.payload[8 + (top + h - 1 - x) * stride + 3 * (bottom - 1 - y)];
      }
      return -1;
    };
    EXPECT_EQ(pageAt(5, 105), 200) << "top left of what shows";
    EXPECT_EQ(pageAt(394, 105), 100) << "top right";
    EXPECT_EQ(pageAt(5, 190), 200) << "above the middle";
    EXPECT_EQ(pageAt(5, 250), 0) << "below the middle";
    EXPECT_EQ(pageAt(394, 394), 0) << "bottom right";
    EXPECT_EQ(pageAt(5, 95), -1) << "clipped away";
  }
}

TEST_F(DibImageTest, LandscapeClipIsLimitedToThePrintablePageInTheCallersBlock) {
  // Margins of 5, 3, 5 and 10 mm are 59, 35, 59 and 118 dots: printable
  // bottom 2550 - 35 - 118 = 2397, printable right 3300 - 59 - 59 = 3182.
  Start(Landscape());
  const TestDib dib = GreyRampDib(4, 4);
  EXPECT_EQ(Draw(dib, 3100, 2300, {3100, 2300, 3250, 2500}), 1);
  EXPECT_EQ(clip, Bytes().u16(3100).u16(2300).u16(3182).u16(2397).v);
  EXPECT_EQ(Draw(dib, 10, 10, {10, 2397, 3300, 2600}), 0) << "starts at the printable height";
  EXPECT_EQ(clip, Bytes().u16(10).u16(2397).u16(3182).u16(2397).v);
  EXPECT_EQ(Draw(dib, 10, 10, {3200, 10, 3300, 20}), 1);
  EXPECT_EQ(clip, Bytes().u16(3200).u16(10).u16(3182).u16(20).v) << "inverted, and nothing recorded";
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(DibImageTest, LandscapeMonochromeDibPutsItsFirstColourInTheTextColour) {
  Start(NoMargins(Landscape()));
  TestDib dib(8, 1, 1, {0x30, 0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0});
  ASSERT_EQ(DrawWhole(dib, 10, 10), 1);
  EXPECT_EQ(LoadU32(drawMode.data() + 8), 0x00302010u);
}

TEST_F(DibImageTest, PosterPiecesAreStretchedImagesOnEveryTileTheyTouch) {
  SettingsFields f;
  f.tileCount = 4;
  f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;  // tiles of the page's size
  Start(f);
  const TestDib dib = GreyRampDib(10, 4);
  // Enlarged twice: page x 1270 .. 1280 becomes 2540 .. 2560, across the
  // boundary of tiles 1 and 2 at 2550.
  ASSERT_EQ(DrawWhole(dib, 1270, 100), 1);
  auto rowsOf = [](int x0) {
    return std::vector<Pixels>{GreyRow(0, x0, 5), GreyRow(0, x0, 5), GreyRow(1, x0, 5),
                               GreyRow(2, x0, 5), GreyRow(3, x0, 5), GreyRow(3, x0, 5)};
  };
  const auto left = Records(0), right = Records(1);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0].type, 81);
  EXPECT_EQ(left[0].payload, StretchPayload(2540, 200, 10, 8, 5, 4, kSrcCopy, rowsOf(0)));
  EXPECT_EQ(right[0].payload, StretchPayload(0, 200, 10, 8, 5, 4, kSrcCopy, rowsOf(5)));
  EXPECT_TRUE(Records(2).empty());
  EXPECT_TRUE(Records(3).empty());
}

TEST_F(DibImageTest, BitmapsThatCannotBeReadRecordNothing) {
  Start({});
  TestDib sixteen(4, 2, 16);
  TestDib zeroWidth(0, 2, 24);
  TestDib negativeWidth(-4, 2, 24);
  TestDib zeroHeight(4, 0, 24);
  TestDib topDown(4, -2, 24);
  for (const TestDib* d : {&sixteen, &zeroWidth, &negativeWidth, &zeroHeight, &topDown}) {
    EXPECT_EQ(Draw(*d, 10, 10, {0, 0, 2550, 3300}), 1);
  }
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(RecordDIBitsToDevice(*started.job, {10, 10, nullptr, nullptr, sixteen.bits.data(), sixteen.header.data()}),
            0)
      << "no clip";
  EXPECT_EQ(RecordDIBitsToDevice(*started.job, {10, 10, clip.data(), nullptr, sixteen.bits.data(), nullptr}), 0)
      << "no header";
}

// ---------------------------------------------------------------------------
// Several pages per sheet: scaled into the cell.

struct Arrangement {
  uint16_t orientation;
  uint16_t pagesPerSheet;
};

class DibCellTest : public DibImageTest, public ::testing::WithParamInterface<Arrangement> {
 protected:
  PrintJob& StartArrangement() {
    SettingsFields f = GetParam().orientation == 1 ? SettingsFields{} : Landscape();
    f.pagesPerSheet = GetParam().pagesPerSheet;
    return Start(f);
  }
};

// A flat image scales to the same flat colour whatever the library does:
// the records cover the placed clip, band by band, all of that colour.
TEST_P(DibCellTest, FlatBitmapFillsThePlacedClipBandByBand) {
  PrintJob& job = StartArrangement();
  TestDib dib(300, 1700, 24);
  for (size_t i = 0; i < dib.bits.size(); i += 3) dib.bits[i] = 0x10, dib.bits[i + 1] = 0x20, dib.bits[i + 2] = 0x30;
  ASSERT_EQ(DrawWhole(dib, 200, 300), 1);

  const auto placement = PlacementFor(job.settings.orientation(), job.settings.pagesPerSheet());
  const auto frame = CellFrameFor(job.settings, job.cellIndex);
  ASSERT_TRUE(placement && frame);
  const CellBox box = Place(*placement, CellBox{200, 300, 300, 1700}, *frame);
  const ShortRect placed = PlaceClip(*placement, ShortRect{200, 300, 500, 2000}, box, *frame);
  const int segW = placed.right - placed.left;
  const uint32_t stride = (3 * segW + 3) / 4 * 4;

  const auto found = Records();
  ASSERT_FALSE(found.empty());
  int row = placed.top;
  for (const Found& f : found) {
    SCOPED_TRACE(f.band);
    EXPECT_EQ(f.type, 80);
    EXPECT_EQ(LoadI16(f.payload.data()), placed.left);
    EXPECT_EQ(LoadI16(f.payload.data() + 2), row);
    EXPECT_EQ(LoadU16(f.payload.data() + 4), segW);
    const uint16_t height = LoadU16(f.payload.data() + 6);
    EXPECT_EQ(f.band, size_t(row / 800));
    ASSERT_EQ(f.payload.size(), 8 + stride * height);
    for (uint16_t r = 0; r < height; ++r) {
      EXPECT_EQ(PaddedRow(std::vector<Pixels>(segW, {0x10, 0x20, 0x30})),
                Pixels(f.payload.begin() + 8 + r * stride, f.payload.begin() + 8 + (r + 1) * stride))
          << "row " << r;
    }
    row += height;
  }
  EXPECT_EQ(row, placed.bottom);
  EXPECT_GE(found.size(), 1u);
}

// The bitmap lands the right way round, also when it is cut into several
// band segments: a flip, a mirror or a swap of the axes shows at a corner.
TEST_P(DibCellTest, BitmapLandsTheRightWayRound) {
  for (const uint16_t depth : {8, 24}) {
    for (const int16_t height : {400, 1800}) {
     for (const int16_t clipTop : {0, 100}) {
      SCOPED_TRACE(::testing::Message() << depth << "-bit, height " << height << ", clip top " << clipTop);
      PrintJob& job = StartArrangement();
      const TestDib dib = QuarteredDib(400, height, depth);
      ASSERT_EQ(Draw(dib, 0, 0, {0, clipTop, 400, height}), 1);

      const auto placement = PlacementFor(job.settings.orientation(), job.settings.pagesPerSheet());
      const auto frame = CellFrameFor(job.settings, job.cellIndex);
      const auto found = Records();
      // The sheet pixel where page pixel (x, y) lands.
      auto pageAt = [&](int16_t x, int16_t y) -> int {
        const CellBox at = Place(*placement, CellBox{x, y, 1, 1}, *frame);
        for (const Found& f : found) {
          const int left = LoadI16(f.payload.data()), top = LoadI16(f.payload.data() + 2);
          const int w = LoadU16(f.payload.data() + 4), h = LoadU16(f.payload.data() + 6);
          if (at.x < left || at.x >= left + w || at.y < top || at.y >= top + h) continue;
          const int stride = (3 * w + 3) / 4 * 4;
          // Rows are stored bottom row first.
          return f.payload[8 + (h - 1 - (at.y - top)) * stride + 3 * (at.x - left)];
        }
        return -1;
      };
      const int16_t far = static_cast<int16_t>(height - 6);
      EXPECT_EQ(pageAt(5, 5 + clipTop), 200) << "top left";
      EXPECT_EQ(pageAt(394, 5 + clipTop), 100) << "top right";
      EXPECT_EQ(pageAt(5, far), 0) << "bottom left";
      EXPECT_EQ(pageAt(394, far), 0) << "bottom right";
      EXPECT_EQ(pageAt(5, height / 2 - 40), 200) << "above the middle";
      EXPECT_EQ(pageAt(5, height / 2 + 40), 0) << "below the middle";
     }
    }
  }
}

// The same for a stretched image: each type-81 record's source pixels are
// stretched onto its rectangle the way the printer does it (nearest pixel;
// upright records keep the neighbour row first, turned ones last).
TEST_P(DibCellTest, StretchedBitmapLandsTheRightWayRound) {
  const bool turned = GetParam().orientation == 1 ? GetParam().pagesPerSheet != 4 : GetParam().pagesPerSheet == 4;
  for (const uint16_t depth : {8, 24}) {
    for (const int16_t clipTop : {0, 100}) {
      SCOPED_TRACE(::testing::Message() << depth << "-bit, clip top " << clipTop);
      PrintJob& job = StartArrangement();
      const TestDib dib = QuarteredDib(400, 1200, depth);
      std::vector<uint8_t> dst = Bytes().u16(0).u16(0).u16(400).u16(1200).v;
      std::vector<uint8_t> src = dst;
      clip = Bytes().u16(0).u16(uint16_t(clipTop)).u16(400).u16(1200).v;
      ASSERT_EQ(RecordStretchDIB(job, {dst.data(), src.data(), dib.bits.data(), dib.header.data(), kSrcCopy,
                                       drawMode.data(), clip.data()}),
                1);
      const auto placement = PlacementFor(job.settings.orientation(), job.settings.pagesPerSheet());
      const auto frame = CellFrameFor(job.settings, job.cellIndex);
      const auto found = Records();
      ASSERT_FALSE(found.empty());
      auto pageAt = [&](int16_t x, int16_t y) -> int {
        const CellBox at = Place(*placement, CellBox{x, y, 1, 1}, *frame);
        for (const Found& f : found) {
          const uint8_t* p = f.payload.data();
          const int left = LoadI16(p), top = LoadI16(p + 2), w = LoadI16(p + 4), h = LoadI16(p + 6);
          const int srcW = LoadI16(p + 12), srcH = LoadI16(p + 14);
          if (at.x < left || at.x >= left + w || at.y < top || at.y >= top + h) continue;
          const int col = (at.x - left) * srcW / w;
          const int fromBottom = (h - 1 - (at.y - top)) * srcH / h;
          const int stride = (3 * srcW + 3) / 4 * 4;
          return p[24 + (fromBottom + (turned ? 0 : 1)) * stride + 3 * col];
        }
        return -1;
      };
      EXPECT_EQ(pageAt(5, 5 + clipTop), 200) << "top left";
      EXPECT_EQ(pageAt(394, 5 + clipTop), 100) << "top right";
      EXPECT_EQ(pageAt(5, 1194), 0) << "bottom left";
      EXPECT_EQ(pageAt(394, 1194), 0) << "bottom right";
      EXPECT_EQ(pageAt(5, 560), 200) << "above the middle";
      EXPECT_EQ(pageAt(5, 640), 0) << "below the middle";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Arrangements, DibCellTest,
                         ::testing::Values(Arrangement{1, 2}, Arrangement{1, 4}, Arrangement{1, 6}, Arrangement{2, 2},
                                           Arrangement{2, 4}, Arrangement{2, 6}),
                         [](const auto& info) {
                           return std::string(info.param.orientation == 1 ? "portrait" : "landscape") +
                                  std::to_string(info.param.pagesPerSheet);
                         });

TEST_F(DibImageTest, TurnedCellsSetTheTextColourAndFailOnDepthsTheyCannotConvert) {
  SettingsFields f;
  f.pagesPerSheet = 2;
  Start(f);
  TestDib dib(8, 8, 1, {0x30, 0x20, 0x10, 0, 0xFF, 0xFF, 0xFF, 0});
  ASSERT_EQ(DrawWhole(dib, 10, 10), 1);
  EXPECT_EQ(LoadU32(drawMode.data() + 8), 0x00302010u);

  TestDib sixteen(8, 8, 16);
  EXPECT_EQ(DrawWhole(sixteen, 10, 10), 0) << "a depth the cell recorders cannot convert";
}

}  // namespace
}  // namespace pelo
