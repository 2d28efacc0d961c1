// Fonts rendered from Debian's DejaVu faces: the shapes of a few characters,
// the common baseline, the cells at both resolutions, the header fields and
// the way through the writer and the reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/raster_font/freetype_rasterizer.h"
#include "tools/raster_font/raster_font_file.h"

namespace {

using pelo::raster_font::Glyph;
using pelo::raster_font::RasterFont;
using pelo::raster_font::RasterizeFont;
using pelo::raster_font::RasterizeRequest;

std::string Face(const char* name) { return std::string(Q455_DEJAVU_DIR) + "/" + name + ".ttf"; }

RasterFont Render(const std::string& file, int points, int dpi, int first = 32, int last = 126) {
  RasterFont font;
  std::string error;
  const RasterizeRequest request{file, points, dpi, first, last};
  EXPECT_TRUE(RasterizeFont(request, font, error)) << error;
  return font;
}

const Glyph& GlyphOf(const RasterFont& f, int code) { return f.glyphs.at(static_cast<size_t>(code - f.firstChar)); }

bool Ink(const RasterFont& f, const Glyph& g, int x, int y) { return g.ink[static_cast<size_t>(y) * g.width + x] != 0; }

int InkCount(const RasterFont& f, const Glyph& g) {
  return static_cast<int>(std::count_if(g.ink.begin(), g.ink.end(), [](uint8_t p) { return p != 0; }));
}

// The longest run of ink down any one column.
int LongestVerticalRun(const RasterFont& f, const Glyph& g) {
  int best = 0;
  for (int x = 0; x < g.width; ++x) {
    int run = 0;
    for (int y = 0; y < f.cellHeight; ++y) {
      run = Ink(f, g, x, y) ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

// The first and last rows with ink (-1 when there is none).
std::pair<int, int> InkRows(const RasterFont& f, const Glyph& g) {
  int top = -1, bottom = -1;
  for (int y = 0; y < f.cellHeight; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (Ink(f, g, x, y)) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  return {top, bottom};
}

struct Size {
  const char* face;
  int points;
  int dpi;
};
const Size kSizes[] = {{"DejaVuSans", 10, 300}, {"DejaVuSans", 24, 600}, {"DejaVuSerif", 12, 300},
                       {"DejaVuSerif", 12, 600}, {"DejaVuSansMono", 8, 300}};

TEST(RasterizeFont, ShapesOfCharacters) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(std::string(s.face) + " " + std::to_string(s.points) + " pt " + std::to_string(s.dpi) + " dpi");
    const RasterFont f = Render(Face(s.face), s.points, s.dpi);
    ASSERT_EQ(f.glyphs.size(), 95u);
    const double ppem = s.points * s.dpi / 72.0;
    for (const Glyph& g : f.glyphs) {
      EXPECT_GE(g.width, 1);
      EXPECT_EQ(g.ink.size(), size_t{g.width} * f.cellHeight);
    }
    EXPECT_EQ(InkCount(f, GlyphOf(f, ' ')), 0);
    EXPECT_GE(GlyphOf(f, ' ').width, ppem / 5);
    // Upright strokes most of an em high.
    for (int c : {'I', 'l', '|'}) {
      SCOPED_TRACE(static_cast<char>(c));
      EXPECT_GE(LongestVerticalRun(f, GlyphOf(f, c)), 0.6 * ppem);
    }
    // A hyphen is flat: no upright run longer than its width.
    EXPECT_LT(LongestVerticalRun(f, GlyphOf(f, '-')), GlyphOf(f, '-').width);
    // Every character has ink but the space.
    for (int c = '!'; c <= '~'; ++c) EXPECT_GT(InkCount(f, GlyphOf(f, c)), 0) << static_cast<char>(c);
  }
}

TEST(RasterizeFont, CommonBaseline) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(std::string(s.face) + " " + std::to_string(s.points) + " pt " + std::to_string(s.dpi) + " dpi");
    const RasterFont f = Render(Face(s.face), s.points, s.dpi);
    ASSERT_GT(f.ascent, 0);
    ASSERT_LT(f.ascent, f.cellHeight);
    // Letters without descenders end on the row above the baseline.
    for (int c : {'H', 'x', 'E', 'z', '1'}) {
      EXPECT_EQ(InkRows(f, GlyphOf(f, c)).second, f.ascent - 1) << static_cast<char>(c);
    }
    // Descenders go below it, inside the cell.
    for (int c : {'g', 'p', 'y'}) EXPECT_GT(InkRows(f, GlyphOf(f, c)).second, f.ascent) << static_cast<char>(c);
    // Capitals reach higher than small letters, both inside the cell.
    EXPECT_LT(InkRows(f, GlyphOf(f, 'H')).first, InkRows(f, GlyphOf(f, 'x')).first);
    EXPECT_GE(InkRows(f, GlyphOf(f, 'H')).first, 0);
  }
}

TEST(RasterizeFont, CellsAtTwiceTheResolution) {
  for (const char* face : {"DejaVuSans", "DejaVuSerif"}) {
    for (int points : {10, 12, 14, 24}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(points) + " pt");
      const RasterFont low = Render(Face(face), points, 300), high = Render(Face(face), points, 600);
      EXPECT_LE(std::abs(high.cellHeight - 2 * low.cellHeight), 1);
      EXPECT_LE(std::abs(high.ascent - 2 * low.ascent), 1);
      // The same characters a little wider or narrower for hinting.
      for (int c : {'M', 'o', 'W', ' '}) {
        EXPECT_LE(std::abs(GlyphOf(high, c).width - 2 * GlyphOf(low, c).width), 3) << static_cast<char>(c);
      }
      // The cell holds a little more than the em.
      EXPECT_GT(low.cellHeight, points * 300 / 72.0);
      EXPECT_LT(low.cellHeight, 1.4 * points * 300 / 72.0);
    }
  }
}

TEST(RasterizeFont, HeaderFields) {
  struct Case {
    const char* face;
    const char* name;
    uint8_t family;
    uint16_t weight;
    bool italic;
  };
  const Case cases[] = {
      {"DejaVuSans", "DejaVu Sans", pelo::raster_font::kFamilySwiss, 400, false},
      {"DejaVuSerif", "DejaVu Serif", pelo::raster_font::kFamilyRoman, 400, false},
      {"DejaVuSansMono", "DejaVu Sans Mono", pelo::raster_font::kFamilyModern, 400, false},
      {"DejaVuSans-Bold", "DejaVu Sans", pelo::raster_font::kFamilySwiss, 700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    if (!std::filesystem::exists(Face(c.face))) continue;  // fonts-dejavu-core has all four
    const RasterFont f = Render(Face(c.face), 14, 300);
    EXPECT_EQ(f.faceName, c.name);
    EXPECT_EQ(f.family, c.family);
    EXPECT_EQ(f.weight, c.weight);
    EXPECT_EQ(f.italic, c.italic);
    EXPECT_EQ(f.points, 14);
    EXPECT_EQ(f.verticalDpi, 300);
    EXPECT_EQ(f.horizontalDpi, 300);
    EXPECT_EQ(f.firstChar, 32);
    EXPECT_EQ(f.defaultChar, '?');
    EXPECT_EQ(f.breakChar, ' ');
    // 14 pt at 300 dpi is 58.3 pixels to the em; the rest of the cell is
    // internal leading.
    EXPECT_EQ(f.internalLeading, f.cellHeight - 58);
    EXPECT_NE(f.copyright.find("Copyright"), std::string::npos) << f.copyright;
    for (char ch : f.copyright) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << f.copyright;
  }
}

TEST(RasterizeFont, Latin1AndWindowsCharacters) {
  const RasterFont f = Render(Face("DejaVuSerif"), 12, 300, 32, 255);
  ASSERT_EQ(f.glyphs.size(), 224u);
  // An accented letter is its base letter with a mark above.
  const auto [eTop, eBottom] = InkRows(f, GlyphOf(f, 'e'));
  const auto [accentTop, accentBottom] = InkRows(f, GlyphOf(f, 0xE9));  // e acute
  EXPECT_LT(accentTop, eTop);
  EXPECT_EQ(accentBottom, eBottom);
  EXPECT_EQ(GlyphOf(f, 0xE9).width, GlyphOf(f, 'e').width);
  // The euro sign (128 in code page 1252) and the no-break space (160).
  EXPECT_GT(InkCount(f, GlyphOf(f, 0x80)), 0);
  EXPECT_EQ(InkCount(f, GlyphOf(f, 0xA0)), 0);
  EXPECT_EQ(GlyphOf(f, 0xA0).width, GlyphOf(f, ' ').width);
}

// Through the writer and the reader, every pixel stays where it was.
TEST(RasterizeFont, FileKeepsEveryPixel) {
  const RasterFont f = Render(Face("DejaVuSans"), 14, 300);
  std::string error;
  const std::vector<uint8_t> bytes = pelo::raster_font::WriteRasterFont(f, error);
  ASSERT_FALSE(bytes.empty()) << error;
  const pelo::raster_font::ReadResult r = pelo::raster_font::ReadRasterFont(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.font.cellHeight, f.cellHeight);
  EXPECT_EQ(r.font.ascent, f.ascent);
  EXPECT_EQ(r.font.faceName, "DejaVu Sans");
  ASSERT_EQ(r.font.entries.size(), f.glyphs.size() + 1);
  for (size_t i = 0; i < f.glyphs.size(); ++i) {
    const Glyph& g = f.glyphs[i];
    ASSERT_EQ(r.font.entries[i].width, g.width);
    for (uint32_t y = 0; y < f.cellHeight; ++y) {
      for (uint32_t x = 0; x < g.width; ++x) {
        ASSERT_EQ(r.font.Ink(i, x, y), Ink(f, g, static_cast<int>(x), static_cast<int>(y)))
            << "character " << i + 32 << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(RasterizeFont, RefusedRequests) {
  const std::filesystem::path junk = std::filesystem::path(RASTER_FONT_TEST_WORK_DIR) / "junk.ttf";
  std::ofstream(junk) << "not a font at all";
  struct Case {
    const char* name;
    RasterizeRequest request;
    const char* message;
  };
  const std::string sans = Face("DejaVuSans");
  const Case cases[] = {
      {"missing file", {"/nonexistent/font.ttf", 10, 300}, "not a font file FreeType can open"},
      {"not a font", {junk.string(), 10, 300}, "not a font file FreeType can open"},
      {"0 points", {sans, 0, 300}, "1 to 400 points"},
      {"0 dpi", {sans, 10, 0}, "1 to 2400 dpi"},
      {"too many pixels", {sans, 200, 600}, "more than 1000 pixels per em"},
      {"first after last", {sans, 10, 300, 100, 99}, "range within 0..255"},
      {"past 255", {sans, 10, 300, 32, 256}, "range within 0..255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterFont f;
    std::string error;
    EXPECT_FALSE(RasterizeFont(c.request, f, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
