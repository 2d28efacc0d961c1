// make-raster-font: renders an outline font into a raster font file at one
// size and resolution.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/raster_font/freetype_rasterizer.h"
#include "tools/raster_font/raster_font_file.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBad = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: make-raster-font FONT POINTS DPI OUT.fnt [--first N] [--last N]\n";
constexpr const char* kHelp =
    "Renders the outline font FONT (TrueType, OpenType) in black and white at\n"
    "POINTS points and DPI dots per inch and writes a raster font file (version\n"
    "3.0) to OUT.fnt: a 6-byte character table and glyph bits in columns of 8\n"
    "pixels, every glyph on a common baseline in a cell of the face's ascender\n"
    "plus descender.\n"
    "\n"
    "  --first N   first character code, 0..255 (default 32)\n"
    "  --last N    last character code, 0..255 (default 126); 128..159 are the\n"
    "              characters of Windows code page 1252, 160..255 Latin-1\n"
    "  --help      show this text\n"
    "\n"
    "Exit status: 0 written, 1 FONT cannot be rendered or OUT.fnt cannot be\n"
    "written, 2 usage error.\n";

// Returns the exit status so that main can report and leave in one statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "make-raster-font: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The first test catches text without a number, the second trailing characters as in "12pt". An
  // overflowing number comes back as the limit of long and fails the range, which is checked
  // before narrowing to int. On failure the output keeps its value.
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pelo::raster_font::RasterizeRequest request;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelp, stdout);
      return kExitOk;
    } else if (arg == "--first" || arg == "--last") {
      // Bound to the request's own field, so an option that is not given leaves the default of 32
      // or 126 in place.
      int& target = arg == "--first" ? request.firstChar : request.lastChar;
      // The count is tested first, because argv ends with a null pointer that must not reach
      // ParseInt. A value such as -5 is taken as this option's value and refused by the range, not
      // reported as an unknown option.
      if (i + 1 >= argc || !ParseInt(argv[i + 1], 0, 255, target)) {
        return Usage(std::string(arg) + " needs a character code from 0 to 255");
      }
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + std::string(arg));
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 4) return Usage("FONT, POINTS, DPI and OUT.fnt are needed");
  request.outlineFile = positional[0];
  // These limits match those of RasterizeFont but end in a usage error. The limit on pixels per em
  // is left to RasterizeFont: 400 points at 300 dpi passes here and ends with status 1.
  if (!ParseInt(positional[1].c_str(), 1, 400, request.points)) return Usage("POINTS must be a number from 1 to 400");
  if (!ParseInt(positional[2].c_str(), 1, 2400, request.dpi)) return Usage("DPI must be a number from 1 to 2400");
  // Checked after the loop, since the options may come in either order and one may be missing:
  // --first 200 alone fails against the default last character 126.
  if (request.firstChar > request.lastChar) return Usage("--first comes after --last");
  const std::string& out = positional[3];

  pelo::raster_font::RasterFont font;
  std::string error;
  if (!pelo::raster_font::RasterizeFont(request, font, error)) {
    std::fprintf(stderr, "make-raster-font: %s\n", error.c_str());
    return kExitBad;
  }
  const std::vector<uint8_t> bytes = pelo::raster_font::WriteRasterFont(font, error);
  // An empty result is the writer's only sign of failure; a written font always has bytes.
  if (bytes.empty()) {
    std::fprintf(stderr, "make-raster-font: %s\n", error.c_str());
    return kExitBad;
  }
  // Written beside the target and renamed, so a failed write leaves no
  // partial font where a reader expects a whole one.
  const std::string part = out + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test so that an error while flushing the last bytes is seen too. The one
    // test covers opening, writing and closing.
    file.close();
    if (!file) {
      std::remove(part.c_str());
      std::fprintf(stderr, "make-raster-font: %s: cannot write the file\n", out.c_str());
      return kExitBad;
    }
  }
  // On Windows rename fails when the target exists, so an old file goes first. There may be none,
  // so the result is ignored.
  std::remove(out.c_str());
  if (std::rename(part.c_str(), out.c_str()) != 0) {
    std::remove(part.c_str());
    std::fprintf(stderr, "make-raster-font: %s: cannot write the file\n", out.c_str());
    return kExitBad;
  }
  unsigned widest = 0;
  for (const auto& g : font.glyphs) widest = std::max<unsigned>(widest, g.width);
  std::printf("%s: %s, %d points at %d dpi, characters %d..%d, cells %u pixels high, up to %u wide, %zu bytes\n",
              out.c_str(), font.faceName.c_str(), request.points, request.dpi, request.firstChar, request.lastChar,
              unsigned{font.cellHeight}, widest, bytes.size());
  return kExitOk;
}
