#include <algorithm>

#include "dib.h"

namespace fotoquill {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// PCX run-length coding of one plane of a row: a byte 0xC0 | n (n up to 63)
// repeats the next byte n times; a single byte below 0xC0 stands for itself.
// Runs end at each plane so that every reader decodes them alike.
void PutRle(std::vector<uint8_t>& out, const uint8_t* plane, size_t count) {
  size_t x = 0;
  while (x < count) {
    size_t run = 1;
    while (x + run < count && run < 63 && plane[x + run] == plane[x]) ++run;
    if (run > 1 || plane[x] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(plane[x]);
    x += run;
  }
}

}  // namespace

// ZSoft PCX version 5, run-length coded, rows top first, with the resolution
// in dots per inch. A black-and-white image is 1 bit in 1 plane with 0 black
// (bits of a white-then-black palette are inverted); other 1- and 8-bit
// images and 16-bit grey are 8 bits in 1 plane with the 256-colour palette
// at the end; 24 and 48 bits are 8 bits in 3 planes (red, green, blue).
std::vector<uint8_t> EncodePcx(const DibView& dib) {
  const int inversion = dib.BlackWhiteInversion();
  const bool bilevel = inversion >= 0;
  const bool colour = dib.bitCount == 24 || dib.bitCount == 48;
  const int planes = colour ? 3 : 1;
  const size_t width = static_cast<size_t>(dib.width);
  const size_t used = bilevel ? (width + 7) / 8 : width;
  const size_t bytesPerLine = (used + 1) / 2 * 2;  // even, as readers require
  const int dpi = DotsPerInch(dib.xPelsPerMeter);
  const int vdpi = DotsPerInch(dib.yPelsPerMeter);

  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;  // ZSoft
  out[1] = 5;     // version 3.0 and later, with a 256-colour palette when 8 bits
  out[2] = 1;     // run-length coded
  out[3] = bilevel ? 1 : 8;
  Put16(out, 8, static_cast<uint32_t>(dib.width - 1));    // xmax (xmin, ymin 0)
  Put16(out, 10, static_cast<uint32_t>(dib.height - 1));  // ymax
  Put16(out, 12, static_cast<uint32_t>(dpi));
  Put16(out, 14, static_cast<uint32_t>(vdpi));
  if (bilevel) {
    // Entries 0 and 1 of the 16-colour header palette: black, white.
    out[19] = out[20] = out[21] = 0xFF;
  }
  out[65] = static_cast<uint8_t>(planes);
  Put16(out, 66, static_cast<uint32_t>(bytesPerLine));
  Put16(out, 68, dib.Grey() ? 2 : 1);  // palette information: grey or colour

  std::vector<uint8_t> line(bytesPerLine * planes, 0);
  std::vector<uint8_t> rgb(colour ? width * 3 : 0);
  for (int32_t y = 0; y < dib.height; ++y) {
    const uint8_t* row = dib.Row(y);
    if (bilevel) {
      for (size_t i = 0; i < used; ++i) line[i] = inversion ? static_cast<uint8_t>(~row[i]) : row[i];
      if (width % 8 != 0) line[used - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    } else if (colour) {
      dib.RgbRow(y, rgb.data());
      for (size_t x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) line[c * bytesPerLine + x] = rgb[3 * x + c];
      }
    } else if (dib.bitCount == 16) {
      dib.GreyRow(y, line.data());
    } else {
      for (size_t x = 0; x < width; ++x) line[x] = dib.Index(row, static_cast<int32_t>(x));
    }
    for (int p = 0; p < planes; ++p) PutRle(out, line.data() + p * bytesPerLine, bytesPerLine);
  }
  if (!bilevel && !colour) {
    out.push_back(0x0C);  // the 256-colour palette follows
    for (int i = 0; i < 256; ++i) {
      if (dib.bitCount == 16) {
        out.insert(out.end(), 3, static_cast<uint8_t>(i));
      } else {
        const Rgb c = static_cast<size_t>(i) < dib.palette.size() ? dib.palette[i] : Rgb{};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
      }
    }
  }
  return out;
}

}  // namespace fotoquill
