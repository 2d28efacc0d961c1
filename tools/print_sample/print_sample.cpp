// pelo-print-sample: prints a sample document through Pelo32 the way the
// driver's other half does (settings block, drawing calls, page ends, end of
// document), into the printer folder of the host root.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recorder/bytes.h"
#include "recorder/job_settings.h"
#include "recorder/pelo32.h"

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
               "Exit status: 0 printed, 1 the recorder refused or the printer did not open, 2 usage.\n");
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

int Call(int32_t(Q455_STDCALL* fn)(PELO32_ARGS), uintptr_t a1 = 0, uintptr_t a2 = 0) {
  return fn(a1, a2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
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
// source), a ring and a gradient copied 1:1, and the gradient stretched.
void DrawPage(const Artwork& art, int page, int dpiFactor, uint16_t pageWidth, uint16_t pageHeight) {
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

  // Page extents in dots at 300 dpi for the two papers, doubled at 600.
  const int f = o.resolution == 600 ? 2 : 1;
  const uint16_t shortSide = static_cast<uint16_t>((o.paperSize == 1 ? 2550 : 2480) * f);
  const uint16_t longSide = static_cast<uint16_t>((o.paperSize == 1 ? 3300 : 3507) * f);

  pelo::JobSettings s;
  namespace off = pelo::settings_offset;
  s.SetU16(off::kClipExtentY, o.landscape ? shortSide : longSide);
  s.setPageWidth(o.landscape ? longSide : shortSide);
  s.setPageHeight(o.landscape ? shortSide : longSide);
  std::memcpy(s.bytes.data() + off::kPrinterName, o.printer.data(), o.printer.size());
  s.SetU16(off::kResolution, static_cast<uint16_t>(o.resolution));
  s.setOrientation(o.landscape ? 2 : 1);
  s.SetU16(off::kPaperSize, static_cast<uint16_t>(o.paperSize));
  s.SetU16(off::kPagesPerSheet, static_cast<uint16_t>(o.pagesPerSheet));
  s.SetU16(off::kTileCount, static_cast<uint16_t>(o.tiles));
  // Margins in millimetres, in the order of the page's orientation.
  s.SetU16(off::kMarginLeft, 5);
  s.SetU16(off::kMarginTop, 5);
  s.SetU16(off::kMarginRight, 5);
  s.SetU16(off::kMarginBottom, 10);

  const int started = Call(StartDoc32, reinterpret_cast<uintptr_t>(s.bytes.data()),
                           reinterpret_cast<uintptr_t>(o.document.c_str()));
  const Artwork art;
  for (int page = 1; page <= o.pages; ++page) {
    DrawPage(art, page, f, s.pageWidth(), s.pageHeight());
    Call(OnePageDump32);
  }
  uint8_t driverBlock[68] = {};
  const int ended = EndDoc32(reinterpret_cast<uintptr_t>(driverBlock), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (started != 1) {
    std::fprintf(stderr, "pelo-print-sample: StartDoc32 returned %d (printer '%s' missing or settings refused)\n",
                 started, o.printer.c_str());
    return 1;
  }
  if (ended != 1) {
    std::fprintf(stderr, "pelo-print-sample: EndDoc32 returned %d\n", ended);
    return 1;
  }
  std::printf("printed %d page(s) of \"%s\" to printer %s\n", o.pages, o.document.c_str(), o.printer.c_str());
  return 0;
}
