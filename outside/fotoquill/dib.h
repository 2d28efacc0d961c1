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
  int bitCount = 0;    // 1, 8, 16 (grey), 24 or 48
  size_t stride = 0;   // bytes per row, 4-byte padded
  int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  std::vector<Rgb> palette;  // for 1 and 8 bits
  const uint8_t* bits = nullptr;

  // Row `y` counted from the top of the picture.
  const uint8_t* Row(int32_t y) const {
    const int32_t stored = topDown ? y : height - 1 - y;
    return bits + static_cast<size_t>(stored) * stride;
  }
  bool Grey() const;  // a palette of equal r, g, b (or 16-bit grey)
};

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

std::vector<uint8_t> EncodeBmp(const DibView& dib);

}  // namespace fotoquill
