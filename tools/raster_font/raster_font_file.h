// Raster font files (version 3.0): the fonts a driver hands to the recorder.
//
// A file is a 148-byte header, a character table of 6-byte entries (u16
// width in pixels, u32 offset of the glyph's bits from the start of the
// file) with one entry per character from firstChar to lastChar and one
// more, a blank sentinel glyph, then the glyph bits and the face name. A
// glyph's bits are ceil(width / 8) columns of 8 pixels; each column holds
// one byte per row of the cell, top row first, bit 7 the leftmost pixel.
//
// The writer packs glyph pictures from any source into such a file; the
// reader checks a file from outside before anything uses it, so that every
// glyph's bits lie inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelo::raster_font {

// Byte offsets of the header fields from the start of the file.
namespace offset {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kSize = 2;
inline constexpr size_t kCopyright = 6;
inline constexpr size_t kType = 66;
inline constexpr size_t kPoints = 68;
inline constexpr size_t kVertRes = 70;
inline constexpr size_t kHorizRes = 72;
inline constexpr size_t kAscent = 74;
inline constexpr size_t kInternalLeading = 76;
inline constexpr size_t kExternalLeading = 78;
inline constexpr size_t kItalic = 80;
inline constexpr size_t kUnderline = 81;
inline constexpr size_t kStrikeOut = 82;
inline constexpr size_t kWeight = 83;
inline constexpr size_t kCharSet = 85;
inline constexpr size_t kPixWidth = 86;
inline constexpr size_t kPixHeight = 88;
inline constexpr size_t kPitchAndFamily = 90;
inline constexpr size_t kAvgWidth = 91;
inline constexpr size_t kMaxWidth = 93;
inline constexpr size_t kFirstChar = 95;
inline constexpr size_t kLastChar = 96;
inline constexpr size_t kDefaultChar = 97;
inline constexpr size_t kBreakChar = 98;
inline constexpr size_t kWidthBytes = 99;
inline constexpr size_t kDevice = 101;
inline constexpr size_t kFace = 105;
inline constexpr size_t kBitsPointer = 109;
inline constexpr size_t kBitsOffset = 113;
inline constexpr size_t kReserved = 117;
inline constexpr size_t kFlags = 118;
inline constexpr size_t kAspace = 122;
inline constexpr size_t kBspace = 124;
inline constexpr size_t kCspace = 126;
inline constexpr size_t kColorPointer = 128;
inline constexpr size_t kReserved1 = 132;  // 16 bytes
inline constexpr size_t kCharTable = 148;
}  // namespace offset

inline constexpr uint16_t kVersion3 = 0x0300;
inline constexpr size_t kHeaderSize = offset::kCharTable;
inline constexpr size_t kCharEntrySize = 6;
inline constexpr size_t kCopyrightSize = 60;
// What the driver passes as its font block starts this far into the file.
inline constexpr size_t kFontInfoOffset = offset::kType;

// dfFlags: the layout of the character table's entries.
inline constexpr uint32_t kFlagFixed = 0x0001;
inline constexpr uint32_t kFlagProportional = 0x0002;
// Entries of other sizes (ABC spacing, colour glyphs), which the recorder
// does not read.
inline constexpr uint32_t kFlagsOtherTables = 0x0004 | 0x0008 | 0x0020 | 0x0040 | 0x0080;

// dfPitchAndFamily: the family in the high four bits, variable pitch in bit 0.
inline constexpr uint8_t kFamilyDontCare = 0x00;
inline constexpr uint8_t kFamilyRoman = 0x10;
inline constexpr uint8_t kFamilySwiss = 0x20;
inline constexpr uint8_t kFamilyModern = 0x30;
inline constexpr uint8_t kVariablePitch = 0x01;

// Bytes of a glyph's bits: ceil(width / 8) columns of cellHeight bytes.
constexpr uint64_t GlyphBytes(uint32_t width, uint32_t cellHeight) {
  return (uint64_t{width} + 7) / 8 * cellHeight;
}

// One glyph as a picture: `width` x cellHeight pixels, rows top first, one
// byte per pixel, nonzero for ink.
struct Glyph {
  uint16_t width = 0;
  std::vector<uint8_t> ink;
};

// Everything a font file says, in the terms of its maker. The writer works
// out the rest (pitch, average and largest width, offsets, sizes).
struct RasterFont {
  std::string copyright;  // up to 59 characters are kept
  std::string faceName;
  uint16_t points = 0;
  uint16_t verticalDpi = 0;
  uint16_t horizontalDpi = 0;
  uint16_t cellHeight = 0;  // dfPixHeight
  uint16_t ascent = 0;      // rows from the cell's top to the baseline
  uint16_t internalLeading = 0;
  uint16_t externalLeading = 0;
  bool italic = false;
  uint16_t weight = 400;
  uint8_t charSet = 0;
  uint8_t family = kFamilyDontCare;
  uint8_t firstChar = 0;
  uint8_t defaultChar = 0;  // character codes, not relative to firstChar
  uint8_t breakChar = 0;
  std::vector<Glyph> glyphs;  // firstChar, firstChar + 1, ...
};

// The file bytes of `font`, or an empty vector with `error` set when the
// description cannot be written (no glyphs, more than 256 - firstChar of
// them, a glyph of width 0 or whose picture is not width x cellHeight, a
// default or break character outside the font).
std::vector<uint8_t> WriteRasterFont(const RasterFont& font, std::string& error);

// A checked font file. The span points into the caller's bytes.
struct FontFile {
  std::span<const uint8_t> bytes;
  uint16_t type = 0;
  uint16_t points = 0;
  uint16_t verticalDpi = 0;
  uint16_t horizontalDpi = 0;
  uint16_t ascent = 0;
  uint16_t cellHeight = 0;
  uint16_t avgWidth = 0;
  uint16_t maxWidth = 0;
  uint8_t firstChar = 0;
  uint8_t lastChar = 0;
  std::string faceName;

  struct Entry {
    uint16_t width = 0;
    uint32_t bitsOffset = 0;
  };
  // lastChar - firstChar + 2 entries: the characters, then the sentinel.
  std::vector<Entry> entries;

  bool Covers(uint8_t code) const { return code >= firstChar && code <= lastChar; }
  // Table index `index`, pixel (x, y) from the cell's top left; the index
  // and the pixel must lie inside the font.
  bool Ink(size_t index, uint32_t x, uint32_t y) const;
};

struct ReadResult {
  bool ok = false;
  std::string message;  // what is wrong, when not ok
  FontFile font;
};

// Checks a version 3.0 raster font file: its size field equals the bytes
// given, it is a raster font whose table has 6-byte entries, and every
// entry's bits, the face name and the default and break characters lie
// inside the file.
ReadResult ReadRasterFont(std::span<const uint8_t> bytes);

}  // namespace pelo::raster_font
