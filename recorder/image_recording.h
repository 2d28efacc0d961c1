// Device-independent bitmaps (DIBitsToDevice32) and stretched images
// (StretchDIB32), recorded with their pixels converted to 24-bit colour:
// type-80 image records, placed 1:1 or already scaled into a cell, and
// type-81 stretched-image records, which the printer stretches onto their
// destination rectangle.
//
// Both calls write into some of the caller's blocks, as the driver expects:
// the clip rectangle (limited to the printable page in landscape, advanced
// band by band with several pages per sheet), the destination box (made
// upright when mirrored, placed into the cell), the source box (turned) and
// the DrawMode text colour (from a monochrome DIB's first colour).
#pragma once

#include <cstdint>

#include "recorder/print_job.h"

namespace pelo {

struct DibitsCall {
  int16_t x = 0;  // page point of the bitmap's top-left corner
  int16_t y = 0;
  uint8_t* clip = nullptr;      // ShortRect; written in landscape
  uint8_t* drawMode = nullptr;  // may be null
  const uint8_t* bits = nullptr;
  const uint8_t* dibInfo = nullptr;  // BITMAPINFOHEADER and colour table
};

// 1 when recorded or nothing is to be recorded; 0 when a required block is
// missing, a several-pages recorder runs out of memory or cannot convert
// the bitmap, or a landscape page's clip starts at or below the printable
// height. One page per sheet, a piece that cannot be converted is dropped.
int32_t RecordDIBitsToDevice(PrintJob& job, const DibitsCall& call);

struct StretchDibCall {
  uint8_t* destinationBox = nullptr;  // ShortBox; a negative height mirrors
  uint8_t* sourceBox = nullptr;       // ShortBox in DIB pixels
  const uint8_t* bits = nullptr;
  const uint8_t* dibInfo = nullptr;
  uint32_t rop = 0;
  uint8_t* drawMode = nullptr;
  uint8_t* clip = nullptr;  // ShortRect
};

// 1 with one page per sheet (pieces that cannot be converted are dropped);
// with several pages per sheet 0 when memory runs out or the bitmap cannot
// be converted. 0 when a required block is missing.
int32_t RecordStretchDIB(PrintJob& job, const StretchDibCall& call);

}  // namespace pelo
