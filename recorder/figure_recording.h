// Lines and filled areas (Output32): polylines, scanlines and scan lists,
// placed on the sheet, cut to its bands and recorded as type-4 and type-5
// records. Nothing is rasterised.
//
// The one-page-per-sheet recorders write into the caller's brush (the
// pattern colours, and the hatch turned for landscape pages), as the driver
// expects; the several-pages-per-sheet recorders copy it unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/print_job.h"

namespace pelo {

namespace output_style {
inline constexpr uint16_t kPolyline = 18;
inline constexpr uint16_t kScanline = 4;
inline constexpr uint16_t kScanList = 5;
}  // namespace output_style

struct FigureCall {
  uint16_t outputStyle = 0;
  uint16_t pointCount = 0;  // points, or scans for a scan list
  const uint8_t* points = nullptr;
  const uint8_t* pen = nullptr;       // PhysPen, may be null
  uint8_t* brush = nullptr;           // PhysBrush, may be null
  const uint8_t* drawMode = nullptr;  // may be null
  const uint8_t* clipRect = nullptr;  // ShortRect, may be null
  const uint8_t* bandWindow = nullptr;
};

// 1 when the call was handled, whether or not anything was recorded; 0 when
// memory runs out (records already appended by the call stay) and in the
// landscape cases where the clip or a tile lies below the printable page.
// Figure data whose words do not add up records nothing.
int32_t RecordOutput(PrintJob& job, const FigureCall& call);

// The recorders for 2, 4 or 6 pages per sheet, chosen by RecordOutput.
int32_t RecordFigureInCell(PrintJob& job, const FigureCall& call);

}  // namespace pelo
