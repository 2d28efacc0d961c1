// Writes the fuzz target's seeds: small CUPS raster streams, compressed by
// libcupsimage, each with the options byte the fuzz target reads first.
//   make-cups-raster-seeds DIR
#include <cups/raster.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds five small raster streams in memory and saves each under the given directory. Header
// describes a page, and Write has libcupsimage encode the pages through Append into a vector that
// already holds the options byte. The file is opened once all pages are encoded, so an encoding
// failure leaves an existing seed untouched. A failed seed does not stop the others, but it makes
// the exit status 1.
ssize_t Append(void* context, unsigned char* buffer, size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  out->insert(out->end(), buffer, buffer + length);
  return static_cast<ssize_t>(length);
}

cups_page_header2_t Header(unsigned w, unsigned h, unsigned pw, unsigned ph, cups_cspace_t space) {
  cups_page_header2_t hd;
  // Zeroing leaves the imaging boxes empty unless the caller fills them, as main does for one
  // page.
  std::memset(&hd, 0, sizeof hd);
  hd.HWResolution[0] = hd.HWResolution[1] = 300;
  hd.PageSize[0] = pw;
  hd.PageSize[1] = ph;
  hd.cupsWidth = w;
  hd.cupsHeight = h;
  hd.cupsColorSpace = space;
  hd.cupsBitsPerColor = 8;
  const bool grey = space == CUPS_CSPACE_W;
  hd.cupsBitsPerPixel = grey ? 8 : 24;
  hd.cupsBytesPerLine = w * (grey ? 1 : 3);
  hd.cupsInteger[0] = 1;
  hd.cupsInteger[1] = 1;
  return hd;
}

bool Write(const std::string& path, unsigned char optionsByte, const std::vector<cups_page_header2_t>& pages) {
  std::vector<unsigned char> out{optionsByte};
  cups_raster_t* r = cupsRasterOpenIO(Append, &out, CUPS_RASTER_WRITE_COMPRESSED);
  if (r == nullptr) return false;
  for (const auto& h : pages) {
    cups_page_header2_t copy = h;
    if (!cupsRasterWriteHeader2(r, &copy)) return false;
    std::vector<unsigned char> row(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      // 255 is white in both colour spaces. The square covers columns 120 to 159; dividing line
      // bytes by width gives the pixel size, so in RGB it starts at byte 360.
      std::memset(row.data(), 255, row.size());
      // A dark square and a coloured bar, so pages carry ink.
      if (y >= 100 && y < 140) std::memset(row.data() + 120 * (h.cupsBytesPerLine / h.cupsWidth), 0, 40 * (h.cupsBytesPerLine / h.cupsWidth));
      // Clearing red alone turns the white row cyan.
      if (y == 300 && h.cupsBitsPerPixel == 24) for (unsigned x = 0; x < h.cupsWidth; ++x) row[x * 3] = 0;
      if (cupsRasterWritePixels(r, row.data(), static_cast<unsigned>(row.size())) != row.size()) return false;
    }
  }
  cupsRasterClose(r);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose runs even after a short write, and its result counts because buffered data may fail to
  // reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-cups-raster-seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // A6 whole paper, A6 imageable area (as CUPS sends it with our PPD's
  // margins), grey, landscape, two pages.
  const auto a6 = Header(1237, 1750, 297, 420, CUPS_CSPACE_RGB);
  auto area = Header(1134, 1573, 297, 420, CUPS_CSPACE_RGB);
  // The integer box is the fractional one below, rounded.
  area.ImagingBoundingBox[0] = 14, area.ImagingBoundingBox[1] = 28;
  area.ImagingBoundingBox[2] = 283, area.ImagingBoundingBox[3] = 406;
  area.cupsImagingBBox[0] = 14.17f, area.cupsImagingBBox[1] = 28.35f;
  area.cupsImagingBBox[2] = 282.83f, area.cupsImagingBBox[3] = 405.83f;
  const auto grey = Header(1237, 1750, 297, 420, CUPS_CSPACE_W);
  const auto wide = Header(1750, 1237, 420, 297, CUPS_CSPACE_RGB);
  bool ok = Write(dir + "/a6-rgb.ras", 0, {a6});
  // Write stands left of && so that it runs even when an earlier seed failed. Byte 1 selects the
  // fuzz target's "PagesPerSheet=4".
  ok = Write(dir + "/a6-area-4up.ras", 1, {area}) && ok;
  ok = Write(dir + "/a6-grey-poster.ras", 2, {grey}) && ok;
  ok = Write(dir + "/a6-landscape.ras", 0, {wide}) && ok;
  ok = Write(dir + "/a6-two-pages.ras", 3, {a6, a6}) && ok;
  return ok ? 0 : 1;
}
