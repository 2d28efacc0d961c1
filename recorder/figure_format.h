// The layout of line and area records (types 4 and 5), shared by the
// recorder that writes them and the reader that checks them: the figure's
// style and item count, an attribute block in one of three forms, then the
// body of points (two 32-bit values each) or scans (16-bit words).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelo {

namespace figure_style {
inline constexpr uint16_t kPolyline = 18;
inline constexpr uint16_t kScanline = 4;
inline constexpr uint16_t kTurnedScanline = 152;
inline constexpr uint16_t kScanList = 5;
inline constexpr uint16_t kTurnedScanList = 153;
}  // namespace figure_style

// pen: type 4, the 12 pen bytes (zero for no pen), body at 16.
// brush: type 5, the 270 brush bytes, body at 274.
// brushWithRop: type 5, the drawing mode's rop2 sign-extended to 32 bits,
// then the brush, body at 278.
enum class FigureForm { kPen, kBrush, kBrushWithRop };

namespace figure_offset {
inline constexpr size_t kStyle = 0;      // u16
inline constexpr size_t kItemCount = 2;  // u16: points or scans
inline constexpr size_t kAttributes = 4;
inline constexpr size_t kRop2 = 4;  // i32, brush form with raster operation
inline constexpr size_t kPenBody = 16;
inline constexpr size_t kBrushBody = 274;
inline constexpr size_t kBrushWithRopBody = 278;
inline constexpr size_t kPenSize = 12;
inline constexpr size_t kBrushSize = 270;
inline constexpr size_t kPointSize = 8;  // i32 x, i32 y
}  // namespace figure_offset
static_assert(figure_offset::kAttributes + figure_offset::kPenSize == figure_offset::kPenBody);
static_assert(figure_offset::kAttributes + figure_offset::kBrushSize == figure_offset::kBrushBody);
static_assert(figure_offset::kRop2 + 4 + figure_offset::kBrushSize == figure_offset::kBrushWithRopBody);

}  // namespace pelo
