// pelo-render: plays a spool stream back into pictures of the sheets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "playback/page_view.h"
#include "playback/picture_io.h"
#include "playback/renderer.h"
#include "spool/spool_reader.h"

namespace {

namespace fs = std::filesystem;
using pelo::playback::Raster;

// The help text spells out these values, so change both together.
constexpr int kExitOk = 0;
constexpr int kExitBad = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: pelo-render [options] FILE -o DIR\n"
    "       pelo-render --help\n";

constexpr const char* kHelp =
    "Plays a spool stream (the recorder's print job output) back the way the\n"
    "printer does and writes one PNG picture per sheet: the whole paper, the\n"
    "printable area at the header's margins.\n"
    "\n"
    "  -o, --output DIR  folder for the pictures, created when missing;\n"
    "                    sheet-NNN.png, or page-NNN.png with --poster\n"
    "  --dpi N           pictures at N dots per inch (smaller by area averaging);\n"
    "                    default: the job's resolution\n"
    "  --sheet K         only sheet K (counted from 1)\n"
    "  --poster          put the tiles of each poster page together into one\n"
    "                    picture of the whole page\n"
    "  --small           smaller files, slower to write\n"
    "  --help            show this text\n"
    "\n"
    "One line per picture written goes to standard output. A malformed stream\n"
    "gets one message on standard error naming the byte offset of the problem.\n"
    "\n"
    "Exit status:\n"
    "  0  every picture was written\n"
    "  1  the stream is malformed, FILE cannot be read or a picture cannot be written\n"
    "  2  usage error\n";

// Hands back the exit status, so that main can report and leave in one return statement.
int Usage(std::string_view problem) {
  std::cerr << "pelo-render: " << problem << '\n' << kUsage;
  return kExitUsage;
}

// Accepts a decimal number only if it takes up the whole text and lies within lo to hi: "12x"
// fails because end stops at the x. Empty text is checked for separately, as strtol would read it
// as 0 with end on the terminator. A number too large for long is clamped by strtol and then fails
// the range check. On failure, out keeps its value.
bool ParseCount(std::string_view text, int lo, int hi, int& out) {
  const std::string s(text);
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Pads to the width of the total, at least 3 digits, so that the names of one job sort in order: 7
// of 12 gives 007, 7 of 1500 gives 0007.
std::string NumberedName(const char* stem, unsigned n, unsigned total) {
  const int digits = std::max<int>(3, static_cast<int>(std::to_string(total).size()));
  char text[64];
  std::snprintf(text, sizeof text, "%s-%0*u.png", stem, digits, n);
  return text;
}

// The output settings shared by all pictures of a run. The options fill in dpi (0 keeps the job's
// resolution) and png, and main sets folder before rendering starts. Once set, failed stays set,
// which lets main tell a picture that could not be written from a malformed stream.
struct Writer {
  fs::path folder;
  int dpi = 0;
  pelo::playback::PngOptions png;
  bool failed = false;

  // Writes one picture at the chosen resolution and says so.
  bool Write(const Raster& picture, int fromDpi, const std::string& name, const std::string& what) {
    // Pictures are made smaller, never larger than the job drew them.
    const int toDpi = dpi > 0 && dpi < fromDpi ? dpi : fromDpi;
    // For a 600 dpi job, 150 scales down to 150, while 1200 leaves it at 600. Without scaling, out
    // refers straight to the caller's picture, so a full-size sheet is not copied.
    const Raster scaled = toDpi < fromDpi ? pelo::playback::DownscaleToDpi(picture, fromDpi, toDpi) : Raster{};
    const Raster& out = toDpi < fromDpi ? scaled : picture;
    // A copy, because the dpi stored in the file is the one really used, which can differ from the
    // one asked for.
    pelo::playback::PngOptions options = png;
    options.dpi = toDpi;
    const fs::path path = folder / name;
    std::string error;
    if (!pelo::playback::WritePng(out, path.string(), options, &error)) {
      std::cerr << "pelo-render: " << path.string() << ": " << error << '\n';
      failed = true;
      return false;
    }
    std::cout << what << ": " << path.string() << ", " << out.width << " x " << out.height << " at " << toDpi
              << " dpi\n"
              << std::flush;
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string path, output;
  int sheetWanted = 0;
  bool poster = false;
  Writer writer;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not see
    // it again; null when the option is the last argument. The value is taken as it stands, even
    // with a leading dash.
    const auto value = [&](std::string_view what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << '\n' << kHelp;
      return kExitOk;
    } else if (arg == "-o" || arg == "--output") {
      const char* v = value(arg);
      if (v == nullptr) return Usage("-o needs a folder");
      output = v;
    } else if (arg == "--dpi") {
      const char* v = value(arg);
      if (v == nullptr || !ParseCount(v, 1, 2400, writer.dpi)) return Usage("--dpi needs a number from 1 to 2400");
    } else if (arg == "--sheet") {
      const char* v = value(arg);
      if (v == nullptr || !ParseCount(v, 1, 65535, sheetWanted)) {
        return Usage("--sheet needs a sheet number from 1 to 65535");
      }
    } else if (arg == "--poster") {
      poster = true;
    } else if (arg == "--small") {
      // Goes straight into the writer's PNG options, which Write copies for each picture.
      writer.png.small = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // The size check lets a lone "-" through as a file name.
      return Usage("unknown option " + std::string(arg));
    } else if (!path.empty()) {
      return Usage("only one FILE may be given");
    } else {
      path = arg;
    }
  }
  // Checked after the loop, so that options and FILE may come in any order.
  if (path.empty()) return Usage("no FILE given");
  if (output.empty()) return Usage("no output folder given (-o DIR)");
  // A poster page is written only when its last tile arrives, which a single sheet could not bring
  // about.
  if (poster && sheetWanted != 0) return Usage("--poster and --sheet cannot be combined");

  std::vector<uint8_t> bytes;
  // Read before the folder is made, so an unreadable FILE leaves no empty folder behind.
  if (!pelo::dump::ReadStreamFile(path, bytes)) {
    std::cerr << "pelo-render: " << path << ": cannot read the file\n";
    return kExitBad;
  }
  std::error_code ec;
  fs::create_directories(output, ec);
  // A folder that already exists is no error; the second test catches a path that exists but is
  // something else.
  if (ec || !fs::is_directory(output)) {
    std::cerr << "pelo-render: " << output << ": cannot make the folder\n";
    return kExitBad;
  }
  writer.folder = output;

  // Poster pages: the tiles of page p are sheets p, N + p, 2N + p, ... of
  // the stream, N pages per tile; each page's picture is put together as
  // its tiles arrive and written with its last tile.
  std::map<unsigned, pelo::playback::PosterPage> pages;
  const auto sink = [&](const pelo::playback::RenderedSheet& rendered) -> bool {
    const unsigned sheet = rendered.sheet, total = rendered.total;
    const pelo::playback::SheetFrame& frame = rendered.frame;
    const Raster& picture = rendered.picture;
    // Sheets are also written singly under --poster when the job has no tiles or its sheets do not
    // divide evenly among them, such as 10 sheets at 4 tiles, since the page arithmetic below
    // would not hold.
    if (!poster || frame.tileCount <= 1 || total % frame.tileCount != 0) {
      return writer.Write(picture, frame.resolution, NumberedName("sheet", sheet, total),
                          "sheet " + std::to_string(sheet) + " of " + std::to_string(total));
    }
    // With 8 sheets and 4 tiles there are 2 pages per tile: sheet 5 is page 4 % 2 + 1 = 1 and tile
    // 4 / 2 = 2, counting tiles from 0.
    const unsigned perTile = total / frame.tileCount;
    const unsigned page = (sheet - 1) % perTile + 1;
    const unsigned tile = (sheet - 1) / perTile;
    // The first tile of a page creates its entry here.
    pelo::playback::PosterPage& composite = pages[page];
    pelo::playback::AddTile(composite, picture, frame, tile);
    // Relies on the sheets arriving in stream order, so that the tile with the highest index
    // completes the page.
    if (tile + 1 < frame.tileCount) return true;
    const bool ok = writer.Write(composite.picture, frame.resolution, NumberedName("page", page, perTile),
                                 "page " + std::to_string(page) + " of " + std::to_string(perTile));
    // Frees the finished picture. Tiles of different pages alternate, so up to perTile pictures
    // are held at once; with 8 sheets and 4 tiles, both pages stay open until sheet 7. The
    // reference composite is dead from here on.
    pages.erase(page);
    return ok;
  };
  // 0 stands for all sheets; it cannot clash with a request, as --sheet takes numbers from 1.
  const pelo::playback::SheetFilter wanted = [&](unsigned sheet) {
    return sheetWanted == 0 || sheet == static_cast<unsigned>(sheetWanted);
  };
  const pelo::playback::RenderResult result = pelo::playback::RenderSpool(bytes, sink, wanted);
  // Tested before the stream check, because Write has already printed its message and a second one
  // would blame the stream.
  if (writer.failed) return kExitBad;
  if (!result.check.ok) {
    std::cerr << "pelo-render: " << path << ": offset " << result.check.offset << ": " << result.check.message
              << '\n';
    return kExitBad;
  }
  // Records that were not drawn are only reported, on standard output; the exit status stays 0.
  for (const auto& [type, count] : result.stats.skipped) {
    std::cout << "not drawn: " << count << " record" << (count == 1 ? "" : "s") << " of type " << type << '\n';
  }
  return kExitOk;
}
