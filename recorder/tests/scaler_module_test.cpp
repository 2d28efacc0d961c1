// The scaling binding over modules really loaded by the loader of the OS.
#include <gtest/gtest.h>

#include <vector>

#include "platform/recorder_platform.h"
#include "recorder/scaler_binding.h"

namespace pelo {
namespace {

// A module that has ScalingGray but none of the library's other functions.
TEST(ScalerModule, MissingFunctionsOfALoadedModuleActAsMissing) {
  ScalerBinding scaler(q455::DefaultRecorderPlatform().loader.LoadLibraryA(Q455_FIXTURE_MODULE));
  ASSERT_TRUE(scaler.loaded());

  ShortRect rect{1, 2, 3, 4};
  EXPECT_EQ(scaler.GetScaleSrcByDst({0, 0}, {8, 8}, {0, 0}, {16, 16}, {0, 0}, {16, 16}, rect, 0), 0);
  EXPECT_EQ(rect, (ShortRect{1, 2, 3, 4}));

  const std::vector<uint8_t> src = {1, 2, 3, 0, 4, 5, 6, 0};
  std::vector<uint8_t> dst(8, 0);
  scaler.ScalingGrayByBand(src.data(), dst.data(), 4, 3, 2, 4, 3, 2, src.data() + 4);
  EXPECT_EQ(dst, std::vector<uint8_t>(8, 0)) << "no ScalingGrayByBand: the destination stays";

  scaler.ScalingGray(src.data(), dst.data(), 4, 3, 2, 4, 2, 2);
  EXPECT_EQ(dst, std::vector<uint8_t>(8, 0x11)) << "the module's ScalingGray ran";
  scaler.ScalingGray(src.data(), dst.data(), 4, 3, 2, 4, 3, 2);
  EXPECT_EQ(dst, src) << "equal sizes: copied after the module ran";
}

}  // namespace
}  // namespace pelo
