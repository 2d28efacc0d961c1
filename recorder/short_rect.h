// The small rectangle and box values of the recorder's formats.

// ShortRect: a rectangle of four signed 16-bit values, right and bottom
// exclusive when an extent is formed from them.
#pragma once

#include <cstdint>

namespace pelo {

struct ShortRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;

  friend bool operator==(const ShortRect&, const ShortRect&) = default;
};

// A box given by its top-left corner and its size, all signed 16-bit; a
// point is a box of size 0. The caller's boxes (ShortBox) have this layout.
struct CellBox {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;

  friend bool operator==(const CellBox&, const CellBox&) = default;
};

}  // namespace pelo
