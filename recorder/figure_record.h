// Building the payload of line and area records (types 4 and 5).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recorder/display_list.h"
#include "recorder/figure_clipping.h"
#include "recorder/figure_format.h"

namespace pelo {

size_t FigureBodyOffset(FigureForm form);

// The attribute block's source: the pen (may be null), the brush (brush
// forms only; may be null, leaving zeros) and rop2 (the last form only).
struct FigureAttributes {
  FigureForm form = FigureForm::kPen;
  const uint8_t* pen = nullptr;
  const uint8_t* brush = nullptr;
  int16_t rop2 = 0;
};

// A record of points (styles 18, 4, 152). itemCount is a 16-bit field: a
// body of more points keeps them all and stores the count's low half.
// Throws std::bad_alloc when the payload cannot be allocated.
DrawRecord MakeFigureRecord(uint16_t style, const FigureAttributes& attributes, const FigurePoint* points,
                            size_t count);
// The records of a polyline's body of segment pairs (style 18): one record,
// or, past the 16-bit item count, as many as it takes, each with at most
// kMaxPolylinePoints points, pairs kept whole. Segments stand on their own,
// so the printer draws the same lines from several records.
inline constexpr size_t kMaxPolylinePoints = 65534;
std::vector<DrawRecord> MakePolylineRecords(const FigureAttributes& attributes, const FigurePoint* points,
                                            size_t count);
// A record of scans (styles 5, 153), their words as given.
DrawRecord MakeFigureRecord(uint16_t style, const FigureAttributes& attributes, const ScanList& scans);

}  // namespace pelo
