/*
 * Paints one text record into a picture of three-byte pixels: DrawText clips the band to the
 * picture, fills the opaque background if the record has one, then blends the glyphs over it in
 * list order. Rectangles stay in sheet dots with exclusive ends, and only At turns them into
 * picture addresses. At checks no bounds, so rectangles go through Intersect with the clipped area
 * and the Empty test first.
 */
#include "playback/text_drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pelo::playback {
namespace {

using Colour = std::array<uint8_t, 3>;  // blue, green, red

Colour ColourOf(uint32_t colorRef) {
  return {static_cast<uint8_t>(colorRef >> 16), static_cast<uint8_t>(colorRef >> 8), static_cast<uint8_t>(colorRef)};
}

// The sheet dots a record may change, ends exclusive: its band's rows and
// the sheet's width, as far as they lie on the picture.
dump::TextArea AreaOf(const Raster& picture, const SheetFrame& frame, const dump::BandHeader& band) {
  // The frame origin is the sheet's corner in picture coordinates and may be negative: with
  // originX -100, a picture 600 wide and a band 5000 wide, columns 100 up to 700 remain. The
  // 64-bit operands keep the negation and the differences from overflowing.
  return {std::max<int64_t>(0, -int64_t{frame.originX}), std::max<int64_t>(band.top, -int64_t{frame.originY}),
          std::min<int64_t>(band.width, int64_t{picture.width} - frame.originX),
          std::min<int64_t>(band.bottom, int64_t{picture.height} - frame.originY)};
}

dump::TextArea Intersect(const dump::TextArea& a, const dump::TextArea& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const dump::TextArea& a) { return a.right <= a.left || a.bottom <= a.top; }

uint8_t* At(Raster& picture, const SheetFrame& frame, int64_t x, int64_t y) {
  return picture.Row(static_cast<int32_t>(frame.originY + y)) + static_cast<size_t>(frame.originX + x) * 3;
}

void Fill(Raster& picture, const SheetFrame& frame, const dump::TextArea& r, const Colour& colour) {
  for (int64_t y = r.top; y < r.bottom; ++y) {
    uint8_t* dst = At(picture, frame, r.left, y);
    for (int64_t x = r.left; x < r.right; ++x, dst += 3) std::copy(colour.begin(), colour.end(), dst);
  }
}

// dst + (ink - dst) x v / 255, rounded to the nearest.
uint8_t Blend(uint8_t dst, uint8_t ink, uint8_t v) {
  // Adding 127 does the rounding: dst 200, ink 0 and v 128 give 25527 / 255 = 100. The largest
  // sum, 65152, still yields 255.
  return static_cast<uint8_t>((dst * (255 - v) + ink * v + 127) / 255);
}

void DrawGlyph(Raster& picture, const SheetFrame& frame, const dump::TextArea& area, const dump::TextGlyph& g,
               const Colour& ink) {
  const dump::TextArea r = Intersect(area, {g.left, g.top, g.left + g.width, g.top + g.rows});
  if (Empty(r)) return;
  for (int64_t y = r.top; y < r.bottom; ++y) {
    // Counted from the glyph's own top, so a glyph cut off above starts at its first visible row.
    const auto row = static_cast<uint32_t>(y - g.top);
    uint8_t* dst = At(picture, frame, r.left, y);
    for (int64_t x = r.left; x < r.right; ++x, dst += 3) {
      const uint8_t v = g.At(static_cast<uint32_t>(x - g.left), row);
      if (v == 0) continue;
      for (size_t c = 0; c < 3; ++c) dst[c] = Blend(dst[c], ink[c], v);
    }
  }
}

}  // namespace

void DrawText(Raster& picture, const SheetFrame& frame, const dump::BandHeader& band, const dump::TextRecord& text) {
  const dump::TextArea area = AreaOf(picture, frame, band);
  if (Empty(area)) return;
  if (const std::optional<dump::TextArea> background = text.Background()) {
    const dump::TextArea r = Intersect(area, *background);
    if (!Empty(r)) Fill(picture, frame, r, ColourOf(text.backColor));
  }
  const Colour ink = ColourOf(text.textColor);
  for (const dump::TextGlyph& g : text.glyphs) DrawGlyph(picture, frame, area, g, ink);
}

}  // namespace pelo::playback
