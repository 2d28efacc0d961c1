/*
 * Works out where page content lands on a sheet. For several pages per sheet, CellFrameFor finds a
 * page's cell from the paper table, PlacementFor chooses whether and when content is turned, and
 * Place applies both; PlaceClip then needs the box that Place returned. The tile functions do the
 * reverse job, spreading one enlarged page over several sheets, and the last functions cut
 * rectangles to bands and turn landscape coordinates. Nothing here keeps state between calls. Sums
 * and products are formed in 32 bits and narrowed to 16 at the end.
 */
#include "recorder/geometry.h"

#include <algorithm>
#include <cstddef>

#include "recorder/bytes.h"

namespace pelo {
namespace {

// The table rows of one paper at one resolution.
class Rows {
 public:
  Rows(uint16_t resolution, uint16_t paperSize)
      : column_(PaperColumn(paperSize)), factor_(ResolutionFactor(resolution)) {}
  // Rn as the layouts write it.
  int32_t operator[](int n) const {
    // The index is not checked here: PaperRow tests its row first, and the layouts use fixed rows.
    // Staying in 32 bits lets them add and subtract several rows before narrowing.
    return int32_t{PaperTable[static_cast<size_t>(n)][static_cast<size_t>(column_)]} * factor_;
  }

 private:
  int column_;
  int factor_;
};

// cellExtent * v / divisor with the product in 32 bits; both operands are
// 16-bit, so the product cannot overflow.
int32_t ScaledPosition(int16_t cellExtent, int16_t v, uint16_t divisor) {
  // A zero divisor puts the position at the cell's origin instead of dividing by zero. Division
  // truncates toward zero: 100 * 7 / 200 gives 3, and 100 * -7 / 200 gives -3.
  if (divisor == 0) return 0;
  return int32_t{cellExtent} * int32_t{v} / int32_t{divisor};
}

// The same quotient rounded up, for sizes that must cover.
int32_t ScaledSize(int16_t cellExtent, int16_t v, uint16_t divisor) {
  if (divisor == 0) return 0;
  return CeilDiv(int32_t{cellExtent} * int32_t{v}, int32_t{divisor});
}

// A clockwise quarter turn: a point (x, y) goes to (extent - y, x). The old bottom becomes the new
// left, so the edges stay in order. With extent 100, {10, 20, 30, 50} becomes {50, 10, 80, 30}.
ShortRect RotateRectByExtent(const ShortRect& rect, int16_t extent) {
  return {TruncI16(int32_t{extent} - rect.bottom), rect.left, TruncI16(int32_t{extent} - rect.top), rect.right};
}

// The divisors are the page extents that fill the cell's width and height, so a caller that has
// turned the box must swap them. With a cell at x 50, width 100 and divisor 200, a box at x 7 of
// width 7 lands at 53 with width 4.
CellBox ScaleBoxIntoCell(const CellBox& box, const CellBox& cell, uint16_t xDivisor, uint16_t yDivisor) {
  return {TruncI16(cell.x + ScaledPosition(cell.width, box.x, xDivisor)),
          TruncI16(cell.y + ScaledPosition(cell.height, box.y, yDivisor)),
          TruncI16(ScaledSize(cell.width, box.width, xDivisor)),
          TruncI16(ScaledSize(cell.height, box.height, yDivisor))};
}

// Scales the size rather than the far edges, so a thin rectangle does not vanish. At cell width
// 100 and divisor 200, left 6 and right 7 give offsets 3 and 4; scaling the right edge by itself
// would give 3 and leave nothing.
ShortRect ScaleRectIntoCell(const ShortRect& rect, const CellBox& cell, uint16_t xDivisor, uint16_t yDivisor) {
  const int16_t left = TruncI16(cell.x + ScaledPosition(cell.width, rect.left, xDivisor));
  const int16_t top = TruncI16(cell.y + ScaledPosition(cell.height, rect.top, yDivisor));
  const int16_t width = TruncI16(int32_t{rect.right} - rect.left);
  const int16_t height = TruncI16(int32_t{rect.bottom} - rect.top);
  return {left, top, TruncI16(left + ScaledSize(cell.width, width, xDivisor)),
          TruncI16(top + ScaledSize(cell.height, height, yDivisor))};
}

}  // namespace

// The table holds values for resolution 300; any other resolution doubles them.
int ResolutionFactor(uint16_t resolution) { return resolution == 300 ? 1 : 2; }

// Unlisted sizes share the A4 column, so the result stays within 0 to 4 and can index the table
// unchecked.
int PaperColumn(uint16_t paperSize) {
  switch (paperSize) {
    case 1: return 0;   // Letter
    case 13: return 1;  // B5
    case 11: return 3;  // A5
    case 70: return 4;  // A6
    default: return 2;  // A4
  }
}

int16_t PaperRow(int row, uint16_t resolution, uint16_t paperSize) {
  if (row < 0 || row >= kPaperRows) return 0;
  return TruncI16(Rows(resolution, paperSize)[row]);
}

Paper PaperOf(uint16_t resolution, uint16_t paperSize) {
  const Rows r(resolution, paperSize);
  return {TruncI16(r[0]), TruncI16(r[1])};
}

// The same turn as RotateRectByExtent, for a box: the far edge y + height sets the new x, and
// width and height swap. With extent 100, {10, 20, 20, 30} becomes {50, 10, 30, 20}.
CellBox RotateBoxByExtent(const CellBox& box, int16_t extent) {
  return {TruncI16(int32_t{extent} - box.height - box.y), box.x, box.height, box.width};
}

CellBox RotateBoxByLength(const CellBox& box, const Paper& paper) { return RotateBoxByExtent(box, paper.length); }

CellBox RotateBoxByWidth(const CellBox& box, const Paper& paper) { return RotateBoxByExtent(box, paper.width); }

ShortRect RotateRectByLength(const ShortRect& rect, const Paper& paper) {
  return RotateRectByExtent(rect, paper.length);
}

ShortRect RotateRectByWidth(const ShortRect& rect, const Paper& paper) {
  return RotateRectByExtent(rect, paper.width);
}

namespace {

// A cell before narrowing, so that sums of table rows can be passed on in full.
struct CellGrid {
  int32_t x, y, width, height;
};

CellBox ToCellBox(const CellGrid& c) {
  return {TruncI16(c.x), TruncI16(c.y), TruncI16(c.width), TruncI16(c.height)};
}

// The six-up rows and columns both orientations share.
struct SixUpLines {
  // Left edges of the two columns and top edges of the first two rows. The bottom row is left to
  // the callers, which inset it differently.
  int32_t left, right, top, middle;
};

SixUpLines SixUp(const Rows& r) {
  return {r[17] - r[11], r[0] - r[18] - r[13] + r[11], r[15] - r[10], r[1] - r[12] - r[16] - 2 * r[14] + r[10]};
}

// Only index 2 selects the lower cell; any other index gets the upper one at y 0. The lower cell
// is measured up from the sheet's end, by its own height in row 5.
CellGrid TwoUpCell(const Rows& r, uint16_t cellIndex) {
  const int32_t y = cellIndex == 2 ? r[2] - r[16] + r[1] - r[5] : 0;
  return {r[17] - r[3], y, r[4], r[5]};
}

}  // namespace

// Cells count from 1, and an index out of range falls back to the first cell. Page counts other
// than 2, 4 and 6 have no cells and give nullopt.
std::optional<CellBox> CellOfPortraitSheet(uint16_t cellIndex, uint16_t resolution, uint16_t paperSize,
                                           uint16_t pagesPerSheet) {
  const Rows r(resolution, paperSize);
  switch (pagesPerSheet) {
    case 2: return ToCellBox(TwoUpCell(r, cellIndex));
    case 4: {
      const bool right = cellIndex == 2 || cellIndex == 4;
      const bool lower = cellIndex == 3 || cellIndex == 4;
      // The right column is measured back from the far edge by margin and cell width, then pushed
      // outward by row 7, just as the left column is pushed outward. The rows do the same with row
      // 6.
      const int32_t x = right ? r[0] - r[18] - r[8] + r[7] : r[17] - r[7];
      const int32_t y = lower ? r[1] - r[16] - r[9] + r[6] : r[15] - r[6];
      return ToCellBox({x, y, r[8], r[9]});
    }
    case 6: {
      // Turned pages: down the right-hand column first, then the left.
      const int position = cellIndex >= 1 && cellIndex <= 6 ? cellIndex - 1 : 0;
      const SixUpLines lines = SixUp(r);
      const int32_t bottom = r[1] - r[16] - r[14] + r[10];
      const int32_t rowY[3] = {lines.top, lines.middle, bottom};
      // Cell 2 is position 1, right column and middle row; cell 4 is position 3, left column and
      // top row.
      return ToCellBox({position < 3 ? lines.right : lines.left, rowY[position % 3], r[13], r[14]});
    }
    default: return std::nullopt;
  }
}

std::optional<CellBox> CellOfLandscapeSheet(uint16_t cellIndex, uint16_t resolution, uint16_t paperSize,
                                            uint16_t pagesPerSheet) {
  const Rows r(resolution, paperSize);
  switch (pagesPerSheet) {
    case 2: return ToCellBox(TwoUpCell(r, cellIndex));
    case 4: {
      // The sheet lying on its side: x runs along the paper length.
      const bool right = cellIndex == 2 || cellIndex == 4;
      const bool lower = cellIndex == 3 || cellIndex == 4;
      // These coordinates belong to the lying sheet, so the cell's width and height are swapped
      // too. PlaceInCellThenRotate turns the placed result upright afterwards.
      const int32_t x = right ? r[1] - r[18] - r[9] + r[7] : r[15] - r[6];
      const int32_t y = lower ? r[0] - r[16] - r[8] + r[6] : r[18] - r[7];
      return ToCellBox({x, y, r[9], r[8]});
    }
    case 6: {
      // Upright pages, row by row; the bottom row sits lower than on the
      // portrait sheet (inset by row 11, not row 10).
      const int position = cellIndex >= 1 && cellIndex <= 6 ? cellIndex - 1 : 0;
      const SixUpLines lines = SixUp(r);
      const int32_t bottom = r[1] - r[16] - r[14] + r[11];
      const int32_t rowY[3] = {lines.top, lines.middle, bottom};
      // Cell 2 is position 1, top right; cell 4 is position 3, right column and middle row.
      return ToCellBox({position % 2 == 0 ? lines.left : lines.right, rowY[position / 2], r[13], r[14]});
    }
    default: return std::nullopt;
  }
}

// After the turn x runs along the page height, which is why pageHeight divides x and pageWidth
// divides y.
CellBox PlaceRotatedInCell(const CellBox& box, const CellFrame& frame) {
  return ScaleBoxIntoCell(RotateBoxByLength(box, frame.paper), frame.cell, frame.pageHeight, frame.pageWidth);
}

ShortRect PlaceRotatedInCell(const ShortRect& rect, const CellFrame& frame) {
  return ScaleRectIntoCell(RotateRectByLength(rect, frame.paper), frame.cell, frame.pageHeight, frame.pageWidth);
}

CellBox PlaceInCell(const CellBox& box, const CellFrame& frame) {
  return ScaleBoxIntoCell(box, frame.cell, frame.pageWidth, frame.pageHeight);
}

ShortRect PlaceInCell(const ShortRect& rect, const CellFrame& frame) {
  return ScaleRectIntoCell(rect, frame.cell, frame.pageWidth, frame.pageHeight);
}

// Scaling comes first because the cell is given on the lying sheet, whose y axis spans the paper
// width; that width is therefore the extent to turn by.
CellBox PlaceInCellThenRotate(const CellBox& box, const CellFrame& frame) {
  return RotateBoxByWidth(PlaceInCell(box, frame), frame.paper);
}

ShortRect PlaceInCellThenRotate(const ShortRect& rect, const CellFrame& frame) {
  return RotateRectByWidth(PlaceInCell(rect, frame), frame.paper);
}

// Limits only the right and bottom edges, which rounding up can carry past the box. A rectangle
// that starts beyond the box comes back with its edges reversed.
ShortRect ClampToBox(const ShortRect& rect, const CellBox& placedBox) {
  return {rect.left, rect.top, TruncI16(std::min<int32_t>(rect.right, int32_t{placedBox.x} + placedBox.width)),
          TruncI16(std::min<int32_t>(rect.bottom, int32_t{placedBox.y} + placedBox.height))};
}

// Two and six pages are turned on a portrait sheet, four on a landscape one. Every orientation but
// 1 counts as landscape, as in CellFrameFor, and both functions give nullopt for the same page
// counts.
std::optional<Placement> PlacementFor(uint16_t orientation, uint16_t pagesPerSheet) {
  const bool portrait = orientation == 1;
  switch (pagesPerSheet) {
    case 2:
    case 6: return portrait ? Placement::kRotatedInCell : Placement::kInCell;
    case 4: return portrait ? Placement::kInCell : Placement::kInCellThenRotate;
    default: return std::nullopt;
  }
}

std::optional<CellFrame> CellFrameFor(const JobSettings& settings, uint16_t cellIndex) {
  const uint16_t n = settings.pagesPerSheet();
  const std::optional<CellBox> cell =
      settings.orientation() == 1
          ? CellOfPortraitSheet(cellIndex, settings.resolution(), settings.paperSize(), n)
          : CellOfLandscapeSheet(cellIndex, settings.resolution(), settings.paperSize(), n);
  if (!cell) return std::nullopt;
  return CellFrame{*cell, settings.pageWidth(), settings.pageHeight(),
                   PaperOf(settings.resolution(), settings.paperSize())};
}

CellBox Place(Placement placement, const CellBox& box, const CellFrame& frame) {
  switch (placement) {
    case Placement::kRotatedInCell: return PlaceRotatedInCell(box, frame);
    case Placement::kInCellThenRotate: return PlaceInCellThenRotate(box, frame);
    case Placement::kInCell: break;
  }
  return PlaceInCell(box, frame);
}

ShortRect Place(Placement placement, const ShortRect& rect, const CellFrame& frame) {
  switch (placement) {
    case Placement::kRotatedInCell: return PlaceRotatedInCell(rect, frame);
    case Placement::kInCellThenRotate: return PlaceInCellThenRotate(rect, frame);
    case Placement::kInCell: break;
  }
  return PlaceInCell(rect, frame);
}

// placedBox must already be in sheet coordinates, placed with the same placement and frame as the
// clip.
ShortRect PlaceClip(Placement placement, const ShortRect& clip, const CellBox& placedBox, const CellFrame& frame) {
  return ClampToBox(Place(placement, clip, frame), placedBox);
}

uint16_t TileScale(uint16_t tileCount) {
  // Integer square root; the same as truncating a floating-point root for
  // every 16-bit count, without the floating point.
  uint32_t root = 0;
  while ((root + 1) * (root + 1) <= tileCount) ++root;
  return static_cast<uint16_t>(root);
}

// Tiles count from 1, row by row, and neighbours share an edge. With 4 tiles of 100 by 200, tile 3
// is column 0, row 1: {0, 200, 100, 400}.
std::optional<ShortRect> TileRect(uint16_t tileCount, int k, uint16_t pageWidth, uint16_t pageHeight) {
  if (tileCount != 1 && tileCount != 4 && tileCount != 9) return std::nullopt;
  if (k < 1 || k > tileCount) return std::nullopt;
  const int32_t perRow = TileScale(tileCount);
  const int32_t col = (k - 1) % perRow;
  const int32_t row = (k - 1) / perRow;
  return ShortRect{TruncI16(col * pageWidth), TruncI16(row * pageHeight), TruncI16((col + 1) * pageWidth),
                   TruncI16((row + 1) * pageHeight)};
}

std::optional<ShortRect> JobTileRect(const JobSettings& settings, int k) {
  int32_t width = settings.pageWidth(), height = settings.pageHeight();
  if (settings.tileCount() > 1) {
    const Margins m = GetMargins(settings);
    // With several tiles, each covers only the area inside the margins: width 1000 with margins of
    // 50 steps by 900. The minimum of 1 keeps a negative difference from wrapping to a huge size
    // in the unsigned cast below.
    width = std::max<int32_t>(1, width - m.left - m.right);
    height = std::max<int32_t>(1, height - m.top - m.bottom);
  }
  return TileRect(settings.tileCount(), k, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}

// Enlarges by the tiles per row, so 9 tiles turn {10, 20, 30, 40} into {30, 60, 90, 120}. The
// result spans all tiles until ToTile shifts it to one of them.
std::optional<ShortRect> ScaleRect(const ShortRect& rect, uint16_t tileCount) {
  if (tileCount != 1 && tileCount != 4 && tileCount != 9) return std::nullopt;
  const int32_t m = TileScale(tileCount);
  return ShortRect{TruncI16(m * rect.left), TruncI16(m * rect.top), TruncI16(m * rect.right),
                   TruncI16(m * rect.bottom)};
}

ShortPoint ToTile(ShortPoint point, const ShortRect& tile) {
  return {TruncI16(int32_t{point.x} - tile.left), TruncI16(int32_t{point.y} - tile.top)};
}

// Only shifts the rectangle; parts outside the tile remain and may have negative coordinates.
ShortRect ToTile(const ShortRect& rect, const ShortRect& tile) {
  return {TruncI16(int32_t{rect.left} - tile.left), TruncI16(int32_t{rect.top} - tile.top),
          TruncI16(int32_t{rect.right} - tile.left), TruncI16(int32_t{rect.bottom} - tile.top)};
}

// Edges are inclusive: a right edge of 10 touches a left edge of 10, although IntersectRects then
// returns zero width.
bool RectsTouch(const ShortRect& a, const ShortRect& b) {
  return !(a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top);
}

// Rectangles that lie apart yield reversed edges, not an empty marker, so test with RectsTouch
// first.
ShortRect IntersectRects(const ShortRect& a, const ShortRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

ShortRect ClipToBand(const ShortRect& rect, const Band& band) {
  return {rect.left, TruncI16(std::max<int32_t>(rect.top, band.top)), rect.right,
          TruncI16(std::min<int32_t>(rect.bottom, band.bottom))};
}

// Returns -1 when there is no band height. Division truncates toward zero, so with height 100 row
// 250 is in band 2, and row -50 also yields 0.
int32_t BandOfRow(int32_t row, uint16_t bandHeight) {
  if (bandHeight == 0) return -1;
  return row / int32_t{bandHeight};
}

int16_t LandscapeSheetWidth(uint16_t bandWidth, uint16_t marginTop, uint16_t marginBottom) {
  return TruncI16(int32_t{bandWidth} - marginTop - marginBottom);
}

ShortRect LandscapeToSheet(const ShortRect& rect, int16_t sheetWidth) {
  return RotateRectByExtent(rect, sheetWidth);
}

// A pixel covers y to y + 1, and its far side becomes the new left, hence the extra 1. At width
// 100, row 0 lands at x 99, matching LandscapeToSheet for a rectangle from 0 to 1.
ShortPoint LandscapePixelToSheet(ShortPoint point, int16_t sheetWidth) {
  return {TruncI16(int32_t{sheetWidth} - point.y - 1), point.x};
}

// Without the pixel's extra 1, the point turns like a rectangle edge: at width 100, y 0 lands at x
// 100.
ShortPoint LandscapePolylinePointToSheet(ShortPoint point, int16_t sheetWidth) {
  return {TruncI16(int32_t{sheetWidth} - point.y), point.x};
}

std::optional<ShortRect> ClipLandscapePage(const ShortRect& rect, uint16_t pageWidth, uint16_t clipExtentY,
                                           const Margins& margins) {
  // The limits stay in 32 bits: they are bounds to compare against, and a
  // limit beyond the 16-bit range simply leaves the edge as it is.
  const int32_t rightLimit = int32_t{pageWidth} - margins.left - margins.right;
  const int32_t bottomLimit = int32_t{clipExtentY} - margins.top - margins.bottom;
  // Only the top edge decides whether anything is left. A rectangle starting past the right limit
  // is still returned, with right less than left.
  if (rect.top >= bottomLimit) return std::nullopt;
  return ShortRect{rect.left, rect.top, TruncI16(std::min<int32_t>(rect.right, rightLimit)),
                   TruncI16(std::min<int32_t>(rect.bottom, bottomLimit))};
}

}  // namespace pelo
