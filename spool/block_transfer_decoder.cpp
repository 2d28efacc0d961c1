/*
 * Checks a block-transfer payload from front to back and lists its fields as text. Each length
 * check comes before the reads that depend on it, so a damaged record is listed up to the point
 * where it fails. The flag hasSource divides the path: without a source the payload must end at
 * once, with one a bitmap header and its pixels follow. The result is empty on success, otherwise
 * the offset and text of the first problem.
 */
#include "spool/block_transfer_decoder.h"

#include <string>

#include "recorder/attribute_blocks.h"
#include "recorder/block_transfer_record.h"
#include "spool/decoder_support.h"

namespace pelo::dump {

std::optional<PayloadProblem> DecodeBlockTransfer(std::span<const uint8_t> payload, std::ostream& out,
                                                  std::string_view indent) {
  namespace off = block_transfer_offset;
  const uint8_t* p = payload.data();
  // This one check covers the destination, the raster operation, the brush and the flag, which are
  // then read without further tests.
  if (payload.size() < kBlockTransferNoSourceLength) {
    return Problem(payload.size(), "block transfer payload of " + std::to_string(payload.size()) +
                                       " bytes is shorter than its 283-byte header");
  }
  out << indent << "destination: left " << LoadI16(p + off::kLeft) << ", top " << LoadI16(p + off::kTop)
      << ", width " << LoadU16(p + off::kWidth) << ", height " << LoadU16(p + off::kHeight) << '\n';
  out << indent << "rop: " << Hex32(LoadU32(p + off::kRop)) << '\n';

  ListBrush(out, indent, p + off::kBrush);

  const uint8_t hasSource = p[off::kHasSource];
  if (hasSource > 1) return Problem(off::kHasSource, "hasSource is " + std::to_string(hasSource) + ", not 0 or 1");
  if (hasSource == 0) {
    out << indent << "source: none\n";
    // Without a source the length must match exactly, whereas bytes after an image are only
    // mentioned in the listing.
    if (payload.size() != kBlockTransferNoSourceLength) {
      return Problem(kBlockTransferNoSourceLength,
                     std::to_string(payload.size() - kBlockTransferNoSourceLength) +
                         " bytes follow a block transfer without source");
    }
    return std::nullopt;
  }
  // The header is loaded only when the payload reaches the start of the pixels, and the
  // subtraction for the available bytes below relies on this too.
  if (payload.size() < off::kPixels) {
    return Problem(payload.size(), "block transfer with source ends inside its bitmap header");
  }
  const RecordBitmap bm = LoadRecordBitmap(p + off::kBitmap);
  out << indent << "bitmap: type " << bm.bmType << ", " << bm.bmWidth << " x " << bm.bmHeight << ", "
      << int(bm.bmBitsPixel) << " bits per pixel, " << bm.bmWidthBytes << " bytes per row, planes "
      << int(bm.bmPlanes) << ", bits " << bm.bmBits << '\n';
  // Restricting the depth makes the division by 8 exact: 1 or 3 bytes per pixel.
  if (bm.bmBitsPixel != 8 && bm.bmBitsPixel != 24) {
    return Problem(off::kBitmap + record_bitmap_offset::kBitsPixel,
                   "bitmap has " + std::to_string(bm.bmBitsPixel) + " bits per pixel, not 8 or 24");
  }
  // The least row length for this width: 5 pixels of 24 bits take 15 bytes before RowStride is
  // applied.
  const uint32_t minStride = RowStride(static_cast<uint32_t>(bm.bmWidth) * (bm.bmBitsPixel / 8));
  if (bm.bmWidthBytes < minStride) {
    return Problem(off::kBitmap + record_bitmap_offset::kWidthBytes,
                   "bitmap rows of " + std::to_string(bm.bmWidthBytes) + " bytes cannot hold " +
                       std::to_string(bm.bmWidth) + " pixels (" + std::to_string(minStride) + " needed)");
  }
  // Widened before multiplying, so that a large row length times the height cannot wrap and pass
  // the size check.
  const uint64_t need = static_cast<uint64_t>(bm.bmWidthBytes) * bm.bmHeight;
  const uint64_t have = payload.size() - off::kPixels;
  if (have < need) {
    return Problem(off::kPixels, "image needs " + std::to_string(need) + " bytes, but the record holds " +
                                     std::to_string(have));
  }
  out << indent << "pixels: " << need << " bytes";
  if (have > need) out << " and " << (have - need) << " bytes after the image";
  out << '\n';
  return std::nullopt;
}

}  // namespace pelo::dump
