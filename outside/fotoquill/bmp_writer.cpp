#include <algorithm>

#include "dib.h"

namespace fotoquill {
namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// BMP holds 1, 8 and 24 bits as they are. 16-bit grey becomes 8-bit grey and
// 48-bit colour 24-bit colour (the high byte of each sample), since BMP's
// own 16- and 48-bit forms mean other things or nothing to the usual readers.
std::vector<uint8_t> EncodeBmp(const DibView& dib) {
  const int outBits = dib.bitCount == 16 ? 8 : dib.bitCount == 48 ? 24 : dib.bitCount;
  const size_t outStride = (static_cast<size_t>(dib.width) * outBits + 31) / 32 * 4;
  const uint32_t colors = outBits <= 8 ? (1u << outBits) : 0;
  const uint32_t offset = 14 + 40 + colors * 4;
  const size_t imageSize = outStride * static_cast<size_t>(dib.height);
  std::vector<uint8_t> out;
  out.reserve(offset + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(offset + imageSize));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(dib.width));
  Put32(out, static_cast<uint32_t>(dib.height));  // stored bottom-up
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(outBits));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(imageSize));
  Put32(out, static_cast<uint32_t>(dib.xPelsPerMeter));
  Put32(out, static_cast<uint32_t>(dib.yPelsPerMeter));
  Put32(out, colors);
  Put32(out, 0);
  for (uint32_t i = 0; i < colors; ++i) {
    const Rgb c = dib.bitCount == 16 ? Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)}
                                     : dib.palette[i];
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int32_t y = dib.height - 1; y >= 0; --y) {
    const uint8_t* row = dib.Row(y);
    const size_t start = out.size();
    out.resize(start + outStride, 0);
    uint8_t* to = out.data() + start;
    if (dib.bitCount == 16 || dib.bitCount == 48) {
      // Little-endian samples: the high byte is the second of each pair.
      const size_t samples = static_cast<size_t>(dib.width) * (dib.bitCount / 16);
      for (size_t i = 0; i < samples; ++i) to[i] = row[2 * i + 1];
    } else {
      std::copy(row, row + dib.stride, to);
    }
  }
  return out;
}

}  // namespace fotoquill
