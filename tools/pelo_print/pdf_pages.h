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

// Page `index` (from 0) drawn onto a white raster of `size`: 8-bit RGB with
// rows padded to bytes_per_row(). An invalid image when poppler fails.
poppler::image RenderPdfPage(const poppler::document& document, int index, int dpi, RasterSize size);

// The rows of a rendered page, top first, unpadded.
class RenderedRows : public driver::RowSource {
 public:
  explicit RenderedRows(const poppler::image& image) : image_(image) {}
  bool ReadRows(uint8_t* rows, int32_t count) override;

 private:
  const poppler::image& image_;
  int32_t next_ = 0;
};

}  // namespace q455::pelo_print
