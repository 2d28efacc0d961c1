#include "playback/raster_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "recorder/bytes.h"

namespace pelo::playback {
namespace {

using Pixel = std::array<uint8_t, 3>;
using Bytes = std::vector<uint8_t>;

constexpr Pixel kWhite{0xFF, 0xFF, 0xFF};
constexpr Pixel kBlack{0x00, 0x00, 0x00};

// Per bit b: the result is bit ((P_b << 2) | (S_b << 1) | D_b) of the index.
uint8_t Reference(uint8_t index, uint8_t d, uint8_t s, uint8_t p) {
  uint8_t r = 0;
  for (int b = 0; b < 8; ++b) {
    const int i = (((p >> b) & 1) << 2) | (((s >> b) & 1) << 1) | ((d >> b) & 1);
    r = static_cast<uint8_t>(r | (((index >> i) & 1) << b));
  }
  return r;
}

Bytes Noise(size_t n, uint32_t seed) {
  Bytes out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<uint8_t>(x >> 11);
  }
  return out;
}

// A 270-byte brush block on the heap, so that the sanitizers see any read
// past its end.
Bytes Brush(int16_t style, uint32_t fore, uint16_t hatch = 0, uint32_t back = 0, std::array<uint8_t, 8> rows = {}) {
  Bytes b(kBrushBlockBytes, 0);
  StoreU16(b.data(), 0x1234);
  StoreI16(b.data() + 2, style);
  StoreU32(b.data() + 4, fore);
  StoreU16(b.data() + 8, hatch);
  StoreU32(b.data() + 10, back);
  for (size_t y = 0; y < 8; ++y) b[14 + y] = rows[y];
  return b;
}

Pixel At(const BrushPattern& brush, size_t x, size_t y) {
  const uint8_t* p = brush.pixels.data() + y * 24 + x * 3;
  return {p[0], p[1], p[2]};
}

Pixel PixelOf(const Bytes& row, size_t k) { return {row[3 * k], row[3 * k + 1], row[3 * k + 2]}; }

// ---------------------------------------------------------------------------
// Raster operations

TEST(RasterOps, TheCanonicalOperandsGiveBackTheIndexItself) {
  // With D = 0xAA, S = 0xCC, P = 0xF0, bit i of the operands is the input
  // combination i, so the result byte is the truth table: the index.
  for (unsigned index = 0; index < 256; ++index) {
    uint8_t d = 0xAA;
    const uint8_t s = 0xCC, p = 0xF0;
    ApplyRop3(static_cast<uint8_t>(index), &d, &s, &p, 1);
    EXPECT_EQ(d, index);
  }
}

TEST(RasterOps, EveryIndexMatchesTheBitwiseReferenceOnRunsOfAnyLengthAndAlignment) {
  // Runs that are shorter than a word, a word, and longer ones with a tail,
  // each operand at its own misalignment; `missing` leaves out the source
  // and/or the pattern, which then count as zero bytes.
  struct Case {
    size_t length, dstOffset, srcOffset, patOffset;
    bool noSource, noPattern;
  };
  const Case cases[] = {
      {1, 0, 0, 0, false, false},  {7, 1, 2, 3, false, false},  {8, 0, 0, 0, false, false},
      {13, 3, 5, 1, false, false}, {64, 0, 0, 0, false, false}, {67, 7, 1, 6, false, false},
      {19, 1, 0, 2, true, false},  {19, 2, 3, 0, false, true},  {27, 5, 0, 0, true, true},
  };
  constexpr size_t kGuard = 9;
  for (const Case& c : cases) {
    const Bytes src = Noise(c.length + c.srcOffset, 1);
    const Bytes pat = Noise(c.length + c.patOffset, 2);
    const Bytes before = Noise(c.dstOffset + c.length + kGuard, 3);
    for (unsigned index = 0; index < 256; ++index) {
      SCOPED_TRACE("index " + std::to_string(index) + ", length " + std::to_string(c.length) + ", no source " +
                   std::to_string(c.noSource) + ", no pattern " + std::to_string(c.noPattern));
      Bytes dst = before;
      ApplyRop3(static_cast<uint8_t>(index), dst.data() + c.dstOffset, c.noSource ? nullptr : src.data() + c.srcOffset,
                c.noPattern ? nullptr : pat.data() + c.patOffset, c.length);
      Bytes expected = before;
      for (size_t k = 0; k < c.length; ++k) {
        const uint8_t s = c.noSource ? 0 : src[c.srcOffset + k];
        const uint8_t p = c.noPattern ? 0 : pat[c.patOffset + k];
        expected[c.dstOffset + k] = Reference(static_cast<uint8_t>(index), before[c.dstOffset + k], s, p);
      }
      ASSERT_EQ(dst, expected);
    }
  }
}

TEST(RasterOps, AnEmptyRunOrAMissingDestinationChangesNothing) {
  Bytes dst{1, 2, 3};
  const Bytes src{4, 5, 6};
  ApplyRop3(0xCC, dst.data(), src.data(), nullptr, 0);
  EXPECT_EQ(dst, (Bytes{1, 2, 3}));
  ApplyRop3(0xCC, nullptr, src.data(), nullptr, 3);  // must not crash
}

TEST(RasterOps, NamedCodesGiveTheHandComputedColours) {
  // Destination, source and a solid brush, each pixel blue, green, red.
  const Pixel d{0x0F, 0xF0, 0x3C};
  const Pixel s{0x33, 0x33, 0xFF};
  const Bytes brushBlock = Brush(0, 0x00AA5500);  // brush pixel {0xAA, 0x55, 0x00}
  struct Case {
    const char* name;
    uint32_t rop;
    Pixel expected;
  };
  const Case cases[] = {
      {"SRCCOPY", 0x00CC0020, {0x33, 0x33, 0xFF}},
      {"PATCOPY", 0x00F00021, {0xAA, 0x55, 0x00}},
      {"PATINVERT (P xor D)", 0x005A0049, {0xA5, 0xA5, 0x3C}},
      {"SRCINVERT (S xor D)", 0x00660046, {0x3C, 0xC3, 0xC3}},
      {"SRCAND (S and D)", 0x008800C6, {0x03, 0x30, 0x3C}},
      {"SRCPAINT (S or D)", 0x00EE0086, {0x3F, 0xF3, 0xFF}},
      {"DSTINVERT", 0x00550009, {0xF0, 0x0F, 0xC3}},
      {"BLACKNESS", 0x00000042, {0x00, 0x00, 0x00}},
      {"WHITENESS", 0x00FF0062, {0xFF, 0xFF, 0xFF}},
      // D where S is set, P elsewhere.
      {"PSDPxax", 0x00B8074A, {0x8B, 0x74, 0x3C}},
      // P where S is set, D elsewhere.
      {"DSPDxax", 0x00E20746, {0x2E, 0xD1, 0x00}},
  };
  const BrushPattern brush = ReadBrush(brushBlock.data());
  constexpr size_t kPixels = 11;  // 33 bytes: four words and a tail
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte in front of each row, so that neither starts aligned; one
    // guard pixel after the destination.
    Bytes dst(1 + 3 * (kPixels + 1)), src(3 + 3 * kPixels);
    for (size_t k = 0; k <= kPixels; ++k) std::copy(d.begin(), d.end(), dst.begin() + 1 + 3 * static_cast<long>(k));
    for (size_t k = 0; k < kPixels; ++k) std::copy(s.begin(), s.end(), src.begin() + 3 + 3 * static_cast<long>(k));
    ApplyRopRow(c.rop, dst.data() + 1, src.data() + 3, brush, -5, 7, kPixels);
    const Bytes row(dst.begin() + 1, dst.end());
    for (size_t k = 0; k < kPixels; ++k) EXPECT_EQ(PixelOf(row, k), c.expected) << k;
    EXPECT_EQ(PixelOf(row, kPixels), d) << "the pixel after the run";
  }
}

TEST(RasterOps, AMissingSourceRowIsBlack) {
  const Pixel d{0x0F, 0xF0, 0x3C};
  const BrushPattern brush = ReadBrush(Brush(0, 0x00FFFFFF).data());
  struct Case {
    const char* name;
    uint32_t rop;
    Pixel expected;
  };
  const Case cases[] = {
      {"SRCCOPY", 0x00CC0020, kBlack},
      {"SRCPAINT", 0x00EE0086, d},
      {"NOTSRCCOPY", 0x00330008, kWhite},
      {"PSDPxax", 0x00B8074A, kWhite},  // the pattern wherever S is clear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes dst{d[0], d[1], d[2], d[0], d[1], d[2]};
    ApplyRopRow(c.rop, dst.data(), nullptr, brush, 0, 0, 2);
    EXPECT_EQ(PixelOf(dst, 0), c.expected);
    EXPECT_EQ(PixelOf(dst, 1), c.expected);
  }
}

TEST(RasterOps, OperandsInUseAreTheOnesWhoseFlipCanChangeTheResult) {
  struct Case {
    uint8_t index;
    bool d, s, p;
  };
  const Case cases[] = {
      {0xCC, false, true, false},  // S
      {0xF0, false, false, true},  // P
      {0x5A, true, false, true},   // P xor D
      {0x66, true, true, false},   // S xor D
      {0x3C, false, true, true},   // P xor S
      {0x55, true, false, false},  // not D
      {0x0A, true, false, true},   // D and not P
      {0xB8, true, true, true},    {0xE2, true, true, true},
      {0x00, false, false, false}, {0xFF, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.index));
    EXPECT_EQ(RopUsesDestination(c.index), c.d);
    EXPECT_EQ(RopUsesSource(c.index), c.s);
    EXPECT_EQ(RopUsesPattern(c.index), c.p);
  }
  // And for every index, from the definition: some input combination whose
  // result changes when the operand's bit is flipped.
  for (unsigned index = 0; index < 256; ++index) {
    bool flips[3] = {false, false, false};  // D, S, P
    for (unsigned i = 0; i < 8; ++i) {
      for (unsigned operand = 0; operand < 3; ++operand) {
        if (((index >> i) & 1) != ((index >> (i ^ (1u << operand))) & 1)) flips[operand] = true;
      }
    }
    const auto u = static_cast<uint8_t>(index);
    EXPECT_EQ(RopUsesDestination(u), flips[0]) << index;
    EXPECT_EQ(RopUsesSource(u), flips[1]) << index;
    EXPECT_EQ(RopUsesPattern(u), flips[2]) << index;
  }
}

// ---------------------------------------------------------------------------
// Brushes

// The two-operand codes of lines and areas against the ternary codes known
// for the same operations: pen as the pattern, the source unused.
TEST(RasterOps, TwoOperandCodesMapOntoTheirTernaryIndexes) {
  struct Case {
    const char* name;
    int32_t rop2;
    std::optional<uint8_t> index;
  };
  const Case cases[] = {
      {"black", 1, 0x00},     {"not merge pen", 2, 0x05}, {"not copy pen", 4, 0x0F}, {"not", 6, 0x55},
      {"xor pen", 7, 0x5A},   {"mask pen", 9, 0xA0},      {"nop", 11, 0xAA},         {"copy pen", 13, 0xF0},
      {"merge pen", 15, 0xFA}, {"white", 16, 0xFF},        {"zero", 0, std::nullopt}, {"17", 17, std::nullopt},
      {"negative", -3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rop2Index(c.rop2), c.index);
    if (c.index) {
      EXPECT_FALSE(RopUsesSource(*c.index));
    }
  }
}

TEST(Brushes, UniformBrushesFillEveryPatternPixel) {
  struct Case {
    const char* name;
    Bytes block;
    Pixel expected;
    bool hollow;
  };
  const Case cases[] = {
      {"solid", Brush(0, 0x00123456), {0x12, 0x34, 0x56}, false},
      {"solid, top byte of the colour ignored", Brush(0, 0xFF00FF00), {0x00, 0xFF, 0x00}, false},
      {"unknown style 5 draws solid", Brush(5, 0x000000FF), {0x00, 0x00, 0xFF}, false},
      {"unknown style -1 draws solid", Brush(-1, 0x00FF0000), {0xFF, 0x00, 0x00}, false},
      {"unknown hatch draws solid", Brush(2, 0x00010203, 6), {0x01, 0x02, 0x03}, false},
      {"hollow", Brush(1, 0x00123456, 0, 0x00FFFFFF, {0xFF, 0xFF}), kBlack, true},
      {"all zero block: solid black", Bytes(kBrushBlockBytes, 0), kBlack, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BrushPattern brush = ReadBrush(c.block.data());
    EXPECT_EQ(brush.hollow, c.hollow);
    for (size_t y = 0; y < 8; ++y) {
      for (size_t x = 0; x < 8; ++x) EXPECT_EQ(At(brush, x, y), c.expected) << x << ", " << y;
    }
  }
  const BrushPattern solid = SolidBrush(0x00123456);
  EXPECT_FALSE(solid.hollow);
  for (size_t y = 0; y < 8; ++y) {
    for (size_t x = 0; x < 8; ++x) EXPECT_EQ(At(solid, x, y), (Pixel{0x12, 0x34, 0x56})) << x << ", " << y;
  }
}

TEST(Brushes, HatchesDrawTheirLinesInTheForegroundOverWhite) {
  struct Case {
    uint16_t hatch;
    const char* rows[8];  // '#' foreground, '.' white
  };
  const Case cases[] = {
      {0, {"........", "........", "........", "########", "........", "........", "........", "........"}},
      {1, {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."}},
      {2, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"}},
      {3, {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "#......."}},
      {4, {"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...", "....#..."}},
      {5, {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"}},
  };
  const Pixel fore{0xFF, 0x80, 0x00};  // 0x00FF8000
  for (const Case& c : cases) {
    SCOPED_TRACE("hatch " + std::to_string(c.hatch));
    // Background colour and pattern bits in the block must not matter.
    const BrushPattern brush = ReadBrush(Brush(2, 0x00FF8000, c.hatch, 0x00123456, {1, 2, 3, 4, 5, 6, 7, 8}).data());
    EXPECT_FALSE(brush.hollow);
    for (size_t y = 0; y < 8; ++y) {
      for (size_t x = 0; x < 8; ++x) {
        EXPECT_EQ(At(brush, x, y), c.rows[y][x] == '#' ? fore : kWhite) << x << ", " << y;
      }
    }
  }
}

TEST(Brushes, PatternBrushesTakeTheirBitsAndBothColoursFromTheBlock) {
  const std::array<uint8_t, 8> rows{0x80, 0x01, 0xF0, 0x0F, 0xAA, 0x55, 0x00, 0xFF};
  const Pixel fore{0xFF, 0x00, 0x00};  // 0x00FF0000, blue
  const Pixel back{0x00, 0xFF, 0x00};  // 0x0000FF00, green
  for (const int16_t style : {int16_t{3}, int16_t{7}}) {
    SCOPED_TRACE("style " + std::to_string(style));
    Bytes block = Brush(style, 0x00FF0000, 4, 0x0000FF00, rows);
    for (size_t k = 22; k < block.size(); ++k) block[k] = 0xEE;  // the rest of the block is not pattern
    const BrushPattern brush = ReadBrush(block.data());
    EXPECT_FALSE(brush.hollow);
    for (size_t y = 0; y < 8; ++y) {
      for (size_t x = 0; x < 8; ++x) {
        EXPECT_EQ(At(brush, x, y), ((rows[y] >> (7 - x)) & 1) != 0 ? fore : back) << x << ", " << y;
      }
    }
  }
}

// The pattern brush used for anchoring: every row differs from every
// rotation of every other, so a wrong row or column shows.
const std::array<uint8_t, 8> kAnchorRows{0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xA0};
constexpr Pixel kAnchorFore{0x10, 0x20, 0x30};
constexpr Pixel kAnchorBack{0x40, 0x50, 0x60};

Pixel AnchorPixel(size_t column, size_t row) {
  return ((kAnchorRows[row] >> (7 - column)) & 1) != 0 ? kAnchorFore : kAnchorBack;
}

TEST(Brushes, PatternRowsAreAnchoredToTheSheetOriginAtAnyCoordinates) {
  const BrushPattern brush = ReadBrush(Brush(3, 0x00102030, 0, 0x00405060, kAnchorRows).data());
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t x, y;
    size_t column, row;  // x mod 8 and y mod 8, worked out by hand
  };
  const Case cases[] = {
      {0, 0, 0, 0},  {13, 2, 5, 2},    {-3, -1, 5, 7},   {-8, -16, 0, 0},
      {-1, 9, 7, 1}, {kMin, kMax, 0, 7}, {kMax, kMin, 7, 0}, {-1001, -6, 7, 2},
  };
  constexpr size_t kPixels = 21;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    Bytes out(3 * (kPixels + 1), 0xCD);
    FillPatternRow(brush, c.x, c.y, kPixels, out.data());
    for (size_t k = 0; k < kPixels; ++k) EXPECT_EQ(PixelOf(out, k), AnchorPixel((c.column + k) % 8, c.row)) << k;
    EXPECT_EQ(PixelOf(out, kPixels), (Pixel{0xCD, 0xCD, 0xCD})) << "written past the row";
  }
  Bytes untouched(3, 0xCD);
  FillPatternRow(brush, 0, 0, 0, untouched.data());
  EXPECT_EQ(untouched, Bytes(3, 0xCD));
}

TEST(Brushes, LongRowsCombineSourceAndAnchoredPatternPixelByPixel) {
  // Longer than any internal chunk, starting left of the origin.
  const BrushPattern brush = ReadBrush(Brush(7, 0x00102030, 0, 0x00405060, kAnchorRows).data());
  constexpr size_t kPixels = 1500;
  constexpr int32_t kX = -517, kY = -3;
  const Bytes src = Noise(3 * kPixels, 4);
  const Bytes before = Noise(3 * kPixels, 5);
  for (const uint32_t rop : {0x00B8074Au, 0x005A0049u}) {
    SCOPED_TRACE(rop);
    Bytes dst = before;
    ApplyRopRow(rop, dst.data(), src.data(), brush, kX, kY, kPixels);
    for (size_t k = 0; k < kPixels; ++k) {
      const int32_t x = kX + static_cast<int32_t>(k);
      const Pixel p = AnchorPixel(static_cast<size_t>(((x % 8) + 8) % 8), 5);  // -3 mod 8 = 5
      for (size_t ch = 0; ch < 3; ++ch) {
        ASSERT_EQ(dst[3 * k + ch],
                  Reference(static_cast<uint8_t>(rop >> 16), before[3 * k + ch], src[3 * k + ch], p[ch]))
            << "pixel " << k << ", channel " << ch;
      }
    }
  }
}

}  // namespace
}  // namespace pelo::playback
