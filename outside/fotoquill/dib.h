// A device-independent bitmap as the writers read it, checked once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fotoquill {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct DibView {
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive here
  bool topDown = false;
  int bitCount = 0;   // 1, 8, 16 (grey), 24 or 48
  size_t stride = 0;  // bytes per row, 4-byte padded
  int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  std::vector<Rgb> palette;  // for 1 and 8 bits
  const uint8_t* bits = nullptr;

  // Row `y` counted from the top of the picture.
  const uint8_t* Row(int32_t y) const {
    const int32_t stored = topDown ? y : height - 1 - y;
    return bits + static_cast<size_t>(stored) * stride;
  }
  bool Grey() const;  // a palette of equal r, g, b (or 16-bit grey)

  // For 1 bit: 0 when the palette is black then white, 1 when white then
  // black (the bits read inverted), -1 for any other pair of colours.
  int BlackWhiteInversion() const;

  // Row `y` from the top as 8-bit grey: the palette's grey for 1 and 8 bits,
  // the high byte for 16 bits. Only for Grey() images; `out` has width bytes.
  void GreyRow(int32_t y, uint8_t* out) const;
  // Row `y` from the top as red, green, blue bytes (3 * width), whatever the
  // depth; 16-bit samples give their high byte.
  void RgbRow(int32_t y, uint8_t* out) const;
  // Palette index of pixel `x` of a 1- or 8-bit row.
  uint8_t Index(const uint8_t* row, int32_t x) const {
    return bitCount == 1 ? static_cast<uint8_t>(row[x >> 3] >> (7 - (x & 7)) & 1) : row[x];
  }
};

// Whole dots per inch of a resolution in pixels per metre, as the integer
// fields of PCX, JPEG and TIFF hold it; 0 when unknown or beyond 65535.
int DotsPerInch(int32_t pelsPerMeter);

// The image, or why it cannot be written: an unknown depth, a zero or
// negative size, fewer bits than the header announces, a colour table
// beyond the block.
std::optional<DibView> ReadDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
                               std::string* why);

// Replaces the file at `path` (a path of this OS) with the bytes; on a
// failure the file is removed, so no partial image is left.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The OS path of a path the caller gave in Windows form.
std::string NativePath(const std::string& windowsPath);

// The file of one format in memory. The own writers cannot fail but for
// memory (std::bad_alloc); the library writers return false when the
// library reports an error.
std::vector<uint8_t> EncodeBmp(const DibView& dib);
std::vector<uint8_t> EncodeTga(const DibView& dib);
std::vector<uint8_t> EncodePcx(const DibView& dib);
bool EncodePng(const DibView& dib, std::vector<uint8_t>* out);
bool EncodeJpeg(const DibView& dib, std::vector<uint8_t>* out);
bool EncodeTiff(const DibView& dib, std::vector<uint8_t>* out);
bool EncodeGif(const DibView& dib, std::vector<uint8_t>* out);

// The file for a lower-case extension without its dot ("bmp", "tif", "tga",
// "pcx", "png", "gif", "jpg"); false for any other extension, for a format
// this build has no library for, and for a library error.
bool EncodeForExtension(const std::string& ext, const DibView& dib, std::vector<uint8_t>* out);

}  // namespace fotoquill
