// Block transfers (BitBlt32, DevStretchBlt32) recorded as type-76 records:
// the destination on the sheet, the raster operation, the brush and, when
// there is a source, its pixels as 8-bit grey or 24-bit colour already
// scaled to the destination.
//
// Results: 1 when recorded or when nothing is to be recorded by rule
// (invisible, outside the sheet, no layout); 0 when memory runs out, the
// source region cannot be converted, or a required block is missing.
// Pieces appended before a failure stay in the display list.
#pragma once

#include <cstdint>

#include "recorder/print_job.h"

namespace pelo {

struct BitBltCall {
  int16_t x = 0;  // destination, page dots
  int16_t y = 0;
  const uint8_t* source = nullptr;  // SourceBitmap header; null: no source
  int16_t srcX = 0;
  int16_t srcY = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint32_t rop = 0;
  uint8_t* brush = nullptr;  // PhysBrush (caller's block, may be written); null: none
  const uint8_t* drawMode = nullptr;
  const uint8_t* bits = nullptr;        // source bits, rows top first
  const uint8_t* bandWindow = nullptr;  // null: the whole page is being rendered
};

int32_t RecordBitBlt(PrintJob& job, const BitBltCall& call);

struct DevStretchBltCall {
  const uint8_t* destinationBox = nullptr;  // ShortBox
  const uint8_t* sourceBox = nullptr;       // ShortBox
  const uint8_t* source = nullptr;          // SourceBitmap header; null: no source
  uint32_t rop = 0;
  uint8_t* brush = nullptr;
  const uint8_t* drawMode = nullptr;
  const uint8_t* clip = nullptr;  // ShortRect
  const uint8_t* bits = nullptr;
};

int32_t RecordDevStretchBlt(PrintJob& job, const DevStretchBltCall& call);

}  // namespace pelo
