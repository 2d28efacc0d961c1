// Scaling algorithms behind the exported functions, callable directly by the
// tests and the benchmark. No OS headers: this code builds unchanged for the
// host and for 32-bit Windows.
//
// Each axis is scaled on its own: area averaging when it shrinks (a box
// filter over the covered source span, partial pixels weighted by their
// covered fraction), bilinear when it grows (pixel centres aligned: output
// pixel j samples source position (j + 0.5) * src / dst - 0.5), an exact copy
// when the size is unchanged. Weights are 14-bit fixed point summing to
// exactly kOne per output pixel, so a constant image stays constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenpix {

inline constexpr int kWeightBits = 14;
inline constexpr int32_t kOne = 1 << kWeightBits;

// Largest width or height the exported interface accepts.
inline constexpr uint32_t kMaxSize = 0xFFFF;

// Filter of one axis: output i reads `taps` consecutive source positions
// from start[i] with weights[i * taps ...] (zero-padded). Every position read
// lies in [0, srcLen).
struct AxisFilter {
  uint32_t srcLen = 0;
  uint32_t dstLen = 0;
  uint32_t taps = 0;
  bool identity = false;
  std::vector<int32_t> start;
  std::vector<int16_t> weights;
};

// Filter mapping `srcSize` source positions onto `dstSize` outputs. With
// `hasFollowing`, position srcSize exists too (the row after a band) and
// enlarging interpolates towards it instead of repeating the last position;
// the filter's srcLen is then srcSize + 1. Sizes must be non-zero.
AxisFilter MakeAxisFilter(uint32_t srcSize, uint32_t dstSize, bool hasFollowing);

struct ConstImage {
  const uint8_t* data = nullptr;
  size_t stride = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct Image {
  uint8_t* data = nullptr;
  size_t stride = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

enum class Status { kOk, kInvalid, kNoMemory };

// Scales `src` into `dst`, both `bytesPerPixel` (1 or 3) bytes per pixel.
// `following` is null or one more source row of src.width pixels below the
// last. Checks its arguments (sizes 1..kMaxSize, strides at least a row,
// non-null buffers) and writes nothing unless it returns kOk. Writes only the
// first dst.width * bytesPerPixel bytes of each destination row.
Status Scale(const ConstImage& src, const uint8_t* following, const Image& dst, int bytesPerPixel);

}  // namespace quenpix
