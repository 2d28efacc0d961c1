// BMP files from device-independent bitmaps, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outside/fotoquill/image_rw.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Info(int32_t width, int32_t height, uint16_t bits, uint32_t colors, int32_t ppm) {
  Bytes info(1064, 0);
  Put32(info, 0, 40);
  Put32(info, 4, static_cast<uint32_t>(width));
  Put32(info, 8, static_cast<uint32_t>(height));
  info[12] = 1;
  info[14] = static_cast<uint8_t>(bits);
  info[15] = static_cast<uint8_t>(bits >> 8);
  Put32(info, 24, static_cast<uint32_t>(ppm));
  Put32(info, 28, static_cast<uint32_t>(ppm));
  Put32(info, 32, colors);
  return info;
}

std::string TempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/fotoquill-" + std::to_string(::getpid()) + "-" + name;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The 14-byte file header and 40-byte information header as a BMP holds
// them, worked out field by field.
Bytes Headers(uint32_t fileSize, uint32_t offset, int32_t w, int32_t h, uint16_t bits, uint32_t imageSize, int32_t ppm,
              uint32_t colors) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, fileSize);
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bits);
  Put32(b, 34, imageSize);
  Put32(b, 38, static_cast<uint32_t>(ppm));
  Put32(b, 42, static_cast<uint32_t>(ppm));
  Put32(b, 46, colors);
  return b;
}

TEST(FotoquillBmp, ColourImageKeepsRowsPaddingAndResolution) {
  // 2 x 2, 24 bits: rows of 6 bytes padded to 8, bottom row first.
  const Bytes bits = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  const std::string path = TempFile("colour.bmp");
  CImageRW rw;
  ASSERT_EQ(rw.WriteImage(path.c_str(), Info(2, 2, 24, 0, 11811).data(), 1064, bits.data(), bits.size()), 1);
  Bytes expected = Headers(54 + 16, 54, 2, 2, 24, 16, 11811, 0);
  expected.insert(expected.end(), bits.begin(), bits.end());
  EXPECT_EQ(ReadAll(path), expected);
  std::remove(path.c_str());
}

TEST(FotoquillBmp, LineartKeepsItsPaletteAndGrey16BecomesEightBits) {
  // 1 bit, 3 x 1, palette black/white.
  Bytes info = Info(3, 1, 1, 2, 3937);
  info[40 + 4] = 0xFF, info[41 + 4] = 0xFF, info[42 + 4] = 0xFF;
  const Bytes bits = {0xA0, 0, 0, 0};
  const std::string path = TempFile("lineart.bmp");
  CImageRW rw;
  ASSERT_EQ(rw.WriteImage(path.c_str(), info.data(), 1064, bits.data(), bits.size()), 1);
  Bytes expected = Headers(54 + 8 + 4, 62, 3, 1, 1, 4, 3937, 2);
  const Bytes palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  expected.insert(expected.end(), palette.begin(), palette.end());
  expected.insert(expected.end(), bits.begin(), bits.end());
  EXPECT_EQ(ReadAll(path), expected);

  // 16-bit grey, 2 x 1: little-endian samples 0x1234, 0xABCD -> 0x12, 0xAB.
  const Bytes grey = {0x34, 0x12, 0xCD, 0xAB};
  ASSERT_EQ(rw.WriteImage(path.c_str(), Info(2, 1, 16, 0, 3937).data(), 1064, grey.data(), grey.size()), 1);
  const Bytes written = ReadAll(path);
  ASSERT_EQ(written.size(), 54u + 1024 + 4);
  EXPECT_EQ(written[28], 8);
  EXPECT_EQ(Bytes(written.begin() + 54 + 4 * 200, written.begin() + 54 + 4 * 201), (Bytes{200, 200, 200, 0}));
  EXPECT_EQ(Bytes(written.end() - 4, written.end()), (Bytes{0x12, 0xAB, 0, 0}));
  std::remove(path.c_str());
}

TEST(FotoquillBmp, BadImagesAndPathsWriteNothing) {
  const Bytes bits(64, 0);
  struct Case {
    const char* what;
    Bytes info;
    size_t bitsSize;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"truncated bits", Info(4, 4, 24, 0, 0), 47, "t.bmp"},
      {"zero width", Info(0, 4, 24, 0, 0), 64, "t.bmp"},
      {"zero height", Info(4, 0, 24, 0, 0), 64, "t.bmp"},
      {"4 bits per pixel", Info(4, 4, 4, 0, 0), 64, "t.bmp"},
      {"too many colours", Info(4, 4, 8, 300, 0), 64, "t.bmp"},
      {"unknown extension", Info(4, 4, 8, 0, 0), 64, "t.xyz"},
      {"no extension", Info(4, 4, 8, 0, 0), 64, "t"},
  };
  CImageRW rw;
  for (const Case& c : cases) {
    const std::string path = TempFile(c.name);
    EXPECT_EQ(rw.WriteImage(path.c_str(), c.info.data(), c.info.size(), bits.data(), c.bitsSize), 0) << c.what;
    EXPECT_TRUE(ReadAll(path).empty()) << c.what;
  }
  const std::string missingFolder = TempFile("no/such/folder/x.bmp");
  EXPECT_EQ(rw.WriteImage(missingFolder.c_str(), Info(1, 1, 24, 0, 0).data(), 1064, bits.data(), 4), 0);
}

}  // namespace
