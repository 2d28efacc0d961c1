// Layouts of the two image records: the device-independent bitmap record
// (type 80), whose pixels the printer places 1:1 or which were already
// scaled into a cell, and the stretched-image record (type 81), whose
// source pixels the printer stretches onto the destination rectangle.
// Both carry 24-bit pixels (blue, green, red), rows padded to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelo {

namespace image_offset {
inline constexpr size_t kLeft = 0;    // i16, sheet (or tile) pixels
inline constexpr size_t kTop = 2;     // i16
inline constexpr size_t kWidth = 4;   // u16, pixels per row as placed
inline constexpr size_t kHeight = 6;  // u16, rows as placed
inline constexpr size_t kPixels = 8;
}  // namespace image_offset

// Pixel rows of a type-80 record: `height` rows of `width` pixels when the
// image was scaled, `height` + 2 (a neighbour row below and above) when it
// is placed unscaled, and `height` + 1 rows whose last is the turned
// neighbour column when it lies turned on the sheet.

namespace stretch_image_offset {
inline constexpr size_t kLeft = 0;        // i16, destination on the sheet
inline constexpr size_t kTop = 2;         // i16
inline constexpr size_t kWidth = 4;       // i16
inline constexpr size_t kHeight = 6;      // i16
inline constexpr size_t kSrcX = 8;        // i16, always 0
inline constexpr size_t kSrcY = 10;       // i16, always 0
inline constexpr size_t kSrcWidth = 12;   // i16, pixels per source row
inline constexpr size_t kSrcHeight = 14;  // i16, source rows without neighbour rows
inline constexpr size_t kRop = 16;        // u32
inline constexpr size_t kPixelBytes = 20;  // u32, bytes of pixels
inline constexpr size_t kPixels = 24;
}  // namespace stretch_image_offset

// Pixel rows of a type-81 record, each of srcWidth pixels: srcHeight + 2
// (neighbour rows below and above) for one page per sheet upright,
// srcHeight + 1 (the neighbour row below) for several pages upright, and
// srcHeight + 1 whose last is the turned neighbour column when turned.

}  // namespace pelo
