// CUPS raster streams made in memory for the tests: version 3 (sync
// "RaS3", uncompressed), whose layout is the sync word and then, per page,
// the page header as libcupsimage's structure in this machine's byte order
// followed by the page's bytes, so any header, even one libcupsimage would
// refuse to write, can be made.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace q455::driver::cups::testing {

// A header of an 8-bit chunky page of `width` x `height` pixels of the
// paper `pointsWide` x `pointsHigh`.
inline cups_page_header2_t PageHeader(unsigned width, unsigned height, unsigned pointsWide, unsigned pointsHigh,
                                      unsigned dpi = 300, cups_cspace_t space = CUPS_CSPACE_RGB) {
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  h.HWResolution[0] = h.HWResolution[1] = dpi;
  h.PageSize[0] = pointsWide;
  h.PageSize[1] = pointsHigh;
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsColorSpace = space;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsBitsPerColor = 8;
  const bool grey = space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW || space == CUPS_CSPACE_K;
  h.cupsBitsPerPixel = grey ? 8 : 24;
  h.cupsBytesPerLine = width * (grey ? 1 : 3);
  h.NumCopies = 1;
  return h;
}

// A6 at 300 dpi: floor(297 x 300 / 72) x floor(420 x 300 / 72).
inline cups_page_header2_t A6Header(cups_cspace_t space = CUPS_CSPACE_RGB) {
  return PageHeader(1237, 1750, 297, 420, 300, space);
}

// Pages the printer refuses: 16 bits per colour, and CMYK.
inline cups_page_header2_t SixteenBitA6Header() {
  auto h = A6Header();
  h.cupsBitsPerColor = 16;
  h.cupsBitsPerPixel = 48;
  h.cupsBytesPerLine = h.cupsWidth * 6;
  return h;
}
inline cups_page_header2_t CmykA6Header() {
  auto h = A6Header();
  h.cupsColorSpace = CUPS_CSPACE_CMYK;
  h.cupsBitsPerPixel = 32;
  h.cupsBytesPerLine = h.cupsWidth * 4;
  return h;
}

class RasterBytes {
 public:
  RasterBytes() {
    const uint32_t sync = CUPS_RASTER_SYNC;
    Append(&sync, sizeof sync);
  }
  // A white page (255 in every byte) with a black square of `side` pixels
  // at (x, y) when side > 0.
  RasterBytes& Page(const cups_page_header2_t& h, unsigned x = 0, unsigned y = 0, unsigned side = 0) {
    Append(&h, sizeof h);
    const size_t start = bytes.size();
    const size_t size = static_cast<size_t>(h.cupsBytesPerLine) * h.cupsHeight;
    bytes.resize(start + size, 255);
    const unsigned bpp = h.cupsWidth ? h.cupsBytesPerLine / h.cupsWidth : 0;
    for (unsigned row = y; row < y + side && row < h.cupsHeight; ++row) {
      std::memset(bytes.data() + start + static_cast<size_t>(row) * h.cupsBytesPerLine + x * bpp, 0, side * bpp);
    }
    return *this;
  }
  RasterBytes& Cut(size_t count) {
    bytes.resize(bytes.size() - count);
    return *this;
  }
  std::vector<uint8_t> bytes;

 private:
  void Append(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

}  // namespace q455::driver::cups::testing
