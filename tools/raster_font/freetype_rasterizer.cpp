#include "tools/raster_font/freetype_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace pelo::raster_font {

namespace {

// Code page 1252 at 128..159 (0: no character there).
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code 128 becomes 0x20AC and 233 stays 233. Code 129 gives 0, which the glyph loop treats as no
// character.
uint32_t UnicodeOf(int code) { return code >= 128 && code < 160 ? kWindows1252High[code - 128] : uint32_t(code); }

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// The face's copyright notice in plain ASCII, cut to what the file's field
// holds: line breaks become spaces, other characters outside printable
// ASCII become '?'.
std::string CopyrightOf(FT_Face face) {
  std::string best;
  int bestRank = 0;
  const FT_UInt names = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < names; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_COPYRIGHT) continue;
    const bool wide = name.platform_id == TT_PLATFORM_MICROSOFT;
    if (!wide && name.platform_id != TT_PLATFORM_MACINTOSH) continue;
    // US English Microsoft names rank 3, other Microsoft names 2 and Macintosh names 1. An equal
    // rank does not replace the text, so the first of its kind wins.
    const int rank = wide && name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : wide ? 2 : 1;
    if (rank <= bestRank) continue;
    std::string text;
    const FT_UInt step = wide ? 2 : 1;
    // Microsoft names hold two bytes per character, high byte first, and Macintosh names one. The
    // bound drops an odd byte at the end instead of reading past the string, which has no
    // terminating zero.
    for (FT_UInt k = 0; k + step <= name.string_len; k += step) {
      const uint32_t c = wide ? (uint32_t{name.string[k]} << 8 | name.string[k + 1]) : name.string[k];
      text += c == '\n' || c == '\r' ? ' ' : c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    // One byte of the field stays free for the closing zero. Trailing spaces are trimmed after the
    // cut, since the cut itself can leave one at the end.
    if (text.size() > kCopyrightSize - 1) text.resize(kCopyrightSize - 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    best = text, bestRank = rank;
  }
  return best;
}

// The family from the face's classification: monospaced, sans serif or
// serif Latin text; else "don't care".
uint8_t FamilyOf(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF, so the classification is read only
  // when the table is real.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->panose[0] == 2) {
    // Tested before the serif styles, so a monospaced sans serif face counts as modern, not as
    // swiss.
    if (os2->panose[3] == 9) return kFamilyModern;
    if (os2->panose[1] >= 11 && os2->panose[1] <= 15) return kFamilySwiss;
    if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return kFamilyRoman;
  }
  return FT_IS_FIXED_WIDTH(face) ? kFamilyModern : kFamilyDontCare;
}

}  // namespace

// The font is replaced only once the face has been opened, sized and measured, so earlier failures
// leave it as it was. A failure in the glyph loop leaves it partly filled, and the caller has to
// go by the return value.
bool RasterizeFont(const RasterizeRequest& request, RasterFont& font, std::string& error) {
  error.clear();
  if (request.points < 1 || request.points > 400) {
    error = "the size must be 1 to 400 points";
    return false;
  }
  if (request.dpi < 1 || request.dpi > 2400) {
    error = "the resolution must be 1 to 2400 dpi";
    return false;
  }
  // Compared as a product to avoid rounding: 240 points at 300 dpi is 72000 and just passes, 241
  // points is refused. The range checks above keep the product small enough for an int.
  if (request.points * request.dpi > 72 * kMaxPixelsPerEm) {
    error = "the size gives more than " + std::to_string(kMaxPixelsPerEm) + " pixels per em";
    return false;
  }
  if (request.firstChar < 0 || request.lastChar > 255 || request.firstChar > request.lastChar) {
    error = "the characters must be a range within 0..255";
    return false;
  }
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    error = "FreeType did not start";
    return false;
  }
  const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), request.outlineFile.c_str(), 0, &rawFace) != 0) {
    error = request.outlineFile + ": not a font file FreeType can open";
    return false;
  }
  // Declared after the library so that it is destroyed first. FT_Done_FreeType also frees the
  // library's faces, and releasing the face afterwards would touch freed memory.
  const std::unique_ptr<FT_FaceRec_, FaceDeleter> faceHolder(rawFace);
  const FT_Face face = faceHolder.get();
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    error = request.outlineFile + ": not an outline font";
    return false;
  }
  // FreeType takes sizes in 64ths of a point, so 12 points is 768. The width of 0 means the same
  // as the height.
  if (FT_Set_Char_Size(face, 0, request.points * 64, static_cast<FT_UInt>(request.dpi),
                       static_cast<FT_UInt>(request.dpi)) != 0) {
    error = request.outlineFile + ": cannot be set to " + std::to_string(request.points) + " points";
    return false;
  }

  // Pixels per em and the cell, rounded as a whole so that a cell at twice
  // the resolution is twice as high within one pixel.
  const double ppem = request.points * request.dpi / 72.0;
  const double scale = ppem / face->units_per_EM;
  // The descender is negative below the baseline, hence the sign change. With 1000 units per em,
  // ascender 932, descender -232 and 50 pixels per em, above is 46.6 and below 11.6. The sum 58.2
  // gives a cell of 58, where rounding each part would give 59.
  const double above = face->ascender * scale, below = -face->descender * scale;
  const long cell = std::lround(above + below);
  if (cell < 1 || cell > 0xFFFF) {
    error = request.outlineFile + ": the face's ascender and descender give no usable cell";
    return false;
  }
  font = RasterFont{};
  font.cellHeight = static_cast<uint16_t>(cell);
  // Rounding up could push the baseline out of the cell, so it is clamped. In the example above
  // the ascent is 47 and the internal leading 58 - 50 = 8.
  font.ascent = static_cast<uint16_t>(std::clamp<long>(std::lround(above), 0, cell));
  font.internalLeading = static_cast<uint16_t>(std::max<long>(0, cell - std::lround(ppem)));
  font.externalLeading = static_cast<uint16_t>(
      std::max<long>(0, std::lround((face->height - (face->ascender - face->descender)) * scale)));
  font.points = static_cast<uint16_t>(request.points);
  font.verticalDpi = font.horizontalDpi = static_cast<uint16_t>(request.dpi);
  font.faceName = face->family_name != nullptr ? face->family_name : "";
  font.copyright = CopyrightOf(face);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The OS/2 weight is used when it is present and not 0; otherwise the bold flag chooses between
  // 700 and 400.
  font.weight = os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass != 0
                    ? os2->usWeightClass
                    : ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400);
  font.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  font.charSet = 0;  // Windows code page 1252
  font.family = FamilyOf(face);
  font.firstChar = static_cast<uint8_t>(request.firstChar);
  const auto inRange = [&](int c) { return c >= request.firstChar && c <= request.lastChar; };
  // Both characters fall back to the first one when the range leaves them out, because
  // WriteRasterFont refuses a code that is not in the font.
  font.defaultChar = static_cast<uint8_t>(inRange('?') ? '?' : request.firstChar);
  font.breakChar = static_cast<uint8_t>(inRange(' ') ? ' ' : request.firstChar);

  const int ascent = font.ascent;
  for (int code = request.firstChar; code <= request.lastChar; ++code) {
    const uint32_t unicode = UnicodeOf(code);
    // Index 0 is the face's missing glyph. It is rendered like any other, so no code is skipped
    // and the glyph at position i belongs to firstChar + i.
    const FT_UInt index = unicode != 0 ? FT_Get_Char_Index(face, unicode) : 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
      error = request.outlineFile + ": character " + std::to_string(code) + " does not render";
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    // A blank such as the space has an empty bitmap, so its pixel mode does not matter.
    if (bitmap.width > 0 && bitmap.rows > 0 && !mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
      error = request.outlineFile + ": character " + std::to_string(code) + " rendered in an unknown pixel mode";
      return false;
    }
    // The advance is in 64ths of a pixel and is rounded to the nearest: 1000 is 15.6 pixels and
    // gives 16.
    const long advance = (slot->advance.x + 32) >> 6;
    const long inkLeft = bitmap.width > 0 ? slot->bitmap_left : 0;
    const long inkRight = inkLeft + static_cast<long>(bitmap.width);
    const long origin = std::min(0L, inkLeft);  // the cell's left edge from the pen position
    // With ink from -2 to 8 and an advance of 9, the origin is -2 and the width 9 + 2 = 11, so the
    // leftmost ink falls in column 0. The 1 keeps an empty glyph without advance from getting
    // width 0, which the writer refuses.
    const long width = std::max({advance, inkRight, 1L}) - origin;
    if (width > 0xFFFF) {
      error = request.outlineFile + ": character " + std::to_string(code) + " is wider than 65535 pixels";
      return false;
    }
    Glyph g;
    g.width = static_cast<uint16_t>(width);
    g.ink.assign(static_cast<size_t>(width) * font.cellHeight, 0);
    // With a negative pitch the buffer begins with the bottom row. Starting at the top row lets
    // the loop step by the pitch in both cases.
    const unsigned char* top =
        bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer + static_cast<ptrdiff_t>(bitmap.rows - 1) * -bitmap.pitch;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      // bitmap_top counts rows from the baseline up to the bitmap's top: with ascent 47 and
      // bitmap_top 36 the first row lands in cell row 11.
      const long y = ascent - slot->bitmap_top + static_cast<long>(r);
      if (y < 0 || y >= font.cellHeight) continue;
      const unsigned char* row = top + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      for (unsigned c = 0; c < bitmap.width; ++c) {
        // In mono bitmaps the leftmost pixel is the highest bit, so pixel 10 is mask 0x20 of byte
        // 1. Gray pixels count as ink from half coverage on.
        const bool ink = mono ? (row[c / 8] & (0x80 >> (c % 8))) != 0 : row[c] >= 128;
        if (ink) g.ink[static_cast<size_t>(y) * width + static_cast<size_t>(inkLeft - origin + c)] = 1;
      }
    }
    font.glyphs.push_back(std::move(g));
  }
  return true;
}

}  // namespace pelo::raster_font
