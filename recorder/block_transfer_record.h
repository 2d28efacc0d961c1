// Layout of the block-transfer record (type 76): destination, raster
// operation, brush, and optionally the source image already scaled to the
// destination, described by a 16-bit BITMAP header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/bytes.h"

namespace pelo {

namespace block_transfer_offset {
inline constexpr size_t kLeft = 0;       // i16, sheet (or tile) pixels
inline constexpr size_t kTop = 2;        // i16
inline constexpr size_t kWidth = 4;      // u16
inline constexpr size_t kHeight = 6;     // u16
inline constexpr size_t kRop = 8;        // u32, ternary raster operation
inline constexpr size_t kBrush = 12;     // 270-byte brush copy, zero without a brush
inline constexpr size_t kHasSource = 282;
inline constexpr size_t kBitmap = 283;   // RecordBitmap, only with a source
inline constexpr size_t kPixels = 297;   // scaled image, only with a source
}  // namespace block_transfer_offset

// Payload length without a source: the record ends after hasSource.
inline constexpr uint32_t kBlockTransferNoSourceLength = 283;
inline constexpr size_t kRecordBitmapSize = 14;
static_assert(block_transfer_offset::kBitmap + kRecordBitmapSize == block_transfer_offset::kPixels);

// The 16-bit BITMAP header that describes a recorded image.
struct RecordBitmap {
  uint16_t bmType = 0;
  uint16_t bmWidth = 0;
  uint16_t bmHeight = 0;
  uint16_t bmWidthBytes = 0;
  uint8_t bmPlanes = 1;
  uint8_t bmBitsPixel = 0;  // 8 for a monochrome source, 24 for colour
  uint32_t bmBits = 0;
};

namespace record_bitmap_offset {
inline constexpr size_t kType = 0;
inline constexpr size_t kWidth = 2;
inline constexpr size_t kHeight = 4;
inline constexpr size_t kWidthBytes = 6;
inline constexpr size_t kPlanes = 8;
inline constexpr size_t kBitsPixel = 9;
inline constexpr size_t kBits = 10;
}  // namespace record_bitmap_offset

inline void StoreRecordBitmap(uint8_t* p, const RecordBitmap& b) {
  namespace off = record_bitmap_offset;
  StoreU16(p + off::kType, b.bmType);
  StoreU16(p + off::kWidth, b.bmWidth);
  StoreU16(p + off::kHeight, b.bmHeight);
  StoreU16(p + off::kWidthBytes, b.bmWidthBytes);
  p[off::kPlanes] = b.bmPlanes;
  p[off::kBitsPixel] = b.bmBitsPixel;
  StoreU32(p + off::kBits, b.bmBits);
}

inline RecordBitmap LoadRecordBitmap(const uint8_t* p) {
  namespace off = record_bitmap_offset;
  return {LoadU16(p + off::kType),       LoadU16(p + off::kWidth), LoadU16(p + off::kHeight),
          LoadU16(p + off::kWidthBytes), p[off::kPlanes],          p[off::kBitsPixel],
          LoadU32(p + off::kBits)};
}

}  // namespace pelo
