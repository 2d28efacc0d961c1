// pelo-print-sample: prints a sample document through Pelo32 the way the
// driver's other half does (settings block, drawing calls, page ends, end of
// document, the sequence the driver library keeps), into the printer folder
// of the host root.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/document_printer.h"
#include "recorder/bytes.h"
#include "recorder/job_settings.h"
#include "recorder/pelo32.h"
#include "recorder/short_rect.h"
#include "tools/raster_font/raster_font_file.h"

namespace {

struct Options {
  std::string printer = "Q455";
  std::string document = "Q455 sample document";
  int pages = 3;
  int pagesPerSheet = 1;
  int tiles = 1;
  int resolution = 300;
  int paperSize = 9;  // A4
  bool landscape = false;
  int dibDepth = 24;
  std::string fonts = Q455_SAMPLE_FONT_DIR;
};

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: pelo-print-sample [options]\n"
               "Prints a sample document through Pelo32 into $Q455_ROOT/printers/<printer>.\n"
               "  --printer NAME       printer folder name (default Q455)\n"
               "  --document NAME      document name (default \"Q455 sample document\")\n"
               "  --pages N            pages to print, 1..1000 (default 3)\n"
               "  --per-sheet N        pages per sheet: 1, 2, 4 or 6 (default 1)\n"
               "  --tiles N            sheets per page (poster): 1, 4 or 9 (default 1)\n"
               "  --resolution DPI     300 or 600 (default 300)\n"
               "  --letter             Letter paper instead of A4\n"
               "  --landscape          landscape pages\n"
               "  --dib-depth N        bits per pixel of the photograph: 1, 4, 8 or 24 (default 24)\n"
               "  --fonts DIR          folder of the raster fonts of the text, made by the host build\n"
               "                       (default %s)\n"
               "Exit status: 0 printed, 1 a font is missing or unusable, the recorder refused or the\n"
               "printer did not open, 2 usage.\n",
               Q455_SAMPLE_FONT_DIR);
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

template <typename T>
uintptr_t Addr(const T& v) {
  return reinterpret_cast<uintptr_t>(v.data());
}

// The images a sample page draws, made once.
struct Artwork {
  // 16-bit BITMAP headers and their bits, rows top first.
  std::vector<uint8_t> monoHeader, monoBits;      // 96 x 96 ring, 1 bit per pixel
  std::vector<uint8_t> colourHeader, colourBits;  // 128 x 64 gradient, 24 bits per pixel
  // A solid brush object (its block starts 10 bytes in) and a drawing mode.
  std::vector<uint8_t> brush = std::vector<uint8_t>(280, 0);
  std::vector<uint8_t> drawMode = std::vector<uint8_t>(32, 0);

  Artwork() {
    pelo::StoreU32(brush.data() + 10 + 4, 0x00603010);  // solid dark blue
    monoHeader = Header(96, 96, 1);
    const size_t monoRow = (96 + 15) / 16 * 2;
    monoBits.assign(monoRow * 96, 0);
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 96; ++x) {
        const int dx = x - 48, dy = y - 48, r2 = dx * dx + dy * dy;
        if (r2 < 46 * 46 && r2 > 30 * 30) monoBits[y * monoRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    colourHeader = Header(128, 64, 24);
    const size_t colourRow = (3 * 128 + 3) / 4 * 4;
    colourBits.assign(colourRow * 64, 0);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        uint8_t* px = &colourBits[y * colourRow + 3 * x];
        px[0] = static_cast<uint8_t>(4 * y);        // blue
        px[1] = static_cast<uint8_t>(2 * x);        // green
        px[2] = static_cast<uint8_t>(255 - 2 * x);  // red
      }
    }
  }

  // A photograph-like device-independent bitmap: a BITMAPINFOHEADER with
  // its colour table, and bits bottom row first. 1 bit is dithered with a
  // white first colour, 4 bits use a fixed 16-colour table, 8 bits a colour
  // cube, 24 bits the colours themselves.
  struct Dib {
    std::vector<uint8_t> info, bits;
    int16_t width = 0, height = 0;
  };
  static Dib Photo(int depth) {
    Dib d;
    d.width = 320, d.height = 240;
    std::vector<uint8_t> table;
    if (depth == 1) table = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    if (depth == 4) {
      for (int i = 0; i < 16; ++i) {
        const uint8_t hi = (i & 8) ? 0xFF : 0x80;
        table.insert(table.end(), {uint8_t((i & 1) ? hi : 0), uint8_t((i & 2) ? hi : 0), uint8_t((i & 4) ? hi : 0), 0});
      }
    }
    if (depth == 8) {
      for (int i = 0; i < 256; ++i) {  // 6 x 7 x 6 colour cube, then black
        const int b = i % 6, g = (i / 6) % 7, r = i / 42;
        table.insert(table.end(), {uint8_t(i < 252 ? b * 51 : 0), uint8_t(i < 252 ? g * 42 : 0),
                                   uint8_t(i < 252 ? r * 51 : 0), 0});
      }
    }
    d.info.assign(40, 0);
    pelo::StoreU32(d.info.data(), 40);
    pelo::StoreI32(d.info.data() + 4, d.width);
    pelo::StoreI32(d.info.data() + 8, d.height);
    pelo::StoreU16(d.info.data() + 12, 1);
    pelo::StoreU16(d.info.data() + 14, static_cast<uint16_t>(depth));
    d.info.insert(d.info.end(), table.begin(), table.end());
    const size_t row = (static_cast<size_t>(d.width) * depth + 31) / 32 * 4;
    d.bits.assign(row * d.height, 0);
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < d.height; ++y) {  // y from the top; memory rows go bottom first
      uint8_t* out = &d.bits[(d.height - 1 - y) * row];
      for (int x = 0; x < d.width; ++x) {
        // Sky, a sun, two hills and a little grain.
        int r = 90 + y / 3, g = 150 + y / 4, b = 235 - y / 3;
        const int sx = x - 240, sy = y - 60;
        if (sx * sx + sy * sy < 30 * 30) r = 255, g = 220, b = 90;
        const int hill = 150 + (x * 7 % 40) / 4 + ((x - 100) * (x - 100)) / 600;
        if (y > hill) r = 40 + y / 6, g = 120 + (x * 13 % 20), b = 50;
        if (y > 200) r = 100 + x / 8, g = 80, b = 40;
        const int grain = ((x * 73 + y * 151) % 17) - 8;
        r = std::clamp(r + grain, 0, 255), g = std::clamp(g + grain, 0, 255), b = std::clamp(b + grain, 0, 255);
        if (depth == 24) {
          out[3 * x] = uint8_t(b), out[3 * x + 1] = uint8_t(g), out[3 * x + 2] = uint8_t(r);
        } else if (depth == 8) {
          out[x] = uint8_t((r * 5 + 127) / 255 * 42 + (g * 6 + 127) / 255 * 6 + (b * 5 + 127) / 255);
        } else if (depth == 4) {
          const int bright = (r + g + b) > 450 ? 8 : 0;
          const int t = bright ? 192 : 96;
          const int index = bright | (r > t ? 4 : 0) | (g > t ? 2 : 0) | (b > t ? 1 : 0);
          out[x / 2] |= uint8_t((x % 2) ? index : index << 4);
        } else {
          const int luma = (r * 3 + g * 6 + b) / 10;
          if (luma * 16 / 256 <= bayer[y % 4][x % 4]) out[x / 8] |= uint8_t(0x80 >> (x % 8));  // dark: entry 1
        }
      }
    }
    return d;
  }

  static std::vector<uint8_t> Header(int16_t width, int16_t height, uint8_t depth) {
    std::vector<uint8_t> h(10, 0);
    pelo::StoreI16(h.data() + 2, width);
    pelo::StoreI16(h.data() + 4, height);
    h[8] = 1;
    h[9] = depth;
    return h;
  }
};

// One sample page: a title bar and a frame (block transfers without a
// source), a ring and a gradient copied 1:1, the gradient stretched, a
// photograph placed 1:1 and the photograph stretched upside down (a
// mirrored destination). The images are clipped to the page, as a driver
// that clips to the page rather than to each image does.
void DrawPage(const Artwork& art, const Artwork::Dib& photo, int page, int dpiFactor, uint16_t pageWidth,
              uint16_t pageHeight) {
  const uint32_t patCopy = 0x00F00021, srcCopy = 0x00CC0020;
  const auto box = [&](int x, int y, int w, int h) {
    BitBlt32(static_cast<uintptr_t>(x), static_cast<uintptr_t>(y), 0, 0, 0, static_cast<uintptr_t>(w),
             static_cast<uintptr_t>(h), patCopy, Addr(art.brush), Addr(art.drawMode), 0, 0);
  };
  const int m = dpiFactor, margin = 150 * m;
  box(margin, margin, pageWidth - 2 * margin, 60 * m);                    // title bar
  box(margin, pageHeight - margin - 8 * m, pageWidth - 2 * margin, 8 * m);  // bottom rule
  const int y0 = margin + 120 * m + 40 * m * (page - 1);
  BitBlt32(static_cast<uintptr_t>(margin), static_cast<uintptr_t>(y0), Addr(art.monoHeader), 0, 0, 96, 96, srcCopy, 0,
           Addr(art.drawMode), Addr(art.monoBits), 0);
  BitBlt32(static_cast<uintptr_t>(margin + 200 * m), static_cast<uintptr_t>(y0), Addr(art.colourHeader), 0, 0, 128,
           64, srcCopy, 0, Addr(art.drawMode), Addr(art.colourBits), 0);
  // The gradient stretched to a wide box across a band boundary.
  std::vector<uint8_t> dst(8), src(8), clip(8);
  const int16_t dx = static_cast<int16_t>(margin), dy = static_cast<int16_t>(700 * m);
  const int16_t dw = static_cast<int16_t>(pageWidth - 2 * margin), dh = static_cast<int16_t>(200 * m);
  const int16_t d[] = {dx, dy, dw, dh}, sbox[] = {0, 0, 128, 64};
  const int16_t c[] = {dx, dy, static_cast<int16_t>(dx + dw), static_cast<int16_t>(dy + dh)};
  for (int i = 0; i < 4; ++i) {
    pelo::StoreI16(dst.data() + 2 * i, d[i]);
    pelo::StoreI16(src.data() + 2 * i, sbox[i]);
    pelo::StoreI16(clip.data() + 2 * i, c[i]);
  }
  DevStretchBlt32(Addr(dst), Addr(src), Addr(art.colourHeader), srcCopy, 0, Addr(art.drawMode), Addr(clip), 0, 0, 0,
                  Addr(art.colourBits), 0);

  std::vector<uint8_t> pageClip(8), drawMode = art.drawMode;
  const int16_t whole[] = {0, 0, static_cast<int16_t>(pageWidth), static_cast<int16_t>(pageHeight)};
  for (int i = 0; i < 4; ++i) pelo::StoreI16(pageClip.data() + 2 * i, whole[i]);
  const int16_t py = static_cast<int16_t>(1000 * m);
  DIBitsToDevice32(static_cast<uintptr_t>(margin), static_cast<uintptr_t>(py), 0, 0, Addr(pageClip), Addr(drawMode),
                   Addr(photo.bits), Addr(photo.info), 0, 0, 0, 0);
  // Stretched to twice its size with a negative height: printed upside down.
  const int16_t md[] = {static_cast<int16_t>(margin + 400 * m), py, static_cast<int16_t>(2 * photo.width),
                        static_cast<int16_t>(-2 * photo.height)};
  const int16_t ms[] = {0, 0, photo.width, photo.height};
  for (int i = 0; i < 4; ++i) {
    pelo::StoreI16(dst.data() + 2 * i, md[i]);
    pelo::StoreI16(src.data() + 2 * i, ms[i]);
    pelo::StoreI16(pageClip.data() + 2 * i, whole[i]);
  }
  StretchDIB32(Addr(dst), Addr(src), Addr(photo.bits), Addr(photo.info), srcCopy, Addr(drawMode), Addr(pageClip), 0,
               0, 0, 0, 0);
}

// The pen as the driver's other half fills it: style (0 solid), width in
// dots, colour 0x00BBGGRR.
std::vector<uint8_t> Pen(uint32_t width, uint32_t colour) {
  std::vector<uint8_t> pen(12, 0);
  pelo::StoreU32(pen.data() + 4, width);
  pelo::StoreU32(pen.data() + 8, colour);
  return pen;
}

// A brush object (its block 10 bytes in): style 0 solid, 2 hatched.
std::vector<uint8_t> Brush(int16_t style, uint32_t colour, uint16_t hatch = 0) {
  std::vector<uint8_t> brush(280, 0);
  pelo::StoreI16(brush.data() + 10 + 2, style);
  pelo::StoreU32(brush.data() + 10 + 4, colour);
  pelo::StoreU16(brush.data() + 10 + 8, hatch);
  return brush;
}

void PutWords(std::vector<uint8_t>& out, std::initializer_list<int> words) {
  for (int w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
}

// The band windows (top, bottom, left, right) a driver hands its lines and
// text over in. A driver that renders a landscape page does so band by
// band: its bands are columns of the page, 800 dots at 300 dpi and 400 at
// 600. Elsewhere one window covers the page.
std::vector<std::vector<uint8_t>> BandWindows(int m, uint16_t pageWidth, uint16_t pageHeight, bool landscapeBands) {
  const int bandHeight = 800 / m;
  std::vector<std::vector<uint8_t>> windows;
  if (landscapeBands) {
    for (int left = 0; left < pageWidth; left += bandHeight) {
      std::vector<uint8_t> w;
      PutWords(w, {0, pageHeight, left, std::min<int>(left + bandHeight, pageWidth)});
      windows.push_back(w);
    }
  } else {
    std::vector<uint8_t> w;
    PutWords(w, {0, pageHeight, 0, pageWidth});
    windows.push_back(w);
  }
  return windows;
}

// Lines and areas: a zigzag and a star outline (polylines), a disc and a
// triangle filled as scan lists, and rows of dashes (scanlines). Each
// polyline goes once per band window.
void DrawFigures(const Artwork& art, int page, int m, uint16_t pageWidth, uint16_t pageHeight,
                 const std::vector<std::vector<uint8_t>>& windows) {
  const uint16_t polyline = 18, scanline = 4, scanList = 5;
  // Areas are painted with the brush as it is (R2_COPYPEN).
  std::vector<uint8_t> drawMode = art.drawMode;
  pelo::StoreI16(drawMode.data(), 13);
  const auto output = [&](uint16_t style, size_t count, const std::vector<uint8_t>& data, const std::vector<uint8_t>& pen,
                          const std::vector<uint8_t>* brush, const std::vector<uint8_t>& window) {
    Output32(style, count, Addr(data), Addr(pen), brush != nullptr ? Addr(*brush) : 0, Addr(drawMode), 0, 0, 0, 0, 0,
             Addr(window));
  };
  const std::vector<uint8_t>& whole = windows.front();

  const int margin = 150 * m, top = margin + 90 * m;
  std::vector<uint8_t> zigzag;
  const int teeth = 12, step = (pageWidth - 2 * margin) / teeth;
  for (int i = 0; i <= teeth; ++i) PutWords(zigzag, {margin + i * step, top + ((i + page) % 2) * 20 * m});
  const auto thin = Pen(static_cast<uint32_t>(2 * m), 0x00202080);
  for (const auto& w : windows) output(polyline, teeth + 1, zigzag, thin, nullptr, w);

  // A five-pointed star drawn as one closed outline, across a band edge.
  const double pi = 3.14159265358979;
  const int cx = pageWidth - margin - 300 * m, cy = 780 * m, r = 220 * m;
  std::vector<uint8_t> star;
  for (int i = 0; i <= 5; ++i) {
    const double a = -pi / 2 + i * 4 * pi / 5;
    PutWords(star, {cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a))});
  }
  const auto thick = Pen(static_cast<uint32_t>(6 * m), 0x000000C0);
  for (const auto& w : windows) output(polyline, 6, star, thick, nullptr, w);

  // A disc, one scan per row, with a hatched brush.
  std::vector<uint8_t> disc;
  const int dx = margin + 260 * m, dy = 1950 * m, dr = 160 * m;
  int rows = 0;
  for (int y = -dr; y < dr; ++y, ++rows) {
    const int half = static_cast<int>(std::sqrt(double(dr) * dr - double(y) * y));
    PutWords(disc, {2, dy + y, dy + y + 1, dx - half, dx + half, 2});
  }
  const auto hatched = Brush(2, 0x00008000, static_cast<uint16_t>(page % 6));
  output(scanList, static_cast<size_t>(rows), disc, thin, &hatched, whole);

  // A triangle in scans of 4 rows each, solid blue; and its outline.
  std::vector<uint8_t> triangle;
  const int tx = margin + 700 * m, ty = 1800 * m, th = 320 * m;
  int scans = 0;
  for (int y = 0; y < th; y += 4, ++scans) PutWords(triangle, {2, ty + y, ty + y + 4, tx - y / 2, tx + y / 2 + 1, 2});
  const auto solid = Brush(0, 0x00C06000);
  output(scanList, static_cast<size_t>(scans), triangle, thin, &solid, whole);
  std::vector<uint8_t> outline;
  PutWords(outline, {tx, ty, tx + th / 2, ty + th, tx - th / 2, ty + th, tx, ty});
  for (const auto& w : windows) output(polyline, 4, outline, thin, nullptr, w);

  // Rows of dashes, as scanlines: with the pen, then with the solid brush.
  for (int row = 0; row < 6; ++row) {
    std::vector<uint8_t> dashes;
    const int y = 2250 * m + row * 12 * m;
    PutWords(dashes, {0, y});
    int spans = 0;
    for (int x = margin + 1100 * m; x + 30 * m < pageWidth - margin; x += (40 + 10 * row) * m, ++spans) {
      PutWords(dashes, {x, x + 30 * m});
    }
    output(scanline, static_cast<size_t>(spans + 1), dashes, thick, row % 2 ? &solid : nullptr, whole);
  }
}

// The raster fonts of the sample text, read from .fnt files made for the
// document's resolution: <family>-<points>pt-<dpi>dpi.fnt.
struct SampleFont {
  std::vector<uint8_t> bytes;  // the whole file; the driver's font block starts 66 bytes in
  // A copy whose type says that strings hold 16-bit glyph indices.
  std::vector<uint8_t> wideBytes;
  uint16_t cellHeight = 0;
  uint8_t firstChar = 0;
  std::vector<uint16_t> widths;  // by character from firstChar

  uintptr_t Info(bool wide) const { return Addr(wide ? wideBytes : bytes) + pelo::raster_font::kFontInfoOffset; }
  int Width(const std::string& text) const {
    int w = 0;
    for (unsigned char c : text) w += widths[c - firstChar];
    return w;
  }
};

struct SampleFonts {
  SampleFont sans10, sans14, sans24, serif12;
};

// Words of the serif line, in code page 1252 (Latin-1 here).
const std::string kSerifLine = "Serif 12 pt: caf\xE9, na\xEFve, Gr\xFC\xDF" "e";

// Reads one font and checks it: a sound raster font file for this
// resolution that has every character the sample prints with it.
bool LoadFont(const std::string& folder, const char* name, int dpi, const std::string& extraCharacters,
              SampleFont& font) {
  const std::string path = (std::filesystem::path(folder) / name).string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr,
                 "pelo-print-sample: %s: cannot read the font file (the host build makes the fonts; --fonts names "
                 "their folder)\n",
                 path.c_str());
    return false;
  }
  font.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "pelo-print-sample: %s: cannot read the font file\n", path.c_str());
    return false;
  }
  const pelo::raster_font::ReadResult r = pelo::raster_font::ReadRasterFont(font.bytes);
  if (!r.ok) {
    std::fprintf(stderr, "pelo-print-sample: %s: not a usable raster font: %s\n", path.c_str(), r.message.c_str());
    return false;
  }
  if (r.font.verticalDpi != dpi || r.font.horizontalDpi != dpi) {
    std::fprintf(stderr, "pelo-print-sample: %s: made for %u x %u dpi, the document is printed at %d dpi\n",
                 path.c_str(), unsigned{r.font.horizontalDpi}, unsigned{r.font.verticalDpi}, dpi);
    return false;
  }
  std::string needed = extraCharacters;
  for (int c = 32; c <= 126; ++c) needed += static_cast<char>(c);
  for (unsigned char c : needed) {
    if (!r.font.Covers(c)) {
      std::fprintf(stderr, "pelo-print-sample: %s: has no character %u, which the sample prints\n", path.c_str(),
                   unsigned{c});
      return false;
    }
  }
  font.cellHeight = r.font.cellHeight;
  font.firstChar = r.font.firstChar;
  font.widths.clear();
  for (size_t i = 0; i + 1 < r.font.entries.size(); ++i) font.widths.push_back(r.font.entries[i].width);
  font.wideBytes = font.bytes;
  pelo::StoreU16(font.wideBytes.data() + pelo::raster_font::offset::kType, 1);
  return true;
}

bool LoadFonts(const std::string& folder, int dpi, SampleFonts& fonts) {
  const auto name = [&](const char* family, int points) {
    return std::string(family) + "-" + std::to_string(points) + "pt-" + std::to_string(dpi) + "dpi.fnt";
  };
  return LoadFont(folder, name("sans", 10).c_str(), dpi, "", fonts.sans10) &&
         LoadFont(folder, name("sans", 14).c_str(), dpi, "", fonts.sans14) &&
         LoadFont(folder, name("sans", 24).c_str(), dpi, "", fonts.sans24) &&
         LoadFont(folder, name("serif", 12).c_str(), dpi, kSerifLine, fonts.serif12);
}

// One run of text as the driver hands it over: a string in a font and
// colour, optionally 16-bit glyph indices, clipped, on an opaque
// background or with advances of its own.
struct TextRun {
  int x = 0, y = 0;
  const SampleFont* font = nullptr;
  std::string text;
  uint32_t colour = 0;  // 0x00BBGGRR
  bool wide = false;
  const pelo::ShortRect* clip = nullptr;
  const pelo::ShortRect* opaque = nullptr;  // filled with `background`
  uint32_t background = 0;
  const std::vector<int16_t>* advances = nullptr;
};

std::vector<uint8_t> RectBytes(const pelo::ShortRect& r) {
  std::vector<uint8_t> b;
  PutWords(b, {r.left, r.top, r.right, r.bottom});
  return b;
}

// Hands the run over once per band window.
void TextOut(const TextRun& run, const std::vector<std::vector<uint8_t>>& windows) {
  std::vector<uint8_t> string;
  for (unsigned char c : run.text) {
    if (run.wide) {
      PutWords(string, {c - run.font->firstChar});  // the glyph's index in the character table
    } else {
      string.push_back(c);
    }
  }
  std::vector<uint8_t> drawMode(32, 0);
  pelo::StoreI16(drawMode.data(), 13);                                // R2_COPYPEN
  pelo::StoreI16(drawMode.data() + 2, run.opaque != nullptr ? 2 : 1);  // OPAQUE or TRANSPARENT
  pelo::StoreU32(drawMode.data() + 24, run.background);
  pelo::StoreU32(drawMode.data() + 28, run.colour);
  std::vector<uint8_t> xform(32, 0);
  pelo::StoreU16(xform.data(), run.font->cellHeight);
  std::vector<uint8_t> advances;
  if (run.advances != nullptr) {
    for (int16_t a : *run.advances) PutWords(advances, {a});
  }
  const std::vector<uint8_t> clip = run.clip != nullptr ? RectBytes(*run.clip) : std::vector<uint8_t>{};
  const std::vector<uint8_t> opaque = run.opaque != nullptr ? RectBytes(*run.opaque) : std::vector<uint8_t>{};
  for (const auto& window : windows) {
    ExtTextOut32(pelo::TruncU16(run.x), pelo::TruncU16(run.y), run.clip != nullptr ? Addr(clip) : 0, Addr(string),
                 run.text.size(), run.font->Info(run.wide), Addr(drawMode), Addr(xform),
                 run.advances != nullptr ? Addr(advances) : 0, run.opaque != nullptr ? Addr(opaque) : 0,
                 run.opaque != nullptr ? 2 : 0, Addr(window));
  }
}

// Text in four sizes: white on the title bar (on an opaque rectangle of the
// bar's colour, so that it reads wherever the bar is), then a block right
// of the photographs: a large heading, a serif line with Latin-1 letters,
// coloured words, words on a yellow ground, words as 16-bit glyph
// indices, a run cut by a clip rectangle, one across the band edge at row
// 1600 (column 1600 of a landscape page) and a letter-spaced line with
// advances of its own.
void DrawText(const SampleFonts& fonts, int page, int m, const std::vector<std::vector<uint8_t>>& windows) {
  const int margin = 150 * m, left = 1240 * m;
  TextRun title;
  title.x = margin + 20 * m, title.y = margin + 6 * m;
  title.font = &fonts.sans10;
  title.text = "Q455 sample page " + std::to_string(page);
  title.colour = 0x00FFFFFF;
  const pelo::ShortRect bar{pelo::TruncI16(title.x - 10 * m), pelo::TruncI16(margin),
                            pelo::TruncI16(title.x + fonts.sans10.Width(title.text) + 10 * m),
                            pelo::TruncI16(margin + 60 * m)};
  title.opaque = &bar;
  title.background = 0x00603010;
  TextOut(title, windows);

  TextRun heading;
  heading.x = left, heading.y = 1040 * m;
  heading.font = &fonts.sans24;
  heading.text = "Raster fonts";
  TextOut(heading, windows);

  TextRun serif;
  serif.x = left, serif.y = 1170 * m;
  serif.font = &fonts.serif12;
  serif.text = kSerifLine;
  serif.colour = 0x00402020;
  TextOut(serif, windows);

  // Red, green and blue words side by side.
  int x = left;
  for (const auto& [word, colour] : {std::pair{"Red,", 0x000000C0u}, std::pair{"green", 0x00008000u},
                                     std::pair{"and blue.", 0x00C00000u}}) {
    TextRun run;
    run.x = x, run.y = 1240 * m;
    run.font = &fonts.sans14;
    run.text = word;
    run.colour = colour;
    TextOut(run, windows);
    x += fonts.sans14.Width(run.text) + fonts.sans14.Width(" ");
  }

  TextRun ground;
  ground.x = left, ground.y = 1325 * m;
  ground.font = &fonts.sans14;
  ground.text = "On a yellow ground";
  const pelo::ShortRect box{pelo::TruncI16(left - 10 * m), pelo::TruncI16(ground.y - 6 * m),
                            pelo::TruncI16(left + fonts.sans14.Width(ground.text) + 10 * m),
                            pelo::TruncI16(ground.y + fonts.sans14.cellHeight + 6 * m)};
  ground.opaque = &box;
  ground.background = 0x0000FFFF;
  TextOut(ground, windows);

  // One run of 16-bit indices; the space is index 0, the table's first glyph.
  TextRun indices;
  indices.x = left, indices.y = 1415 * m;
  indices.font = &fonts.sans14;
  indices.text = "Sixteen-bit glyph indices";
  indices.colour = 0x00804000;
  indices.wide = true;
  TextOut(indices, windows);

  // Only the upper half of the first letters is inside the clip rectangle.
  TextRun clipped;
  clipped.x = left, clipped.y = 1490 * m;
  clipped.font = &fonts.sans24;
  clipped.text = "Clipped text";
  const pelo::ShortRect clip{pelo::TruncI16(left), pelo::TruncI16(clipped.y),
                             pelo::TruncI16(left + fonts.sans24.Width("Clipped")),
                             pelo::TruncI16(clipped.y + fonts.sans24.cellHeight / 2)};
  clipped.clip = &clip;
  TextOut(clipped, windows);

  TextRun across;
  across.x = left, across.y = 1565 * m;
  across.font = &fonts.sans24;
  across.text = "Band edge";
  across.colour = 0x00006000;
  TextOut(across, windows);

  TextRun spaced;
  spaced.x = left, spaced.y = 1700 * m;
  spaced.font = &fonts.sans10;
  spaced.text = "Letter-spaced, 10 points";
  std::vector<int16_t> advances;
  for (unsigned char c : spaced.text) {
    advances.push_back(static_cast<int16_t>(fonts.sans10.widths[c - fonts.sans10.firstChar] + 6 * m));
  }
  spaced.advances = &advances;
  TextOut(spaced, windows);
}
}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto needValue = [&](const char* what) {
      if (value == nullptr) {
        std::fprintf(stderr, "pelo-print-sample: %s needs a value\n", what);
        std::exit(2);
      }
      ++i;
      return value;
    };
    auto intValue = [&](const char* what, int lo, int hi, int& out) {
      if (!ParseInt(needValue(what), lo, hi, out)) {
        std::fprintf(stderr, "pelo-print-sample: %s must be a number from %d to %d\n", what, lo, hi);
        std::exit(2);
      }
    };
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--printer") {
      o.printer = needValue("--printer");
    } else if (arg == "--document") {
      o.document = needValue("--document");
    } else if (arg == "--pages") {
      intValue("--pages", 1, 1000, o.pages);
    } else if (arg == "--per-sheet") {
      intValue("--per-sheet", 1, 6, o.pagesPerSheet);
    } else if (arg == "--tiles") {
      intValue("--tiles", 1, 9, o.tiles);
    } else if (arg == "--resolution") {
      intValue("--resolution", 300, 600, o.resolution);
    } else if (arg == "--letter") {
      o.paperSize = 1;
    } else if (arg == "--landscape") {
      o.landscape = true;
    } else if (arg == "--fonts") {
      o.fonts = needValue("--fonts");
    } else if (arg == "--dib-depth") {
      intValue("--dib-depth", 1, 24, o.dibDepth);
      if (o.dibDepth != 1 && o.dibDepth != 4 && o.dibDepth != 8 && o.dibDepth != 24) {
        std::fprintf(stderr, "pelo-print-sample: --dib-depth must be 1, 4, 8 or 24\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "pelo-print-sample: unknown option '%s'\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (o.printer.size() >= pelo::settings_offset::kPrinterNameSize) {
    std::fprintf(stderr, "pelo-print-sample: printer name longer than 39 characters\n");
    return 2;
  }

  // The job's settings and its calling sequence come from the driver
  // library; the pages are drawn here with the recorder's drawing calls.
  q455::driver::PrintOptions job;
  job.paper = q455::driver::FindPaper(o.paperSize == 1 ? "Letter" : "A4");
  job.resolution = static_cast<uint16_t>(o.resolution);
  job.landscape = o.landscape;
  job.pagesPerSheet = static_cast<uint16_t>(o.pagesPerSheet);
  job.posterTiles = static_cast<uint16_t>(o.tiles);
  job.documentName = o.document;
  job.printer = o.printer;
  const int f = o.resolution == 600 ? 2 : 1;

  SampleFonts fonts;
  if (!LoadFonts(o.fonts, o.resolution, fonts)) return 1;

  q455::driver::DocumentPrinter printer(q455::driver::LinkedPelo32(), job);
  if (!printer.Start()) {
    std::fprintf(stderr, "pelo-print-sample: %s\n", printer.error().c_str());
    return 1;
  }
  // The page the sample draws on, from its corner: the printable area when
  // a page has its sheet (or a poster's sheets) to itself, the whole paper
  // when it shares a sheet (see PageGeometry). The drawing keeps 150 dots
  // (at 300 dpi) from the page's edges either way, more than any margin.
  const q455::driver::PageGeometry& g = printer.geometry();
  const auto pageWidth = static_cast<uint16_t>(o.pagesPerSheet == 1 ? g.printableWidth : g.paperWidth);
  const auto pageHeight = static_cast<uint16_t>(o.pagesPerSheet == 1 ? g.printableHeight : g.paperHeight);
  const Artwork art;
  const Artwork::Dib photo = Artwork::Photo(o.dibDepth);
  for (int page = 1; page <= o.pages; ++page) {
    DrawPage(art, photo, page, f, pageWidth, pageHeight);
    const auto windows = BandWindows(f, pageWidth, pageHeight, o.landscape && o.pagesPerSheet == 1);
    DrawFigures(art, page, f, pageWidth, pageHeight, windows);
    DrawText(fonts, page, f, windows);
    if (!printer.EndPage()) {
      std::fprintf(stderr, "pelo-print-sample: %s\n", printer.error().c_str());
      return 1;
    }
  }
  if (!printer.Finish()) {
    std::fprintf(stderr, "pelo-print-sample: %s\n", printer.error().c_str());
    return 1;
  }
  std::printf("printed %d page(s) of \"%s\" to printer %s\n", o.pages, o.document.c_str(), o.printer.c_str());
  return 0;
}
