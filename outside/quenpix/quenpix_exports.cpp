// The exported C interface over scale_core.

#include <algorithm>

#include "outside/quenpix/quenpix.h"
#include "outside/quenpix/scale_core.h"

namespace {

// Unpacks the callers' 16-bit pairs and passes the work on: box queries are solved here with
// integer arithmetic, scaling goes to quenpix::Scale. For a box query each axis is handled on its
// own as a half-open span relative to the source origin, and the origin is added at the end. The
// three scaling functions share ScaleBand and differ in bytes per pixel and in whether a following
// row is passed.
struct Span {
  int32_t lo;
  int32_t hi;  // exclusive
};

// The cast to int16_t restores the sign: 0xFFFF becomes -1, whereas the unsigned readers below
// give 65535.
int32_t LowSigned(uint32_t packed) { return static_cast<int16_t>(packed & 0xFFFF); }
int32_t HighSigned(uint32_t packed) { return static_cast<int16_t>(packed >> 16); }
int32_t LowUnsigned(uint32_t packed) { return static_cast<int32_t>(packed & 0xFFFF); }
int32_t HighUnsigned(uint32_t packed) { return static_cast<int32_t>(packed >> 16); }

// Plain division rounds toward zero, so negative values are negated and rounded up first: -7 by 2
// gives -(8 / 2) = -4. The divisor must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up by flooring the negated value: 7 by 2 gives -(-4) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Source positions, relative to the source origin, whose scaled image covers
// [clipLo, clipHi) of a destination axis at dstOrigin of length dstLen.
Span CoveringSpan(int32_t srcLen, int32_t dstOrigin, int32_t dstLen, int32_t clipLo, int32_t clipHi) {
  const int32_t lo = std::max(clipLo, dstOrigin) - dstOrigin;
  const int32_t hi = std::min(clipHi, dstOrigin + dstLen) - dstOrigin;
  // Must come before the divisions, as dstLen may be zero.
  if (srcLen == 0 || dstLen == 0 || lo >= hi) return {0, 0};
  // Two 16-bit lengths can multiply to more than 32 bits hold, hence 64-bit arithmetic. With
  // srcLen 10, dstLen 4 and clip [1, 3) from origin 0, the span is floor(10 / 4) = 2 to ceil(30 /
  // 4) = 8.
  const int64_t a = FloorDiv(static_cast<int64_t>(lo) * srcLen, dstLen);
  const int64_t b = CeilDiv(static_cast<int64_t>(hi) * srcLen, dstLen);
  return {static_cast<int32_t>(std::clamp<int64_t>(a, 0, srcLen)),
          static_cast<int32_t>(std::clamp<int64_t>(b, 0, srcLen))};
}

int32_t ScaleBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth, uint32_t srcHeight,
                  uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight, const uint8_t* following, int bpp) {
  const quenpix::ConstImage in{src, srcStride, srcWidth, srcHeight};
  const quenpix::Image out{dst, dstStride, dstWidth, dstHeight};
  // Every status other than kOk becomes 0, so callers cannot tell the reasons for a refusal apart.
  return quenpix::Scale(in, following, out, bpp) == quenpix::Status::kOk ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t Q455_STDCALL GetScaleSrcByDst(uint32_t srcOrigin, uint32_t srcSize, uint32_t dstOrigin, uint32_t dstSize,
                                      uint32_t clipTopLeft, uint32_t clipBottomRight, int16_t* rect, uint32_t flag) {
  if (rect == nullptr) return 0;
  const int32_t srcX = LowSigned(srcOrigin), srcY = HighSigned(srcOrigin);
  const int32_t srcW = LowUnsigned(srcSize), srcH = HighUnsigned(srcSize);
  Span cols = CoveringSpan(srcW, LowSigned(dstOrigin), LowUnsigned(dstSize), LowSigned(clipTopLeft),
                           LowSigned(clipBottomRight));
  Span rows = CoveringSpan(srcH, HighSigned(dstOrigin), HighUnsigned(dstSize), HighSigned(clipTopLeft),
                           HighSigned(clipBottomRight));
  // An empty span on one axis empties both, so the result collapses to the source origin.
  if (cols.lo == cols.hi || rows.lo == rows.hi) cols = rows = {0, 0};
  // Mirrors the span within the box: with srcH 10, rows [2, 5) become [5, 8). The ends swap roles
  // so that lo stays below hi.
  if (flag == 1 && rows.lo != rows.hi) rows = {srcH - rows.hi, srcH - rows.lo};
  // Boxes reaching past 32767 wrap like the caller's own 16-bit arithmetic.
  rect[0] = static_cast<int16_t>(srcX + cols.lo);
  rect[1] = static_cast<int16_t>(srcY + rows.lo);
  rect[2] = static_cast<int16_t>(srcX + cols.hi);
  rect[3] = static_cast<int16_t>(srcY + rows.hi);
  return 1;
}

int32_t Q455_STDCALL ScalingGrayByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                       uint32_t srcHeight, uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight,
                                       uint32_t one, const uint8_t* adjoiningRow) {
  return ScaleBand(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, adjoiningRow, 1);
}

int32_t Q455_STDCALL ScalingColorByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                        uint32_t srcHeight, uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight,
                                        uint32_t one, const uint8_t* adjoiningRow) {
  return ScaleBand(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, adjoiningRow, 3);
}

int32_t Q455_STDCALL ScalingGray(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                 uint32_t srcHeight, uint32_t srcHeightAgain, uint32_t dstStride, uint32_t dstWidth,
                                 uint32_t dstHeight, uint32_t one, uint32_t four, uint32_t zero) {
  // The null following row marks the image as complete, with nothing below it to blend in.
  return ScaleBand(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, nullptr, 1);
}

}  // extern "C"
