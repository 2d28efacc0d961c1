// The raster font writer against a font worked out by hand, and the reader's
// checks of malformed files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tools/raster_font/raster_font_file.h"

namespace {

using pelo::raster_font::FontFile;
using pelo::raster_font::Glyph;
using pelo::raster_font::RasterFont;
using pelo::raster_font::ReadRasterFont;
using pelo::raster_font::ReadResult;
using pelo::raster_font::WriteRasterFont;

// Pictures as rows of '#' (ink) and '.'.
Glyph Picture(std::initializer_list<const char*> rows) {
  Glyph g;
  g.width = static_cast<uint16_t>(std::string(*rows.begin()).size());
  for (const char* row : rows) {
    for (const char* c = row; *c != '\0'; ++c) g.ink.push_back(*c == '#' ? 1 : 0);
  }
  return g;
}

// Three characters 'A', 'B', 'C' in cells 2 rows high: 'B' is 9 pixels
// wide, so its bits take two columns.
RasterFont TinyFont() {
  RasterFont f;
  f.copyright = "(c) test";
  f.faceName = "Tiny";
  f.points = 2;
  f.verticalDpi = 300;
  f.horizontalDpi = 300;
  f.cellHeight = 2;
  f.ascent = 1;
  f.externalLeading = 1;
  f.italic = true;
  f.weight = 400;
  f.family = pelo::raster_font::kFamilySwiss;
  f.firstChar = 'A';
  f.defaultChar = 'C';
  f.breakChar = 'A';
  f.glyphs = {Picture({"#.#", ".#."}), Picture({"#.......#", ".#.....#."}), Picture({"###", "#.."})};
  return f;
}

// The file of TinyFont, field by field.
const std::vector<uint8_t> kTinyFile = {
    0x00, 0x03,              // 0 version 0x0300
    0xBB, 0x00, 0x00, 0x00,  // 2 size 187
    // 6 copyright, 60 bytes
    '(', 'c', ')', ' ', 't', 'e', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x00, 0x00,              // 66 type: raster
    0x02, 0x00,              // 68 points 2
    0x2C, 0x01,              // 70 vertical resolution 300
    0x2C, 0x01,              // 72 horizontal resolution 300
    0x01, 0x00,              // 74 ascent 1
    0x00, 0x00,              // 76 internal leading 0
    0x01, 0x00,              // 78 external leading 1
    0x01,                    // 80 italic
    0x00,                    // 81 underline
    0x00,                    // 82 strike-out
    0x90, 0x01,              // 83 weight 400
    0x00,                    // 85 character set
    0x00, 0x00,              // 86 pixel width 0: widths differ
    0x02, 0x00,              // 88 pixel height 2
    0x21,                    // 90 swiss, variable pitch
    0x05, 0x00,              // 91 average width (3 + 9 + 3) / 3 = 5, no 'x'
    0x09, 0x00,              // 93 largest width 9
    0x41,                    // 95 first character 'A'
    0x43,                    // 96 last character 'C'
    0x02,                    // 97 default character 'C', counted from 'A'
    0x00,                    // 98 break character 'A'
    0x06, 0x00,              // 99 width in bytes 1 + 2 + 1 + 1 (sentinel), made even
    0x00, 0x00, 0x00, 0x00,  // 101 device name: none
    0xB6, 0x00, 0x00, 0x00,  // 105 face name at 182
    0x00, 0x00, 0x00, 0x00,  // 109 bits pointer
    0xAC, 0x00, 0x00, 0x00,  // 113 bits at 172
    0x00,                    // 117 reserved
    0x02, 0x00, 0x00, 0x00,  // 118 flags: proportional, 6-byte entries
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // 122 A, B, C spaces
    0x00, 0x00, 0x00, 0x00,                          // 128 colour pointer
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 132 reserved
    // 148 character table: width, offset of the bits
    0x03, 0x00, 0xAC, 0x00, 0x00, 0x00,  // 'A' 3 wide at 172
    0x09, 0x00, 0xAE, 0x00, 0x00, 0x00,  // 'B' 9 wide at 174
    0x03, 0x00, 0xB2, 0x00, 0x00, 0x00,  // 'C' 3 wide at 178
    0x05, 0x00, 0xB4, 0x00, 0x00, 0x00,  // sentinel, the average width, at 180
    // 172 bits, one column of 2 rows per 8 pixels
    0xA0, 0x40,  // 'A': #.#  .#.
    0x80, 0x41,  // 'B' pixels 0..7: #.......  .#.....#
    0x80, 0x00,  // 'B' pixel 8:     #         .
    0xE0, 0x80,  // 'C': ###  #..
    0x00, 0x00,  // sentinel: blank
    'T', 'i', 'n', 'y', 0x00,  // 182 face name
};

TEST(RasterFontWriter, TinyFontByteForByte) {
  std::string error;
  const std::vector<uint8_t> bytes = WriteRasterFont(TinyFont(), error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(bytes.size(), kTinyFile.size());
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], kTinyFile[i]) << "byte " << i;
}

// The fuzz target's seed is the same font.
TEST(RasterFontWriter, SeedFileIsTheTinyFont) {
  std::ifstream in(std::filesystem::path(RASTER_FONT_SEEDS_DIR) / "tiny.fnt", std::ios::binary);
  const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seed, kTinyFile);
}

// Fields the writer works out from the widths: pixel width, pitch, flags,
// average and largest width, width in bytes.
TEST(RasterFontWriter, FieldsFromTheWidths) {
  struct Case {
    const char* name;
    uint8_t firstChar;
    std::vector<uint16_t> widths;
    uint16_t pixWidth;
    uint8_t pitchAndFamily;
    uint32_t flags;
    uint16_t avgWidth, maxWidth, widthBytes;
  };
  const Case cases[] = {
      // 1 byte each for 'w', 'x', 'y' and the sentinel: 4.
      {"fixed pitch", 'w', {4, 4, 4}, 4, 0x30, 1, 4, 4, 4},
      // 'x' sets the average, not the mean 6.5; 2 + 1 + 2 (sentinel 10) = 5, made even.
      {"average is the width of x", 'x', {10, 3}, 0, 0x31, 2, 10, 10, 6},
      // Mean 1.5 rounds to 2; 1 + 1 + 1 = 3, made even.
      {"mean width rounds half up", 'A', {1, 2}, 0, 0x31, 2, 2, 2, 4},
      // 17 pixels take 3 bytes; sentinel (17 + 1) / 2 = 9 wide, 2 bytes.
      {"wide glyphs", 'a', {17, 1}, 0, 0x31, 2, 9, 17, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterFont f;
    f.cellHeight = 1;
    f.family = pelo::raster_font::kFamilyModern;
    f.firstChar = c.firstChar;
    f.defaultChar = f.breakChar = c.firstChar;
    for (uint16_t w : c.widths) f.glyphs.push_back(Glyph{w, std::vector<uint8_t>(w, 0)});
    std::string error;
    const std::vector<uint8_t> b = WriteRasterFont(f, error);
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_EQ(b[86] | b[87] << 8, c.pixWidth);
    EXPECT_EQ(b[90], c.pitchAndFamily);
    EXPECT_EQ(b[118] | b[119] << 8 | b[120] << 16 | b[121] << 24, c.flags);
    EXPECT_EQ(b[91] | b[92] << 8, c.avgWidth);
    EXPECT_EQ(b[93] | b[94] << 8, c.maxWidth);
    EXPECT_EQ(b[99] | b[100] << 8, c.widthBytes);
    EXPECT_EQ(b[96], c.firstChar + c.widths.size() - 1);
    // The sentinel entry is as wide as the average.
    const size_t sentinel = 148 + 6 * c.widths.size();
    EXPECT_EQ(b[sentinel] | b[sentinel + 1] << 8, c.avgWidth);
  }
}

TEST(RasterFontWriter, CopyrightIsCutToFitItsField) {
  RasterFont f = TinyFont();
  f.copyright = std::string(70, 'c');
  std::string error;
  const std::vector<uint8_t> b = WriteRasterFont(f, error);
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 65), std::string(59, 'c'));
  EXPECT_EQ(b[65], 0);  // always ends inside its 60 bytes
  EXPECT_EQ(b[66], 0);
}

TEST(RasterFontWriter, RefusesDescriptionsItCannotWrite) {
  struct Case {
    const char* name;
    std::function<void(RasterFont&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no glyphs", [](RasterFont& f) { f.glyphs.clear(); }, "no glyphs"},
      {"past code 255", [](RasterFont& f) { f.firstChar = 254, f.defaultChar = f.breakChar = 254; }, "past code 255"},
      {"cell height 0", [](RasterFont& f) { f.cellHeight = 0; }, "cell height is 0"},
      {"width 0", [](RasterFont& f) { f.glyphs[1] = Glyph{0, {}}; }, "character 66 has width 0"},
      {"picture too small", [](RasterFont& f) { f.glyphs[2].ink.pop_back(); }, "character 67 is not 3 x 2"},
      {"default outside", [](RasterFont& f) { f.defaultChar = 'D'; }, "default character 68"},
      {"break outside", [](RasterFont& f) { f.breakChar = ' '; }, "break character 32"},
      {"zero in the face name", [](RasterFont& f) { f.faceName = std::string("Ti\0ny", 5); }, "zero byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterFont f = TinyFont();
    c.change(f);
    std::string error;
    EXPECT_TRUE(WriteRasterFont(f, error).empty());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(RasterFontReader, ReadsTheTinyFont) {
  const ReadResult r = ReadRasterFont(kTinyFile);
  ASSERT_TRUE(r.ok) << r.message;
  const FontFile& f = r.font;
  EXPECT_EQ(f.type, 0);
  EXPECT_EQ(f.points, 2);
  EXPECT_EQ(f.verticalDpi, 300);
  EXPECT_EQ(f.horizontalDpi, 300);
  EXPECT_EQ(f.ascent, 1);
  EXPECT_EQ(f.cellHeight, 2);
  EXPECT_EQ(f.avgWidth, 5);
  EXPECT_EQ(f.maxWidth, 9);
  EXPECT_EQ(f.firstChar, 'A');
  EXPECT_EQ(f.lastChar, 'C');
  EXPECT_EQ(f.faceName, "Tiny");
  EXPECT_TRUE(f.Covers('A'));
  EXPECT_TRUE(f.Covers('C'));
  EXPECT_FALSE(f.Covers('@'));
  EXPECT_FALSE(f.Covers('D'));
  ASSERT_EQ(f.entries.size(), 4u);
  const uint16_t widths[] = {3, 9, 3, 5};
  const uint32_t offsets[] = {172, 174, 178, 180};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(f.entries[i].width, widths[i]);
    EXPECT_EQ(f.entries[i].bitsOffset, offsets[i]);
  }
  // Every pixel as the pictures drew it.
  const RasterFont tiny = TinyFont();
  for (size_t i = 0; i < 3; ++i) {
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < widths[i]; ++x) {
        EXPECT_EQ(f.Ink(i, x, y), tiny.glyphs[i].ink[y * widths[i] + x] != 0) << i << " " << x << "," << y;
      }
    }
  }
  for (uint32_t x = 0; x < 5; ++x) EXPECT_FALSE(f.Ink(3, x, 0) || f.Ink(3, x, 1));
}

TEST(RasterFontReader, RefusesMalformedFiles) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* message;
  };
  const auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const auto put32 = [&](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, static_cast<uint16_t>(v)), put16(b, at + 2, static_cast<uint16_t>(v >> 16));
  };
  const Case cases[] = {
      {"shorter than the header", [](auto& b) { b.resize(147); }, "147 bytes, fewer than the header's 148"},
      {"empty", [](auto& b) { b.clear(); }, "0 bytes"},
      {"version 2", [&](auto& b) { put16(b, 0, 0x0200); }, "version 512"},
      {"size field too large", [&](auto& b) { put32(b, 2, 188); }, "says 188 bytes, the file has 187"},
      {"bytes after the end", [](auto& b) { b.push_back(0); }, "says 187 bytes, the file has 188"},
      {"vector font", [&](auto& b) { put16(b, 66, 1); }, "vector font"},
      {"bits elsewhere", [&](auto& b) { put16(b, 66, 4); }, "not in the file"},
      {"ABC table", [&](auto& b) { put32(b, 118, 0x0008); }, "other than 6-byte entries"},
      {"colour glyphs", [&](auto& b) { put32(b, 118, 0x0022); }, "other than 6-byte entries"},
      {"cell height 0", [&](auto& b) { put16(b, 88, 0); }, "cell height is 0"},
      {"first after last", [](auto& b) { b[95] = 'D'; }, "first character 68 comes after the last 67"},
      {"default outside", [](auto& b) { b[97] = 3; }, "default character 3"},
      {"break outside", [](auto& b) { b[98] = 200; }, "break character 200"},
      // 192 entries of 6 bytes reach to byte 1300.
      {"table past the end", [](auto& b) { b[96] = 0xFF; }, "table of 192 entries"},
      // 185 + 2 columns of 2 bytes = 189 > 187.
      {"bits past the end", [&](auto& b) { put32(b, 148 + 6 + 2, 185); }, "character 66 at offset 185"},
      {"bits at the last byte", [&](auto& b) { put32(b, 148 + 2, 186); }, "character 65 at offset 186"},
      {"offset wraps 32 bits", [&](auto& b) { put32(b, 148 + 12 + 2, 0xFFFFFFFF); }, "character 67"},
      {"width past the end", [&](auto& b) { put16(b, 148 + 12, 0xFFFF); }, "character 67"},
      {"sentinel past the end", [&](auto& b) { put32(b, 148 + 18 + 2, 186); }, "sentinel glyph"},
      {"face past the end", [&](auto& b) { put32(b, 105, 187); }, "face name's offset 187"},
      {"face without its end", [](auto& b) { b.back() = 'X'; }, "face name has no end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = kTinyFile;
    c.change(b);
    const ReadResult r = ReadRasterFont(b);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
}

TEST(RasterFontReader, AcceptsWhatTheFormatAllows) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
  };
  const Case cases[] = {
      // Older files leave the flags at zero.
      {"flags zero", [](auto& b) { b[118] = 0; }},
      {"no face name", [](auto& b) { b[105] = 0; }},
      // A glyph without columns has no bits to check.
      {"width 0", [](auto& b) { b[148 + 6] = 0, b[148 + 6 + 1] = 0; }},
      {"bits end at the last byte", [](auto& b) { b[148 + 2] = 185; }},
      // The device's byte of the type word is not the reader's business.
      {"device byte of the type", [](auto& b) { b[67] = 0x80; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = kTinyFile;
    c.change(b);
    const ReadResult r = ReadRasterFont(b);
    EXPECT_TRUE(r.ok) << r.message;
  }
}

}  // namespace
