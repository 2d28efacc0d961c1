// The attribute blocks the driver passes to the drawing entry points, read
// at their byte offsets from memory the caller owns for the call, and the
// copy and fix-up rules the recorders share.
//
// Pointers may be null where a block is optional. The recorders never keep
// a pointer to a caller block after the call; a few rules below write into
// the caller's brush, as the driver expects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/bytes.h"
#include "recorder/short_rect.h"

namespace pelo {

inline constexpr size_t kShortRectSize = 8;

inline ShortRect ReadShortRect(const uint8_t* p) {
  return {LoadI16(p), LoadI16(p + 2), LoadI16(p + 4), LoadI16(p + 6)};
}

// The caller's boxes: x, y, width, height.
using ShortBox = CellBox;

inline ShortBox ReadShortBox(const uint8_t* p) {
  return {LoadI16(p), LoadI16(p + 2), LoadI16(p + 4), LoadI16(p + 6)};
}

// The part of the page the caller is rendering now. Note the order in
// memory: top, bottom, left, right.
struct BandWindow {
  uint16_t top = 0;
  uint16_t bottom = 0;
  uint16_t left = 0;
  uint16_t right = 0;
};

inline BandWindow ReadBandWindow(const uint8_t* p) {
  return {LoadU16(p), LoadU16(p + 2), LoadU16(p + 4), LoadU16(p + 6)};
}

// A span of h rows from row y is visible when it starts above the window's
// bottom and ends below its top; both ends are compared as unsigned 16-bit
// values, so a span that wraps past row 65535 is judged by its low half.
inline bool SpanVisible(const BandWindow& window, int32_t y, int32_t h) {
  return TruncU16(y) < window.bottom && TruncU16(y + h) > window.top;
}

// The window as a clip rectangle, for calls that bring none of their own.
inline ShortRect BandWindowRect(const BandWindow& w) {
  return {TruncI16(w.left), TruncI16(w.top), TruncI16(w.right), TruncI16(w.bottom)};
}

// PhysBrush: 270 bytes that start 10 bytes into the caller's brush object.
inline constexpr size_t kPhysBrushSize = 270;
inline constexpr size_t kBrushObjectOffset = 10;
namespace brush_offset {
inline constexpr size_t kStyle = 2;
inline constexpr size_t kForeColor = 4;
inline constexpr size_t kHatch = 8;
inline constexpr size_t kPattern = 10;
inline constexpr size_t kTail = 268;
}  // namespace brush_offset
namespace brush_style {
inline constexpr int16_t kHatched = 2;
inline constexpr int16_t kPattern = 3;
inline constexpr int16_t kPattern8x8 = 7;
}  // namespace brush_style

// The brush block of a brush object argument; null for a null object.
inline uint8_t* PhysBrushOf(uintptr_t brushObject) {
  return brushObject == 0 ? nullptr : reinterpret_cast<uint8_t*>(brushObject) + kBrushObjectOffset;
}

// Copies the 270-byte brush into a record; a missing brush leaves the
// record's (zero-filled) brush area as it is.
void CopyBrush(const uint8_t* brush, uint8_t* dest);

// For pattern brushes (styles 3 and 7), puts the drawing mode's logical
// text colour into the brush's foreground and its logical background colour
// into the first pattern bytes, in the caller's block.
void FixPatternColours(uint8_t* brush, const uint8_t* drawMode);

// For hatched brushes on a page turned a quarter turn: horizontal and
// vertical hatches swap, and so do the two diagonals, in the caller's block.
void TurnHatch(uint8_t* brush);

inline constexpr size_t kPhysPenSize = 12;

// DRAWMODE fields the recorders read.
namespace draw_mode_offset {
inline constexpr size_t kRop2 = 0;
inline constexpr size_t kBkMode = 2;
inline constexpr size_t kTextColor = 8;
inline constexpr size_t kLbkColor = 24;
inline constexpr size_t kLTextColor = 28;
}  // namespace draw_mode_offset

// The source of a block transfer: the 16-bit BITMAP header. Its bits come
// separately, rows top first.
struct SourceBitmap {
  int16_t bmType = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t bitsPerPixel = 0;

  // Bytes per row of the bits: 1-bit rows padded to 16 bits, 24-bit rows to
  // 4 bytes. Zero for any other depth.
  uint32_t RowBytes() const;
};

inline SourceBitmap ReadSourceBitmap(const uint8_t* p) {
  return {LoadI16(p), LoadI16(p + 2), LoadI16(p + 4), p[9]};
}

// The BITMAPINFOHEADER of a device-independent bitmap, followed by its
// colour table.
struct DibInfo {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biBitCount = 0;
  const uint8_t* header = nullptr;

  // Colour-table entry i: blue, green, red, reserved.
  const uint8_t* ColourEntry(uint32_t i) const { return header + biSize + 4 * static_cast<size_t>(i); }
  // Bytes per row of the bits, padded to 4 bytes.
  uint32_t RowBytes() const;
};

inline DibInfo ReadDibInfo(const uint8_t* p) {
  return {LoadU32(p), LoadI32(p + 4), LoadI32(p + 8), LoadU16(p + 14), p};
}

}  // namespace pelo
