// Small raster fonts made by hand for text tests: the whole font file in a
// vector, so that a test passes block() as the font block and every glyph
// offset points inside the same bytes.
//
// Glyphs are drawn as rows of '#' (ink) and '.' (none), top row first; every
// glyph of a font has the same number of rows (the cell height). A glyph with
// no rows at all gets width `width` and no bits: its offset lies far past the
// file's end, so a FontView reads it as a blank glyph (bits null) as long as
// the file size is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelo::testing {

// The bits offset given to glyphs without rows.
inline constexpr uint32_t kFixtureNoBits = 0x7FFF0000u;

struct FixtureGlyph {
  std::vector<std::string> rows;  // '#' ink, anything else none
  uint16_t width = 0;             // 0: the length of the first row
};

struct RasterFontFixture {
  std::vector<uint8_t> file;

  // The block a FontView reads: the file without its first 66 bytes.
  const uint8_t* block() const { return file.data() + kPrefix; }
  uint8_t* block() { return file.data() + kPrefix; }

  // Type 0: single-byte character codes; anything else: 16-bit indices.
  void SetType(int16_t type) {
    block()[0] = static_cast<uint8_t>(type);
    block()[1] = static_cast<uint8_t>(static_cast<uint16_t>(type) >> 8);
  }
  // The 32-bit file size 2 bytes into the file (0: not carried).
  void SetFileSize(uint32_t size) {
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  // Overwrites one character table entry.
  void SetEntry(size_t index, uint16_t width, uint32_t bitsOffset) {
    uint8_t* entry = block() + kTable + kEntry * index;
    entry[0] = static_cast<uint8_t>(width);
    entry[1] = static_cast<uint8_t>(width >> 8);
    for (int i = 0; i < 4; ++i) entry[2 + i] = static_cast<uint8_t>(bitsOffset >> (8 * i));
  }
  // The file offset of glyph `index`'s bits, as its table entry holds it.
  uint32_t BitsOffset(size_t index) const {
    const uint8_t* entry = block() + kTable + kEntry * index + 2;
    return static_cast<uint32_t>(entry[0]) | (static_cast<uint32_t>(entry[1]) << 8) |
           (static_cast<uint32_t>(entry[2]) << 16) | (static_cast<uint32_t>(entry[3]) << 24);
  }

  static constexpr size_t kPrefix = 66;
  static constexpr size_t kTable = 82;  // in the block
  static constexpr size_t kEntry = 6;
};

// The glyph's bits in the file's column layout: ceil(width / 8) columns of
// cellHeight bytes each, top row first, bit 7 the leftmost pixel.
inline std::vector<uint8_t> FixtureGlyphBits(const FixtureGlyph& glyph, size_t cellHeight) {
  const size_t width = glyph.width != 0 ? glyph.width : (glyph.rows.empty() ? 0 : glyph.rows[0].size());
  const size_t columns = (width + 7) / 8;
  std::vector<uint8_t> bits(columns * cellHeight, 0);
  for (size_t row = 0; row < cellHeight && row < glyph.rows.size(); ++row) {
    const std::string& line = glyph.rows[row];
    for (size_t x = 0; x < width && x < line.size(); ++x) {
      if (line[x] == '#') bits[(x / 8) * cellHeight + row] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
  }
  return bits;
}

// A raster font file holding `glyphs` for the characters firstChar,
// firstChar + 1, ...; lastChar is firstChar + glyphs - 1 and the table gets
// the sentinel entry after them (width 0). Type 0, file size set.
inline RasterFontFixture MakeRasterFont(uint8_t firstChar, const std::vector<FixtureGlyph>& glyphs, size_t cellHeight) {
  RasterFontFixture font;
  const size_t entries = glyphs.size() + 1;
  const size_t bitsStart = RasterFontFixture::kPrefix + RasterFontFixture::kTable + RasterFontFixture::kEntry * entries;
  font.file.assign(bitsStart, 0);
  uint8_t* block = font.file.data() + RasterFontFixture::kPrefix;
  block[29] = firstChar;
  block[30] = static_cast<uint8_t>(firstChar + (glyphs.empty() ? 0 : glyphs.size() - 1));
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const FixtureGlyph& glyph = glyphs[i];
    const size_t width = glyph.width != 0 ? glyph.width : (glyph.rows.empty() ? 0 : glyph.rows[0].size());
    uint32_t offset = kFixtureNoBits;
    if (!glyph.rows.empty()) {
      offset = static_cast<uint32_t>(font.file.size());
      const std::vector<uint8_t> bits = FixtureGlyphBits(glyph, cellHeight);
      font.file.insert(font.file.end(), bits.begin(), bits.end());
    }
    font.SetEntry(i, static_cast<uint16_t>(width), offset);
  }
  font.SetEntry(glyphs.size(), 0, static_cast<uint32_t>(font.file.size()));
  font.SetFileSize(static_cast<uint32_t>(font.file.size()));
  return font;
}

// The glyph image a FontView's glyph expands to: 8 bits per pixel, 255 for
// '#', rows padded to 4 bytes and stored bottom row first.
inline std::vector<uint8_t> FixtureGlyphImage(const FixtureGlyph& glyph, size_t cellHeight) {
  const size_t width = glyph.width != 0 ? glyph.width : (glyph.rows.empty() ? 0 : glyph.rows[0].size());
  const size_t stride = (width + 3) / 4 * 4;
  std::vector<uint8_t> image(stride * cellHeight, 0);
  for (size_t row = 0; row < cellHeight && row < glyph.rows.size(); ++row) {
    for (size_t x = 0; x < width && x < glyph.rows[row].size(); ++x) {
      if (glyph.rows[row][x] == '#') image[(cellHeight - 1 - row) * stride + x] = 255;
    }
  }
  return image;
}

}  // namespace pelo::testing
