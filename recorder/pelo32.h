// The exported entry points of the print-job recorder.
//
// Every entry point takes twelve arguments and ignores those it does not
// use; 16-bit values travel in the low half. All but EndDoc32 use the
// stdcall convention on 32-bit Windows; EndDoc32 is cdecl. They return 1 when
// the call was handled (also when nothing was to be recorded) and 0 on
// failure: refused settings, no current job, or memory exhausted.
#pragma once

#include <cstdint>

#define PELO32_ARGS                                                                                   \
  uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6, uintptr_t a7, \
      uintptr_t a8, uintptr_t a9, uintptr_t a10, uintptr_t a11, uintptr_t a12

extern "C" {
// a1: the 112-byte settings block; a2: the document name (zero-terminated).
// Returns 1 when the printer was opened; 0 when it was not (the job still
// records) or when the settings were refused (no job).
Q455_EXPORT int32_t Q455_STDCALL StartDoc32(PELO32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL OnePageDump32(PELO32_ARGS);
// a1: a driver block whose 16-bit value at offset 66 goes into the header,
// or 0. Sends the document and ends the job.
Q455_EXPORT int32_t Q455_CDECL EndDoc32(PELO32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL SetToLandscape(PELO32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL SetToPortrait(PELO32_ARGS);
// a1, a2: destination x, y; a3: source BITMAP header or 0; a4, a5: source
// x, y; a6, a7: width, height; a8: raster operation; a9: brush object or 0;
// a10: DRAWMODE; a11: source bits; a12: band window.
Q455_EXPORT int32_t Q455_STDCALL BitBlt32(PELO32_ARGS);
// a1, a2: destination and source boxes (x, y, width, height); a3: source
// BITMAP header or 0; a4: raster operation; a5: brush object or 0; a6:
// DRAWMODE; a7: clip rectangle; a11: source bits.
Q455_EXPORT int32_t Q455_STDCALL DevStretchBlt32(PELO32_ARGS);
// a1, a2: page point of the bitmap; a5: clip rectangle; a6: DRAWMODE; a7:
// the DIB's bits; a8: BITMAPINFOHEADER with its colour table.
Q455_EXPORT int32_t Q455_STDCALL DIBitsToDevice32(PELO32_ARGS);
// a1: destination box (a negative height mirrors); a2: source box in DIB
// pixels; a3: the DIB's bits; a4: BITMAPINFOHEADER with its colour table;
// a5: raster operation; a6: DRAWMODE; a7: clip rectangle.
Q455_EXPORT int32_t Q455_STDCALL StretchDIB32(PELO32_ARGS);
// a1: figure kind (18 polyline, 4 scanline, 5 scan list; others record
// nothing); a2: number of points, or of scans; a3: the points or scans; a4:
// PhysPen or 0; a5: brush object or 0; a6: DRAWMODE; a7: clip rectangle or
// 0; a12: band window.
Q455_EXPORT int32_t Q455_STDCALL Output32(PELO32_ARGS);
// a1, a2: page column of the run's left edge, page row of the top of its
// character cells; a3: clip rectangle or 0; a4: the string (bytes, or
// 16-bit glyph indices when the font's type is not 0); a5: number of
// characters; a6: FONTINFO (a raster font file's header without its first
// 66 bytes, then its character table); a7: DRAWMODE; a8: TEXTXFORM (its
// first 16 bits: the cell height); a9: 16-bit character advances or 0; a10:
// opaque rectangle or 0; a11: options (2 fills the opaque rectangle); a12:
// band window.
Q455_EXPORT int32_t Q455_STDCALL ExtTextOut32(PELO32_ARGS);
// These four never touch the job and return 1 with or without one;
// DeviceSelectBitmap32 creates the empty file "GDI.dat" in the temporary
// folder.
Q455_EXPORT int32_t Q455_STDCALL Pixel32(PELO32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL DIBBlt32(PELO32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL BitmapBits32(PELO32_ARGS);
Q455_EXPORT int32_t Q455_STDCALL DeviceSelectBitmap32(PELO32_ARGS);
}
