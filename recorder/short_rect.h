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

}  // namespace pelo
