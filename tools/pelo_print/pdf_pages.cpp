/*
 * Turns a PDF page into rows of 8-bit RGB covering the whole sheet. OpenPdf turns away documents
 * that cannot be printed; then, for each page, PdfPageSize measures it, FitPdfPage settles turn,
 * size, position and resolution against the raster from PaperRaster, RenderPdfPage draws it, and
 * RenderedRows adds the white around it. The drawing and the rows must use the same PageFit, as
 * the image's size and its offset both come from it. A page that cannot be measured travels on as
 * zero sizes and ends as an invalid image.
 */
#include "tools/pelo_print/pdf_pages.h"

#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace q455::pelo_print {

int32_t RasterPixels(double points, int dpi) { return static_cast<int32_t>(points / 72.0 * dpi + 0.5); }

RasterSize PaperRaster(const driver::PrintOptions& options) {
  // Without a paper the raster is 0 x 0, for which FitPdfPage returns an empty fit.
  if (options.paper == nullptr) return {};
  const int32_t w = RasterPixels(options.paper->widthPoints, options.resolution);
  const int32_t l = RasterPixels(options.paper->lengthPoints, options.resolution);
  return options.landscape ? RasterSize{l, w} : RasterSize{w, l};
}

std::unique_ptr<poppler::document> OpenPdf(const std::string& path, std::string* error) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document) {
    *error = "not a PDF poppler can read";
    return nullptr;
  }
  // Asked first, so a file that needs a password gets this reason and not one from the checks
  // below.
  if (document->is_locked()) {
    *error = "the PDF is locked by a password";
    return nullptr;
  }
  // As CUPS's page preparation, which refuses such a file ("Not allowed to
  // print").
  if (!document->has_permission(poppler::perm_print)) {
    *error = "the PDF's owner does not allow printing it";
    return nullptr;
  }
  if (document->pages() <= 0) {
    *error = "the PDF has no pages";
    return nullptr;
  }
  return document;
}

PageFit FitPdfPage(double widthPoints, double heightPoints, RasterSize raster, const driver::PageGeometry& g,
                   int dpi) {
  PageFit fit;
  fit.dpi = dpi;
  // Written as a negated "greater than" so that NaN sizes are refused too. The fit returned has
  // zero width and height, which RenderPdfPage answers with an invalid image.
  if (!(widthPoints > 0 && heightPoints > 0) || raster.width <= 0 || raster.height <= 0) return fit;
  double w = widthPoints, h = heightPoints;
  // A square page is never turned.
  fit.turned = (w > h) != (raster.width > raster.height) && w != h;
  // From here on w and h are the page as it lies on the raster: 792 x 612 on a 2550 x 3300 raster
  // becomes 612 x 792.
  if (fit.turned) std::swap(w, h);
  const int32_t pw = RasterPixels(w, dpi), ph = RasterPixels(h, dpi);
  // Compared in whole pixels, so differences in points that round away still count as the paper's
  // size.
  if (pw == raster.width && ph == raster.height) {
    fit.width = pw, fit.height = ph;
    return fit;
  }
  if (pw <= raster.width && ph <= raster.height) {
    fit.width = pw, fit.height = ph;
    // An odd spare pixel falls to the right or bottom.
    fit.x = (raster.width - pw) / 2, fit.y = (raster.height - ph) / 2;
    return fit;
  }
  // Reduced to the printable area: the side that fills it, the other by
  // proportion; the resolution is the filling side's.
  const int64_t aw = std::max(1, g.printableWidth), ah = std::max(1, g.printableHeight);
  // Compares w/h with aw/ah without dividing. A 1224 x 1584 page on a 2400 x 3200 area fills the
  // width: height 3105, dpi about 141.2.
  if (w * static_cast<double>(ah) >= h * static_cast<double>(aw)) {
    fit.width = static_cast<int32_t>(aw);
    // At least one pixel, since a very thin page would otherwise shrink to nothing and be refused
    // when drawn.
    fit.height = std::max<int32_t>(1, static_cast<int32_t>(h * static_cast<double>(aw) / w));
    fit.dpi = static_cast<double>(aw) * 72.0 / w;
  } else {
    fit.height = static_cast<int32_t>(ah);
    fit.width = std::max<int32_t>(1, static_cast<int32_t>(w * static_cast<double>(ah) / h));
    fit.dpi = static_cast<double>(ah) * 72.0 / h;
  }
  fit.x = g.marginLeft + static_cast<int32_t>((aw - fit.width) / 2);
  fit.y = g.marginTop + static_cast<int32_t>((ah - fit.height) / 2);
  return fit;
}

PagePoints PdfPageSize(const poppler::document& document, int index) {
  std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return {};
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  const auto o = page->orientation();
  if (o == poppler::page::landscape || o == poppler::page::seascape) return {box.height(), box.width()};
  return {box.width(), box.height()};
}

poppler::image RenderPdfPage(const poppler::document& document, int index, const PageFit& fit) {
  std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page || fit.width <= 0 || fit.height <= 0) return {};
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_rgb24);
  renderer.set_paper_color(0xffffffff);
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  renderer.set_line_mode(poppler::page_renderer::line_default);
  // The page's own rotation is already in the measured size, so only the extra quarter turn is
  // passed.
  return renderer.render_page(page.get(), fit.dpi, fit.dpi, 0, 0, fit.width, fit.height,
                              fit.turned ? poppler::rotate_90 : poppler::rotate_0);
}

bool RenderedRows::ReadRows(uint8_t* rows, int32_t count) {
  if (!image_.is_valid() || image_.format() != poppler::image::format_rgb24) return false;
  // Refused before anything is written or next_ moves.
  if (count < 0 || count > size_.height - next_) return false;
  const size_t rowBytes = static_cast<size_t>(size_.width) * 3;
  // The part of the image inside the raster.
  const int32_t x0 = std::clamp(x_, 0, size_.width), x1 = std::clamp(x_ + image_.width(), 0, size_.width);
  for (int32_t i = 0; i < count; ++i, ++next_) {
    uint8_t* out = rows + rowBytes * static_cast<size_t>(i);
    const int32_t y = next_ - y_;
    // Rows above or below the image, or an image wholly beside the raster, give plain white.
    if (y < 0 || y >= image_.height() || x1 <= x0) {
      std::memset(out, 0xFF, rowBytes);
      continue;
    }
    std::memset(out, 0xFF, static_cast<size_t>(x0) * 3);
    // The source offset skips columns left of the raster: with x_ at -2, x0 is 0 and copying
    // starts at the image's third pixel.
    std::memcpy(out + static_cast<size_t>(x0) * 3,
                image_.const_data() + static_cast<size_t>(image_.bytes_per_row()) * y +
                    static_cast<size_t>(x0 - x_) * 3,
                static_cast<size_t>(x1 - x0) * 3);
    std::memset(out + static_cast<size_t>(x1) * 3, 0xFF, static_cast<size_t>(size_.width - x1) * 3);
  }
  return true;
}

}  // namespace q455::pelo_print
