// A picture of a sheet as the printer would print it: 24-bit colour, 3 bytes
// per pixel in blue, green, red order (the order of the recorded images),
// rows top row first, no padding between rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelo::playback {

struct Raster {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 3 bytes

  Raster() = default;
  // A white sheet of the given size (sizes below zero count as zero).
  Raster(int32_t w, int32_t h)
      : width(w > 0 ? w : 0),
        height(h > 0 ? h : 0),
        pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0xFF) {}

  size_t stride() const { return static_cast<size_t>(width) * 3; }
  uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride(); }
  const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride(); }
};

}  // namespace pelo::playback
