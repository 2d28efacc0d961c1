// TGA and PCX files of tiny images, byte for byte against bytes worked out
// from the two formats' descriptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside/fotoquill/image_rw.h"
#include "outside/fotoquill/tests/test_images.h"

namespace {

using namespace fotoquill_test;

struct Case {
  const char* what;
  Bytes info;
  Bytes bits;
  Bytes expected;
};

void ExpectFiles(const std::vector<Case>& cases, const std::string& ext) {
  CImageRW rw;
  for (const Case& c : cases) {
    const std::string path = TempFile(std::string("own.") + ext);
    ASSERT_EQ(rw.WriteImage(path.c_str(), c.info.data(), c.info.size(), c.bits.data(), c.bits.size()), 1) << c.what;
    EXPECT_EQ(ReadAll(path), c.expected) << c.what;
    std::remove(path.c_str());
  }
}

// The 18-byte TGA header: no image ID, origin 0, 0, bottom-up, no alpha.
Bytes TgaHeader(uint8_t type, uint16_t mapLength, uint16_t w, uint16_t h, uint8_t depth) {
  const uint8_t mapped = mapLength ? 1 : 0;
  return {0,
          mapped,
          type,
          0,
          0,
          uint8_t(mapLength),
          uint8_t(mapLength >> 8),
          uint8_t(mapped ? 24 : 0),
          0,
          0,
          0,
          0,
          uint8_t(w),
          uint8_t(w >> 8),
          uint8_t(h),
          uint8_t(h >> 8),
          depth,
          0};
}

// Extension and developer area offsets 0, then the TGA 2.0 signature.
Bytes TgaFooter() {
  Bytes b(26, 0);
  std::memcpy(b.data() + 8, "TRUEVISION-XFILE.", 17);
  return b;
}

Bytes Tga(Bytes header, const Bytes& body) {
  Append(header, body);
  Append(header, TgaFooter());
  return header;
}

TEST(FotoquillTga, RunLengthPacketsPerRowBottomFirst) {
  Bytes paletted = Info(3, 1, 1, 2, 0);
  SetColour(paletted, 0, 0xFF, 0, 0);  // red
  SetColour(paletted, 1, 0, 0, 0xFF);  // blue
  Bytes inverted = Info(2, 1, 8, 0, 3937);
  for (size_t i = 0; i < 256; ++i) SetColour(inverted, i, uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i));

  const std::vector<Case> cases = {
      // 4 x 2, 24 bits. Bottom row (first in the bitmap) A A A B: a run of
      // three, then one raw pixel; top row C D E E: two raw, a run of two.
      {"24 bits",
       Info(4, 2, 24, 0, 11811),
       {1, 2, 3, 1,  2,  3,  1,  2,  3,  4,  5,  6,  //
        7, 8, 9, 10, 11, 12, 13, 14, 15, 13, 14, 15},
       Tga(TgaHeader(10, 0, 4, 2, 24), {0x82, 1, 2, 3, 0x00, 4, 5, 6,  //
                                        0x01, 7, 8, 9, 10, 11, 12, 0x81, 13, 14, 15})},
      // 48 bits keep the high byte of each little-endian sample, in the
      // bitmap's blue, green, red order.
      {"48 bits",
       Info(2, 1, 48, 0, 0),
       {0x11, 0xB1, 0x22, 0xB2, 0x33, 0xB3, 0x44, 0xC1, 0x55, 0xC2, 0x66, 0xC3, 0, 0, 0, 0},
       Tga(TgaHeader(10, 0, 2, 1, 24), {0x01, 0xB1, 0xB2, 0xB3, 0xC1, 0xC2, 0xC3})},
      // A colour 1-bit image keeps its two colours in a 24-bit colour map;
      // bits 101 are indices 1 0 1, all different: one raw packet.
      {"1 bit colour palette",
       paletted,
       {0xA0, 0, 0, 0},
       Tga(TgaHeader(9, 2, 3, 1, 8), {0, 0, 0xFF, 0xFF, 0, 0, 0x02, 1, 0, 1})},
      // A grey palette (here white to black) becomes the grey values.
      {"8-bit inverted grey", inverted, {0, 0, 0, 0}, Tga(TgaHeader(11, 0, 2, 1, 8), {0x81, 0xFF})},
      // 16-bit grey keeps the high bytes 0x12, 0xAB, 0xAB.
      {"16-bit grey",
       Info(3, 1, 16, 0, 0),
       {0x34, 0x12, 0xCD, 0xAB, 0x00, 0xAB, 0, 0},
       Tga(TgaHeader(11, 0, 3, 1, 8), {0x00, 0x12, 0x81, 0xAB})},
  };
  ExpectFiles(cases, "tga");
}

TEST(FotoquillTga, PacketsStopAt128Pixels) {
  // 130 equal grey pixels and then 130 alternating ones in a second row.
  Bytes bits(2 * 132, 0);
  for (size_t x = 0; x < 130; ++x) bits[x] = 7;
  for (size_t x = 0; x < 130; ++x) bits[132 + x] = static_cast<uint8_t>(x % 2);
  Bytes body = {0xFF, 7, 0x81, 7};  // bottom row: runs of 128 and 2
  body.push_back(0x7F);             // top row: raw 128, then raw 2
  for (size_t x = 0; x < 128; ++x) body.push_back(static_cast<uint8_t>(x % 2));
  Append(body, {0x01, 0, 1});
  ExpectFiles({{"long rows", GreyRamp(Info(130, 2, 8, 0, 0)), bits, Tga(TgaHeader(11, 0, 130, 2, 8), body)}}, "tga");
}

// The 128-byte PCX header, version 5, run-length coded.
Bytes PcxHeader(uint8_t bitsPerPixel, uint16_t w, uint16_t h, uint16_t dpi, uint8_t planes, uint16_t bytesPerLine,
                uint16_t paletteInfo) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = bitsPerPixel;
  Put16(b, 8, w - 1u);
  Put16(b, 10, h - 1u);
  Put16(b, 12, dpi);
  Put16(b, 14, dpi);
  b[65] = planes;
  Put16(b, 66, bytesPerLine);
  Put16(b, 68, paletteInfo);
  return b;
}

Bytes Pcx(Bytes header, const Bytes& body) {
  Append(header, body);
  return header;
}

TEST(FotoquillPcx, PlanesRunsPalettesAndResolution) {
  // 10 x 1 black and white with white at index 0: bits inverted so that 0
  // is black, the 6 unused bits of the second byte cleared. 0xF0 0x3A
  // become 0x0F 0xC0; 0xC0 needs a run of one (0xC1) to be read as data.
  // 11811 pixels per metre are 300 dots per inch (0x012C).
  Bytes bw = Info(10, 1, 1, 2, 11811);
  SetColour(bw, 0, 255, 255, 255);
  Bytes bwHeader = PcxHeader(1, 10, 1, 300, 1, 2, 2);
  bwHeader[19] = bwHeader[20] = bwHeader[21] = 0xFF;  // header palette: black, white

  // 3 x 1, 24 bits (red, green, blue per pixel: 1 2 3, 1 2 3, 0xC8 5 6);
  // each plane padded to 4 bytes, coded on its own.
  const Bytes colourBits = {3, 2, 1, 3, 2, 1, 6, 5, 0xC8, 0, 0, 0};

  // 2 x 2, 8 bits, two colours used; rows top first (the bitmap's second).
  Bytes paletted = Info(2, 2, 8, 2, 0);
  SetColour(paletted, 0, 10, 20, 30);
  SetColour(paletted, 1, 40, 50, 60);
  Bytes palette = {0x0C, 10, 20, 30, 40, 50, 60};
  palette.resize(1 + 768, 0);

  // 70 x 1 grey of one value: runs of 63 and 7, then the grey palette.
  Bytes greyBits(72, 5);
  Bytes greyBody = {0xFF, 5, 0xC7, 5};
  greyBody.push_back(0x0C);
  for (int i = 0; i < 256; ++i) greyBody.insert(greyBody.end(), 3, static_cast<uint8_t>(i));

  const std::vector<Case> cases = {
      {"black and white", bw, {0xF0, 0x3A, 0, 0}, Pcx(bwHeader, {0x0F, 0xC1, 0xC0})},
      {"24 bits", Info(3, 1, 24, 0, 0), colourBits,
       Pcx(PcxHeader(8, 3, 1, 0, 3, 4, 1), {0xC2, 1, 0xC1, 0xC8, 0,  //
                                            0xC2, 2, 5, 0,           //
                                            0xC2, 3, 6, 0})},
      {"8-bit palette",
       paletted,
       {1, 0, 0, 0, 0, 1, 0, 0},
       Pcx(PcxHeader(8, 2, 2, 0, 1, 2, 1),
           [&] {
             Bytes b = {0, 1, 1, 0};
             Append(b, palette);
             return b;
           }())},
      {"8-bit grey", GreyRamp(Info(70, 1, 8, 0, 0)), greyBits, Pcx(PcxHeader(8, 70, 1, 0, 1, 70, 2), greyBody)},
  };
  ExpectFiles(cases, "pcx");
}

}  // namespace
