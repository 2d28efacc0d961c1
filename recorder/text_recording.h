// Text (ExtTextOut32): every character of a run becomes a glyph image of 8
// bits per pixel, cut at the clip rectangle and the sheet's bands, and is
// recorded in type-84 records with the text and background colours. No
// character codes or font references reach the printer.
//
// Text is recorded on tile 0 only, at page resolution.
#pragma once

#include <cstdint>

#include "recorder/attribute_blocks.h"
#include "recorder/print_job.h"
#include "recorder/short_rect.h"
#include "recorder/text_glyphs.h"

namespace pelo {

// The option value that fills the opaque rectangle; a value with further
// bits set does not count.
inline constexpr int16_t kOpaqueOption = 2;

struct TextCall {
  int16_t x = 0;  // page column of the run's left edge
  int16_t y = 0;  // page row of the top of the character cells
  const uint8_t* clipRect = nullptr;  // ShortRect, may be null
  const uint8_t* string = nullptr;    // bytes, or 16-bit glyph indices
  int32_t count = 0;
  const uint8_t* fontInfo = nullptr;
  const uint8_t* drawMode = nullptr;
  const uint8_t* textXform = nullptr;   // first u16: the cell height
  const uint8_t* charWidths = nullptr;  // i16 advances, may be null
  const uint8_t* opaqueRect = nullptr;  // ShortRect, may be null
  int16_t options = 0;
  const uint8_t* bandWindow = nullptr;
};

// 1 when the run was handled, also when nothing of it is visible in the
// band window; 0 when it lies right of, above or below the clip rectangle,
// when a block it needs is missing, or when memory runs out (records
// already appended stay).
//
// A string holds `count` characters of either kind; a 16-bit index 0 is the
// table's first glyph. A character the font has no glyph for is recorded blank: with
// width 0 outside the character table, with its own width when its bits
// would lie past the font's end.
int32_t RecordExtTextOut(PrintJob& job, const TextCall& call);

// A run as the recorders for 2, 4 or 6 pages per sheet see it: no clip
// rectangle, options or opaque rectangle, and no background.
struct TextRun {
  int16_t x = 0;
  int16_t y = 0;
  const uint8_t* string = nullptr;
  int32_t count = 0;  // at least 1
  const FontView* font = nullptr;
  uint32_t textColor = 0;                // DrawMode.lTextColor
  const uint8_t* charWidths = nullptr;   // i16 advances, may be null
  BandWindow window;
};

// Places the run into the cell of page `job.cellIndex`, shrinks every glyph
// with the scaling library and records it on tile 0's open sheet; 1 when
// done. Throws std::bad_alloc when memory runs out (records already
// appended stay).
int32_t RecordTextInCell(PrintJob& job, const TextRun& run);

}  // namespace pelo
