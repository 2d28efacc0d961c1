/*
 * Copies a brush into a record, adjusts it in the caller's block, and computes bitmap row sizes;
 * an adjustment must come before CopyBrush for the record to show it.
 */
#include "recorder/attribute_blocks.h"

#include <cstring>

namespace pelo {

void CopyBrush(const uint8_t* brush, uint8_t* dest) {
  if (brush != nullptr) std::memcpy(dest, brush, kPhysBrushSize);
}

void FixPatternColours(uint8_t* brush, const uint8_t* drawMode) {
  if (brush == nullptr || drawMode == nullptr) return;
  const int16_t style = LoadI16(brush + brush_offset::kStyle);
  if (style != brush_style::kPattern && style != brush_style::kPattern8x8) return;
  StoreU32(brush + brush_offset::kForeColor, LoadU32(drawMode + draw_mode_offset::kLTextColor));
  StoreU32(brush + brush_offset::kPattern, LoadU32(drawMode + draw_mode_offset::kLbkColor));
}

void TurnHatch(uint8_t* brush) {
  if (brush == nullptr || LoadI16(brush + brush_offset::kStyle) != brush_style::kHatched) return;
  const uint16_t hatch = LoadU16(brush + brush_offset::kHatch);
  // Indexed by hatch value; each swap is its own inverse, so a second call on the same brush
  // undoes the first.
  static constexpr uint16_t kTurned[] = {1, 0, 3, 2};
  if (hatch < 4) StoreU16(brush + brush_offset::kHatch, kTurned[hatch]);
}

uint32_t SourceBitmap::RowBytes() const {
  if (width < 0) return 0;
  const auto w = static_cast<uint32_t>(width);
  if (bitsPerPixel == 1) return (w + 15) / 16 * 2;
  if (bitsPerPixel == 24) return RowStride(3 * w);
  return 0;
}

uint32_t DibInfo::RowBytes() const {
  if (biWidth < 0) return 0;
  // Widened to 64 bits before multiplying; 10 pixels of 24 bits give 271 / 32 * 4 = 32 bytes.
  return static_cast<uint32_t>((static_cast<uint64_t>(biWidth) * biBitCount + 31) / 32 * 4);
}

}  // namespace pelo
