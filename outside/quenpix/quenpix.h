// Quenpix: image scaling library loaded by the recorder at run time.
//
// The four functions below are the whole exported interface. They use the C
// calling convention of the platform (stdcall on 32-bit Windows) and are
// exported under their plain names. Every size argument is a 16-bit value
// widened to 32 bits; larger values are refused.
#pragma once

#include <cstdint>

// Q455_STDCALL and Q455_EXPORT come from the build: stdcall and the module
// definition file on 32-bit Windows, the default convention and default
// visibility on the host.

extern "C" {

// Which part of a source box is needed to draw a clip rectangle of the
// destination box onto which the source box is scaled.
//
// Points and sizes are packed: x in the low 16 bits, y in the high 16 bits.
// Origins and clip corners are signed 16-bit values, sizes unsigned.
// `rect` receives a ShortRect (int16 left, top, right, bottom; right and
// bottom exclusive) in source coordinates: the smallest whole-pixel box of
// the source whose scaled image covers the clip intersected with the
// destination box, clamped inside the source box:
//   left  = srcX + floor((clipL - dstX) * srcW / dstW)
//   right = srcX + ceil ((clipR - dstX) * srcW / dstW)
// and the same for rows. An empty intersection or a zero size gives an empty
// box (left == right == srcX, top == bottom == srcY).
//
// flag 0: rows are numbered top-down, as given.
// flag 1: the caller addresses the source box by its rows in memory order,
//   bottom row first: memory row m of the box (srcY <= m < srcY + srcH)
//   shows displayed row srcY + srcH - 1 - (m - srcY). The clip is still
//   given top-down in destination coordinates; the displayed rows [t, b)
//   that cover it are returned as the memory rows
//   [srcY + srcH - (b - srcY), srcY + srcH - (t - srcY)).
//   Columns are the same for both flags.
//
// Returns 1 when `rect` was written, 0 when `rect` is null.
Q455_EXPORT int32_t Q455_STDCALL GetScaleSrcByDst(uint32_t srcOrigin, uint32_t srcSize, uint32_t dstOrigin,
                                                  uint32_t dstSize, uint32_t clipTopLeft, uint32_t clipBottomRight,
                                                  int16_t* rect, uint32_t flag);

// Scales one band of an 8-bit grey image (ByBand: 1 byte per pixel) or of a
// colour image (3 bytes per pixel, blue green red) to dstWidth x dstHeight.
// Rows keep the source's order. `src` holds srcHeight rows of srcStride
// bytes, `dst` dstHeight rows of dstStride bytes; only the first
// dstWidth x bpp bytes of each destination row are written.
// `adjoiningRow` is the source row that follows the band (srcWidth pixels),
// used to interpolate the band's last rows so that consecutive bands join;
// null repeats the band's last row. When rows grow, the band's first
// destination rows lie above the centre of its first source row and repeat
// that row, as a band has no row above it: at a seam those rows may differ
// from scaling the whole image at once by a fraction of the step between
// the two source rows at the seam; all other rows are identical.
// Scaling: area average per axis when it shrinks, bilinear with pixel
// centres aligned when it grows, an exact copy when its size is unchanged;
// rounded to nearest (fixed-point: within one level of the exact value).
// `one` is not used (callers pass 1). Returns 1 on success, 0 (nothing
// written) on a null buffer, a zero or over-16-bit size, or a stride shorter
// than a row.
Q455_EXPORT int32_t Q455_STDCALL ScalingGrayByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride,
                                                   uint32_t srcWidth, uint32_t srcHeight, uint32_t dstStride,
                                                   uint32_t dstWidth, uint32_t dstHeight, uint32_t one,
                                                   const uint8_t* adjoiningRow);
Q455_EXPORT int32_t Q455_STDCALL ScalingColorByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride,
                                                    uint32_t srcWidth, uint32_t srcHeight, uint32_t dstStride,
                                                    uint32_t dstWidth, uint32_t dstHeight, uint32_t one,
                                                    const uint8_t* adjoiningRow);

// Scales a whole 8-bit grey image. The caller passes srcHeight twice and the
// constants one = 1, four = 4, zero = 0; those four values are not used
// (a second height that differs is ignored, the first one counts).
// Same results and refusals as ScalingGrayByBand with no adjoining row.
Q455_EXPORT int32_t Q455_STDCALL ScalingGray(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                             uint32_t srcHeight, uint32_t srcHeightAgain, uint32_t dstStride,
                                             uint32_t dstWidth, uint32_t dstHeight, uint32_t one, uint32_t four,
                                             uint32_t zero);

}  // extern "C"
