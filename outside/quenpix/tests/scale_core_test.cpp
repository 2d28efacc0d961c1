/*
 * Tests the scaling core in several independent ways: results worked out by hand, a slower
 * reference implementation, properties that must hold at any ratio, and refusals that must leave
 * the destination alone. Most tests build a source bitmap, scale it into a destination filled with
 * a sentinel byte, then look at the pixels and the row padding separately. Tests that depend on
 * the pass loops run their body once for each choice of passes. That choice is a global switch, so
 * it is put back to its default afterwards.
 */
#include "outside/quenpix/scale_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/quenpix/scale_internal.h"
#include "outside/quenpix/tests/test_images.h"

namespace {

using quenpix::Status;
using quenpix_test::Bitmap;
using quenpix_test::RandomBitmap;
using quenpix_test::ReferenceScale;

// Fills destinations before scaling. It is also a possible pixel value, so finding it proves
// something only where no pixel should have been written.
constexpr uint8_t kSentinel = 0xA5;

// Passes the bitmaps on as views, without copying. A non-null following must hold one row of
// src.width pixels.
Status ScaleInto(const Bitmap& src, const uint8_t* following, Bitmap& dst) {
  return quenpix::Scale({src.bytes.data(), src.stride, src.width, src.height}, following,
                        {dst.bytes.data(), dst.stride, dst.width, dst.height}, src.bpp);
}

// EXPECT is used because gtest's ASSERT macros cannot return from a function that has a result.
// After a failure the caller still gets a bitmap, so its own checks run too.
Bitmap Scaled(const Bitmap& src, uint32_t w, uint32_t h, const uint8_t* following = nullptr) {
  Bitmap dst(w, h, src.bpp, 0, kSentinel);
  EXPECT_EQ(ScaleInto(src, following, dst), Status::kOk);
  return dst;
}

// Each inner vector is one row in bytes, so colour rows need w * 3 entries.
Bitmap FromRows(uint32_t w, int bpp, const std::vector<std::vector<uint8_t>>& rows) {
  Bitmap b(w, static_cast<uint32_t>(rows.size()), bpp);
  for (uint32_t y = 0; y < rows.size(); ++y)
    for (uint32_t i = 0; i < rows[y].size(); ++i) b.Row(y)[i] = rows[y][i];
  return b;
}

// Leaves out the padding, so that bitmaps with different strides can be compared by their pixels
// alone.
std::vector<uint8_t> Pixels(const Bitmap& b) {
  std::vector<uint8_t> v;
  for (uint32_t y = 0; y < b.height; ++y) v.insert(v.end(), b.Row(y), b.Row(y) + b.width * b.bpp);
  return v;
}

// Largest difference between two images of the same size, pixel bytes only.
int MaxDifference(const Bitmap& a, const Bitmap& b) {
  // Both images must have the same size and pixel format. The bytes are promoted to int before
  // subtracting, so a negative difference does not wrap.
  int worst = 0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t i = 0; i < a.width * a.bpp; ++i) worst = std::max(worst, std::abs(a.Row(y)[i] - b.Row(y)[i]));
  return worst;
}

// Meant for bitmaps made by Scaled, whose padding starts out as the sentinel. Where the stride
// equals the row length there is nothing to check and the result is true.
bool PaddingUntouched(const Bitmap& b) {
  for (uint32_t y = 0; y < b.height; ++y)
    for (size_t i = b.width * b.bpp; i < b.stride; ++i)
      if (b.Row(y)[i] != kSentinel) return false;
  return true;
}

// Runs a test body with the passes built for the baseline instruction set
// and, where the processor has it, with the AVX2 copy.
template <typename Body>
void WithEachPassesCopy(Body body) {
  // A failed ASSERT inside the body returns from the body only, so the loop goes on and the switch
  // is still reset at the end.
  for (bool baselineOnly : {true, false}) {
    quenpix::internal::UseBaselinePassesOnly(baselineOnly);
    SCOPED_TRACE(quenpix::internal::UsingAvx2Passes() ? "AVX2 passes" : "baseline passes");
    body();
    if (!baselineOnly && !quenpix::internal::UsingAvx2Passes()) break;  // same copy as the first round
  }
  // The switch is global; without this reset a later test could run with whatever was set last.
  quenpix::internal::UseBaselinePassesOnly(false);
}

// With neither axis changing, the output must equal the source byte for byte, not merely come
// close. The odd widths and extra padding make a copy of whole strides show up.
TEST(quenpixScaleCore, EqualSizesCopyExactlyAndLeavePaddingAlone) {
  for (int bpp : {1, 3})
    for (uint32_t w : {1u, 3u, 7u, 13u}) {
      SCOPED_TRACE("bpp " + std::to_string(bpp) + " width " + std::to_string(w));
      const Bitmap src = RandomBitmap(w, 5, bpp, w * 7 + bpp, /*extra=*/4);
      const Bitmap dst = Scaled(src, w, 5);
      EXPECT_EQ(Pixels(dst), Pixels(src));
      EXPECT_TRUE(PaddingUntouched(dst));
    }
}

// A small image together with the exact bytes it must scale to. The source height is the number of
// rows in src.
struct HandCase {
  const char* name;
  uint32_t srcW;
  int bpp;
  std::vector<std::vector<uint8_t>> src;
  uint32_t dstW, dstH;
  std::vector<uint8_t> expected;  // rows of dstW * bpp bytes, concatenated
};

// In the case that shrinks across and grows down, the rows first average to 50 and 125. The four
// outputs then sit at 0, 1/4, 3/4 and 1 between them: 50, 68.75, 106.25 and 125, rounded to 50,
// 69, 106 and 125.
TEST(quenpixScaleCore, SmallCasesWorkedOutByHand) {
  const HandCase cases[] = {
      {"2x2 to 1x1 averages (25.25)", 2, 1, {{10, 20}, {30, 41}}, 1, 1, {25}},
      {"2x2 to 1x1 per colour channel", 2, 3, {{0, 10, 200, 4, 20, 100}, {8, 30, 0, 4, 40, 0}}, 1, 1, {4, 25, 75}},
      {"bilinear 2 to 4 px, centres aligned", 2, 1, {{0, 255}}, 4, 1, {0, 64, 191, 255}},
      {"bilinear 2 to 4 rows", 1, 1, {{0}, {255}}, 1, 4, {0, 64, 191, 255}},
      {"area 3 to 2 weighs half pixels", 3, 1, {{0, 90, 180}}, 2, 1, {30, 150}},
      {"area 4 to 3 weighs thirds", 4, 1, {{0, 40, 80, 120}}, 3, 1, {10, 60, 110}},
      {"shrink across, grow down", 2, 1, {{0, 100}, {200, 50}}, 1, 4, {50, 69, 106, 125}},
      {"grow across, shrink down", 2, 1, {{0, 100}, {200, 156}}, 4, 1, {100, 107, 121, 128}},
      {"one pixel to many repeats it", 1, 3, {{1, 2, 3}}, 3, 2, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
  };
  WithEachPassesCopy([&] {
    for (const HandCase& c : cases) {
      SCOPED_TRACE(c.name);
      const Bitmap dst = Scaled(FromRows(c.srcW, c.bpp, c.src), c.dstW, c.dstH);
      EXPECT_EQ(Pixels(dst), c.expected);
    }
  });
}

// Any weighted average of equal pixels is that same value, so no reference is needed and no
// tolerance is allowed. The sizes shrink, grow, do one of each per axis, and start from a single
// pixel.
TEST(quenpixScaleCore, ConstantImageStaysConstantAtAnyScale) {
  const uint32_t sizes[][4] = {{7, 5, 3, 2},   {7, 5, 31, 17}, {100, 3, 33, 9}, {3, 100, 9, 33},
                               {300, 1, 1, 1}, {1, 1, 250, 3}, {9, 9, 4, 18},   {17, 4, 34, 2}};
  for (int bpp : {1, 3})
    for (const auto& s : sizes)
      for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{255}}) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]) + " -> " + std::to_string(s[2]) + "x" +
                     std::to_string(s[3]) + " bpp " + std::to_string(bpp) + " value " + std::to_string(value));
        Bitmap src(s[0], s[1], bpp, 0, value);
        const Bitmap dst = Scaled(src, s[2], s[3]);
        // ASSERT stops at the first wrong byte instead of reporting each one.
        for (uint8_t v : Pixels(dst)) ASSERT_EQ(v, value);
        EXPECT_TRUE(PaddingUntouched(dst));
      }
}

// Sizes chosen to cover the 2:1 and 1:2 fast paths, the general table path,
// axes that do not change, and shrink/grow mixed per axis. The last rows of
// the table are tall enough for several blocks of interleaved rows (see
// kLanes), a part-filled last block and, when rows grow, the ring of
// horizontally scaled rows wrapping round.
TEST(quenpixScaleCore, MatchesFloatingPointReferenceWithinOne) {
  WithEachPassesCopy([] {
    const uint32_t sizes[][4] = {
        {40, 10, 20, 5},   {41, 11, 20, 5},  {20, 6, 40, 12},  {21, 7, 42, 14},  {33, 17, 19, 29},
        {19, 29, 33, 17},  {64, 8, 13, 8},   {13, 8, 64, 8},   {10, 30, 10, 7},  {10, 7, 10, 30},
        {50, 3, 7, 2},     {5, 4, 37, 23},   {37, 2, 100, 1},  {100, 1, 3, 1},   {2, 2, 3, 3},
        {60, 60, 30, 120}, {37, 70, 23, 45}, {23, 40, 37, 75}, {50, 40, 31, 40},
    };
    // Set inside the body, so both copies of the passes get the same images, while each case
    // within a round gets its own.
    uint32_t seed = 1;
    for (int bpp : {1, 3})
      for (const auto& s : sizes)
        for (bool withFollowing : {false, true}) {
          SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]) + " -> " + std::to_string(s[2]) + "x" +
                       std::to_string(s[3]) + " bpp " + std::to_string(bpp) +
                       (withFollowing ? " with following row" : ""));
          const Bitmap src = RandomBitmap(s[0], s[1], bpp, ++seed, 3);
          const Bitmap below = RandomBitmap(s[0], 1, bpp, ++seed);
          // Null stands for no following row; the reference gets the same pointer, so both treat
          // the lower edge alike.
          const uint8_t* following = withFollowing ? below.Row(0) : nullptr;
          const Bitmap dst = Scaled(src, s[2], s[3], following);
          // One step is allowed because the core rounds its weights to 14 bits, which can tip a
          // result near one half the other way.
          EXPECT_LE(MaxDifference(dst, ReferenceScale(src, following, s[2], s[3])), 1);
          EXPECT_TRUE(PaddingUntouched(dst));
        }
  });
}

// A page cut into bands, each scaled with the row after it, against the page
// scaled at once. Shrinking needs no neighbour rows, so bands match exactly.
// Growing blends neighbour rows: the band's last rows must match exactly
// (they use the following row); its first rows sit above the band's first
// source row, whose upper neighbour a band never gets, so on a smooth page
// they may differ by a fraction of the row-to-row step.
TEST(quenpixScaleCore, BandsWithFollowingRowJoinLikeTheWholePage) {
  WithEachPassesCopy([] {
    struct Split {
      uint32_t srcRowsPerBand, dstRowsPerBand, bands;
    };
    // Two shrinking splits, three growing ones and one that keeps its size. The ratio is the same
    // for a band and the whole page, so their output rows line up.
    const Split splits[] = {{8, 4, 5}, {6, 2, 4}, {4, 8, 5}, {3, 6, 4}, {2, 6, 3}, {5, 5, 3}};
    for (int bpp : {1, 3})
      for (const Split& sp : splits) {
        SCOPED_TRACE("bands of " + std::to_string(sp.srcRowsPerBand) + " -> " + std::to_string(sp.dstRowsPerBand) +
                     " rows, bpp " + std::to_string(bpp));
        const uint32_t w = 23, dstW = sp.dstRowsPerBand > sp.srcRowsPerBand ? 46 : 11;
        Bitmap page(w, sp.srcRowsPerBand * sp.bands, bpp);
        // Smooth vertically (step 3 per row), anything across.
        for (uint32_t y = 0; y < page.height; ++y)
          for (uint32_t i = 0; i < w * bpp; ++i) page.Row(y)[i] = static_cast<uint8_t>(3 * y + (i * 37) % 100);
        const Bitmap whole = Scaled(page, dstW, sp.dstRowsPerBand * sp.bands);

        const bool grows = sp.dstRowsPerBand > sp.srcRowsPerBand;
        // Destination rows whose centre lies above the band's first source row.
        const uint32_t rowsAbove = grows ? sp.dstRowsPerBand / sp.srcRowsPerBand / 2 : 0;
        for (uint32_t b = 0; b < sp.bands; ++b) {
          Bitmap band(w, sp.srcRowsPerBand, bpp);
          // Copies whole strides, which works because page and band have the same width and pixel
          // format.
          for (uint32_t y = 0; y < sp.srcRowsPerBand; ++y)
            std::copy(page.Row(b * sp.srcRowsPerBand + y), page.Row(b * sp.srcRowsPerBand + y) + page.stride,
                      band.Row(y));
          // The last band has nothing below it and gets null, so it repeats its last row just as
          // the whole page does.
          const uint8_t* following = b + 1 < sp.bands ? page.Row((b + 1) * sp.srcRowsPerBand) : nullptr;
          const Bitmap out = Scaled(band, dstW, sp.dstRowsPerBand, following);
          for (uint32_t y = 0; y < sp.dstRowsPerBand; ++y) {
            const uint8_t* expect = whole.Row(b * sp.dstRowsPerBand + y);
            for (uint32_t i = 0; i < dstW * bpp; ++i) {
              const int diff = std::abs(out.Row(y)[i] - expect[i]);
              // The first band starts where the page starts, so all its rows must match exactly.
              // In later bands the whole page blends in the row above by 1/4 or 1/3 of a step of
              // 3, at most 1, which the band cannot do.
              if (b > 0 && y < rowsAbove)
                ASSERT_LE(diff, 1) << "band " << b << " row " << y;
              else
                ASSERT_EQ(diff, 0) << "band " << b << " row " << y << " byte " << i;
            }
          }
        }
      }
  });
}

// The band is black and the following row is 200, so any non-zero output can only come from that
// row. A quarter of 200 gives the 50 expected below.
TEST(quenpixScaleCore, FollowingRowIsBlendedIntoTheLastRowsWhenGrowing) {
  Bitmap band(3, 2, 1, 0, 0);
  const std::vector<uint8_t> below(3, 200);
  const Bitmap with = Scaled(band, 3, 4, below.data());
  const Bitmap without = Scaled(band, 3, 4);
  // Last row centre sits at 1.25: a quarter of the way to the following row.
  EXPECT_EQ(with.At(0, 3), 50);
  // Without a following row the same position is clamped to the last source row, which is 0.
  EXPECT_EQ(without.At(0, 3), 0);
  // The first output lies above the first source centre, far from the following row, and must not
  // be affected by it.
  EXPECT_EQ(with.At(0, 0), 0);
}

TEST(quenpixScaleCore, RefusesInvalidArgumentsWithoutWriting) {
  struct Bad {
    const char* name;
    uint32_t srcW, srcH, dstW, dstH;
    // Letting 0 stand for the tightest valid stride means a case needs to spell out a stride only
    // where it matters.
    size_t srcStride, dstStride;  // 0: minimum
    int bpp;
    bool nullSrc, nullDst;
  };
  const Bad cases[] = {
      {"zero source width", 0, 4, 4, 4, 4, 0, 1, false, false},
      {"zero source height", 4, 0, 4, 4, 0, 0, 1, false, false},
      {"zero destination width", 4, 4, 0, 4, 0, 4, 1, false, false},
      {"zero destination height", 4, 4, 4, 0, 0, 0, 1, false, false},
      {"source stride below a colour row", 4, 4, 4, 4, 11, 0, 3, false, false},
      {"destination stride below a colour row", 4, 4, 5, 4, 0, 14, 3, false, false},
      {"destination stride below a grey row", 4, 4, 5, 4, 0, 4, 1, false, false},
      {"width over 16 bits", 65536, 1, 4, 4, 0, 0, 1, false, false},
      {"destination height over 16 bits", 4, 4, 4, 65536, 0, 0, 1, false, false},
      {"unsupported pixel size", 4, 4, 4, 4, 0, 0, 2, false, false},
      {"null source", 4, 4, 4, 4, 0, 0, 1, true, false},
      {"null destination", 4, 4, 4, 4, 0, 0, 1, false, true},
  };
  // Large enough for the sizes in the table, the biggest being 4 x 65536 bytes. A call accepted by
  // mistake would therefore write inside the buffer and be caught by the count, not crash.
  std::vector<uint8_t> src(1 << 20, 7), dst(1 << 20, kSentinel);
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t srcStride = c.srcStride ? c.srcStride : static_cast<size_t>(c.srcW) * c.bpp;
    const size_t dstStride = c.dstStride ? c.dstStride : static_cast<size_t>(c.dstW) * c.bpp;
    const quenpix::ConstImage in{c.nullSrc ? nullptr : src.data(), srcStride, c.srcW, c.srcH};
    const quenpix::Image out{c.nullDst ? nullptr : dst.data(), dstStride, c.dstW, c.dstH};
    EXPECT_EQ(quenpix::Scale(in, nullptr, out, c.bpp), Status::kInvalid);
    // Looks at the whole buffer, not just the rows of the image. Nothing refills it between cases,
    // so one stray write makes the later cases fail as well.
    EXPECT_EQ(std::count(dst.begin(), dst.end(), kSentinel), static_cast<std::ptrdiff_t>(dst.size()));
  }
}

// Extreme ratios at the 16-bit limit: exactly sized buffers, so the
// sanitizer builds catch any access outside them.
TEST(quenpixScaleCore, ExtremeRatiosStayInsideTheBuffers) {
  // Averaging 65535 pixels into one leaves about a quarter of a unit of weight per pixel, so
  // roughly three out of four weights round to 0 and the rest to 1. Other cases stretch one or
  // three pixels to the limit, or do both at once on different axes.
  const uint32_t sizes[][4] = {{65535, 1, 1, 1}, {1, 1, 65535, 2}, {65535, 2, 3, 1},
                               {2, 65535, 1, 3}, {1, 3, 2, 65535}, {3, 65535, 65535, 1}};
  for (int bpp : {1, 3})
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]) + " -> " + std::to_string(s[2]) + "x" +
                   std::to_string(s[3]) + " bpp " + std::to_string(bpp));
      Bitmap src(s[0], s[1], bpp, 0, 90);
      const Bitmap dst = Scaled(src, s[2], s[3]);
      for (uint8_t v : Pixels(dst)) ASSERT_EQ(v, 90);
    }
}

// Tests the table on its own, without any pixels. The pass loops depend on these properties: the
// sum keeps brightness unchanged, and the range keeps reads inside the source.
TEST(quenpixScaleCore, AxisFilterWeightsSumToOneAndStayInRange) {
  const uint32_t sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {3, 2}, {2, 3}, {100, 33}, {33, 100}, {65535, 3}, {3, 65535}};
  for (const auto& s : sizes)
    for (bool following : {false, true}) {
      SCOPED_TRACE(std::to_string(s[0]) + " -> " + std::to_string(s[1]) + (following ? " with following" : ""));
      const quenpix::AxisFilter f = quenpix::MakeAxisFilter(s[0], s[1], following);
      ASSERT_EQ(f.srcLen, s[0] + (following ? 1u : 0u));
      for (uint32_t j = 0; j < s[1]; ++j) {
        int32_t sum = 0;
        // Includes the zero padding, so a weight placed outside its output's own taps would make
        // the sum wrong.
        for (uint32_t t = 0; t < f.taps; ++t) sum += f.weights[j * f.taps + t];
        ASSERT_EQ(sum, quenpix::kOne) << "output " << j;
        // Has to come before the upper bound: there start is added to an unsigned number, so a
        // start of -1 with 2 taps would give 1 and pass.
        ASSERT_GE(f.start[j], 0);
        ASSERT_LE(f.start[j] + f.taps, f.srcLen) << "output " << j;
      }
    }
}

}  // namespace
