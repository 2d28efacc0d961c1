// Standard .bmp files: the 14-byte file header, a 40-byte information
// header, the palette (4-bit pictures only) and the rows bottom-up, each
// padded to a multiple of 4 bytes. Uncompressed, 3780 pixels a metre
// (96 dpi) on both axes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "maintenance/bitmaps/bitmap_art.h"
#include "maintenance/color_preview.h"

namespace zeb::art {

namespace bmp_offset {
inline constexpr size_t kMagic = 0;  // "BM"
inline constexpr size_t kFileSize = 2;
inline constexpr size_t kReserved = 6;
inline constexpr size_t kBitsOffset = 10;
inline constexpr size_t kInfoSize = 14;
inline constexpr size_t kWidth = 18;
inline constexpr size_t kHeight = 22;  // positive: bottom-up
inline constexpr size_t kPlanes = 26;
inline constexpr size_t kBitCount = 28;
inline constexpr size_t kCompression = 30;
inline constexpr size_t kImageSize = 34;
inline constexpr size_t kXPelsPerMeter = 38;
inline constexpr size_t kYPelsPerMeter = 42;
inline constexpr size_t kColorsUsed = 46;
inline constexpr size_t kColorsImportant = 50;
inline constexpr size_t kPalette = 54;
}  // namespace bmp_offset

inline constexpr size_t kBmpHeadersSize = 54;
inline constexpr int32_t kBmpPelsPerMeter = 3780;

// The whole file of a 24-bit picture (its rows are already a DIB's bits).
std::vector<uint8_t> EncodeBmp24(const Bgr24Image& image);

// The whole file of a 16-colour picture at 4 bits a pixel (the left pixel of
// each pair in the high half of its byte) with kStandardPalette16.
// Empty when the picture's index count is not width x height, an index is
// above 15, or a size is negative or above 65535.
std::vector<uint8_t> EncodeBmp4(const IndexedImage& image);

}  // namespace zeb::art
