// What a print job is asked for, in the terms people and CUPS use, and the
// 112-byte settings block Pelo32 gets for it.
//
// The page extents in the settings block are the paper's, from the paper
// table. The printer puts page point (0, 0) marginLeft, marginTop dots into
// the paper and prints the printable area: the page less the margins. The
// driver draws only there; the recorder's landscape recorders clip to it
// themselves, and pelo-render's pictures (the paper) leave the margins
// white.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "recorder/job_settings.h"

namespace q455::driver {

// The papers the printer knows: its paper table's five columns.
struct Paper {
  const char* name;      // as CUPS and the PPD name it: "Letter", "B5", "A4", "A5", "A6"
  uint16_t code;         // Windows paper-size code, the settings block's paperSize
  int16_t width300;      // paper width in dots at 300 dpi (the table's row 0)
  int16_t length300;     // paper length in dots at 300 dpi (row 1)
  double widthPoints;    // the size the PPD gives, in 1/72 inch
  double lengthPoints;
};
std::span<const Paper> Papers();
// By name, ignoring case; null when the printer has no such paper.
const Paper* FindPaper(std::string_view name);

// Margins of the upright sheet, in millimetres.
struct MarginsMm {
  uint16_t left = 5, top = 5, right = 5, bottom = 10;
};

// How a picture (PNG, JPEG) is sized on the page, as CUPS's image filters
// size it. By default it prints at its own size, from its resolution (the
// file's density, else kDefaultPictureResolution), and is reduced to fit
// the printable area when it is larger. At most one of these is given.
struct PictureSizing {
  bool fitToPage = false;  // fit-to-page: fills the printable area, enlarged or reduced
  uint16_t scaling = 0;    // scaling=1..100: fills that percent of the printable area; 0: not given
  uint16_t ppi = 0;        // ppi=1..10000: the picture's resolution, whatever its file says; 0: not given
};
inline constexpr double kDefaultPictureResolution = 200;  // pixels per inch

struct PrintOptions {
  const Paper* paper = FindPaper("A4");
  uint16_t resolution = 300;  // 300 or 600
  bool landscape = false;
  uint16_t pagesPerSheet = 1;  // 1, 2, 4 or 6
  uint16_t posterTiles = 1;    // 1, 4 (2 x 2) or 9 (3 x 3)
  bool reverseOrder = false;
  MarginsMm margins;
  std::string documentName = "Untitled";
  std::string printer = "Q455";  // at most 39 bytes
  PictureSizing picture;
};

// Sets one option from text. Names (case-insensitive) and values:
//   PageSize | paper            a paper name of Papers()
//   Resolution | resolution     300, 600, 300dpi, 600x600dpi
//   orientation                 portrait, landscape (also the CUPS numbers 3, 4)
//   landscape                   true/false (bare: true)
//   PagesPerSheet | per-sheet   1, 2, 4, 6
//   Poster | poster             1, 4, 9, 1x1, 2x2, 3x3, None
//   ReverseOrder | reverse      true/false, yes/no, on/off, 1/0
//   margins                     L,T,R,B in millimetres, 0..50 each
//   document                    the document name
//   printer                     the printer name
//   fit-to-page                 true/false (bare: true)
//   scaling                     1..100, percent of the printable area
//   ppi                         1..10000, pixels per inch
// Returns an empty string when the option was taken, else one line naming
// what is wrong (the options are left as they were).
std::string SetOption(PrintOptions& options, std::string_view name, std::string_view value);

// The paper and its printable area, in dots at the job's resolution, in the
// page's own orientation (a landscape page has the paper's length as its
// width).
//
// One page per sheet: page point (0, 0) is paper point (marginLeft,
// marginTop), the printable area's corner, where the printer puts sheet
// point (0, 0).
//
// Several pages per sheet: the printer lays the pages out over the whole
// paper with its own cell table, whose cells are placed against the
// paper's width and length with a border of their own, so the job's header
// carries no margins and sheet point (0, 0) is the paper's corner. Each page
// is then a whole paper shrunk into its cell, and page point (0, 0) is that
// paper's corner: the driver draws the page's printable area at (pageX,
// pageY) = (marginLeft, marginTop), so every page keeps its margins inside
// its cell and nothing it holds lands outside the paper.
struct PageGeometry {
  int32_t paperWidth = 0, paperHeight = 0;  // also the settings block's page extents
  int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  int32_t printableWidth = 0, printableHeight = 0;  // paper less margins: where the driver draws
  int32_t pageX = 0, pageY = 0;  // the printable area's corner in page coordinates
};
PageGeometry GeometryOf(const PrintOptions& options);

// The settings block for StartDoc32, or a line saying why there is none
// (an option out of range, a poster with several pages per sheet, a
// printer name too long, margins that leave no page, two ways of sizing
// pictures).
struct SettingsResult {
  std::optional<pelo::JobSettings> settings;
  std::string error;
};
SettingsResult MakeJobSettings(const PrintOptions& options);

}  // namespace q455::driver
