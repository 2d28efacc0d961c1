// Sheet geometry: every transform between page coordinates and sheet
// coordinates.
//
// Page coordinates are dots of one page at the job's resolution, origin top
// left, x right, y down, as the driver draws. Sheet coordinates are dots of
// the physical sheet standing upright as it goes through the printer, the
// frame the display list's bands are cut in.
//
// Arithmetic follows the recorder's 16-bit formats: operands are 16-bit,
// products are formed in 32 bits, quotients truncate toward zero, and every
// result is cut to 16 bits where it is stored. Out-of-range input therefore
// wraps instead of failing; a zero divisor gives a quotient of 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "recorder/display_list.h"
#include "recorder/job_settings.h"
#include "recorder/short_rect.h"

namespace pelo {

struct ShortPoint {
  int16_t x = 0;
  int16_t y = 0;

  friend bool operator==(const ShortPoint&, const ShortPoint&) = default;
};

// ---------------------------------------------------------------------------
// Paper. Dots at 300 dpi, one column per paper size. Row 0 is the paper
// width, row 1 its length, rows 2 to 18 the offsets and cell sizes of the
// several-pages-per-sheet layouts.

inline constexpr int kPaperRows = 19;
inline constexpr int kPaperColumns = 5;

// Columns: Letter, B5, A4, A5, A6.
inline constexpr std::array<std::array<int16_t, kPaperColumns>, kPaperRows> PaperTable = {{
    {2550, 2149, 2480, 1748, 1281},
    {3300, 3035, 3507, 2480, 1765},
    {48, 50, 28, 50, 50},
    {9, 9, 9, 9, 9},
    {2087, 2026, 2427, 1625, 1158},
    {1621, 1443, 1727, 1155, 850},
    {6, 6, 7, 6, 6},
    {35, 35, 19, 34, 32},
    {1195, 994, 1198, 792, 554},
    {1536, 1393, 1687, 1114, 756},
    {10, 10, 10, 10, 10},
    {28, 25, 14, 24, 24},
    {242, 441, 453, 380, 252},
    {1205, 1004, 1205, 804, 570},
    {937, 714, 856, 569, 416},
    {20, 20, 20, 20, 20},
    {40, 40, 40, 40, 40},
    {75, 75, 40, 75, 75},
    {75, 75, 40, 75, 75},
}};

// 1 at 300 dpi; every other resolution is treated as 600 dpi.
int ResolutionFactor(uint16_t resolution);

// The table column of a paper code: 1 Letter, 13 B5, 11 A5, 70 A6; any
// other code uses A4.
int PaperColumn(uint16_t paperSize);

// Rn: row n of the paper's column at the job's resolution; 0 for a row the
// table does not have.
int16_t PaperRow(int row, uint16_t resolution, uint16_t paperSize);

// The sheet's short side (R0) and long side (R1), which the quarter turns
// measure against.
struct Paper {
  int16_t width = 0;
  int16_t length = 0;

  friend bool operator==(const Paper&, const Paper&) = default;
};
Paper PaperOf(uint16_t resolution, uint16_t paperSize);

// ---------------------------------------------------------------------------
// Quarter turns. A point (x, y) becomes (E - y, x): the page's top edge goes
// to the right-hand side. E is the paper length, the paper width, or an
// extent the caller gives (a bitmap's height).

CellBox RotateBoxByLength(const CellBox& box, const Paper& paper);
ShortRect RotateRectByLength(const ShortRect& rect, const Paper& paper);
CellBox RotateBoxByWidth(const CellBox& box, const Paper& paper);
ShortRect RotateRectByWidth(const ShortRect& rect, const Paper& paper);
CellBox RotateBoxByExtent(const CellBox& box, int16_t extent);

// ---------------------------------------------------------------------------
// Cells: where page `cellIndex` (1-based) of an N-up sheet lies, in sheet
// coordinates. The landscape 4-up cells are in the frame of the sheet lying
// on its side; PlaceInCellThenRotate turns them upright. A cellIndex of 0 or
// above N gets cell 1; an N other than 2, 4 or 6 has no cells.

std::optional<CellBox> CellOfPortraitSheet(uint16_t cellIndex, uint16_t resolution, uint16_t paperSize,
                                           uint16_t pagesPerSheet);
std::optional<CellBox> CellOfLandscapeSheet(uint16_t cellIndex, uint16_t resolution, uint16_t paperSize,
                                            uint16_t pagesPerSheet);

// ---------------------------------------------------------------------------
// Placements: page boxes and rectangles into sheet coordinates, shrunk into
// the page's cell. A position scales as cell.x + cell.width * v / divisor, a
// size (and a rectangle's right and bottom, from its left and top) rounds up
// so the drawing stays covered. A rectangle's extents right - left and
// bottom - top are taken as 16-bit values, like a box's size.

// What a placement needs besides the drawing: the cell, the page extents
// that divide, and the paper the turns measure against.
struct CellFrame {
  CellBox cell;
  uint16_t pageWidth = 0;
  uint16_t pageHeight = 0;
  Paper paper;
};

// Portrait 2 or 6 up: turned by the paper length first, then scaled with
// pageHeight dividing x and pageWidth dividing y.
CellBox PlaceRotatedInCell(const CellBox& box, const CellFrame& frame);
ShortRect PlaceRotatedInCell(const ShortRect& rect, const CellFrame& frame);

// Portrait 4 up, landscape 2 or 6 up: scaled, not turned.
CellBox PlaceInCell(const CellBox& box, const CellFrame& frame);
ShortRect PlaceInCell(const ShortRect& rect, const CellFrame& frame);

// Landscape 4 up: scaled into the lying cell, then turned by the paper width.
CellBox PlaceInCellThenRotate(const CellBox& box, const CellFrame& frame);
ShortRect PlaceInCellThenRotate(const ShortRect& rect, const CellFrame& frame);

// Limits a placed rectangle's right and bottom to the placed drawing box;
// its left and top are kept.
ShortRect ClampToBox(const ShortRect& rect, const CellBox& placedBox);

enum class Placement : uint8_t { kRotatedInCell, kInCell, kInCellThenRotate };

// The placement of a several-pages job: orientation 1 is portrait, any
// other value landscape. No value for a pagesPerSheet other than 2, 4, 6.
std::optional<Placement> PlacementFor(uint16_t orientation, uint16_t pagesPerSheet);

// The frame of page `cellIndex` for the job's orientation, pages per sheet,
// resolution, paper and page extents; no value when PlacementFor has none.
std::optional<CellFrame> CellFrameFor(const JobSettings& settings, uint16_t cellIndex);

CellBox Place(Placement placement, const CellBox& box, const CellFrame& frame);
ShortRect Place(Placement placement, const ShortRect& rect, const CellFrame& frame);
// A clip rectangle that comes with a drawing box: placed like the box, then
// clamped to the placed box.
ShortRect PlaceClip(Placement placement, const ShortRect& clip, const CellBox& placedBox, const CellFrame& frame);

// ---------------------------------------------------------------------------
// Tiles (one page enlarged over 1, 2 x 2 or 3 x 3 sheets). Page coordinates
// are multiplied by TileScale into the enlarged page; each tile shows one
// page-sized rectangle of it, and ToTile moves enlarged coordinates into
// that tile's sheet.

// The integer square root of tileCount: 1, 2, 3 for 1, 4, 9.
uint16_t TileScale(uint16_t tileCount);

// The part of the enlarged page that tile k (1-based, row by row from the
// top left) shows; no value for a tileCount other than 1, 4, 9 or a k
// outside 1..tileCount.
std::optional<ShortRect> TileRect(uint16_t tileCount, int k, uint16_t pageWidth, uint16_t pageHeight);

// Every edge multiplied by TileScale; no value for a tileCount other than
// 1, 4, 9.
std::optional<ShortRect> ScaleRect(const ShortRect& rect, uint16_t tileCount);

ShortPoint ToTile(ShortPoint point, const ShortRect& tile);
ShortRect ToTile(const ShortRect& rect, const ShortRect& tile);

// ---------------------------------------------------------------------------
// Rectangle helpers, in whatever frame both operands share. Comparisons are
// signed 16-bit.

// True also when the two only share an edge or a corner.
bool RectsTouch(const ShortRect& a, const ShortRect& b);
// Not normalised: rectangles that do not overlap give right < left or
// bottom < top.
ShortRect IntersectRects(const ShortRect& a, const ShortRect& b);
// Sheet rectangle limited to the band's rows; left and right are kept.
ShortRect ClipToBand(const ShortRect& rect, const Band& band);

// The band index (counted from the sheet's first band) holding a sheet row.
// The quotient truncates toward zero, so rows -bandHeight + 1 .. -1 also
// give 0: a caller that must refuse rows above the sheet tests row < 0
// itself. A bandHeight of 0 gives -1, an index no band has.
int32_t BandOfRow(int32_t row, uint16_t bandHeight);

// ---------------------------------------------------------------------------
// Landscape pages printed one per sheet: page coordinates turned a quarter
// onto the upright sheet. `sheetWidth` is W' = band width - marginTop -
// marginBottom (the job's margins in landscape order). Page x becomes the
// sheet row, so bands are chosen by page x.

int16_t LandscapeSheetWidth(uint16_t bandWidth, uint16_t marginTop, uint16_t marginBottom);

// (l, t, r, b) -> (W' - b, l, W' - t, r).
ShortRect LandscapeToSheet(const ShortRect& rect, int16_t sheetWidth);
// A pixel, scanline or scan-list point: (x, y) -> (W' - y - 1, x).
ShortPoint LandscapePixelToSheet(ShortPoint point, int16_t sheetWidth);
// A polyline point: (x, y) -> (W' - y, x).
ShortPoint LandscapePolylinePointToSheet(ShortPoint point, int16_t sheetWidth);

// The printable page of a landscape job, in page coordinates: a rectangle
// is limited to right <= pageWidth - marginLeft - marginRight and bottom <=
// clipExtentY - marginTop - marginBottom, and has no value when its top lies
// at or beyond that bottom limit. Margins are in landscape order.
std::optional<ShortRect> ClipLandscapePage(const ShortRect& rect, uint16_t pageWidth, uint16_t clipExtentY,
                                           const Margins& margins);
inline std::optional<ShortRect> ClipLandscapePage(const ShortRect& rect, const JobSettings& settings) {
  return ClipLandscapePage(rect, settings.pageWidth(), settings.clipExtentY(), GetMargins(settings));
}

// The part of the enlarged page that tile k (1-based) of the job shows. A
// poster's tiles are as large as the printable part of a page, its extents
// less the margins: each sheet prints its tile's part whole, and the
// sheets' printable areas, butted together, show the enlarged page without
// a strip lost at any seam. A page on a sheet of its own (one tile) keeps
// its whole extent.
std::optional<ShortRect> JobTileRect(const JobSettings& settings, int k);

}  // namespace pelo
