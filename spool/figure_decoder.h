// Payload decoder for line and area records: type 4 (pen form) and type 5
// (brush forms). Both hold the figure's style and item count, an attribute
// block and a body of points or scans.
//
// A type-5 record does not say which of its two forms it has. Point bodies
// always follow the plain brush (body at 274). Scan bodies follow the brush
// with its raster operation (rop2 at 4, body at 278) when one page goes on a
// sheet and the plain brush otherwise, so the form is the one whose scans add
// up exactly to the record's length, the header's pages per sheet deciding
// which is tried first.
//
// The pen's three words are read as style, width and colour, in the order
// and with the values of a Windows logical pen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recorder/figure_format.h"
#include "spool/spool_reader.h"

namespace pelo::dump {

// "polyline", "scanline", ...; nullptr for a style records never have.
const char* FigureStyleName(uint16_t style);

// The pen block: three little-endian 32-bit words.
namespace pen_layout {
inline constexpr size_t kStyle = 0;
inline constexpr size_t kWidth = 4;
inline constexpr size_t kColour = 8;  // 0x00BBGGRR
}  // namespace pen_layout
namespace pen_style {
inline constexpr uint32_t kSolid = 0;
inline constexpr uint32_t kNull = 5;  // draws nothing
}  // namespace pen_style

struct Pen {
  uint32_t style = 0;
  int32_t width = 0;
  uint32_t colour = 0;
};
Pen ReadPen(std::span<const uint8_t, figure_offset::kPenSize> block);
// "solid", "dash", ..., "null"; nullptr for a value a pen does not have.
const char* PenStyleName(uint32_t style);
// "copy pen", "xor pen", ...; nullptr outside 1..16.
const char* Rop2Name(int32_t rop2);

// A break marker is the pair (-3, 3), (3, -3) where a segment would be: it
// separates runs of segments that do not join.
struct FigurePoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const FigurePoint&, const FigurePoint&) = default;
};
inline constexpr FigurePoint kBreakFirst{-3, 3};
inline constexpr FigurePoint kBreakSecond{3, -3};

// One scan: rows [top, bottom) (style 5) or the columns bottom + 1 .. top
// (style 153), with its x values as (start, end) pairs.
struct FigureScan {
  uint16_t top = 0;
  uint16_t bottom = 0;
  std::vector<uint16_t> x;  // xCount values
};

struct Figure {
  uint16_t style = 0;
  uint16_t itemCount = 0;
  FigureForm form = FigureForm::kPen;
  std::span<const uint8_t> pen;    // the 12 pen bytes; pen form only
  std::span<const uint8_t> brush;  // the 270 brush bytes; brush forms only
  int32_t rop2 = 0;                // brush form with raster operation only
  size_t bodyOffset = 0;
  std::vector<FigurePoint> points;  // styles 18, 4, 152
  std::vector<FigureScan> scans;    // styles 5, 153
};

// Reads a type-4 or type-5 payload into `figure`, whose spans then point into
// `payload`. On a problem, `figure` holds what was read before it. Sizes are
// checked before anything is reserved, so no count can make it allocate more
// than the payload's size.
std::optional<PayloadProblem> ReadFigure(uint16_t type, std::span<const uint8_t> payload,
                                         const RecordContext& context, Figure& figure);

// Lists a figure record: style and count, form, attributes, then each pair
// of points or each scan.
std::optional<PayloadProblem> DecodeFigure(uint16_t type, std::span<const uint8_t> payload,
                                           std::ostream& out, std::string_view indent,
                                           const RecordContext& context);

}  // namespace pelo::dump
