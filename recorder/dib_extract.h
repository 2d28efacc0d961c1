// Pixels of a device-independent bitmap (DIB) as the image recorders store
// them: 3 bytes per pixel (blue, green, red), whatever the DIB's depth.
//
// A DIB's bits are rows of RowBytes() bytes in memory order: for the usual
// bottom-up DIB (positive biHeight) memory row 0 is the image's bottom row.
// Every operation reads only memory rows 0 .. |biHeight| - 1 and columns
// 0 .. biWidth - 1, and refuses a region that would need any other
// (ExtractResult::kOutside); colour-table entries past the table the header
// announces read as black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/attribute_blocks.h"
#include "recorder/pixel_ops.h"

namespace pelo {

// A DIB as the extraction operations read it: its header (with the colour
// table after biSize bytes) and its bits.
struct Dib {
  DibInfo info;
  const uint8_t* bits = nullptr;
};

// The depths the recorders convert: 1, 4, 8 and 24 bits per pixel.
bool SupportedDibDepth(uint16_t bitCount);

// Output rows of 3-byte pixels are `stride` bytes apart in `out`, which
// holds outSize bytes; bytes after a row's pixels are not touched. A null
// `out` runs the checks only. `s` is the recorders' row reference (0 stands
// for biHeight); it is described with each operation.
struct DibOutput {
  uint32_t stride = 0;
  uint8_t* out = nullptr;
  size_t outSize = 0;
};

// h rows of w pixels from column x0, output row k = memory row y0 + k.
// Refused unless 0 <= x0 < biWidth, 0 <= y0 < biHeight, x0 + w <= biWidth
// and y0 + h <= biHeight (so a top-down DIB, biHeight < 0, is refused).
// For a 24-bit DIB a negative s reads the rows mirrored: output row k =
// memory row -s - 1 - y0 - k.
ExtractResult ExtractDibRegion(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h, const DibOutput& o,
                               int32_t s = 0);

// h + 2 rows: row 0 = memory row y0 - 1 (row 0 again when y0 = 0), rows
// 1 .. h the region, row h + 1 = memory row y0 + h (the region's last row
// again when it ends at the DIB's last row). With `mirror`, s is negated
// first.
ExtractResult ExtractDibRegionWithNeighbourRows(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                                const DibOutput& o, int32_t s, bool mirror);

// As ExtractDibRegionWithNeighbourRows, with the same checks and the same
// result, but only rows 0 .. h are written (the row above is checked, not
// written): `o` needs room for h + 1 rows.
ExtractResult ExtractDibRegionWithRowBelow(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                           const DibOutput& o, int32_t s, bool mirror);

// h rows of w + 1 pixels: pixel 0 = column x0 - 1, or a copy of the first
// region pixel when x0 = 0; pixels 1 .. w = columns x0 .. x0 + w - 1. Rows
// are checked against |biHeight|. Row order: with s > 0 and biHeight > 0,
// for every depth, output row h - 1 - k = memory row s - 1 - y0 - k (y0
// counts from the image's top). Otherwise output row k = memory row y0 + k,
// except for 24-bit DIBs: with s < 0 output row k = memory row
// -s - 1 - y0 - k, with biHeight < 0 output row k = memory row
// s - 1 - y0 - k.
// For a 1-bit DIB whose colour entry 0 is not white, entry 0 is written as
// 0x00BBGGRR into the caller's DrawMode text colour (when drawMode is not
// null).
ExtractResult ExtractDibColumnsWithNeighbour(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                             const DibOutput& o, uint8_t* drawMode, int32_t s = 0);

// As ExtractDibColumnsWithNeighbour, but for every depth output row
// h - 1 - k = memory row s - 1 - y0 - k, and for 24-bit DIBs with s < 0
// output row k = memory row -s - 1 - y0 - k. Refused unless
// 0 <= y0 < biHeight and y0 + h <= biHeight. Never writes a DrawMode.
ExtractResult ExtractDibColumnsTopDown(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                       const DibOutput& o, int32_t s = 0);

}  // namespace pelo
