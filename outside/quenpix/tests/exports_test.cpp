// The exported functions, compiled into the test: argument packing,
// GetScaleSrcByDst's geometry and the refusals of the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "outside/quenpix/quenpix.h"
#include "outside/quenpix/scale_core.h"
#include "outside/quenpix/tests/test_images.h"

namespace {

using quenpix_test::Bitmap;
using quenpix_test::RandomBitmap;

// Puts x in the low and y in the high 16 bits. Going through uint16_t stops the sign of a negative
// x from spilling into y: -20 becomes 0xFFEC in its own half.
uint32_t Pack(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

using Rect = std::array<int16_t, 4>;  // left, top, right, bottom

// One request in plain numbers, with the answer expected for each flag. Right and bottom edges are
// exclusive, both in the clip and in the results.
struct GeometryCase {
  const char* name;
  int srcX, srcY, srcW, srcH;
  int dstX, dstY, dstW, dstH;
  int clipL, clipT, clipR, clipB;
  Rect topDown;   // flag 0
  // Only the rows differ from topDown. In the halved case source rows 0 to 20 of 50 become 30 to
  // 50 when counted from the bottom, and the source origin 5 makes that 35 to 55.
  Rect bottomUp;  // flag 1
};

// An empty overlap still succeeds and gives an empty rectangle at the source origin. In the case
// of the largest sizes the right and bottom edges are 65535, which reads back as -1 from an
// int16_t.
TEST(quenpixGetScaleSrcByDst, CoversTheClipInSourceCoordinates) {
  const GeometryCase cases[] = {
      // 2x: columns floor(10/2)=5, ceil(31/2)=16; rows floor(20/2)=10, ceil(41/2)=21.
      // Bottom-up: rows 10..21 of 50 are memory rows 50-21=29 .. 50-10=40.
      {"enlarged twice", 0, 0, 100, 50, 0, 0, 200, 100, 10, 20, 31, 41, {5, 10, 16, 21}, {5, 29, 16, 40}},
      // Halved, clip hanging off the destination's left and bottom: it is cut
      // to columns [-20, 0) and rows [30, 40) first, i.e. relative [0, 20) and
      // [0, 10), so source [0, 40) and [0, 20) from the origin (10, 5).
      {"halved, clip partly outside",
       10,
       5,
       100,
       50,
       -20,
       30,
       50,
       25,
       -30,
       0,
       0,
       40,
       {10, 5, 50, 25},
       {10, 35, 50, 55}},
      // 3 -> 7: floor(1 * 3/7) = 0, ceil(2 * 3/7) = 1.
      {"uneven ratio", 0, 0, 3, 3, 0, 0, 7, 7, 1, 1, 2, 2, {0, 0, 1, 1}, {0, 2, 1, 3}},
      {"clip larger than the destination gives the whole source",
       7,
       -3,
       40,
       30,
       100,
       100,
       80,
       60,
       -500,
       -500,
       500,
       500,
       {7, -3, 47, 27},
       {7, -3, 47, 27}},
      {"clip wholly outside", 10, 5, 100, 50, 0, 0, 200, 100, 300, 300, 400, 400, {10, 5, 10, 5}, {10, 5, 10, 5}},
      {"clip touching the destination's right edge only",
       0,
       0,
       10,
       10,
       0,
       0,
       20,
       20,
       20,
       0,
       30,
       20,
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"clip reversed", 0, 0, 10, 10, 0, 0, 20, 20, 15, 15, 5, 5, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"zero destination size", 4, 4, 10, 10, 0, 0, 0, 0, 0, 0, 20, 20, {4, 4, 4, 4}, {4, 4, 4, 4}},
      {"zero source size", 4, 4, 0, 0, 0, 0, 20, 20, 0, 0, 20, 20, {4, 4, 4, 4}, {4, 4, 4, 4}},
      // Shrinking 3:1: one destination pixel needs all three source pixels.
      {"one destination pixel", 0, 0, 30, 30, 0, 0, 10, 10, 4, 9, 5, 10, {12, 27, 15, 30}, {12, 0, 15, 3}},
      {"largest sizes", 0, 0, 65535, 65535, 0, 0, 1, 1, 0, 0, 1, 1, {0, 0, -1, -1}, {0, 0, -1, -1}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t flag : {0u, 1u}) {
      // No case expects 111, so an element the call leaves unwritten fails the comparison.
      Rect r{111, 111, 111, 111};
      EXPECT_EQ(GetScaleSrcByDst(Pack(c.srcX, c.srcY), Pack(c.srcW, c.srcH), Pack(c.dstX, c.dstY), Pack(c.dstW, c.dstH),
                                 Pack(c.clipL, c.clipT), Pack(c.clipR, c.clipB), r.data(), flag),
                1);
      EXPECT_EQ(r, flag == 0 ? c.topDown : c.bottomUp) << "flag " << flag;
    }
  }
}

// The other arguments describe a valid request, so the null rectangle alone must cause the 0.
TEST(quenpixGetScaleSrcByDst, NullRectReturnsZero) {
  EXPECT_EQ(GetScaleSrcByDst(0, Pack(10, 10), 0, Pack(20, 20), 0, Pack(20, 20), nullptr, 0), 0);
}

// Each destination band's covering rows, flipped back, must cover exactly
// the rows a top-down request gives: the two flags describe the same pixels.
TEST(quenpixGetScaleSrcByDst, FlagsDescribeTheSameRows) {
  // The heights mix shrinking, equal and growing axes. Starting at -5 and running past dstH also
  // tries clips that hang over an edge or miss the destination altogether.
  for (int srcH : {1, 7, 50, 333})
    for (int dstH : {1, 3, 50, 1000})
      for (int top = -5; top < dstH + 5; top += 1 + dstH / 7) {
        const int bottom = top + 1 + dstH / 5;
        Rect down{}, up{};
        GetScaleSrcByDst(Pack(0, 20), Pack(9, srcH), 0, Pack(9, dstH), Pack(0, top), Pack(9, bottom), down.data(), 0);
        GetScaleSrcByDst(Pack(0, 20), Pack(9, srcH), 0, Pack(9, dstH), Pack(0, top), Pack(9, bottom), up.data(), 1);
        ASSERT_EQ(down[3] - down[1], up[3] - up[1]);
        // An empty result has no rows to mirror, so only its height is compared.
        if (down[3] != down[1]) {
          // The source origin of 20 is an offset, not part of the flipped range, so it is taken
          // off both sides before mirroring within srcH.
          ASSERT_EQ(up[1] - 20, srcH - (down[3] - 20));
        }
      }
}

// Checks that the exports pass their arguments on correctly by comparing them with a direct call
// to the core; whether the pixels themselves are right is left to the core's own tests.
TEST(quenpixExports, ScaleLikeTheCoreAndWriteOnlyTheirRows) {
  struct Call {
    bool colour;
    uint32_t srcW, srcH, dstW, dstH;
  };
  // Shrinking, doubling and equal sizes, then one call that shrinks across while it grows down.
  const Call calls[] = {{false, 13, 9, 7, 4}, {true, 13, 9, 26, 18}, {false, 5, 5, 5, 5}, {true, 11, 3, 4, 7}};
  for (const Call& c : calls) {
    const int bpp = c.colour ? 3 : 1;
    const Bitmap src = RandomBitmap(c.srcW, c.srcH, bpp, c.srcW * c.dstH);
    const Bitmap below = RandomBitmap(c.srcW, 1, bpp, 99);
    Bitmap viaExport(c.dstW, c.dstH, bpp, 0, 0xA5);
    // Both buffers start out with the same bytes, so comparing them whole also covers any padding
    // after the rows.
    Bitmap viaCore = viaExport;
    auto fn = c.colour ? ScalingColorByBand : ScalingGrayByBand;
    ASSERT_EQ(fn(src.bytes.data(), viaExport.bytes.data(), static_cast<uint32_t>(src.stride), c.srcW, c.srcH,
                 static_cast<uint32_t>(viaExport.stride), c.dstW, c.dstH, 1, below.bytes.data()),
              1);
    ASSERT_EQ(quenpix::Scale({src.bytes.data(), src.stride, c.srcW, c.srcH}, below.bytes.data(),
                             {viaCore.bytes.data(), viaCore.stride, c.dstW, c.dstH}, bpp),
              quenpix::Status::kOk);
    EXPECT_EQ(viaExport.bytes, viaCore.bytes);
  }
}

// ScalingGray has to match ScalingGrayByBand called without a following row, whatever its sixth
// and last three arguments hold.
TEST(quenpixExports, ScalingGrayIgnoresItsExtraArguments) {
  const Bitmap src = RandomBitmap(9, 6, 1, 5);
  Bitmap expected(4, 11, 1), got(4, 11, 1);
  ASSERT_EQ(ScalingGrayByBand(src.bytes.data(), expected.bytes.data(), 12, 9, 6, 4, 4, 11, 1, nullptr), 1);
  ASSERT_EQ(ScalingGray(src.bytes.data(), got.bytes.data(), 12, 9, 6, 6, 4, 4, 11, 1, 4, 0), 1);
  EXPECT_EQ(got.bytes, expected.bytes);
  // Clears the first result, so the second call cannot pass on leftover pixels.
  std::fill(got.bytes.begin(), got.bytes.end(), 0);
  // Same image and sizes as before; only the sixth and the last three arguments change.
  ASSERT_EQ(ScalingGray(src.bytes.data(), got.bytes.data(), 12, 9, 6, 999, 4, 4, 11, 7, 7, 7), 1);
  EXPECT_EQ(got.bytes, expected.bytes);
}

// Each call breaks a rule that Scale checks and must return 0: strides shorter than a row, zero
// sizes, null buffers and a width above kMaxSize.
TEST(quenpixExports, RefuseBadCallsWithoutWriting) {
  std::vector<uint8_t> src(4096, 9), dst(4096, 0xA5);
  const std::vector<uint8_t> untouched = dst;
  const uint8_t* s = src.data();
  uint8_t* d = dst.data();
  // Colour rows of 5 pixels need 15 bytes; grey rows of 5 need 5.
  EXPECT_EQ(ScalingColorByBand(s, d, 12, 5, 4, 16, 5, 4, 1, nullptr), 0);
  // This time the destination stride is the short one: 12 bytes for a row of 15.
  EXPECT_EQ(ScalingColorByBand(s, d, 16, 5, 4, 12, 5, 4, 1, nullptr), 0);
  EXPECT_EQ(ScalingGrayByBand(s, d, 4, 5, 4, 8, 5, 4, 1, nullptr), 0);
  EXPECT_EQ(ScalingGrayByBand(s, d, 8, 5, 0, 8, 5, 4, 1, nullptr), 0);
  EXPECT_EQ(ScalingGrayByBand(nullptr, d, 8, 5, 4, 8, 5, 4, 1, nullptr), 0);
  EXPECT_EQ(ScalingColorByBand(s, nullptr, 16, 5, 4, 16, 5, 4, 1, nullptr), 0);
  // The zero here is the destination width, which follows the destination stride in this argument
  // list.
  EXPECT_EQ(ScalingGray(s, d, 8, 5, 4, 4, 8, 0, 4, 1, 4, 0), 0);
  EXPECT_EQ(ScalingGray(s, d, 8, 70000, 4, 4, 8, 5, 4, 1, 4, 0), 0);
  // One comparison after all the calls is enough, since a write by any of them would still be
  // visible.
  EXPECT_EQ(dst, untouched);
}

}  // namespace
