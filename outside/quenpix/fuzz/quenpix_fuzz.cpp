// Scales fuzzed images band by band through the exported functions, each
// band and row in a heap block of exactly the size the call describes, so
// the sanitizers see any access outside them; and asks GetScaleSrcByDst
// about arbitrary boxes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "outside/quenpix/quenpix.h"
#include "outside/quenpix/scale_internal.h"

namespace {

// Turns each fuzz input into one geometry query and one image scaled in bands, and aborts when a
// result breaks the interface's promises. The input is consumed in a fixed order: the choice of
// passes, the geometry values, the image sizes and strides, then all remaining bytes as pixels.
// Destination buffers for the bands are filled with this value beforehand, so writes into row
// padding or during a refused call can be seen.
constexpr uint8_t kSentinel = 0xA5;

// Aborts instead of using assert, so the checks also work in builds that define NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

void FuzzGeometry(FuzzedDataProvider& in) {
  const uint32_t srcOrigin = in.ConsumeIntegral<uint32_t>();
  const uint32_t srcSize = in.ConsumeIntegral<uint32_t>();
  const uint32_t dstOrigin = in.ConsumeIntegral<uint32_t>();
  const uint32_t dstSize = in.ConsumeIntegral<uint32_t>();
  const uint32_t clipTopLeft = in.ConsumeIntegral<uint32_t>();
  const uint32_t clipBottomRight = in.ConsumeIntegral<uint32_t>();
  const uint32_t flag = in.ConsumeIntegralInRange<uint32_t>(0, 1);
  int16_t rect[4];
  Check(GetScaleSrcByDst(srcOrigin, srcSize, dstOrigin, dstSize, clipTopLeft, clipBottomRight, rect, flag) == 1);
  // Where the source box fits in 16 bits, the answer lies inside it.
  const int32_t x = static_cast<int16_t>(srcOrigin & 0xFFFF), y = static_cast<int16_t>(srcOrigin >> 16);
  const int32_t w = static_cast<int32_t>(srcSize & 0xFFFF), h = static_cast<int32_t>(srcSize >> 16);
  // Past 32767 the 16-bit results wrap: x = 32760 with w = 10 could give a right edge of -32766,
  // and the ordering below would not hold.
  if (x + w <= INT16_MAX && y + h <= INT16_MAX) {
    Check(x <= rect[0] && rect[0] <= rect[2] && rect[2] <= x + w);
    Check(y <= rect[1] && rect[1] <= rect[3] && rect[3] <= y + h);
  }
}

void FuzzScaling(FuzzedDataProvider& in) {
  const bool colour = in.ConsumeBool();
  const uint32_t bpp = colour ? 3 : 1;
  const uint32_t srcW = in.ConsumeIntegralInRange<uint32_t>(1, 300);
  const uint32_t srcH = in.ConsumeIntegralInRange<uint32_t>(1, 300);
  const uint32_t dstW = in.ConsumeIntegralInRange<uint32_t>(1, 300);
  const uint32_t dstH = in.ConsumeIntegralInRange<uint32_t>(1, 300);
  const uint32_t bands = in.ConsumeIntegralInRange<uint32_t>(1, 4);
  // Mostly valid strides, sometimes one byte short.
  const int32_t srcPad = in.ConsumeIntegralInRange<int32_t>(-1, 7);
  const int32_t dstPad = in.ConsumeIntegralInRange<int32_t>(-1, 7);
  const bool lastHasFollowing = in.ConsumeBool();
  // A pad of -1 wraps in unsigned arithmetic to one less than the row size; a one-pixel grey row
  // then has stride 0.
  const uint32_t srcStride = srcW * bpp + srcPad;
  const uint32_t dstStride = dstW * bpp + dstPad;
  const bool valid = srcPad >= 0 && dstPad >= 0;
  auto fn = colour ? ScalingColorByBand : ScalingGrayByBand;

  // Room for the row after the last band even when the stride is short.
  std::vector<uint8_t> page(static_cast<size_t>(srcStride) * (srcH + 1) + srcW * bpp);
  // Takes everything left, so all other values must be consumed before it.
  const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
  for (size_t i = 0; i < page.size() && !bytes.empty(); ++i) page[i] = bytes[i % bytes.size()];

  uint32_t srcY = 0, dstY = 0;
  for (uint32_t b = 0; b < bands; ++b) {
    // The last band takes the remainder: 10 rows in 4 bands give 2, 2, 2 and 4, while 3 rows in 4
    // bands give 0, 0, 0 and 3. Empty bands must be refused.
    const uint32_t rows = b + 1 == bands ? srcH - srcY : srcH / bands;
    const uint32_t outRows = b + 1 == bands ? dstH - dstY : dstH / bands;
    std::vector<uint8_t> src(static_cast<size_t>(srcStride) * rows);
    std::copy_n(page.data() + static_cast<size_t>(srcY) * srcStride, src.size(), src.data());
    std::vector<uint8_t> following;
    if (b + 1 < bands || lastHasFollowing) {
      const uint8_t* next = page.data() + static_cast<size_t>(srcY + rows) * srcStride;
      // Exactly one row of pixels without padding, which is all the function may read from the
      // adjoining row.
      following.assign(next, next + srcW * bpp);
    }
    std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * outRows, kSentinel);
    const int32_t result = fn(src.empty() ? nullptr : src.data(), dst.empty() ? nullptr : dst.data(), srcStride, srcW,
                              rows, dstStride, dstW, outRows, 1, following.empty() ? nullptr : following.data());
    Check(result == ((valid && rows > 0 && outRows > 0) ? 1 : 0));
    if (result == 1) {
      // On success only the padding after each row is checked; on refusal the whole buffer must be
      // untouched.
      for (uint32_t y = 0; y < outRows; ++y)
        for (uint32_t i = dstW * bpp; i < dstStride; ++i)
          Check(dst[static_cast<size_t>(y) * dstStride + i] == kSentinel);
    } else {
      for (uint8_t v : dst) Check(v == kSentinel);
    }
    srcY += rows;
    dstY += outRows;
  }
  // The whole-image function is run only with valid strides, so it must always succeed here.
  if (!colour && valid) {
    std::vector<uint8_t> src(page.begin(), page.begin() + static_cast<size_t>(srcStride) * srcH);
    std::vector<uint8_t> dst(static_cast<size_t>(dstStride) * dstH);
    Check(ScalingGray(src.data(), dst.data(), srcStride, srcW, srcH, srcH, dstStride, dstW, dstH, 1, 4, 0) == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Set anew for each input, so the choice does not carry over from the previous one.
  quenpix::internal::UseBaselinePassesOnly(in.ConsumeBool());
  FuzzGeometry(in);
  FuzzScaling(in);
  return 0;
}
