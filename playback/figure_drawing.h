// Drawing of line and area records (types 4 and 5) as the printer does it.
//
// Coordinates are sheet dots, as for every record; a figure draws only
// inside the rows of the band that holds its record and the sheet's width,
// since a figure that crosses bands is recorded once per band.
//
// - Polylines: each pair of points is a segment, both ends drawn, a break
//   marker pair is skipped. A pen of width w (below 2: one dot) draws a
//   w x w square centred on every dot of the segment; a square of even width
//   reaches one dot further right and down than left and up. Points farther
//   than kFarthestPoint from the sheet's origin cannot come from a 16-bit
//   page and are not drawn.
// - Spans and x pairs are [start, end), rows of a scan [top, bottom).
//   Scanlines fill their spans on the row of point 0's y; turned scanlines
//   fill rows [start, end) in the column of point 0's x. Turned scan lists
//   hold page rows turned onto the sheet as column W - row - 1, so their
//   top and bottom words cover the columns bottom + 1 to top, and their x
//   pairs are runs of sheet rows.
// - The pen form fills with the pen's colour; the null pen style draws
//   nothing, every other style draws solid. The brush forms fill with the
//   brush's pattern, anchored to the sheet's origin; a hollow brush draws
//   nothing. The brush form with raster operation combines the brush with
//   the sheet by its rop2; a rop2 outside 1..16 draws nothing.
#pragma once

#include <cstdint>

#include "playback/raster.h"
#include "playback/renderer.h"
#include "spool/figure_decoder.h"

namespace pelo::playback {

inline constexpr int32_t kFarthestPoint = int32_t{1} << 28;

void DrawFigure(Raster& picture, const SheetFrame& frame, const dump::BandHeader& band, const dump::Figure& figure);

}  // namespace pelo::playback
