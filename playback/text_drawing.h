// Drawing of text records (type 84) as the printer does it.
//
// Every layout comes down to glyph images at sheet places (see
// spool/text_decoder.h): band runs and scaled runs put their glyphs side by
// side from x by their advances, a glyph piece is one image already turned
// onto the sheet. Coordinates are sheet dots, as for every record.
//
// - With options 2 the opaque area (a band run's rectangle, a glyph piece's
//   cell; ends exclusive) is first filled with the background colour.
// - Each glyph value v then lays the text colour over what lies below in
//   the proportion v / 255, rounded to the nearest: 255 is the text colour,
//   0 leaves the sheet as it is.
// - Everything is drawn only inside the rows of the band that holds the
//   record and the sheet's width.
#pragma once

#include "playback/raster.h"
#include "playback/renderer.h"
#include "spool/text_decoder.h"

namespace pelo::playback {

void DrawText(Raster& picture, const SheetFrame& frame, const dump::BandHeader& band, const dump::TextRecord& text);

}  // namespace pelo::playback
