// Raster fonts made from TrueType (or any outline font FreeType opens): every
// character rendered in black and white at one size and resolution.
#pragma once

#include <string>

#include "tools/raster_font/raster_font_file.h"

namespace pelo::raster_font {

// The largest size made: glyphs are held as one byte per pixel meanwhile.
inline constexpr int kMaxPixelsPerEm = 1000;

struct RasterizeRequest {
  std::string outlineFile;  // e.g. /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  int points = 0;           // 1..400
  int dpi = 0;              // 1..2400, the same across and down;
                            // points x dpi / 72 at most kMaxPixelsPerEm
  int firstChar = 32;
  int lastChar = 126;  // at most 255
};

// Renders the characters firstChar..lastChar. Codes 32..126 and 160..255
// are the Unicode characters of the same number; 128..159 follow Windows
// code page 1252; a code the face has no glyph for gets the face's missing
// glyph.
//
// The cell is the face's ascender plus descender at the size, rounded to
// whole pixels; every glyph sits on the common baseline `ascent` rows below
// the cell's top, starts at its pen position (or at its ink, where ink lies
// left of it) and is as wide as its advance, or its ink where that reaches
// further; ink above or below the cell is cut. Returns false with `error`
// set when the file cannot be opened as a scalable face or the request is
// out of range.
bool RasterizeFont(const RasterizeRequest& request, RasterFont& font, std::string& error);

}  // namespace pelo::raster_font
