/*
 * Checks the pixel, brush and bitmap-header helpers on small hand-made buffers whose results can
 * be worked out on paper. The tests share only the constant monochrome bitmap and the brush
 * builder, so they can run in any order. Several buffers are prefilled with a marker such as 0xEE
 * or 0x11, so that a write to a byte that must stay untouched shows up. The expected values spell
 * out row order, padding and field offsets, so a change to one of these layouts has to be made
 * here too.
 */
#include "recorder/pixel_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "recorder/attribute_blocks.h"

namespace pelo {
namespace {

// 10 x 3 monochrome source, rows of 2 bytes (16 bits), top row first.
// Row 0: 1000000001, row 1: 0100000010, row 2: 1111111111.
const std::vector<uint8_t> kMonoBits = {0x80, 0x40, 0x40, 0x80, 0xFF, 0xC0};
const SourceBitmap kMono{7, 10, 3, 1};

TEST(ExtractRegion, MonochromeBitsBecomeFullBytesBottomRowFirst) {
  std::vector<uint8_t> out(12 * 3, 0xEE);
  ASSERT_EQ(ExtractRegion(kMono, kMonoBits.data(), 0, 0, 10, 3, 12, out.data(), out.size()), ExtractResult::kOk);
  const uint8_t F = 0xFF, o = 0x00, E = 0xEE;
  const std::vector<uint8_t> expected = {
      F, F, F, F, F, F, F, F, F, F, E, E,  // source row 2
      o, F, o, o, o, o, o, o, F, o, E, E,  // source row 1
      F, o, o, o, o, o, o, o, o, F, E, E,  // source row 0
  };
  EXPECT_EQ(out, expected) << "padding after each row is left alone";
}

TEST(ExtractRegion, ColourPixelsAreCopiedFromTheRegion) {
  // 3 x 2 colour source: rows of 9 bytes padded to 12.
  std::vector<uint8_t> bits(24, 0);
  // Row 0 holds 10 to 18 and row 1, starting at byte 12, holds 40 to 48, so a result byte tells
  // which source byte it came from.
  for (int i = 0; i < 9; ++i) bits[i] = static_cast<uint8_t>(10 + i), bits[12 + i] = static_cast<uint8_t>(40 + i);
  const SourceBitmap colour{0, 3, 2, 24};
  std::vector<uint8_t> out(16, 0);
  ASSERT_EQ(ExtractRegion(colour, bits.data(), 1, 0, 2, 2, 8, out.data(), out.size()), ExtractResult::kOk);
  // The region starts at pixel 1, 3 bytes into the row. The lower row comes first with 43 to 48,
  // then row 0 with 13 to 18 at the output stride of 8.
  EXPECT_EQ(out, (std::vector<uint8_t>{43, 44, 45, 46, 47, 48, 0, 0, 13, 14, 15, 16, 17, 18, 0, 0}));
}

TEST(ExtractRegion, AdjoiningRowIsTheRowAboveOrTheTopRow) {
  // A region of one row needs room for two, because the adjoining row is written after it.
  std::vector<uint8_t> out(4 * 2, 0);
  ASSERT_EQ(ExtractRegionWithAdjoiningRow(kMono, kMonoBits.data(), 8, 2, 2, 1, 4, out.data(), out.size()),
            ExtractResult::kOk);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0xFF, 0x00, 0, 0})) << "row 2, then row 1 as adjoining";
  ASSERT_EQ(ExtractRegionWithAdjoiningRow(kMono, kMonoBits.data(), 8, 0, 2, 1, 4, out.data(), out.size()),
            ExtractResult::kOk);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0xFF, 0, 0, 0x00, 0xFF, 0, 0})) << "row 0 twice";
}

struct RefusedRegion {
  int32_t x0, y0, w, h;
  uint8_t depth;
  ExtractResult expected;
};

TEST(ExtractRegion, RefusesRegionsOutsideTheSourceAndOtherDepths) {
  // An end that equals the width or height is still inside, as the full 10 x 3 region shows. Here
  // 5 + 6 = 11 exceeds 10 and 1 + 3 = 4 exceeds 3.
  const RefusedRegion cases[] = {
      {10, 0, 1, 1, 1, ExtractResult::kOutside},   // x0 at the width
      {0, 3, 1, 1, 1, ExtractResult::kOutside},    // y0 at the height
      {5, 0, 6, 1, 1, ExtractResult::kOutside},    // runs past the right edge
      {0, 1, 1, 3, 1, ExtractResult::kOutside},    // runs past the bottom
      {-1, 0, 1, 1, 1, ExtractResult::kOutside},   // left of the bitmap
      {0, 0, -2, 1, 1, ExtractResult::kOutside},   // negative size
      {0, 0, 1, 1, 8, ExtractResult::kBadDepth},   // 8-bit source
      {0, 0, 1, 1, 32, ExtractResult::kBadDepth},  // 32-bit source
      {20, 0, 1, 1, 8, ExtractResult::kOutside},   // the region is checked first
  };
  for (const auto& c : cases) {
    SourceBitmap source = kMono;
    source.bitsPerPixel = c.depth;
    std::vector<uint8_t> out(64, 0xEE);
    EXPECT_EQ(ExtractRegion(source, kMonoBits.data(), c.x0, c.y0, c.w, c.h, 16, out.data(), out.size()), c.expected)
        << c.x0 << "," << c.y0 << " " << c.w << "x" << c.h << " depth " << int(c.depth);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE)) << "nothing written on failure";
  }
  // A null output of size 0 is accepted, so the room check only counts when there is a buffer to
  // fill.
  EXPECT_EQ(ExtractRegion(kMono, kMonoBits.data(), 0, 0, 10, 3, 12, nullptr, 0), ExtractResult::kOk);
  // 33 bytes hold two rows of 12 and 9 of the last row's 10 pixels, so this is one byte short even
  // if the last row's padding is not counted.
  std::vector<uint8_t> small(12 * 2 + 9);
  EXPECT_EQ(ExtractRegion(kMono, kMonoBits.data(), 0, 0, 10, 3, 12, small.data(), small.size()),
            ExtractResult::kNoRoom);
}

TEST(TurnImage, TurnsAQuarterWithPaddedRows) {
  // 3 columns x 2 rows, grey: in rows of 4 bytes.
  const std::vector<uint8_t> in = {1, 2, 3, 0, 4, 5, 6, 0};
  std::vector<uint8_t> out(3 * 4, 0xEE);
  // The 3 x 2 image becomes 2 wide and 3 high, with rows padded to 4 bytes from the new width. The
  // last column, 3 over 6, becomes the first output row.
  TurnImage(in.data(), 3, 2, out.data(), 1);
  // out row 2 - c, pixel r = in row r, pixel c.
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 6, 0xEE, 0xEE, 2, 5, 0xEE, 0xEE, 1, 4, 0xEE, 0xEE}));

  // 2 columns x 1 row, colour.
  const std::vector<uint8_t> colour = {1, 2, 3, 4, 5, 6, 0, 0};
  std::vector<uint8_t> turned(2 * 4, 0);
  // The last argument is the bytes per pixel: with 3, each triple moves as a unit and its byte
  // order stays.
  TurnImage(colour.data(), 2, 1, turned.data(), 3);
  EXPECT_EQ(turned, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));

  // An image without rows has no buffer to read (an empty vector's data is
  // null); the sanitizer build catches any arithmetic on it.
  TurnImage(nullptr, 3, 0, turned.data(), 3);
  EXPECT_EQ(turned, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(BandWindow, VisibilityIsStrictOnBothEnds) {
  // The window is four little-endian 16-bit values in the order top, bottom, left, right: 0x20,
  // 0x03 reads as 0x0320 = 800.
  const BandWindow w = ReadBandWindow(std::vector<uint8_t>{0x20, 0x03, 0x40, 0x06, 1, 0, 2, 0}.data());
  EXPECT_EQ(w.top, 800);
  EXPECT_EQ(w.bottom, 1600);
  EXPECT_EQ(w.left, 1);
  EXPECT_EQ(w.right, 2);
  // A span must start above the bottom and end below the top. Start 1600 fails against bottom
  // 1600; 700 + 100 = 800 only touches the top, while 700 + 101 = 801 passes it.
  EXPECT_FALSE(SpanVisible(w, 1600, 1));
  EXPECT_FALSE(SpanVisible(w, 1600, 5000));
  EXPECT_FALSE(SpanVisible(w, 700, 100));
  EXPECT_TRUE(SpanVisible(w, 700, 101));
  EXPECT_TRUE(SpanVisible(w, 1599, 1));
  EXPECT_FALSE(SpanVisible(w, 65500, 100)) << "the end wraps to row 64, above the window";
  // The rectangle has a different field order from the window's bytes: left, top, right, bottom.
  EXPECT_EQ(BandWindowRect(w), (ShortRect{1, 800, 2, 1600}));
}

// Builds a brush with only style and hatch set. The other bytes keep 0x11, so a test can see which
// of them a rule has changed.
std::vector<uint8_t> Brush(int16_t style, uint16_t hatch) {
  std::vector<uint8_t> b(kPhysBrushSize, 0x11);
  StoreI16(b.data() + brush_offset::kStyle, style);
  StoreU16(b.data() + brush_offset::kHatch, hatch);
  return b;
}

TEST(BrushRules, PatternColoursComeFromTheDrawMode) {
  std::vector<uint8_t> drawMode(32, 0);
  StoreU32(drawMode.data() + 24, 0x00112233);  // logical background
  StoreU32(drawMode.data() + 28, 0x00AABBCC);  // logical text
  for (int16_t style : {3, 7}) {
    auto b = Brush(style, 0);
    FixPatternColours(b.data(), drawMode.data());
    // The text colour lands at offset 4 and the background at offset 10, so the two must not be
    // mixed up when either offset moves.
    EXPECT_EQ(LoadU32(b.data() + 4), 0x00AABBCCu) << style;
    EXPECT_EQ(LoadU32(b.data() + 10), 0x00112233u) << style;
    EXPECT_EQ(b[14], 0x11) << "only the first 4 pattern bytes change";
  }
  for (int16_t style : {0, 1, 2, 5}) {
    auto b = Brush(style, 0);
    const auto before = b;
    FixPatternColours(b.data(), drawMode.data());
    EXPECT_EQ(b, before) << style;
  }
}

TEST(BrushRules, HatchTurnSwapsDirectionsOfHatchedBrushesOnly) {
  // Values 0 and 1 trade places, as do 2 and 3; 4 and 9 must come through unchanged.
  const std::pair<uint16_t, uint16_t> turns[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 4}, {9, 9}};
  for (const auto& [from, to] : turns) {
    auto b = Brush(2, from);
    TurnHatch(b.data());
    EXPECT_EQ(LoadU16(b.data() + 8), to) << from;
  }
  // Hatch 0 would become 1 if the style were not looked at first.
  auto solid = Brush(0, 0);
  TurnHatch(solid.data());
  EXPECT_EQ(LoadU16(solid.data() + 8), 0);
}

TEST(BrushRules, CopyTakesAll270BytesAndNoBrushLeavesZeros) {
  auto b = Brush(3, 0);
  // Byte 269 is the last one copied and lands at record[281]; record[282] then shows that the copy
  // stops there.
  b[269] = 0x99;
  std::vector<uint8_t> record(300, 0);
  CopyBrush(b.data(), record.data() + 12);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 12, record.begin() + 282), b);
  EXPECT_EQ(record[282], 0);
  std::vector<uint8_t> empty(300, 0);
  CopyBrush(nullptr, empty.data() + 12);
  EXPECT_EQ(empty, std::vector<uint8_t>(300, 0));
}

TEST(SourceBitmap, RowLengthsFollowTheDepth) {
  // One-bit rows round up to 2 bytes, so 17 bits take 4. At 24 bits, 5 pixels are 15 bytes and
  // take 16. A depth of 8 gives 0 instead of a length.
  EXPECT_EQ((SourceBitmap{0, 10, 1, 1}.RowBytes()), 2u);
  EXPECT_EQ((SourceBitmap{0, 16, 1, 1}.RowBytes()), 2u);
  EXPECT_EQ((SourceBitmap{0, 17, 1, 1}.RowBytes()), 4u);
  EXPECT_EQ((SourceBitmap{0, 5, 1, 24}.RowBytes()), 16u);
  EXPECT_EQ((SourceBitmap{0, 5, 1, 8}.RowBytes()), 0u);
}

TEST(DibInfo, FieldsColourTableAndRowLength) {
  std::vector<uint8_t> header(40 + 4 * 3, 0);
  StoreU32(header.data(), 40);
  StoreI32(header.data() + 4, 5);
  StoreI32(header.data() + 8, -3);
  StoreU16(header.data() + 14, 4);
  header[40 + 8] = 0x11, header[40 + 9] = 0x22, header[40 + 10] = 0x33;  // entry 2: blue, green, red
  const DibInfo dib = ReadDibInfo(header.data());
  EXPECT_EQ(dib.biSize, 40u);
  EXPECT_EQ(dib.biWidth, 5);
  EXPECT_EQ(dib.biHeight, -3);
  EXPECT_EQ(dib.biBitCount, 4);
  // Entry 2 is at 40 + 2 * 4 = 48. The pointer leads into the caller's header, which must
  // therefore outlive its use.
  EXPECT_EQ(dib.ColourEntry(2), header.data() + 48);
  EXPECT_EQ(dib.RowBytes(), 4u) << "5 pixels of 4 bits, padded to 4 bytes";
  // Rows round up to 4 bytes: 1 bit takes 4 bytes, 33 bits take 8, 72 bits take 12 and 56 bits
  // take 8.
  const std::pair<int32_t, uint16_t> rows[] = {{1, 1}, {33, 1}, {3, 24}, {7, 8}};
  const uint32_t expected[] = {4, 8, 12, 8};
  for (size_t i = 0; i < 4; ++i) {
    StoreI32(header.data() + 4, rows[i].first);
    StoreU16(header.data() + 14, rows[i].second);
    EXPECT_EQ(ReadDibInfo(header.data()).RowBytes(), expected[i]) << rows[i].first << " x " << rows[i].second;
  }
}

TEST(CallerRects, ReadInTheirMemoryOrder) {
  // The values are signed and little-endian, so 0xFE, 0xFF reads as -2 and would show up as 65534
  // if the sign were lost.
  const std::vector<uint8_t> bytes = {0xFE, 0xFF, 2, 0, 3, 0, 4, 0};
  EXPECT_EQ(ReadShortRect(bytes.data()), (ShortRect{-2, 2, 3, 4}));
  EXPECT_EQ(ReadShortBox(bytes.data()), (ShortBox{-2, 2, 3, 4}));
}

}  // namespace
}  // namespace pelo
