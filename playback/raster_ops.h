// Raster operations and brushes of the renderer: how a destination row is
// combined with a source row and the brush of a record.
//
// Ternary raster operations. A raster operation code is a 32-bit value whose
// bits 16..23 are the operation index (the low word is a hint for other
// devices and is ignored here). The index is a truth table: for every bit
// position of the operands, bit i of the index is the result for the input
// combination i = (P << 2) | (S << 1) | D, where D is the destination, S the
// source and P the pattern (the brush). So 0xCC gives S, 0xF0 gives P, 0x5A
// gives P xor D and 0xB8 takes D where S is set and P elsewhere. All 256
// indexes are evaluated, on whole 64-bit words.
//
// Brushes. A record carries a 270-byte brush block (all zero when there is
// no brush), little-endian:
//   offset 0    u16  copied through, ignored
//   offset 2    i16  style: 0 solid, 1 hollow, 2 hatched, 3 monochrome
//                    pattern, 7 8 x 8 monochrome pattern; any other value
//                    draws as solid
//   offset 4    u32  foreground colour, 0x00BBGGRR (the top byte is ignored)
//   offset 8    u16  hatch, for style 2: 0 horizontal, 1 vertical, 2 forward
//                    diagonal (top left to bottom right), 3 backward diagonal,
//                    4 cross, 5 diagonal cross; any other value draws as
//                    solid
//   offset 10   258 bytes of pattern data:
//                    pattern 0..3   (brush 10..13) background colour, u32
//                                   0x00BBGGRR, for styles 3 and 7
//                    pattern 4..11  (brush 14..21) for styles 3 and 7 the
//                                   8 x 8 monochrome pattern, one byte per
//                                   row, top row first, most significant bit
//                                   leftmost; a set bit is the foreground
//                                   colour, a clear bit the background colour
// A hatched brush draws its lines (the standard 8 x 8 hatches) in the
// foreground colour over white, the colour of the paper. A solid brush is
// the foreground colour everywhere. A hollow brush is a pattern of zeros
// (black) with `hollow` set, so that a caller can decide to draw nothing; a
// block of all zeros is a solid black brush.
//
// The pattern is anchored to the sheet's origin: the pixel (x, y) of the
// sheet, at any coordinates including negative ones, uses the pattern pixel
// (x mod 8, y mod 8) with both in 0..7.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pelo::playback {

// Size of the brush block in a record.
inline constexpr size_t kBrushBlockBytes = 270;

// The operands an operation index depends on: flipping an operand it uses
// changes the result for at least one combination of the others.
constexpr bool RopUsesDestination(uint8_t index) { return ((index ^ (index >> 1)) & 0x55) != 0; }
constexpr bool RopUsesSource(uint8_t index) { return ((index ^ (index >> 2)) & 0x33) != 0; }
constexpr bool RopUsesPattern(uint8_t index) { return ((index ^ (index >> 4)) & 0x0F) != 0; }

// The operation index of a 32-bit raster operation code.
constexpr uint8_t RopIndex(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }

// The ternary index of a two-operand raster operation of lines and areas
// (1 black, 6 not, 7 xor pen, 9 mask pen, 11 nop, 13 copy pen, 15 merge pen,
// 16 white, ...): code - 1 is a truth table on (pen, destination), bit
// (P << 1) | D, so the index is that table for either value of S. The pen is
// the pattern operand. Codes outside 1..16 have no index.
constexpr std::optional<uint8_t> Rop2Index(int32_t rop2) {
  if (rop2 < 1 || rop2 > 16) return std::nullopt;
  const unsigned t = static_cast<unsigned>(rop2 - 1);
  const unsigned forP0 = t & 3u, forP1 = (t >> 2) & 3u;
  return static_cast<uint8_t>(forP0 | forP0 << 2 | forP1 << 4 | forP1 << 6);
}

// dst[k] = operation(dst[k], src[k], pat[k]) for k in [0, bytes). A null src
// or pat counts as a run of zero bytes and is never read; the operands may
// start at any address. A null dst with a non-zero length does nothing.
// src and pat may alias each other; neither may partly overlap dst.
void ApplyRop3(uint8_t index, uint8_t* dst, const uint8_t* src, const uint8_t* pat, size_t bytes);

// The 8 x 8 pattern of a brush, 3 bytes per pixel in blue, green, red order,
// rows top row first.
struct BrushPattern {
  static constexpr size_t kSize = 8;
  static constexpr size_t kRowBytes = kSize * 3;
  std::array<uint8_t, kSize * kRowBytes> pixels{};
  // A hollow brush: the pattern is black and the caller decides what to draw.
  bool hollow = false;

  const uint8_t* Pixel(size_t x, size_t y) const { return pixels.data() + (y % kSize) * kRowBytes + (x % kSize) * 3; }
};

// The pattern of a 270-byte brush block (see above); reads no byte past it.
// A null block counts as a block of zeros.
BrushPattern ReadBrush(const uint8_t* brushBlock);

// A brush of one colour (0x00BBGGRR) everywhere, as a solid brush block of
// that foreground gives.
BrushPattern SolidBrush(uint32_t colorRef);

// Writes `pixels` pixels (3 bytes each) of the brush pattern for the sheet
// row starting at sheet point (sheetX, sheetY).
void FillPatternRow(const BrushPattern& brush, int32_t sheetX, int32_t sheetY, size_t pixels, uint8_t* out);

// Combines `pixels` destination pixels at sheet point (sheetX, sheetY) with
// the source pixels (null: black) and the brush by the raster operation code
// `rop`. The brush's pattern row is built only when the operation uses it;
// a hollow brush is used as its black pattern.
void ApplyRopRow(uint32_t rop, uint8_t* dstRow, const uint8_t* srcRow, const BrushPattern& brush, int32_t sheetX,
                 int32_t sheetY, size_t pixels);

}  // namespace pelo::playback
