// The colour preview against values worked out by hand from its steps:
// balance, then the brightness and contrast table, then saturation.
#include "maintenance/color_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zeb {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

Rgb PreviewOfPixel(Rgb in, const PreviewSliders& settings) {
  Bgr24Image source = *Bgr24Image::Create(1, 1);
  Bgr24Image preview = *Bgr24Image::Create(1, 1);
  source.Row(0)[0] = static_cast<uint8_t>(in.b);
  source.Row(0)[1] = static_cast<uint8_t>(in.g);
  source.Row(0)[2] = static_cast<uint8_t>(in.r);
  EXPECT_EQ(ComputeColorPreview(source, settings, preview), PreviewResult::kDone);
  return {preview.Row(0)[2], preview.Row(0)[1], preview.Row(0)[0]};
}

struct PixelCase {
  Rgb in;
  PreviewSliders settings;  // red, green, blue, brightness, contrast, saturation
  Rgb out;
};

void ExpectPixels(const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    const PreviewSliders& s = c.settings;
    SCOPED_TRACE(testing::Message() << "sliders " << s.red << " " << s.green << " " << s.blue << " " << s.brightness
                                    << " " << s.contrast << " " << s.saturation);
    EXPECT_EQ(PreviewOfPixel(c.in, s), c.out) << "from (" << c.in.r << ", " << c.in.g << ", " << c.in.b << ")";
  }
}

TEST(ColorPreviewSteps, SaturationSliderBecomesStep) {
  // S = trunc(slider / 100 x 128), toward zero.
  const struct {
    int slider, step;
  } cases[] = {
      {0, 0},        //
      {100, 128},    // 1.0 x 128
      {-100, -128},  //
      {50, 64},      // 0.5 x 128
      {-50, -64},    //
      {1, 1},        // 1.28
      {-1, -1},      // -1.28 toward zero
      {10, 12},      // 12.8
      {-30, -38},    // -38.4
      {78, 99},      // 99.84
      {99, 126},     // 126.72
      {150, 128},    // limited to 100 first
      {-150, -128},  //
  };
  for (const auto& c : cases) EXPECT_EQ(SaturationStep(c.slider), c.step) << "slider " << c.slider;
}

TEST(ColorPreviewSteps, ToneTableAtHandWorkedPoints) {
  // L1(v) = limit(v + 2b); L2 for c > 0: 0 below c, 255 above 255 - c, else
  // trunc((v - c) x 255 / (255 - 2c) + 0.499); for c < 0:
  // trunc(v x (255 + 2c) / 255 - c + 0.499). The quotients are real numbers.
  const struct {
    int brightness, contrast, v, expected;
  } cases[] = {
      {0, 0, 0, 0},                                           //
      {0, 0, 128, 128},    {0, 0, 255, 255}, {30, 0, 0, 60},  // 0 + 60
      {30, 0, 195, 255},                                      // 255
      {30, 0, 200, 255},                                      // 260 limited
      {-40, 0, 50, 0},                                        // -30 limited
      {-40, 0, 81, 1},                                        // 81 - 80
      {-40, 0, 255, 175},                                     // 255 - 80
      {0, 50, 49, 0},                                         // below c
      {0, 50, 50, 0},                                         // 0 x 255 / 155 + 0.499
      {0, 50, 100, 82},                                       // 12750 / 155 = 82.258 + 0.499 = 82.757
      {0, 50, 101, 84},     // 13005 / 155 = 83.903 + 0.499 = 84.402 (a whole-number quotient would give 83)
      {0, 50, 128, 128},    // 19890 / 155 = 128.323 + 0.499
      {0, 50, 205, 255},    // 155 x 255 / 155 = 255 + 0.499
      {0, 50, 206, 255},    // above 255 - c
      {0, 100, 99, 0},      // below c
      {0, 100, 128, 130},   // 28 x 255 / 55 = 129.818 + 0.499 = 130.317
      {0, 100, 156, 255},   // above 155
      {0, 1, 1, 0},         // 0 x 255 / 253 + 0.499
      {0, 1, 128, 128},     // 32385 / 253 = 128.004 + 0.499
      {0, 1, 255, 255},     // above 254
      {0, -50, 0, 50},      // 0 + 50 + 0.499
      {0, -50, 100, 111},   // 15500 / 255 = 60.784 + 50.499 = 111.283
      {0, -50, 128, 128},   // 19840 / 255 = 77.804 + 50.499 = 128.303
      {0, -50, 255, 205},   // 155 + 50.499
      {0, -100, 0, 100},    // 100.499
      {0, -100, 200, 143},  // 11000 / 255 = 43.137 + 100.499 = 143.636
      {0, -100, 255, 155},  // 55 + 100.499
      {20, 50, 0, 0},       // L1 = 40, below 50
      {20, 50, 100, 148},   // L1 = 140: 90 x 255 / 155 = 148.065 + 0.499
      {20, 50, 180, 255},   // L1 = 220, above 205
      {150, 0, 0, 200},     // brightness limited to 100: 0 + 200
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToneTable(c.brightness, c.contrast)[c.v], c.expected)
        << "brightness " << c.brightness << " contrast " << c.contrast << " at " << c.v;
  }
}

TEST(ColorPreviewPixels, BalanceClipsEachChannel) {
  ExpectPixels({
      {{100, 20, 200}, {60, -30, 0, 0, 0, 0}, {160, 0, 200}},     // 20 - 30 = -10 limited
      {{200, 50, 30}, {100, 0, -100, 0, 0, 0}, {255, 50, 0}},     // 300 and -70 limited
      {{0, 255, 128}, {-100, 100, 100, 0, 0, 0}, {0, 255, 228}},  // both ends already at their limit
  });
}

TEST(ColorPreviewPixels, BrightnessAndContrastAfterBalance) {
  ExpectPixels({
      {{10, 100, 220}, {0, 0, 0, 25, 0, 0}, {60, 150, 255}},  // + 50, 270 limited
      {{49, 128, 206}, {0, 0, 0, 0, 50, 0}, {0, 128, 255}},   // see the table test
      {{50, 101, 205}, {0, 0, 0, 0, 50, 0}, {0, 84, 255}},    //
      {{0, 128, 255}, {0, 0, 0, 0, -50, 0}, {50, 128, 205}},  //
      {{60, 60, 60}, {-10, 0, 0, 0, 50, 0}, {0, 16, 16}},     // red 50 -> 0; 10 x 255 / 155 = 16.45 + 0.499
      {{100, 50, 30}, {0, 0, 0, -25, 0, 0}, {50, 0, 0}},      // - 50
  });
}

TEST(ColorPreviewPixels, SaturationAtTheEndsAndBetween) {
  ExpectPixels({
      // -100: S = -128, C' = C x 0 >> 7 = 0, grey A >> 1.
      {{200, 100, 50}, {0, 0, 0, 0, 0, -100}, {125, 125, 125}},  // A = 250
      {{13, 10, 12}, {0, 0, 0, 0, 0, -100}, {11, 11, 11}},       // A = 23
      {{0, 0, 0}, {0, 0, 0, 0, 0, -100}, {0, 0, 0}},             // A = 0: black
      // -1: S = -1; C = 1: C' = 127 >> 7 = 0, grey 201 >> 1.
      {{101, 100, 100}, {0, 0, 0, 0, 0, -1}, {100, 100, 100}},
      // -50: S = -64. A = 250, C = 150, C' = 9600 >> 7 = 75; red max, H = 50 / 150;
      // max' = 325 >> 1 = 162, min' = 88, trunc(75 / 3) = 25, F 0: (162, 88 + 25, 88).
      {{200, 100, 50}, {0, 0, 0, 0, 0, -50}, {162, 113, 88}},
      // +100, A < 256: A = 130, C' = 130 (limit 130); H = 20 / 70; max' = 130,
      // min' = 0, trunc(130 x 2 / 7 = 37.1) = 37.
      {{100, 50, 30}, {0, 0, 0, 0, 0, 100}, {130, 37, 0}},
      // +100, A >= 256: A = 350, C' = 350 limited to 160; H = 100 / 150;
      // max' = 510 >> 1 = 255, min' = 95, trunc(160 x 2 / 3 = 106.7) = 106.
      {{250, 200, 100}, {0, 0, 0, 0, 0, 100}, {255, 201, 95}},
      // +100 on grey: C = 0, H = 0; C' = A = 200 (limit 200); max' = 200, min' = 0.
      {{100, 100, 100}, {0, 0, 0, 0, 0, 100}, {200, 0, 0}},
      // +50: S = 64, C' = C x 128 / 64. A = 250, C' = 300 limited to 250;
      // max' = 250, min' = 0, trunc(250 / 3) = 83.
      {{200, 100, 50}, {0, 0, 0, 0, 0, 50}, {250, 83, 0}},
      // +25: S = 32, C' = 30 x 128 / 96 = 40; A = 210, max' = 125, min' = 85,
      // H = 10 / 30, trunc(40 / 3) = 13.
      {{120, 100, 90}, {0, 0, 0, 0, 0, 25}, {125, 98, 85}},
  });
}

TEST(ColorPreviewPixels, EverySextantAndMaximumChannel) {
  // Saturation +50 (C' = 2C) on one set of levels 90, 100, 120: A = 210,
  // C = 30, C' = 60; max' = 270 >> 1 = 135, min' = 75; f = 1/3 gives
  // trunc(60 / 3) = 20 (rise 95), f = 2/3 gives 40 (fall 75 + 60 - 40 = 95).
  // Ties: levels 50, 200, 200 have A = 250, C' = 300 limited to 250, max' =
  // 250, min' = 0, f = 0.
  ExpectPixels({
      {{120, 100, 90}, {0, 0, 0, 0, 0, 50}, {135, 95, 75}},  // red max, H = 10/30, F 0 (max', rise, min')
      {{100, 120, 90}, {0, 0, 0, 0, 0, 50}, {95, 135, 75}},  // green max, H = -10/30 + 2, F 1 (fall, max', min')
      {{90, 120, 100}, {0, 0, 0, 0, 0, 50}, {75, 135, 95}},  // green max, H = 10/30 + 2, F 2 (min', max', rise)
      {{90, 100, 120}, {0, 0, 0, 0, 0, 50}, {75, 95, 135}},  // blue max, H = -10/30 + 4, F 3 (min', fall, max')
      {{100, 90, 120}, {0, 0, 0, 0, 0, 50}, {95, 75, 135}},  // blue max, H = 10/30 + 4, F 4 (rise, min', max')
      {{120, 90, 100}, {0, 0, 0, 0, 0, 50}, {135, 75, 95}},  // red max, H = -10/30 + 6, F 5 (max', min', fall)
      {{50, 200, 200}, {0, 0, 0, 0, 0, 50}, {0, 250, 250}},  // green = blue: green, H = 150/150 + 2 = 3, fall 250
      {{200, 200, 50}, {0, 0, 0, 0, 0, 50}, {250, 250, 0}},  // red = green: red, H = 1, F 1, fall 250
      {{200, 50, 200}, {0, 0, 0, 0, 0, 50}, {250, 0, 250}},  // red = blue: red, H = -1 + 6 = 5, fall 250
      // Saturation -50 with A + C' odd: C = 149, C' = 9536 >> 7 = 74, A = 251,
      // max' = 325 >> 1 = 162, min' = 89; H = 1, F 1: red = fall = 89 + 74 = 163,
      // one above max'.
      {{200, 200, 51}, {0, 0, 0, 0, 0, -50}, {163, 162, 89}},
  });
}

TEST(ColorPreviewPixels, AllStepsInOrder) {
  // Balance: (120, 50, 20). L1 = v + 20: 140, 70, 40; contrast 20 (255 - 40 = 215):
  // 120 x 255 / 215 = 142.33 -> 142, 50 x 255 / 215 = 59.30 -> 59, 20 x 255 / 215 = 23.72 + 0.499 -> 24.
  // Saturation -50 (S = -64): A = 166, C = 118, C' = 7552 >> 7 = 59; red max,
  // H = 35 / 118; max' = 225 >> 1 = 112, min' = 54, trunc(59 x 35 / 118 = 17.5) = 17.
  ExpectPixels({{{100, 50, 30}, {20, 0, -10, 10, 20, -50}, {112, 71, 54}}});
}

TEST(ColorPreview, AllSlidersAtZeroKeepEveryColour) {
  // Every 24-bit colour once; this catches a hue kept in floating point,
  // which loses a level where C' x f is a whole number, e.g. (13, 10, 12).
  Bgr24Image source = *Bgr24Image::Create(4096, 4096);
  for (int32_t y = 0; y < 4096; ++y) {
    uint8_t* row = source.Row(y);
    for (int32_t x = 0; x < 4096; ++x) {
      const uint32_t colour = static_cast<uint32_t>(y) * 4096 + static_cast<uint32_t>(x);
      row[3 * x] = static_cast<uint8_t>(colour);
      row[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(colour >> 16);
    }
  }
  Bgr24Image preview = *Bgr24Image::Create(4096, 4096);
  ASSERT_EQ(ComputeColorPreview(source, {}, preview), PreviewResult::kDone);
  const auto in = source.Bits(), out = preview.Bits();
  const auto [at, _] = std::mismatch(in.begin(), in.end(), out.begin());
  EXPECT_EQ(at, in.end()) << "first difference at byte " << (at - in.begin());
}

TEST(ColorPreview, OddWidthRowsAndPaddingSetToZero) {
  // 5 pixels: 15 bytes a row, stride 16, one padding byte; red + 60 only.
  Bgr24Image source = *Bgr24Image::Create(5, 2);
  ASSERT_EQ(source.Stride(), 16u);
  const int reds[2][5] = {{0, 100, 194, 195, 250}, {10, 20, 30, 40, 255}};
  const int expected[2][5] = {{60, 160, 254, 255, 255}, {70, 80, 90, 100, 255}};
  std::fill(source.Bits().begin(), source.Bits().end(), uint8_t{0x55});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) source.Row(y)[3 * x + 2] = static_cast<uint8_t>(reds[y][x]);
  }
  Bgr24Image preview = *Bgr24Image::Create(5, 2);
  std::fill(preview.Bits().begin(), preview.Bits().end(), uint8_t{0xAA});
  ASSERT_EQ(ComputeColorPreview(source, {60, 0, 0, 0, 0, 0}, preview), PreviewResult::kDone);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Blue and green 0x55 = 85 stay: with S = 0 the pixel is rebuilt as it is.
      EXPECT_EQ(preview.Row(y)[3 * x], 0x55) << x << "," << y;
      EXPECT_EQ(preview.Row(y)[3 * x + 1], 0x55) << x << "," << y;
      EXPECT_EQ(preview.Row(y)[3 * x + 2], expected[y][x]) << x << "," << y;
    }
    EXPECT_EQ(preview.Row(y)[15], 0) << "padding of row " << y;
    EXPECT_EQ(source.Row(y)[15], 0x55) << "source padding of row " << y;
  }
}

TEST(ColorPreview, InPlaceGivesTheSamePixels) {
  Bgr24Image image = *Bgr24Image::Create(1, 1);
  image.Row(0)[0] = 50, image.Row(0)[1] = 100, image.Row(0)[2] = 200;
  ASSERT_EQ(ComputeColorPreview(image, {0, 0, 0, 0, 0, -50}, image), PreviewResult::kDone);
  EXPECT_EQ(image.Row(0)[2], 162);  // as in SaturationAtTheEndsAndBetween
  EXPECT_EQ(image.Row(0)[1], 113);
  EXPECT_EQ(image.Row(0)[0], 88);
}

TEST(ColorPreview, RefusesBadSettingsAndSizesLeavingThePreviewAlone) {
  Bgr24Image source = *Bgr24Image::Create(3, 2);
  Bgr24Image preview = *Bgr24Image::Create(3, 2);
  std::fill(preview.Bits().begin(), preview.Bits().end(), uint8_t{0xAA});
  const std::vector<uint8_t> before(preview.Bits().begin(), preview.Bits().end());
  const PreviewSliders bad[] = {
      {101, 0, 0, 0, 0, 0},  {0, -101, 0, 0, 0, 0}, {0, 0, 101, 0, 0, 0},
      {0, 0, 0, -101, 0, 0}, {0, 0, 0, 0, 128, 0},  // 255 - 2c would be -1
      {0, 0, 0, 0, 0, 129},
  };
  for (const PreviewSliders& s : bad)
    EXPECT_EQ(ComputeColorPreview(source, s, preview), PreviewResult::kSettingOutOfRange);
  Bgr24Image narrower = *Bgr24Image::Create(2, 2), lower = *Bgr24Image::Create(3, 1);
  EXPECT_EQ(ComputeColorPreview(source, {}, narrower), PreviewResult::kSizeMismatch);
  EXPECT_EQ(ComputeColorPreview(source, {}, lower), PreviewResult::kSizeMismatch);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), preview.Bits().begin()));
  EXPECT_TRUE(std::all_of(narrower.Bits().begin(), narrower.Bits().end(), [](uint8_t v) { return v == 0; }));

  Bgr24Image empty = *Bgr24Image::Create(0, 0), emptyPreview;
  EXPECT_EQ(ComputeColorPreview(empty, {10, 10, 10, 10, 10, 10}, emptyPreview), PreviewResult::kDone);
}

TEST(Bgr24ImageTest, SizesStrideAndLimits) {
  const struct {
    int32_t width, height;
    size_t stride;  // width x 3 rounded up to 4
  } cases[] = {{1, 1, 4}, {3, 2, 12}, {4, 1, 12}, {5, 1, 16}, {152, 200, 456}, {0, 7, 0}};
  for (const auto& c : cases) {
    const auto image = Bgr24Image::Create(c.width, c.height);
    ASSERT_TRUE(image) << c.width << " x " << c.height;
    EXPECT_EQ(image->Stride(), c.stride) << c.width;
    EXPECT_EQ(image->Bits().size(), c.stride * static_cast<size_t>(c.height)) << c.width;
  }
  EXPECT_FALSE(Bgr24Image::Create(-1, 1));
  EXPECT_FALSE(Bgr24Image::Create(1, -1));
  EXPECT_FALSE(Bgr24Image::Create(65536, 65536));   // 12 GiB
  EXPECT_FALSE(Bgr24Image::Create(2147483647, 2));  // stride alone past the limit
}

}  // namespace
}  // namespace zeb
