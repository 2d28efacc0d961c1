// DIB extraction: each depth's conversion to 3-byte pixels, the row orders
// of the four operations, the neighbour rows and columns at the bitmap's
// edges, and regions the operations must refuse without reading.
#include "recorder/dib_extract.h"

#include <gtest/gtest.h>

#include <vector>

#include "recorder/tests/dib_test_support.h"

namespace pelo {
namespace {

using testing::GreyRampDib;
using testing::Numbered;
using testing::NumberedColourDib;
using testing::TestDib;

using Pixels = std::vector<uint8_t>;

Pixels Cat(std::initializer_list<Pixels> parts) {
  Pixels all;
  for (const Pixels& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Output rows of `pixels` pixels, each padded to a multiple of 4 bytes.
struct Out {
  uint32_t stride;
  Pixels bytes;
  Out(int32_t pixels, int32_t rows) : stride(RowStride(3 * pixels)), bytes(size_t(stride) * rows, 0xEE) {}
  DibOutput o() { return {stride, bytes.data(), bytes.size()}; }
  Pixels row(int32_t k, int32_t pixels) const {
    return Pixels(bytes.begin() + k * stride, bytes.begin() + k * stride + 3 * pixels);
  }
};

const Pixels kWhite = {0xFF, 0xFF, 0xFF}, kBlack = {0, 0, 0};

TEST(DibConversion, EveryDepthBecomesThreeBytesPerPixel) {
  // 1 bit, entry 0 white: bit 0 is white and bit 1 black, whatever entry 1 holds.
  TestDib whiteFirst(5, 1, 1, {0xFF, 0xFF, 0xFF, 0, 0x10, 0x20, 0x30, 0});
  whiteFirst.Row(0)[0] = 0b10100000;
  // 1 bit, other entry 0: the two entries (blue, green, red).
  TestDib coloured(5, 1, 1, {1, 2, 3, 0, 4, 5, 6, 0});
  coloured.Row(0)[0] = 0b10100000;
  // 4 bits: the high nibble is the even pixel.
  std::vector<uint8_t> table16;
  for (int i = 0; i < 16; ++i) table16.insert(table16.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0xAA});
  TestDib nibbles(3, 1, 4, table16);
  nibbles.Row(0)[0] = 0x5A, nibbles.Row(0)[1] = 0xF0;
  TestDib grey = GreyRampDib(3, 2);
  TestDib colour = NumberedColourDib(3, 2);

  struct Case {
    const char* what;
    TestDib* dib;
    Pixels expected;  // memory row 0, all columns
  } cases[] = {
      {"1-bit white entry 0", &whiteFirst, Cat({kBlack, kWhite, kBlack, kWhite, kWhite})},
      {"1-bit coloured entries", &coloured, Cat({{4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {1, 2, 3}})},
      {"4-bit palette", &nibbles, Cat({{5, 10, 15}, {10, 20, 30}, {15, 30, 45}})},
      {"8-bit grey ramp", &grey, Cat({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}})},
      {"24-bit copy", &colour, Cat({Numbered(0, 0), Numbered(1, 0), Numbered(2, 0)})},
  };
  for (Case& c : cases) {
    const int32_t w = c.dib->dib().info.biWidth;
    Out out(w, 1);
    ASSERT_EQ(ExtractDibRegion(c.dib->dib(), 0, 0, w, 1, out.o()), ExtractResult::kOk) << c.what;
    EXPECT_EQ(out.row(0, w), c.expected) << c.what;
    // Row padding is left as it was.
    for (size_t i = 3 * w; i < out.stride; ++i) EXPECT_EQ(out.bytes[i], 0xEE) << c.what;
  }
}

TEST(DibConversion, OneBitColoursSitAtFixedOffsetsWhateverTheHeaderSize) {
  TestDib d(2, 1, 1, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0});
  StoreU32(d.header.data(), 44);  // a table after 44 bytes would start with 4, 5, 6
  d.Row(0)[0] = 0b01000000;
  Out out(2, 1);
  ASSERT_EQ(ExtractDibRegion(d.dib(), 0, 0, 2, 1, out.o()), ExtractResult::kOk);
  EXPECT_EQ(out.row(0, 2), Cat({{1, 2, 3}, {4, 5, 6}}));
}

TEST(DibConversion, IndexesPastTheAnnouncedTableAreBlack) {
  // biClrUsed 2: only entries 0 and 1 exist in the caller's block.
  TestDib d(3, 1, 8, {10, 11, 12, 0, 20, 21, 22, 0});
  StoreU32(d.header.data() + 32, 2);
  d.Row(0)[0] = 1, d.Row(0)[1] = 2, d.Row(0)[2] = 255;
  Out out(3, 1);
  ASSERT_EQ(ExtractDibRegion(d.dib(), 0, 0, 3, 1, out.o()), ExtractResult::kOk);
  EXPECT_EQ(out.row(0, 3), Cat({{20, 21, 22}, kBlack, kBlack}));
}

TEST(ExtractDibRegion, KeepsMemoryOrderAndMirrorsOnlyColourRows) {
  TestDib colour = NumberedColourDib(4, 5);
  Out plain(2, 2);
  ASSERT_EQ(ExtractDibRegion(colour.dib(), 1, 2, 2, 2, plain.o()), ExtractResult::kOk);
  EXPECT_EQ(plain.row(0, 2), Cat({Numbered(1, 2), Numbered(2, 2)}));
  EXPECT_EQ(plain.row(1, 2), Cat({Numbered(1, 3), Numbered(2, 3)}));

  // s = -5: output row k = memory row 5 - 1 - y0 - k.
  Out mirrored(2, 2);
  ASSERT_EQ(ExtractDibRegion(colour.dib(), 1, 1, 2, 2, mirrored.o(), -5), ExtractResult::kOk);
  EXPECT_EQ(mirrored.row(0, 2), Cat({Numbered(1, 3), Numbered(2, 3)}));
  EXPECT_EQ(mirrored.row(1, 2), Cat({Numbered(1, 2), Numbered(2, 2)}));

  TestDib grey = GreyRampDib(2, 3);
  Out notMirrored(1, 1);
  ASSERT_EQ(ExtractDibRegion(grey.dib(), 0, 1, 1, 1, notMirrored.o(), -3), ExtractResult::kOk);
  EXPECT_EQ(notMirrored.row(0, 1), (Pixels{16, 16, 16}));
}

TEST(ExtractDibRegion, NeighbourRowsAtTheEdgesAndInside) {
  TestDib d = NumberedColourDib(1, 4);
  struct Case {
    int32_t y0, h;
    std::vector<int32_t> memoryRows;  // rows 0 .. h + 1
  } cases[] = {
      {0, 4, {0, 0, 1, 2, 3, 3}},  // whole bitmap: first and last rows repeat
      {1, 2, {0, 1, 2, 3}},
      {0, 1, {0, 0, 1}},
      {3, 1, {2, 3, 3}},
      {2, 0, {1, 2}},
  };
  for (const Case& c : cases) {
    Out out(1, c.h + 2);
    ASSERT_EQ(ExtractDibRegionWithNeighbourRows(d.dib(), 0, c.y0, 1, c.h, out.o(), 0, false), ExtractResult::kOk)
        << c.y0;
    for (int32_t k = 0; k < c.h + 2; ++k) EXPECT_EQ(out.row(k, 1), Numbered(0, c.memoryRows[k])) << c.y0 << " " << k;
  }
  // Mirrored (s = 4 negated): every row, neighbours included, is read from the top down.
  Out mirrored(1, 4);
  ASSERT_EQ(ExtractDibRegionWithNeighbourRows(d.dib(), 0, 1, 1, 2, mirrored.o(), 4, true), ExtractResult::kOk);
  const int32_t expected[] = {3, 2, 1, 0};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(mirrored.row(k, 1), Numbered(0, expected[k])) << k;
}

TEST(ExtractDibColumns, NeighbourColumnAndRowOrders) {
  TestDib colour = NumberedColourDib(3, 4);
  // Inside: pixel 0 is column x0 - 1. 24-bit with s = biHeight counts y0
  // from the top: output row h - 1 - k = memory row 4 - 1 - 1 - k.
  Out inside(3, 2);
  ASSERT_EQ(ExtractDibColumnsWithNeighbour(colour.dib(), 1, 1, 2, 2, inside.o(), nullptr), ExtractResult::kOk);
  EXPECT_EQ(inside.row(1, 3), Cat({Numbered(0, 2), Numbered(1, 2), Numbered(2, 2)}));
  EXPECT_EQ(inside.row(0, 3), Cat({Numbered(0, 1), Numbered(1, 1), Numbered(2, 1)}));

  // At the left edge pixel 0 repeats column 0; a negative s reads memory
  // row -s - 1 - y0 - k into output row k.
  Out edge(2, 2);
  ASSERT_EQ(ExtractDibColumnsWithNeighbour(colour.dib(), 0, 0, 1, 2, edge.o(), nullptr, -3), ExtractResult::kOk);
  EXPECT_EQ(edge.row(0, 2), Cat({Numbered(0, 2), Numbered(0, 2)}));
  EXPECT_EQ(edge.row(1, 2), Cat({Numbered(0, 1), Numbered(0, 1)}));

  // Palette depths count from the top as well: rows 1 and 2 from the top
  // are memory rows 1 and 0.
  TestDib grey = GreyRampDib(2, 3);
  Out palette(2, 2);
  ASSERT_EQ(ExtractDibColumnsWithNeighbour(grey.dib(), 1, 1, 1, 2, palette.o(), nullptr), ExtractResult::kOk);
  EXPECT_EQ(palette.row(0, 2), Cat({{0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(palette.row(1, 2), Cat({{16, 16, 16}, {17, 17, 17}}));

  // Top down: every depth counts from the top, output row h - 1 - k =
  // memory row s - 1 - y0 - k.
  Out topDown(2, 2);
  ASSERT_EQ(ExtractDibColumnsTopDown(grey.dib(), 1, 0, 1, 2, topDown.o()), ExtractResult::kOk);
  EXPECT_EQ(topDown.row(1, 2), Cat({{32, 32, 32}, {33, 33, 33}}));
  EXPECT_EQ(topDown.row(0, 2), Cat({{16, 16, 16}, {17, 17, 17}}));
  Out topDownMirrored(2, 2);
  ASSERT_EQ(ExtractDibColumnsTopDown(colour.dib(), 0, 1, 1, 2, topDownMirrored.o(), -4), ExtractResult::kOk);
  EXPECT_EQ(topDownMirrored.row(0, 2), Cat({Numbered(0, 2), Numbered(0, 2)}));
  EXPECT_EQ(topDownMirrored.row(1, 2), Cat({Numbered(0, 1), Numbered(0, 1)}));
}

TEST(ExtractDibColumns, TopDownColourDibWithPositiveS) {
  // biHeight -3 and s = 3: output row k = memory row 3 - 1 - y0 - k.
  TestDib d = NumberedColourDib(1, -3);
  Out out(2, 2);
  ASSERT_EQ(ExtractDibColumnsWithNeighbour(d.dib(), 0, 0, 1, 2, out.o(), nullptr, 3), ExtractResult::kOk);
  EXPECT_EQ(out.row(0, 2), Cat({Numbered(0, 2), Numbered(0, 2)}));
  EXPECT_EQ(out.row(1, 2), Cat({Numbered(0, 1), Numbered(0, 1)}));
}

TEST(ExtractDibColumns, NonWhiteMonochromeEntryGoesToTheTextColour) {
  std::vector<uint8_t> drawMode(32, 0x11);
  TestDib white(8, 1, 1, {0xFF, 0xFF, 0xFF, 0, 1, 2, 3, 0});
  Out out(9, 1);
  ASSERT_EQ(ExtractDibColumnsWithNeighbour(white.dib(), 0, 0, 8, 1, out.o(), drawMode.data()), ExtractResult::kOk);
  EXPECT_EQ(LoadU32(drawMode.data() + 8), 0x11111111u);

  TestDib blue(8, 1, 1, {0xC0, 0x20, 0x10, 0, 1, 2, 3, 0});
  ASSERT_EQ(ExtractDibColumnsWithNeighbour(blue.dib(), 0, 0, 8, 1, out.o(), drawMode.data()), ExtractResult::kOk);
  EXPECT_EQ(LoadU32(drawMode.data() + 8), 0x00C02010u) << "0x00BBGGRR";
  EXPECT_EQ(LoadU32(drawMode.data() + 4), 0x11111111u);
  EXPECT_EQ(LoadU32(drawMode.data() + 12), 0x11111111u);

  // The top-down extraction leaves the DrawMode alone: it has no parameter for it.
}

TEST(DibExtraction, RefusesRegionsOutsideTheBitmapAndOtherDepths) {
  TestDib d = NumberedColourDib(4, 3);
  TestDib topDown = NumberedColourDib(4, -3);
  TestDib sixteen(4, 3, 16);
  using R = ExtractResult;
  Out big(8, 8);
  struct Case {
    const char* what;
    R region, columns, topDownColumns;
    const TestDib* dib;
    int32_t x0, y0, w, h, s;
  } cases[] = {
      {"inside", R::kOk, R::kOk, R::kOk, &d, 0, 0, 4, 3, 0},
      {"x0 at the width", R::kOutside, R::kOutside, R::kOutside, &d, 4, 0, 0, 1, 0},
      {"past the right edge", R::kOutside, R::kOutside, R::kOutside, &d, 1, 0, 4, 1, 0},
      {"past the last row", R::kOutside, R::kOutside, R::kOutside, &d, 0, 1, 1, 3, 0},
      {"negative x0", R::kOutside, R::kOutside, R::kOutside, &d, -1, 0, 1, 1, 0},
      {"negative y0", R::kOutside, R::kOutside, R::kOutside, &d, 0, -1, 1, 1, 0},
      {"negative height", R::kOutside, R::kOutside, R::kOutside, &d, 0, 0, 1, -1, 0},
      {"top-down bitmap", R::kOutside, R::kOk, R::kOutside, &topDown, 0, 0, 1, 1, 0},
      {"mirror reference past the bitmap", R::kOutside, R::kOutside, R::kOutside, &d, 0, 0, 1, 1, -4},
      {"16 bits per pixel", R::kBadDepth, R::kBadDepth, R::kBadDepth, &sixteen, 0, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractDibRegion(c.dib->dib(), c.x0, c.y0, c.w, c.h, big.o(), c.s), c.region) << c.what;
    EXPECT_EQ(ExtractDibColumnsWithNeighbour(c.dib->dib(), c.x0, c.y0, c.w, c.h, big.o(), nullptr, c.s), c.columns)
        << c.what;
    EXPECT_EQ(ExtractDibColumnsTopDown(c.dib->dib(), c.x0, c.y0, c.w, c.h, big.o(), c.s), c.topDownColumns)
        << c.what;
    // Checks only, without a buffer: the same answers.
    EXPECT_EQ(ExtractDibRegion(c.dib->dib(), c.x0, c.y0, c.w, c.h, {}, c.s), c.region) << c.what;
  }
  // The buffer must hold every row written.
  Out small(4, 2);
  EXPECT_EQ(ExtractDibRegion(d.dib(), 0, 0, 4, 3, small.o()), R::kNoRoom);
  EXPECT_EQ(ExtractDibRegionWithNeighbourRows(d.dib(), 0, 0, 4, 1, small.o(), 0, false), R::kNoRoom);
}

}  // namespace
}  // namespace pelo
