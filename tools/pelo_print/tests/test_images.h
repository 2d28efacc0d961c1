// PNG and JPEG files made by the tests with libpng and libjpeg, and PNG
// pictures read back (pelo-render's, pdftoppm's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace q455::pelo_print::testing {

struct PngSpec {
  int width = 0, height = 0;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> palette;  // RGB triples, for palette images
  std::vector<uint8_t> trns;     // tRNS entries (palette alpha)
  // Packed rows in the file's own layout (16-bit samples big-endian,
  // sub-byte samples packed from the high bits).
  std::vector<uint8_t> rows;
  // A pHYs chunk when either is not 0: pixels per unit, unit 1 the metre,
  // 0 only the pixels' aspect.
  uint32_t xPerUnit = 0, yPerUnit = 0;
  int physUnit = 1;
};
std::vector<uint8_t> MakePng(const PngSpec& spec);

// A PNG signature and one IHDR chunk (8-bit RGB) of this size, with its
// CRC, and nothing after it.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height);

struct JpegSpec {
  int width = 0, height = 0;
  int components = 3;        // 1 grey, 3 RGB, 4 CMYK
  bool adobeInverted = true;  // CMYK written as Adobe does (with its marker), 0 = full ink
  bool progressive = false;
  std::vector<uint8_t> pixels;  // width x height x components
  // The JFIF density: unit 0 (only the aspect, as 1:1 by default), 1 dots
  // per inch, 2 dots per centimetre.
  int densityUnit = 0;
  uint16_t xDensity = 1, yDensity = 1;
};
std::vector<uint8_t> MakeJpeg(const JpegSpec& spec);

// A PNG file as 8-bit RGB; width 0 when it cannot be read.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 3; }
};
RgbPicture ReadPngFile(const std::string& path);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace q455::pelo_print::testing
