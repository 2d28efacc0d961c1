// The kept bitmap files, byte for byte where their layout fixes them, and
// the .bmp encoder on pictures small enough to work out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "maintenance/bitmaps/bitmap_art.h"
#include "maintenance/bitmaps/bmp_file.h"
#include "recorder/bytes.h"

namespace zeb::art {
namespace {

std::vector<uint8_t> ReadKept(const std::string& name) {
  std::ifstream in(std::string(ZEBADV32_BITMAPS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 54 header bytes as offset / value pairs (16-bit at 26 and 28, else 32-bit).
struct HeaderField {
  size_t offset;
  uint32_t value;
};

void ExpectHeader(const std::vector<uint8_t>& file, const std::vector<HeaderField>& fields) {
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  for (const HeaderField& f : fields) {
    const uint32_t actual = f.offset == 26 || f.offset == 28 ? pelo::LoadU16(file.data() + f.offset)
                                                             : pelo::LoadU32(file.data() + f.offset);
    EXPECT_EQ(actual, f.value) << "at offset " << f.offset;
  }
}

TEST(KeptBitmaps, SamplePhotographHeaderAndRamp) {
  // 152 x 3 = 456 bytes a row (already a multiple of 4), x 200 rows = 91200;
  // bits at 14 + 40 = 54, file 91254.
  const std::vector<uint8_t> file = ReadKept("sample_254.bmp");
  ASSERT_EQ(file.size(), 91254u);
  ExpectHeader(file, {{2, 91254},
                      {6, 0},
                      {10, 54},
                      {14, 40},
                      {18, 152},
                      {22, 200},
                      {26, 1},
                      {28, 24},
                      {30, 0},
                      {34, 91200},
                      {38, 3780},
                      {42, 3780},
                      {46, 0},
                      {50, 0}});
  // The first row stored is the bottom one, the grey ramp: round(255 x / 151)
  // at x = 0, 75 (19200 / 151 = 127.2) and 151.
  for (const auto& [x, level] : {std::pair{0, 0}, std::pair{75, 127}, std::pair{151, 255}}) {
    for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(file[54 + 3 * x + channel], level) << "x " << x;
  }
}

TEST(KeptBitmaps, HoldersHeaderAndStandardPalette) {
  // 400 pixels at 4 bits = 200 bytes a row (a multiple of 4), x 94 = 18800;
  // palette 16 x 4 = 64 bytes, bits at 54 + 64 = 118, file 18918.
  const std::vector<uint8_t> file = ReadKept("holders_265.bmp");
  ASSERT_EQ(file.size(), 18918u);
  ExpectHeader(file, {{2, 18918},
                      {6, 0},
                      {10, 118},
                      {14, 40},
                      {18, 400},
                      {22, 94},
                      {26, 1},
                      {28, 4},
                      {30, 0},
                      {34, 18800},
                      {38, 3780},
                      {42, 3780},
                      {46, 16},
                      {50, 0}});
  // Blue, green, red, 0 for each entry of the standard palette.
  const uint8_t palette[64] = {
      0,   0,   0,   0, 0,   0, 128, 0, 0,   128, 0, 0, 0,   128, 128, 0,  //
      128, 0,   0,   0, 128, 0, 128, 0, 128, 128, 0, 0, 192, 192, 192, 0,  //
      128, 128, 128, 0, 0,   0, 255, 0, 0,   255, 0, 0, 0,   255, 255, 0,  //
      255, 0,   0,   0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 0,  //
  };
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(file[54 + i], palette[i]) << "palette byte " << i;
  // Light grey (index 7) in both pixels of the corner bytes of the bottom and top rows.
  for (size_t offset : {118u, 118u + 199u, 118u + 93u * 200u, 118u + 93u * 200u + 199u}) {
    EXPECT_EQ(file[offset], 0x77) << "at " << offset;
  }
}

TEST(BmpEncoder, FourBitRowsBottomUpHighHalfFirst) {
  // 3 x 2: (3 + 1) / 2 = 2 bytes a row, stride 4; bits at 118, file 126.
  // Top row 1 2 3, bottom row 4 5 6: stored bottom first as 45 60 00 00, 12 30 00 00.
  const std::vector<uint8_t> file = EncodeBmp4({3, 2, {1, 2, 3, 4, 5, 6}});
  ASSERT_EQ(file.size(), 126u);
  ExpectHeader(file, {{2, 126}, {10, 118}, {18, 3}, {22, 2}, {28, 4}, {34, 8}, {46, 16}});
  const std::vector<uint8_t> bits(file.begin() + 118, file.end());
  EXPECT_EQ(bits, (std::vector<uint8_t>{0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0}));
}

TEST(BmpEncoder, FourBitRefusesMalformedPictures) {
  EXPECT_TRUE(EncodeBmp4({2, 2, {1, 2, 3}}).empty());  // 3 indices for 4 pixels
  EXPECT_TRUE(EncodeBmp4({2, 1, {1, 16}}).empty());    // no index 16
  EXPECT_TRUE(EncodeBmp4({-1, 1, {}}).empty());        // negative width
  EXPECT_TRUE(EncodeBmp4({65536, 0, {}}).empty());     // too wide
  EXPECT_EQ(EncodeBmp4({0, 0, {}}).size(), 118u);      // empty is a valid picture
}

TEST(BmpEncoder, TwentyFourBitKeepsTheImageBits) {
  // 1 x 1: 3 bytes padded to 4; file 58.
  Bgr24Image image = *Bgr24Image::Create(1, 1);
  image.Row(0)[0] = 1, image.Row(0)[1] = 2, image.Row(0)[2] = 3;
  const std::vector<uint8_t> file = EncodeBmp24(image);
  ASSERT_EQ(file.size(), 58u);
  ExpectHeader(file, {{2, 58}, {10, 54}, {18, 1}, {22, 1}, {26, 1}, {28, 24}, {34, 4}, {46, 0}});
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), (std::vector<uint8_t>{1, 2, 3, 0}));
}

}  // namespace
}  // namespace zeb::art
