/*
 * Checks a raw bitmap header, colour table and pixel block once, and hands the writers a DibView
 * that reads rows as grey or RGB. The row readers test nothing themselves: they rely on ReadDib
 * having limited the depths, computed the stride, compared it with the bits given and filled the
 * palette to its full size. The view copies the palette but only points at the pixels, so the
 * caller's bits must outlive it. Finished files go to disk through WriteWholeFile, which knows
 * nothing of bitmaps.
 */
#include "dib.h"

#include <cstdio>

namespace fotoquill {
namespace {

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would not
// fit a signed int. Reading by bytes also works at any alignment.
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr size_t kHeaderSize = 40;
// Larger sides are refused: no format here holds more than 65535, and it
// keeps every size computation far from overflow.
constexpr int32_t kMaxSide = 65535;

}  // namespace

bool DibView::Grey() const {
  if (bitCount == 16) return true;
  if (bitCount != 8 && bitCount != 1) return false;
  // Every entry counts, even one no pixel uses; the black padding after a short table is grey and
  // changes nothing.
  for (const Rgb& c : palette) {
    if (c.r != c.g || c.g != c.b) return false;
  }
  return true;
}

int DibView::BlackWhiteInversion() const {
  if (bitCount != 1 || palette.size() < 2) return -1;
  // The match is exact: a white of 254 makes the result -1.
  auto is = [](const Rgb& c, uint8_t v) { return c.r == v && c.g == v && c.b == v; };
  if (is(palette[0], 0) && is(palette[1], 255)) return 0;
  if (is(palette[0], 255) && is(palette[1], 0)) return 1;
  return -1;
}

void DibView::GreyRow(int32_t y, uint8_t* out) const {
  const uint8_t* row = Row(y);
  if (bitCount == 16) {
    for (int32_t x = 0; x < width; ++x) out[x] = row[2 * x + 1];
  } else {
    // Red alone is enough, because Grey() requires all three components to be equal.
    for (int32_t x = 0; x < width; ++x) out[x] = palette[Index(row, x)].r;
  }
}

void DibView::RgbRow(int32_t y, uint8_t* out) const {
  const uint8_t* row = Row(y);
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* p = out + 3 * static_cast<size_t>(x);
    switch (bitCount) {
      case 1:
      case 8: {
        const Rgb& c = palette[Index(row, x)];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
        break;
      }
      case 16:
        p[0] = p[1] = p[2] = row[2 * x + 1];
        break;
      case 24:
        p[0] = row[3 * x + 2], p[1] = row[3 * x + 1], p[2] = row[3 * x];
        break;
      default:  // 48: blue, green, red, each a little-endian pair
        // The odd offsets are the high bytes of the three pairs.
        p[0] = row[6 * x + 5], p[1] = row[6 * x + 3], p[2] = row[6 * x + 1];
        break;
    }
  }
}

// The product is taken in 64 bits, as a large resolution times 254 overflows 32. For example,
// 11811 per metre gives (2999994 + 5000) / 10000 = 300.
int DotsPerInch(int32_t pelsPerMeter) {
  if (pelsPerMeter <= 0) return 0;
  // 0.0254 m per inch, rounded to the nearest whole dot.
  const int64_t dpi = (static_cast<int64_t>(pelsPerMeter) * 254 + 5000) / 10000;
  return dpi > 65535 ? 0 : static_cast<int>(dpi);
}

std::optional<DibView> ReadDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
                               std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<DibView> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (info == nullptr || infoSize < kHeaderSize) return fail("no bitmap header");
  const uint32_t headerSize = U32(info);
  // Longer headers are accepted: only the first 40 bytes are read, and headerSize then locates the
  // colour table.
  if (headerSize < kHeaderSize || headerSize > infoSize) return fail("bad bitmap header size");
  DibView dib;
  dib.width = static_cast<int32_t>(U32(info + 4));
  const int32_t height = static_cast<int32_t>(U32(info + 8));
  dib.bitCount = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  dib.xPelsPerMeter = static_cast<int32_t>(U32(info + 24));
  dib.yPelsPerMeter = static_cast<int32_t>(U32(info + 28));
  const uint32_t colorsUsed = U32(info + 32);
  if (compression != 0) return fail("compressed bitmaps are not supported");
  if (dib.bitCount != 1 && dib.bitCount != 8 && dib.bitCount != 16 && dib.bitCount != 24 && dib.bitCount != 48) {
    return fail("unsupported bits per pixel");
  }
  // INT32_MIN must be refused before the negation below, which would overflow on it.
  if (dib.width <= 0 || height == 0 || height == INT32_MIN || dib.width > kMaxSide) return fail("bad image size");
  dib.topDown = height < 0;
  dib.height = height < 0 ? -height : height;
  if (dib.height > kMaxSide) return fail("bad image size");
  // Rows are rounded up to whole 32-bit words: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32
  // bytes.
  dib.stride = (static_cast<size_t>(dib.width) * static_cast<size_t>(dib.bitCount) + 31) / 32 * 4;
  // Dividing avoids a product that could overflow; the stride is at least 4, because the width is
  // positive.
  if (bits == nullptr || bitsSize / dib.stride < static_cast<size_t>(dib.height))
    return fail("image bits are truncated");
  dib.bits = bits;
  if (dib.bitCount <= 8) {
    const size_t maxColors = size_t{1} << dib.bitCount;
    // A count of zero means the full table, 2 or 256 entries.
    const size_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
    if (colors > maxColors) return fail("bad colour count");
    if (headerSize + colors * 4 > infoSize) return fail("colour table beyond the information block");
    for (size_t i = 0; i < colors; ++i) {
      const uint8_t* q = info + headerSize + i * 4;
      // Table entries are stored blue, green, red and an unused byte.
      dib.palette.push_back({q[2], q[1], q[0]});
    }
    // Indices beyond a short table read as black, as Windows shows them.
    dib.palette.resize(maxColors);
  }
  return dib;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered data, so a full disk may show only here.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

}  // namespace fotoquill
