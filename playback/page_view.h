// Pages as the driver drew them, taken back off the sheets: the printable
// area of an upright page, or the turned page of a landscape job, and the
// tiles of a poster put together into the whole enlarged page.
#pragma once

#include "playback/raster.h"
#include "playback/renderer.h"

namespace pelo::playback {

// The page of one sheet picture. Portrait pages are the printable area.
// Landscape pages lie turned on the sheet: page pixel (x, y) is sheet pixel
// (W' - 1 - y, x), where W' is the printable width less the left and right
// margins (the landscape page's top and bottom margins); page pixels that
// fall outside the printable area are white.
Raster PageView(const Raster& sheetPicture, const SheetFrame& frame);

// A poster page being put together from its tiles.
struct PosterPage {
  Raster picture;
};

// Puts tile `tile` (0-based, row by row from the top left, as the recorder
// numbers them) of a poster page in its place.
void AddTile(PosterPage& page, const Raster& sheetPicture, const SheetFrame& frame, unsigned tile);

}  // namespace pelo::playback
