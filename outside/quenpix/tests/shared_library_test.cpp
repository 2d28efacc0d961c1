// The built library loaded the way the recorder loads it: by path at run
// time, functions looked up by their plain names, called through pointers
// of the ABI's types.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/recorder_platform.h"

#include "outside/quenpix/tests/test_images.h"

namespace {

using GetScaleSrcByDstFn = int32_t(Q455_STDCALL*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int16_t*, uint32_t);
using ScalingByBandFn = int32_t(Q455_STDCALL*)(const uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t, const uint8_t*);
using ScalingGrayFn = int32_t(Q455_STDCALL*)(const uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t, uint32_t, uint32_t, uint32_t);

// Fixture that loads the library anew for each test, since gtest builds a fresh object per test;
// test bodies then take functions from it through Lookup.
class quenpixSharedLibrary : public testing::Test {
 protected:
  void SetUp() override {
    library_ = q455::DefaultRecorderPlatform().loader.LoadLibraryA(QUENPIX_LIBRARY_PATH);
    // A fatal failure in SetUp keeps gtest from running the test body, so the bodies use library_
    // without a null check.
    ASSERT_NE(library_, nullptr) << QUENPIX_LIBRARY_PATH;
  }
  template <typename Fn>
  Fn Lookup(const char* name) {
    // The cast is unchecked: Fn must match the exported signature and calling convention. A
    // missing name comes back as null, which the caller has to test before calling.
    return reinterpret_cast<Fn>(library_->GetProcAddress(name));
  }
  std::unique_ptr<q455::LoadedLibrary> library_;
};

TEST_F(quenpixSharedLibrary, ExportsTheFourFunctionsAndNothingOfItsInsides) {
  for (const char* name : {"GetScaleSrcByDst", "ScalingGrayByBand", "ScalingColorByBand", "ScalingGray"})
    EXPECT_NE(library_->GetProcAddress(name), nullptr) << name;
  // The mangled form of quenpix::MakeAxisFilter(unsigned, unsigned, bool), an internal function
  // that must not be visible from outside.
  EXPECT_EQ(library_->GetProcAddress("_ZN7quenpix14MakeAxisFilterEjjb"), nullptr);
}

TEST_F(quenpixSharedLibrary, ScalesBandsAndComputesSourceRects) {
  auto grey = Lookup<ScalingByBandFn>("ScalingGrayByBand");
  auto colour = Lookup<ScalingByBandFn>("ScalingColorByBand");
  auto whole = Lookup<ScalingGrayFn>("ScalingGray");
  auto rect = Lookup<GetScaleSrcByDstFn>("GetScaleSrcByDst");
  ASSERT_TRUE(grey && colour && whole && rect);

  // 2x2 -> 1x1 averages; [0, 255] -> 4 px; colour per channel.
  const uint8_t square[8] = {10, 20, 0, 0, 30, 41, 0, 0};
  // The 0xEE bytes are guards that show a write past the single output pixel.
  uint8_t one[4] = {0, 0xEE, 0xEE, 0xEE};
  // (10 + 20 + 30 + 41) / 4 = 25.25, which rounds to 25; the zeros are row padding and must not
  // count.
  EXPECT_EQ(grey(square, one, 4, 2, 2, 4, 1, 1, 1, nullptr), 1);
  EXPECT_EQ(one[0], 25);
  EXPECT_EQ(one[1], 0xEE);

  const uint8_t ramp[4] = {0, 255, 0, 0};
  uint8_t four[4] = {};
  // Pixel centres fall at -0.25, 0.25, 0.75 and 1.25 in the source; the outer two clamp to the
  // ends, the inner two give 63.75 and 191.25.
  EXPECT_EQ(whole(ramp, four, 4, 2, 1, 1, 4, 4, 1, 1, 4, 0), 1);
  EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{0, 64, 191, 255}));

  const uint8_t pixel[4] = {1, 2, 3, 0};
  std::vector<uint8_t> out(8 * 2, 0xEE);
  EXPECT_EQ(colour(pixel, out.data(), 4, 1, 1, 8, 2, 2, 1, nullptr), 1);
  // Each 8-byte row holds two 3-byte pixels, and its two padding bytes stay untouched.
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 0xEE, 0xEE, 1, 2, 3, 1, 2, 3, 0xEE, 0xEE}));

  // The same call as the first but with a source stride of 1, too short for two pixels, so it is
  // refused with 0.
  EXPECT_EQ(grey(square, one, 1, 2, 2, 4, 1, 1, 1, nullptr), 0);

  std::array<int16_t, 4> r{};
  EXPECT_EQ(rect(0, (50u << 16) | 100u, 0, (100u << 16) | 200u, (20u << 16) | 10u, (41u << 16) | 31u, r.data(), 1), 1);
  // Halving x gives 5 and 15.5, widened to 16. Halving y gives 10 and 20.5, widened to 21, then
  // measured from the bottom of 50 rows: 29 and 40.
  EXPECT_EQ(r, (std::array<int16_t, 4>{5, 29, 16, 40}));
  EXPECT_EQ(rect(0, 0, 0, 0, 0, 0, nullptr, 0), 0);
}

}  // namespace
