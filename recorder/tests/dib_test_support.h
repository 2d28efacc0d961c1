// Device-independent bitmaps for recorder tests: a BITMAPINFOHEADER with its
// colour table, and bits whose every pixel is recognisable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "recorder/bytes.h"
#include "recorder/dib_extract.h"

namespace pelo::testing {

struct TestDib {
  std::vector<uint8_t> header;  // 40 bytes, then the colour table
  std::vector<uint8_t> bits;

  TestDib(int32_t width, int32_t height, uint16_t depth, const std::vector<uint8_t>& table = {})
      : header(40 + table.size(), 0) {
    StoreU32(header.data(), 40);
    StoreI32(header.data() + 4, width);
    StoreI32(header.data() + 8, height);
    StoreU16(header.data() + 12, 1);
    StoreU16(header.data() + 14, depth);
    std::copy(table.begin(), table.end(), header.begin() + 40);
    bits.assign(static_cast<size_t>(RowBytes()) * static_cast<size_t>(height < 0 ? -height : height), 0);
  }
  uint32_t RowBytes() const { return ReadDibInfo(header.data()).RowBytes(); }
  uint8_t* Row(int32_t memoryRow) { return bits.data() + static_cast<size_t>(memoryRow) * RowBytes(); }
  Dib dib() const { return {ReadDibInfo(header.data()), bits.data()}; }
};

// A 24-bit DIB whose pixel (x, memory row r) is (b, g, r) = (x, r, 0x80 + x + r),
// so every byte read shows where it came from.
inline TestDib NumberedColourDib(int32_t width, int32_t height) {
  TestDib d(width, height, 24);
  const int32_t rows = height < 0 ? -height : height;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = d.Row(r) + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(r);
      p[2] = static_cast<uint8_t>(0x80 + x + r);
    }
  }
  return d;
}

// The 3 bytes NumberedColourDib holds at (x, r).
inline std::vector<uint8_t> Numbered(int32_t x, int32_t r) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(r), static_cast<uint8_t>(0x80 + x + r)};
}

// An 8-bit DIB whose palette is a grey ramp (entry i = i, i, i) and whose
// pixel (x, r) holds index 16 r + x.
inline TestDib GreyRampDib(int32_t width, int32_t height) {
  std::vector<uint8_t> table;
  for (int i = 0; i < 256; ++i) table.insert(table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  TestDib d(width, height, 8, table);
  for (int32_t r = 0; r < height; ++r)
    for (int32_t x = 0; x < width; ++x) d.Row(r)[x] = static_cast<uint8_t>(16 * r + x);
  return d;
}

// A bitmap whose quarters show where its corners land: top-left light
// (200), top-right grey (100), the bottom half black; as a palette DIB or
// in 24 bits.
inline TestDib QuarteredDib(int32_t width, int32_t height, uint16_t depth) {
  std::vector<uint8_t> table;
  if (depth == 8) {
    table.assign(256 * 4, 0);
    table[4] = table[5] = table[6] = 200;
    table[8] = table[9] = table[10] = 100;
  }
  TestDib dib(width, height, depth, table);
  for (int r = height / 2; r < height; ++r) {  // the upper memory rows are the top half
    for (int x = 0; x < width; ++x) {
      const uint8_t v = x < width / 2 ? 200 : 100;
      if (depth == 8) {
        dib.Row(r)[x] = x < width / 2 ? 1 : 2;
      } else {
        std::fill_n(dib.Row(r) + 3 * x, 3, v);
      }
    }
  }
  return dib;
}

}  // namespace pelo::testing
