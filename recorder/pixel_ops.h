// Pixel operations shared by the image recorders: pulling a region out of a
// source bitmap as 8-bit grey or 24-bit colour, the quarter turn, and band
// scaling through the scaling library.
//
// Recorded images are 1 byte per pixel (grey) or 3 (blue, green, red), rows
// padded to 4 bytes and stored bottom row first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/attribute_blocks.h"
#include "recorder/scaler_binding.h"

namespace pelo {

enum class ExtractResult : int {
  kOk = 0,
  kOutside = 1,      // region not inside the source bitmap
  kBadDepth = 2,     // source neither 1 nor 24 bits per pixel
  kNoRoom = 3,       // output buffer smaller than the region needs
};

// Bytes per recorded pixel for a source depth: 1 for monochrome, else 3.
inline uint32_t RecordedBytesPerPixel(uint8_t bitsPerPixel) { return bitsPerPixel == 1 ? 1u : 3u; }

// Writes h rows of w pixels of the source region at (x0, y0) into `out`,
// `stride` bytes apart, bottom row first: output row h - 1 - k receives
// source row y0 + k. A set monochrome bit becomes 0xFF, a clear one 0x00;
// colour pixels are copied. Bytes after each row's pixels are not touched.
// `out` may be null (nothing is written); otherwise it holds outSize bytes.
ExtractResult ExtractRegion(const SourceBitmap& source, const uint8_t* bits, int32_t x0, int32_t y0, int32_t w,
                            int32_t h, uint32_t stride, uint8_t* out, size_t outSize);

// As ExtractRegion into h + 1 rows; row h receives the source row above the
// region (row y0 - 1), or row 0 again when the region starts at the top.
ExtractResult ExtractRegionWithAdjoiningRow(const SourceBitmap& source, const uint8_t* bits, int32_t x0, int32_t y0,
                                            int32_t w, int32_t h, uint32_t stride, uint8_t* out, size_t outSize);

// Quarter turn: `in` holds `rows` rows of `columns` pixels; `out` receives
// `columns` rows of `rows` pixels, out row columns - 1 - c, pixel r taking
// in row r, pixel c. Both strides are the padded widths; `out` must hold
// columns x RowStride(rows x bytesPerPixel) bytes.
void TurnImage(const uint8_t* in, uint32_t columns, uint32_t rows, uint8_t* out, uint32_t bytesPerPixel);

// Scales a grey (1 byte per pixel) or colour (3) band to dstW x dstH with
// strides derived from the widths; other pixel sizes do nothing.
void ScaleBand(ScalerBinding& scaler, const uint8_t* src, uint8_t* dst, uint32_t srcW, uint32_t srcH, uint32_t dstW,
               uint32_t dstH, uint32_t bytesPerPixel, const uint8_t* adjoining);

// True when ScaleBand with these sizes would copy the band unchanged: the
// sizes are equal and within the library's 1 .. 65535, the pixel size is 1
// or 3, and the library's band scaler for it is bound. The library then
// writes each of the dstH destination rows' first dstW x bytesPerPixel
// bytes from the same source row, and nothing else (the adjoining row is
// not used), so a caller may put the source rows there itself instead.
// Otherwise (the library or its function missing) a ScaleBand call leaves
// the destination as it is.
bool ScaleBandCopies(ScalerBinding& scaler, uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH,
                     uint32_t bytesPerPixel);

// Zero-fills what pixels written row by row leave unset in an image of
// `total` bytes: the bytes after the first `rowBytes` of each of the first
// `rows` rows (`stride` bytes apart), and every byte after those rows.
// Requires rowBytes <= stride.
void ZeroAroundPixels(uint8_t* image, size_t stride, size_t rowBytes, size_t rows, size_t total);

}  // namespace pelo
