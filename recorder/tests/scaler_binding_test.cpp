#include "recorder/scaler_binding.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fakes/fake_recorder_platform.h"

namespace pelo {
namespace {

// What the fake library's functions last received.
struct Calls {
  // Numeric arguments of the latest call only, in the order received; the image pointers are left
  // out.
  std::vector<uint32_t> args;
  int count = 0;
} g_calls;

int32_t Q455_STDCALL FakeGetScaleSrcByDst(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                                          int16_t* rect, uint32_t flag) {
  // The right side is built before the assignment, so the old count is still read: args are
  // replaced while count goes on rising.
  g_calls = {{a, b, c, d, e, f, flag}, g_calls.count + 1};
  rect[0] = 1, rect[1] = -2, rect[2] = 300, rect[3] = 400;
  return 77;
}

int32_t Q455_STDCALL FakeScalingGray(const uint8_t*, uint8_t* dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                     uint32_t e, uint32_t f, uint32_t g, uint32_t h, uint32_t i, uint32_t j) {
  g_calls = {{a, b, c, d, e, f, g, h, i, j}, g_calls.count + 1};
  // One marked byte is enough to show whether a later copy overwrote the library's output.
  dst[0] = 0x5A;
  return 1;
}

// Serves for both the gray and the colour export. It records the first byte behind adjoining, not
// the pointer, so callers must pass a readable row.
int32_t Q455_STDCALL FakeScalingByBand(const uint8_t*, uint8_t* dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                       uint32_t e, uint32_t f, uint32_t one, const uint8_t* adjoining) {
  g_calls = {{a, b, c, d, e, f, one, adjoining[0]}, g_calls.count + 1};
  dst[0] = 0x6B;
  return 1;
}

class ScalerBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = {}; }
  // The exports must be registered before LoadLibraryA asks for "lib".
  ScalerBinding Bind(std::map<std::string, void*> exports) {
    fake.loader.libraries["lib"] = std::move(exports);
    return ScalerBinding(fake.loader.LoadLibraryA("lib"));
  }
  q455::fakes::FakeRecorderPlatform fake;
};

TEST_F(ScalerBindingTest, PointsAndSizesArePackedXLowYHigh) {
  ScalerBinding scaler = Bind({{"GetScaleSrcByDst", reinterpret_cast<void*>(&FakeGetScaleSrcByDst)}});
  ShortRect rect{9, 9, 9, 9};
  EXPECT_EQ(scaler.GetScaleSrcByDst({3, 4}, {100, 200}, {-1, 2}, {1000, 2000}, {5, 6}, {70, 80}, rect, 1), 77);
  // Each pair becomes y << 16 | x: {100, 200} gives 0x00C80064. In {-1, 2} the x is cut to 0xFFFF,
  // so its sign doesn't spill into y.
  EXPECT_EQ(g_calls.args, (std::vector<uint32_t>{0x00040003u, 0x00C80064u, 0x0002FFFFu, 0x07D003E8u, 0x00060005u,
                                                 0x00500046u, 1u}));
  EXPECT_EQ(rect, (ShortRect{1, -2, 300, 400}));
}

TEST_F(ScalerBindingTest, BandScalersGetTheConstantOneAndTheAdjoiningRow) {
  ScalerBinding scaler = Bind({{"ScalingGrayByBand", reinterpret_cast<void*>(&FakeScalingByBand)},
                               {"ScalingColorByBand", reinterpret_cast<void*>(&FakeScalingByBand)}});
  uint8_t src[16] = {}, dst[16] = {}, adjoining[4] = {0x42};
  scaler.ScalingGrayByBand(src, dst, 4, 3, 2, 8, 6, 4, adjoining);
  EXPECT_EQ(g_calls.args, (std::vector<uint32_t>{4, 3, 2, 8, 6, 4, 1, 0x42}));
  EXPECT_EQ(dst[0], 0x6B);
  scaler.ScalingColorByBand(src, dst, 12, 3, 1, 4, 1, 1, adjoining);
  EXPECT_EQ(g_calls.args, (std::vector<uint32_t>{12, 3, 1, 4, 1, 1, 1, 0x42}));
  EXPECT_EQ(g_calls.count, 2);
}

TEST_F(ScalerBindingTest, ScalingGrayRepeatsTheHeightAndCopiesEqualSizes) {
  ScalerBinding scaler = Bind({{"ScalingGray", reinterpret_cast<void*>(&FakeScalingGray)}});
  std::vector<uint8_t> src = {1, 2, 3, 0, 4, 5, 6, 0}, dst(8, 0);
  scaler.ScalingGray(src.data(), dst.data(), 4, 6, 1, 8, 12, 1);
  EXPECT_EQ(g_calls.args, (std::vector<uint32_t>{4, 6, 1, 1, 8, 12, 1, 1, 4, 0}));
  EXPECT_EQ(dst[0], 0x5A) << "different sizes: the library's result stays";
  // Here width 3 and height 2 match on both sides, so the 0x5A written by the fake must give way
  // to src[0], which is 1.
  scaler.ScalingGray(src.data(), dst.data(), 4, 3, 2, 4, 3, 2);
  EXPECT_EQ(dst, src) << "equal sizes: the source is copied over the library's result";
}

TEST_F(ScalerBindingTest, MissingFunctionsLeaveResultsAloneButEqualSizesAreStillCopied) {
  ScalerBinding scaler = Bind({});
  ShortRect rect{1, 2, 3, 4};
  EXPECT_EQ(scaler.GetScaleSrcByDst({}, {}, {}, {}, {}, {}, rect, 0), 0);
  EXPECT_EQ(rect, (ShortRect{1, 2, 3, 4}));
  std::vector<uint8_t> src = {9, 8, 7, 6}, dst(4, 0);
  // Sizes are equal here too, yet the band scalers have no copy step: dst stays zero.
  scaler.ScalingGrayByBand(src.data(), dst.data(), 4, 4, 1, 4, 4, 1, src.data());
  scaler.ScalingColorByBand(src.data(), dst.data(), 4, 1, 1, 4, 1, 1, src.data());
  EXPECT_EQ(dst, std::vector<uint8_t>(4, 0));
  // Widths 4 and 2 differ, so there is no copy either.
  scaler.ScalingGray(src.data(), dst.data(), 4, 4, 1, 4, 2, 1);
  EXPECT_EQ(dst, std::vector<uint8_t>(4, 0));
  scaler.ScalingGray(src.data(), dst.data(), 4, 4, 1, 4, 4, 1);
  EXPECT_EQ(dst, src);
  EXPECT_EQ(g_calls.count, 0);
}

TEST_F(ScalerBindingTest, WithoutTheLibraryNothingIsCalledOrCopied) {
  // Default-constructed, unlike Bind({}), which has a module without exports. The equal-size copy
  // below therefore doesn't happen.
  ScalerBinding scaler;
  EXPECT_FALSE(scaler.loaded());
  ShortRect rect{1, 2, 3, 4};
  EXPECT_EQ(scaler.GetScaleSrcByDst({}, {}, {}, {}, {}, {}, rect, 0), 0);
  EXPECT_EQ(rect, (ShortRect{1, 2, 3, 4}));
  std::vector<uint8_t> src = {9, 8, 7, 6}, dst(4, 0);
  scaler.ScalingGray(src.data(), dst.data(), 4, 4, 1, 4, 4, 1);
  EXPECT_EQ(dst, std::vector<uint8_t>(4, 0));
}

}  // namespace
}  // namespace pelo
