/*
 * These stateless helpers move pixels between buffers that the caller owns. Extraction reads
 * source rows top down and writes them bottom row first at 1 or 3 bytes per pixel, reporting a bad
 * region, depth or buffer size as a result code. TurnImage and ScaleBand receive no buffer sizes,
 * so the caller must have sized both buffers for the padded strides. Extraction and turning leave
 * row padding unwritten, which ZeroAroundPixels can clear.
 */
#include "recorder/pixel_ops.h"

#include <cstring>

namespace pelo {

ExtractResult ExtractRegion(const SourceBitmap& source, const uint8_t* bits, int32_t x0, int32_t y0, int32_t w,
                            int32_t h, uint32_t stride, uint8_t* out, size_t outSize) {
  // An origin on the right or bottom edge is refused even for an empty region: at source width
  // 100, x0 = 100 with w = 0 gives kOutside.
  if (x0 < 0 || y0 < 0 || w < 0 || h < 0 || x0 >= source.width || y0 >= source.height ||
      x0 + w > source.width || y0 + h > source.height) {
    return ExtractResult::kOutside;
  }
  if (source.bitsPerPixel != 1 && source.bitsPerPixel != 24) return ExtractResult::kBadDepth;
  // Region and depth are checked before this, so a call with a null `out` still reports whether
  // they are acceptable.
  if (out == nullptr || w == 0 || h == 0) return ExtractResult::kOk;
  const uint32_t bpp = RecordedBytesPerPixel(source.bitsPerPixel);
  const size_t rowBytes = static_cast<size_t>(w) * bpp;
  // The last row needs room for its pixels but not its padding: 3 colour pixels, stride 12 and 2
  // rows need 12 + 9 = 21 bytes.
  if (bits == nullptr || stride < rowBytes || static_cast<size_t>(h - 1) * stride + rowBytes > outSize) {
    return ExtractResult::kNoRoom;
  }
  const size_t srcRow = source.RowBytes();
  for (int32_t k = 0; k < h; ++k) {
    const uint8_t* from = bits + static_cast<size_t>(y0 + k) * srcRow;
    uint8_t* to = out + static_cast<size_t>(h - 1 - k) * stride;
    if (bpp == 3) {
      std::memcpy(to, from + static_cast<size_t>(x0) * 3, rowBytes);
    } else {
      for (int32_t i = 0; i < w; ++i) {
        const int32_t x = x0 + i;
        // The leftmost pixel sits in the high bit of its byte: x = 10 tests byte 1 with mask 0x20.
        to[i] = (from[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0x00;
      }
    }
  }
  return ExtractResult::kOk;
}

ExtractResult ExtractRegionWithAdjoiningRow(const SourceBitmap& source, const uint8_t* bits, int32_t x0, int32_t y0,
                                            int32_t w, int32_t h, uint32_t stride, uint8_t* out, size_t outSize) {
  const ExtractResult region = ExtractRegion(source, bits, x0, y0, w, h, stride, out, outSize);
  if (region != ExtractResult::kOk || out == nullptr || w == 0) return region;
  const size_t rowStart = static_cast<size_t>(h) * stride;
  // Keeps outSize - rowStart from wrapping below; the second call then checks that the extra row
  // fits in what remains.
  if (rowStart > outSize) return ExtractResult::kNoRoom;
  // With y0 = 5 and h = 4, output rows 0 to 3 hold source rows 8 to 5, so source row 4 continues
  // the sequence as output row 4.
  return ExtractRegion(source, bits, x0, y0 > 0 ? y0 - 1 : 0, w, 1, stride, out + rowStart, outSize - rowStart);
}

void TurnImage(const uint8_t* in, uint32_t columns, uint32_t rows, uint8_t* out, uint32_t bytesPerPixel) {
  // An empty image has nothing to turn, and its buffers may be null.
  if (columns == 0 || rows == 0) return;
  const size_t inStride = RowStride(columns * bytesPerPixel);
  const size_t outStride = RowStride(rows * bytesPerPixel);
  for (uint32_t c = 0; c < columns; ++c) {
    // With 3 columns and 2 rows, pixel 0 of input row 1 lands in output row 2 as pixel 1.
    uint8_t* to = out + static_cast<size_t>(columns - 1 - c) * outStride;
    const uint8_t* from = in + static_cast<size_t>(c) * bytesPerPixel;
    for (uint32_t r = 0; r < rows; ++r) {
      std::memcpy(to + static_cast<size_t>(r) * bytesPerPixel, from + r * inStride, bytesPerPixel);
    }
  }
}

void ScaleBand(ScalerBinding& scaler, const uint8_t* src, uint8_t* dst, uint32_t srcW, uint32_t srcH, uint32_t dstW,
               uint32_t dstH, uint32_t bytesPerPixel, const uint8_t* adjoining) {
  if (bytesPerPixel == 1) {
    scaler.ScalingGrayByBand(src, dst, RowStride(srcW), srcW, srcH, RowStride(dstW), dstW, dstH, adjoining);
  } else if (bytesPerPixel == 3) {
    scaler.ScalingColorByBand(src, dst, RowStride(3 * srcW), srcW, srcH, RowStride(3 * dstW), dstW, dstH, adjoining);
  }
}

bool ScaleBandCopies(ScalerBinding& scaler, uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH,
                     uint32_t bytesPerPixel) {
  constexpr uint32_t kLibraryMaxSize = 0xFFFF;
  if (srcW != dstW || srcH != dstH) return false;
  if (dstW == 0 || dstH == 0 || dstW > kLibraryMaxSize || dstH > kLibraryMaxSize) return false;
  return scaler.BindsScalingByBand(bytesPerPixel);
}

void ZeroAroundPixels(uint8_t* image, size_t stride, size_t rowBytes, size_t rows, size_t total) {
  size_t end = 0;
  if (rows > 0) {
    // The last row's padding is left to the final memset: stride 12, rowBytes 9, 2 rows and total
    // 30 give end = 21, so bytes 9 to 11 and then 21 to 29 are cleared.
    end = (rows - 1) * stride + rowBytes;
    if (end > total) end = total;  // not reached by callers; keeps a short image in bounds
    if (stride > rowBytes) {
      for (size_t r = 0; r + 1 < rows; ++r) std::memset(image + r * stride + rowBytes, 0, stride - rowBytes);
    }
  }
  if (total > end) std::memset(image + end, 0, total - end);
}

}  // namespace pelo
