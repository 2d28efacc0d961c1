#include <algorithm>
#include <cstring>

#include "dib.h"

namespace fotoquill {
namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Run-length packets of one row of `count` pixels of `size` bytes each: a
// run packet (0x80 | n - 1, one pixel) for every 2 to 128 equal pixels, raw
// packets (n - 1, n pixels) for what lies between. Packets never cross rows,
// as TGA 2.0 asks.
void PutRleRow(std::vector<uint8_t>& out, const uint8_t* row, size_t count, size_t size) {
  auto same = [&](size_t a, size_t b) { return std::memcmp(row + a * size, row + b * size, size) == 0; };
  size_t x = 0;
  while (x < count) {
    size_t run = 1;
    while (x + run < count && run < 128 && same(x, x + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), row + x * size, row + (x + 1) * size);
      x += run;
      continue;
    }
    size_t raw = 1;
    while (x + raw < count && raw < 128 && !(x + raw + 1 < count && same(x + raw, x + raw + 1))) ++raw;
    out.push_back(static_cast<uint8_t>(raw - 1));
    out.insert(out.end(), row + x * size, row + (x + raw) * size);
    x += raw;
  }
}

}  // namespace

// Run-length encoded TGA, rows bottom first (origin lower left): grey
// images (grey palettes, 16-bit grey) as 8-bit grey (type 11), other
// palettes as 8-bit colour-mapped with a 24-bit map (type 9), 24 and 48 bits
// as 24-bit blue, green, red (type 10). TGA keeps no resolution. The 26-byte
// TGA 2.0 footer without extension areas closes the file.
std::vector<uint8_t> EncodeTga(const DibView& dib) {
  const bool mapped = (dib.bitCount == 1 || dib.bitCount == 8) && !dib.Grey();
  const bool grey = dib.Grey();
  const size_t pixelSize = grey || mapped ? 1 : 3;
  std::vector<uint8_t> out;
  out.push_back(0);                            // no image ID
  out.push_back(mapped ? 1 : 0);               // colour map type
  out.push_back(mapped ? 9 : grey ? 11 : 10);  // image type
  Put16(out, 0);                               // first map entry
  Put16(out, mapped ? static_cast<uint32_t>(dib.palette.size()) : 0);
  out.push_back(mapped ? 24 : 0);  // map entry bits
  Put16(out, 0);                   // x origin
  Put16(out, 0);                   // y origin
  Put16(out, static_cast<uint32_t>(dib.width));
  Put16(out, static_cast<uint32_t>(dib.height));
  out.push_back(static_cast<uint8_t>(pixelSize * 8));
  out.push_back(0);  // no alpha, bottom-up
  if (mapped) {
    for (const Rgb& c : dib.palette) {
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
  }
  std::vector<uint8_t> row(static_cast<size_t>(dib.width) * pixelSize);
  for (int32_t y = dib.height - 1; y >= 0; --y) {
    if (grey) {
      dib.GreyRow(y, row.data());
    } else if (mapped) {
      const uint8_t* in = dib.Row(y);
      for (int32_t x = 0; x < dib.width; ++x) row[x] = dib.Index(in, x);
    } else {
      dib.RgbRow(y, row.data());
      for (size_t i = 0; i < row.size(); i += 3) std::swap(row[i], row[i + 2]);
    }
    PutRleRow(out, row.data(), static_cast<size_t>(dib.width), pixelSize);
  }
  static const char kFooter[] = "TRUEVISION-XFILE.";  // with its NUL: 18 bytes
  out.insert(out.end(), 8, 0);                        // extension and developer area offsets
  out.insert(out.end(), kFooter, kFooter + sizeof kFooter);
  return out;
}

}  // namespace fotoquill
