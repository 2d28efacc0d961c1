// Glyphs of the driver's raster fonts, and the image operations that turn
// them into the pixels of text records.
//
// A font block is the header of a raster font file (version 3.0) without
// the file's first 66 bytes, followed by its character table; glyph bits
// are found by offsets counted from the start of the file. A glyph's bits
// are ceil(width / 8) columns of 8 pixels, each column `cellHeight` bytes
// from the top row down, bit 7 the leftmost pixel.
//
// A glyph image has 8 bits per pixel (255 ink, 0 none), rows padded to a
// multiple of 4 bytes and stored bottom row first. Rows and columns in the
// operations below count from the glyph's top left; ranges are half-open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recorder/bytes.h"

namespace pelo {

namespace font_offset {
inline constexpr size_t kType = 0;
inline constexpr size_t kFirstChar = 29;
inline constexpr size_t kLastChar = 30;
inline constexpr size_t kCharTable = 82;
// The file's own first 66 bytes lie before the block; its size is the
// 32-bit value 2 bytes into the file.
inline constexpr size_t kFilePrefix = 66;
inline constexpr size_t kFileSizeInPrefix = 2;
}  // namespace font_offset
inline constexpr size_t kCharEntrySize = 6;

// One glyph as the font describes it. `bits` is null for a character the
// font has no usable glyph for: an index outside the character table
// (width 0 then) or bits that would lie past the font's end.
struct Glyph {
  uint32_t width = 0;
  const uint8_t* bits = nullptr;
};

// Looks glyphs up in a caller's font block. The table holds lastChar -
// firstChar + 2 entries (the last is the file's sentinel glyph). When the
// file's size field is set, neither a table entry nor a glyph's bits may
// reach past it; a font whose size field is 0 is trusted as it stands.
class FontView {
 public:
  FontView(const uint8_t* fontInfo, uint16_t cellHeight);

  // Strings hold single-byte codes (type 0) or 16-bit glyph indices.
  bool wideString() const { return wide_; }
  uint16_t cellHeight() const { return cellHeight_; }

  // The table index of character k of a string.
  int32_t IndexOf(const uint8_t* string, size_t k) const {
    return wide_ ? int32_t{LoadU16(string + 2 * k)} : int32_t{string[k]} - firstChar_;
  }
  Glyph GlyphAt(int32_t index) const;

 private:
  const uint8_t* font_;
  uint16_t cellHeight_;
  bool wide_;
  int32_t firstChar_;
  int32_t entries_;
  uint64_t fileSize_;  // 0: not carried
};

// Row stride of an 8-bit image `width` pixels wide.
constexpr uint32_t GlyphStride(uint32_t width) { return RowStride(width); }

// The glyph's bits as a glyph image of w x h, written into `out`, which
// holds GlyphStride(w) * h bytes (padding included, written as 0).
void ExpandGlyph(const uint8_t* bits, uint32_t w, uint32_t h, uint8_t* out);

struct ImageBlock {
  uint32_t column = 0;    // c
  uint32_t row = 0;       // r
  uint32_t columns = 0;   // n
  uint32_t rows = 0;      // m
};

// Copies rows r..r+m of a w x h glyph image and, within them, columns c+s ..
// c+n to columns s..n of `dest` (rows of `destStride` bytes, bottom row
// first: destination row k from the bottom is source row r+m-1-k from the
// top). Destination bytes it does not copy are left as they are. Copies
// nothing when c >= w, r >= h, c + n > w or r + m > h.
void CropImage(const uint8_t* image, uint32_t w, uint32_t h, const ImageBlock& block, uint32_t destStride,
               uint8_t* dest, uint32_t skip);

// Turns a W x H glyph image into an H x W one: stored row W-1-i holds
// source column i, and byte k of it is source stored row k. The page's top
// edge goes to the right-hand side.
void RotateImage(const uint8_t* image, uint32_t w, uint32_t h, uint8_t* dest);

// ExpandGlyph, then CropImage of rows r..r2, columns s..n at the same
// column positions into `dest` (stride of w).
void GlyphRowsCut(const uint8_t* bits, uint32_t w, uint32_t h, uint8_t* dest, uint32_t r, uint32_t r2, uint32_t n,
                  uint32_t skip);

// ExpandGlyph, then CropImage of rows r..r2 and columns c..c2 into `dest`
// (stride of c2 - c).
void GlyphBlockCut(const uint8_t* bits, uint32_t w, uint32_t h, uint8_t* dest, uint32_t r, uint32_t r2, uint32_t c,
                   uint32_t c2);

// CropImage of rows r..r2 and columns c..c2 of a glyph image, then
// RotateImage of that block into `dest` (width r2 - r, height c2 - c).
void PieceRotate(const uint8_t* image, uint32_t w, uint32_t h, uint8_t* dest, uint32_t r, uint32_t r2, uint32_t c,
                 uint32_t c2);

// A w x h glyph image enlarged `scale` times in both directions, every
// pixel repeated: `out` holds GlyphStride(w * scale) * h * scale bytes.
void EnlargeImage(const uint8_t* image, uint32_t w, uint32_t h, uint32_t scale, uint8_t* out);

// Expanded glyph images of one call, made once per glyph however often the
// glyph repeats in the string; enlarged `scale` times (posters) when that is
// more than 1.
class GlyphCache {
 public:
  explicit GlyphCache(const FontView& font, uint32_t scale = 1) : font_(font), scale_(scale) {}
  // The glyph's image (GlyphStride(width * scale) * cellHeight * scale
  // bytes), or null for a glyph without bits.
  const uint8_t* Image(int32_t index, const Glyph& glyph);

 private:
  const FontView& font_;
  uint32_t scale_;
  std::vector<int32_t> slotOf_;  // by index; -1 not yet made
  std::vector<std::vector<uint8_t>> images_;
};

}  // namespace pelo
