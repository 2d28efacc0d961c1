// Test images with padded rows, and a floating-point reference scaler
// written from the definitions rather than from the fixed-point code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace quenpix_test {

// Rows padded to whole 4-byte words, as callers lay them out, plus `extra`.
struct Bitmap {
  uint32_t width = 0, height = 0;
  int bpp = 1;
  size_t stride = 0;
  std::vector<uint8_t> bytes;

  Bitmap(uint32_t w, uint32_t h, int bytesPerPixel, size_t extra = 0, uint8_t fill = 0)
      : width(w),
        height(h),
        bpp(bytesPerPixel),
        stride((w * bytesPerPixel + 3) / 4 * 4 + extra),
        bytes(stride * h, fill) {}
  uint8_t* Row(uint32_t y) { return bytes.data() + y * stride; }
  const uint8_t* Row(uint32_t y) const { return bytes.data() + y * stride; }
  uint8_t& At(uint32_t x, uint32_t y, int c = 0) { return Row(y)[x * bpp + c]; }
  uint8_t At(uint32_t x, uint32_t y, int c = 0) const { return Row(y)[x * bpp + c]; }
};

inline Bitmap RandomBitmap(uint32_t w, uint32_t h, int bpp, uint32_t seed, size_t extra = 0) {
  Bitmap b(w, h, bpp, extra);
  std::mt19937 rng(seed);
  for (auto& v : b.bytes) v = static_cast<uint8_t>(rng());
  return b;
}

// Weights of one axis as the library documents them: a box filter over the
// covered source span when shrinking; bilinear with pixel centres aligned
// (output j at source (j + 0.5) * src / dst - 0.5) when growing, clamped to
// the positions that exist (`available` >= src).
inline std::vector<std::vector<double>> ReferenceWeights(uint32_t src, uint32_t dst, uint32_t available) {
  std::vector<std::vector<double>> w(dst, std::vector<double>(available, 0.0));
  for (uint32_t j = 0; j < dst; ++j) {
    if (src == dst) {
      w[j][j] = 1;
    } else if (dst < src) {
      const double lo = double(j) * src / dst, hi = double(j + 1) * src / dst;
      for (uint32_t i = 0; i < src; ++i) {
        const double overlap = std::min(hi, i + 1.0) - std::max(lo, double(i));
        if (overlap > 0) w[j][i] = overlap / (hi - lo);
      }
    } else {
      double x = (j + 0.5) * src / dst - 0.5;
      x = std::clamp(x, 0.0, double(available - 1));
      const uint32_t i = static_cast<uint32_t>(x);
      const double f = x - i;
      w[j][i] += 1 - f;
      if (f > 0) w[j][i + 1] += f;
    }
  }
  return w;
}

// `following` is null or the row below the source.
inline Bitmap ReferenceScale(const Bitmap& src, const uint8_t* following, uint32_t dstW, uint32_t dstH) {
  const int bpp = src.bpp;
  const auto wx = ReferenceWeights(src.width, dstW, src.width);
  const auto wy = ReferenceWeights(src.height, dstH, src.height + (following ? 1 : 0));
  auto row = [&](uint32_t y) { return y < src.height ? src.Row(y) : following; };
  Bitmap out(dstW, dstH, bpp);
  for (uint32_t j = 0; j < dstH; ++j)
    for (uint32_t i = 0; i < dstW; ++i)
      for (int c = 0; c < bpp; ++c) {
        double sum = 0;
        for (uint32_t y = 0; y < wy[j].size(); ++y) {
          if (wy[j][y] == 0) continue;
          for (uint32_t x = 0; x < src.width; ++x)
            if (wx[i][x] != 0) sum += wy[j][y] * wx[i][x] * row(y)[x * bpp + c];
        }
        out.At(i, j, c) = static_cast<uint8_t>(std::lround(std::clamp(sum, 0.0, 255.0)));
      }
  return out;
}

}  // namespace quenpix_test
