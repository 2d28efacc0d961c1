// PDF pages rasterised the way the CUPS chain rasterises them, so that a
// document printed here and through a CUPS queue with our PPD gives the same
// pixels.
//
// cups-filters' pdftoraster draws each page with poppler's Splash renderer
// into an 8-bit RGB bitmap on white paper, with vector and text
// antialiasing on, no font hinting and the default thin-line mode, at the
// page's own origin; the raster page it sends is round(points x dpi / 72)
// pixels each way (the page size over 72, times the resolution, plus a
// half, truncated), cut from the top left of that bitmap. RenderPdfPage
// asks poppler for exactly that.
#pragma once

#include <poppler-document.h>
#include <poppler-image.h>

#include <cstdint>
#include <memory>
#include <string>

#include "driver/document_printer.h"

namespace q455::pelo_print {

// The pixels pdftoraster gives `points` (1/72 inch) at `dpi`.
int32_t RasterPixels(double points, int dpi);

// The raster a page is drawn onto: the paper at the job's resolution, in
// the page's orientation (landscape: the paper's length across).
struct RasterSize {
  int32_t width = 0, height = 0;
};
RasterSize PaperRaster(const driver::PrintOptions& options);

// Opens a PDF for printing. Null, with a one-line reason in *error, when
// poppler cannot read it, it is locked by a password, its owner does not
// allow printing it, or it has no pages.
std::unique_ptr<poppler::document> OpenPdf(const std::string& path, std::string* error);

// Where a page is drawn on the raster, as CUPS's page preparation lays it
// out by default (print-scaling "auto"):
// - A page the paper's size, in the raster's orientation, is drawn at its
//   own origin at the job's resolution (as above).
// - A page whose shape differs from the raster's (a landscape page on
//   portrait paper, a portrait page printed landscape) is turned a quarter
//   clockwise first: the way the printer turns landscape pages, which the
//   PPD declares (LandscapeOrientation Minus90).
// - A page, turned or not, larger than the paper along either side is
//   reduced to fit the printable area, proportions kept, and centred on it.
// - A smaller one keeps its size and is centred on the paper.
// The page's size is its crop box, turned by its own /Rotate.
struct PageFit {
  bool turned = false;
  double dpi = 0;                 // the resolution the page is drawn at
  int32_t x = 0, y = 0;           // its top left corner on the raster
  int32_t width = 0, height = 0;  // its pixels there (within the raster)
};
PageFit FitPdfPage(double widthPoints, double heightPoints, RasterSize raster, const driver::PageGeometry& geometry,
                   int dpi);

// Page `index`'s size in points as it is shown: its crop box, width and
// height swapped when its /Rotate is a quarter turn. 0 x 0 when there is
// no such page.
struct PagePoints {
  double width = 0, height = 0;
};
PagePoints PdfPageSize(const poppler::document& document, int index);

// Page `index` (from 0) drawn as `fit` says: fit.width x fit.height pixels
// of 8-bit RGB on white, rows padded to bytes_per_row(). An invalid image
// when poppler fails.
poppler::image RenderPdfPage(const poppler::document& document, int index, const PageFit& fit);

// The rows of a raster of `size` on which a rendered page lies at (x, y):
// white around it. Top first, unpadded.
class RenderedRows : public driver::RowSource {
 public:
  RenderedRows(const poppler::image& image, RasterSize size, int32_t x, int32_t y)
      : image_(image), size_(size), x_(x), y_(y) {}
  explicit RenderedRows(const poppler::image& image)
      : RenderedRows(image, {image.width(), image.height()}, 0, 0) {}
  bool ReadRows(uint8_t* rows, int32_t count) override;

 private:
  const poppler::image& image_;
  RasterSize size_;
  int32_t x_, y_;
  int32_t next_ = 0;
};

}  // namespace q455::pelo_print
