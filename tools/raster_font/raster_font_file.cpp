/*
 * Converts a RasterFont into the bytes of a version 3.0 font file and parses such bytes back into
 * a FontFile. The file is a header, a table with a width and an offset per glyph, the glyph bits
 * and the face name. The writer checks its input and computes every size before it fills one
 * zeroed buffer. The reader checks the header, the table and each glyph's extent before it reports
 * success. FontFile::Ink checks nothing itself and depends on that.
 */
#include "tools/raster_font/raster_font_file.h"

#include <algorithm>
#include <cstring>

#include "recorder/bytes.h"

namespace pelo::raster_font {

namespace {

std::string Describe(const char* what, uint64_t value) { return std::string(what) + " " + std::to_string(value); }

}  // namespace

std::vector<uint8_t> WriteRasterFont(const RasterFont& font, std::string& error) {
  error.clear();
  const size_t count = font.glyphs.size();
  if (count == 0) {
    error = "the font has no glyphs";
    return {};
  }
  // The count is at least 1 here, so the subtraction cannot wrap. From character 32 on, 224 glyphs
  // end exactly at 255 and 225 are refused.
  if (font.firstChar + count - 1 > 255) {
    error = "characters from " + std::to_string(font.firstChar) + " on reach past code 255";
    return {};
  }
  if (font.cellHeight == 0) {
    error = "the cell height is 0";
    return {};
  }
  const unsigned lastChar = font.firstChar + static_cast<unsigned>(count) - 1;
  for (size_t i = 0; i < count; ++i) {
    const Glyph& g = font.glyphs[i];
    const std::string code = std::to_string(font.firstChar + i);
    if (g.width == 0) {
      error = "the glyph of character " + code + " has width 0";
      return {};
    }
    // The bit loop below indexes the picture by y * width + x without a check, so the size must
    // match exactly.
    if (g.ink.size() != size_t{g.width} * font.cellHeight) {
      error = "the picture of character " + code + " is not " + std::to_string(g.width) + " x " +
              std::to_string(font.cellHeight) + " pixels";
      return {};
    }
  }
  // The header stores both as distances from the first character, and a code below it would wrap
  // in the subtraction.
  for (const auto& [what, code] : {std::pair{"default", font.defaultChar}, std::pair{"break", font.breakChar}}) {
    if (code < font.firstChar || code > lastChar) {
      error = std::string("the ") + what + " character " + std::to_string(code) + " is not in the font";
      return {};
    }
  }

  // Widths: the average is the width of 'x' where the font has it, else
  // the mean width; the sentinel glyph is a blank of the average width.
  uint16_t maxWidth = 0;
  uint64_t widthSum = 0;
  bool fixed = true;
  for (const Glyph& g : font.glyphs) {
    maxWidth = std::max(maxWidth, g.width);
    widthSum += g.width;
    fixed = fixed && g.width == font.glyphs.front().width;
  }
  // Adding half the count rounds to the nearest: widths 5, 6 and 6 give (17 + 1) / 3 = 6.
  uint16_t avgWidth = static_cast<uint16_t>((widthSum + count / 2) / count);
  if (font.firstChar <= 'x' && 'x' <= lastChar) avgWidth = font.glyphs['x' - font.firstChar].width;

  // One entry more than there are characters, for the sentinel at the end of the table.
  const size_t entries = count + 1;
  const uint64_t bitsOffset = kHeaderSize + entries * kCharEntrySize;
  // Starts with the sentinel's bits and then adds each glyph's. The put calls below advance by the
  // same amounts, so the last bits end exactly where the face name begins.
  uint64_t bitsSize = GlyphBytes(avgWidth, font.cellHeight);
  uint64_t widthBytes = (avgWidth + 7) / 8;
  for (const Glyph& g : font.glyphs) {
    bitsSize += GlyphBytes(g.width, font.cellHeight);
    widthBytes += (g.width + 7) / 8;
  }
  const uint64_t faceOffset = bitsOffset + bitsSize;
  const uint64_t total = faceOffset + font.faceName.size() + 1;
  // The size and the offsets are 32-bit fields. The sum is kept in 64 bits so that the excess is
  // visible here.
  if (total > UINT32_MAX) {
    error = Describe("the file would be larger than 4 GiB:", total);
    return {};
  }
  // The name is read back up to its first zero byte, so one inside it would cut it short.
  if (font.faceName.find('\0') != std::string::npos) {
    error = "the face name holds a zero byte";
    return {};
  }

  // The zeros matter: only ink bits are set later, and the padding, the sentinel's blank picture
  // and the zero that ends the face name are never written.
  std::vector<uint8_t> out(total, 0);
  uint8_t* h = out.data();
  namespace o = offset;
  StoreU16(h + o::kVersion, kVersion3);
  StoreU32(h + o::kSize, static_cast<uint32_t>(total));
  // Copies at most one byte less than the field, so its last byte stays zero.
  std::memcpy(h + o::kCopyright, font.copyright.data(), std::min(font.copyright.size(), kCopyrightSize - 1));
  StoreU16(h + o::kType, 0);  // raster, bits in the file
  StoreU16(h + o::kPoints, font.points);
  StoreU16(h + o::kVertRes, font.verticalDpi);
  StoreU16(h + o::kHorizRes, font.horizontalDpi);
  StoreU16(h + o::kAscent, font.ascent);
  StoreU16(h + o::kInternalLeading, font.internalLeading);
  StoreU16(h + o::kExternalLeading, font.externalLeading);
  h[o::kItalic] = font.italic ? 1 : 0;
  StoreU16(h + o::kWeight, font.weight);
  h[o::kCharSet] = font.charSet;
  // The width is 0 when the glyphs differ in width; the variable pitch bit and the flags below
  // must agree with it.
  StoreU16(h + o::kPixWidth, fixed ? font.glyphs.front().width : 0);
  StoreU16(h + o::kPixHeight, font.cellHeight);
  h[o::kPitchAndFamily] = static_cast<uint8_t>((font.family & 0xF0) | (fixed ? 0 : kVariablePitch));
  StoreU16(h + o::kAvgWidth, avgWidth);
  StoreU16(h + o::kMaxWidth, maxWidth);
  h[o::kFirstChar] = font.firstChar;
  h[o::kLastChar] = static_cast<uint8_t>(lastChar);
  // With first character 32, a default of '?' (63) is stored as 31.
  h[o::kDefaultChar] = static_cast<uint8_t>(font.defaultChar - font.firstChar);
  h[o::kBreakChar] = static_cast<uint8_t>(font.breakChar - font.firstChar);
  // The row of all glyphs side by side, in whole 16-bit words.
  StoreU16(h + o::kWidthBytes, TruncU16(std::min<uint64_t>((widthBytes + 1) / 2 * 2, 0xFFFE)));
  StoreU32(h + o::kFace, static_cast<uint32_t>(faceOffset));
  StoreU32(h + o::kBitsOffset, static_cast<uint32_t>(bitsOffset));
  StoreU32(h + o::kFlags, fixed ? kFlagFixed : kFlagProportional);

  uint64_t at = bitsOffset;
  // Writes one table entry and its bits, then moves the running offset on, so calls must follow
  // the order of the table. A null glyph leaves its picture blank.
  const auto put = [&](size_t index, const Glyph* g, uint16_t width) {
    uint8_t* entry = h + kHeaderSize + index * kCharEntrySize;
    StoreU16(entry, width);
    StoreU32(entry + 2, static_cast<uint32_t>(at));
    if (g != nullptr) {
      for (uint32_t y = 0; y < font.cellHeight; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          if (g->ink[size_t{y} * width + x] != 0) {
            // Bits go down one 8-pixel column before the next begins. In a cell 20 high, pixel x
            // 10, y 3 is byte 1 * 20 + 3 = 23 of the glyph, mask 0x20.
            h[at + size_t{x / 8} * font.cellHeight + y] |= static_cast<uint8_t>(0x80 >> (x % 8));
          }
        }
      }
    }
    at += GlyphBytes(width, font.cellHeight);
  };
  for (size_t i = 0; i < count; ++i) put(i, &font.glyphs[i], font.glyphs[i].width);
  put(count, nullptr, avgWidth);
  std::memcpy(h + faceOffset, font.faceName.data(), font.faceName.size());
  return out;
}

// The caller must keep index below the number of entries, x below that entry's width and y below
// the cell height. The byte and mask are found as in WriteRasterFont.
bool FontFile::Ink(size_t index, uint32_t x, uint32_t y) const {
  const Entry& e = entries[index];
  return (bytes[e.bitsOffset + size_t{x / 8} * cellHeight + y] & (0x80 >> (x % 8))) != 0;
}

ReadResult ReadRasterFont(std::span<const uint8_t> bytes) {
  ReadResult r;
  // Fields parsed before the failure stay in the returned font, so callers must look at ok first.
  const auto fail = [&](std::string message) {
    r.message = std::move(message);
    return r;
  };
  if (bytes.size() < kHeaderSize) {
    return fail("the file has " + std::to_string(bytes.size()) + " bytes, fewer than the header's " +
                std::to_string(kHeaderSize));
  }
  const uint8_t* h = bytes.data();
  namespace o = offset;
  const uint16_t version = LoadU16(h + o::kVersion);
  if (version != kVersion3) return fail(Describe("version", version) + " is not 0x0300 (768)");
  const uint32_t size = LoadU32(h + o::kSize);
  // The match is exact, so a file cut short after its header and one with extra bytes at the end
  // are both refused.
  if (size != bytes.size()) {
    return fail(Describe("the size field says", size) + " bytes, the file has " + std::to_string(bytes.size()));
  }
  FontFile& f = r.font;
  f.bytes = bytes;
  f.type = LoadU16(h + o::kType);
  if ((f.type & 0x0001) != 0) return fail("a vector font, not a raster font");
  if ((f.type & 0x0004) != 0) return fail("the glyph bits are not in the file (type bit 2 set)");
  const uint32_t flags = LoadU32(h + o::kFlags);
  if ((flags & kFlagsOtherTables) != 0) {
    return fail(Describe("flags", flags) + " ask for a character table other than 6-byte entries");
  }
  f.points = LoadU16(h + o::kPoints);
  f.verticalDpi = LoadU16(h + o::kVertRes);
  f.horizontalDpi = LoadU16(h + o::kHorizRes);
  f.ascent = LoadU16(h + o::kAscent);
  f.cellHeight = LoadU16(h + o::kPixHeight);
  f.avgWidth = LoadU16(h + o::kAvgWidth);
  f.maxWidth = LoadU16(h + o::kMaxWidth);
  f.firstChar = h[o::kFirstChar];
  f.lastChar = h[o::kLastChar];
  if (f.cellHeight == 0) return fail("the cell height is 0");
  if (f.firstChar > f.lastChar) {
    return fail(Describe("the first character", f.firstChar) + Describe(" comes after the last", f.lastChar));
  }
  // The order check above makes this 1 to 256.
  const size_t characters = size_t{f.lastChar} - f.firstChar + 1;
  // Both count from the first character.
  if (h[o::kDefaultChar] >= characters) {
    return fail(Describe("the default character", h[o::kDefaultChar]) + " is not in the font");
  }
  if (h[o::kBreakChar] >= characters) {
    return fail(Describe("the break character", h[o::kBreakChar]) + " is not in the font");
  }

  const size_t entries = characters + 1;
  // Must come before the loop, which reads the entries without further checks.
  if (kHeaderSize + entries * kCharEntrySize > bytes.size()) {
    return fail("the character table of " + std::to_string(entries) + " entries reaches past the end of the file");
  }
  f.entries.resize(entries);
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = h + kHeaderSize + i * kCharEntrySize;
    FontFile::Entry& entry = f.entries[i];
    entry.width = LoadU16(e);
    entry.bitsOffset = LoadU32(e + 2);
    // Added in 64 bits, because an offset near 4 GiB plus the glyph's size would wrap in 32 bits
    // and pass. This is the check that Ink relies on.
    if (uint64_t{entry.bitsOffset} + GlyphBytes(entry.width, f.cellHeight) > bytes.size()) {
      const std::string what = i + 1 == entries ? std::string("the sentinel glyph")
                                                : "the glyph of character " + std::to_string(f.firstChar + i);
      return fail("the bits of " + what + Describe(" at offset", entry.bitsOffset) + " reach past the end of the file");
    }
  }
  const uint32_t face = LoadU32(h + o::kFace);
  // An offset of 0 means the font has no name, and faceName is left alone.
  if (face != 0) {
    if (face >= bytes.size()) return fail(Describe("the face name's offset", face) + " lies past the end of the file");
    // The search stops at the end of the file. The offset was just checked to lie inside it, so at
    // least one byte is left to look at.
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(h + face, 0, bytes.size() - face));
    if (end == nullptr) return fail("the face name has no end inside the file");
    f.faceName.assign(reinterpret_cast<const char*>(h + face), reinterpret_cast<const char*>(end));
  }
  r.ok = true;
  return r;
}

}  // namespace pelo::raster_font
