// Plays a spool stream back the way the printer does: every sheet drawn
// into a 24-bit picture of the paper, records in stream order, each at its
// sheet coordinates.
//
// The picture is the whole paper: the page's short extent wide and its long
// extent high. Sheet coordinates start at (marginLeft, marginTop) of the
// header, whose margins are dots in the order of the upright sheet, and the
// printer prints only the printable area, the paper less the four margins:
// whatever a sheet holds outside it comes out white. SheetFrameOf is the
// one place that says so.
//
// The stream is read with the same checks as pelo-dump; drawing stops at the
// first problem, which the result names. Record types the renderer does not
// draw yet are skipped and counted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "playback/raster.h"
#include "spool/spool_reader.h"

namespace pelo::playback {

// Pictures are drawn for paper of at most this many dots a side by default
// (A3 at 1200 dpi is 14030 x 19843); a stream for larger paper is refused
// whole, with a problem at offset 0.
inline constexpr int32_t kMaxPaperDots = 20000;

// Where the printable area lies on the paper, in dots.
struct SheetFrame {
  int32_t paperWidth = 0;
  int32_t paperHeight = 0;
  int32_t originX = 0;  // sheet coordinate (0, 0) on the paper
  int32_t originY = 0;
  int32_t printableWidth = 0;
  int32_t printableHeight = 0;
  uint16_t resolution = 0;    // dots per inch
  uint16_t orientation = 0;   // 1 portrait, 2 landscape
  uint16_t pagesPerSheet = 0;
  uint16_t tileCount = 0;
};

// From the 114-byte stream header.
SheetFrame SheetFrameOf(std::span<const uint8_t> header);

struct RenderStats {
  uint64_t drawn = 0;                     // records drawn
  std::map<uint16_t, uint64_t> skipped;   // records not drawn, by type
};

struct RenderResult {
  dump::DumpResult check;  // ok, or the first problem and its offset
  SheetFrame frame;
  RenderStats stats;
};

// A finished sheet: its number (from 1), the stream's sheet total, the
// frame the header gives and the picture of the paper.
struct RenderedSheet {
  unsigned sheet = 0;
  unsigned total = 0;
  const SheetFrame& frame;
  const Raster& picture;
};

// Called with each finished sheet; false stops the playback.
using SheetSink = std::function<bool(const RenderedSheet& sheet)>;
// Says whether a sheet is wanted; unwanted sheets are checked, not drawn.
using SheetFilter = std::function<bool(unsigned sheet)>;

RenderResult RenderSpool(std::span<const uint8_t> stream, const SheetSink& sink, const SheetFilter& wanted = {},
                         int32_t maxPaperDots = kMaxPaperDots);

// Draws one record's payload onto a picture whose sheet origin lies at
// (frame.originX, frame.originY). Lines, areas and text draw only inside
// `band`, the band that holds the record. False for a type it does not
// draw, or a line, area or text record it cannot read.
bool DrawRecord(Raster& picture, const SheetFrame& frame, const dump::BandHeader& band, uint16_t type,
                std::span<const uint8_t> payload);

}  // namespace pelo::playback
