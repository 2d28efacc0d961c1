// Feeds arbitrary bytes to the raster font reader and, when it accepts them,
// reads every pixel of every glyph, as a program that draws with the font
// does.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/raster_font/raster_font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pelo::raster_font::ReadResult r = pelo::raster_font::ReadRasterFont(std::span<const uint8_t>(data, size));
  if (!r.ok) {
    if (r.message.empty()) __builtin_trap();
    return 0;
  }
  const pelo::raster_font::FontFile& f = r.font;
  if (f.entries.size() != size_t{f.lastChar} - f.firstChar + 2) __builtin_trap();
  volatile unsigned ink = 0;
  for (size_t i = 0; i < f.entries.size(); ++i) {
    for (uint32_t y = 0; y < f.cellHeight; ++y) {
      for (uint32_t x = 0; x < f.entries[i].width; ++x) ink = ink + f.Ink(i, x, y);
    }
  }
  return 0;
}
