#include "tools/pelo_print/pdf_pages.h"

#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstring>

namespace q455::pelo_print {

int32_t RasterPixels(double points, int dpi) { return static_cast<int32_t>(points / 72.0 * dpi + 0.5); }

RasterSize PaperRaster(const driver::PrintOptions& options) {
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

poppler::image RenderPdfPage(const poppler::document& document, int index, int dpi, RasterSize size) {
  std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return {};
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_rgb24);
  renderer.set_paper_color(0xffffffff);
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  renderer.set_line_mode(poppler::page_renderer::line_default);
  return renderer.render_page(page.get(), dpi, dpi, 0, 0, size.width, size.height, poppler::rotate_0);
}

bool RenderedRows::ReadRows(uint8_t* rows, int32_t count) {
  if (!image_.is_valid() || image_.format() != poppler::image::format_rgb24) return false;
  if (count < 0 || count > image_.height() - next_) return false;
  const size_t rowBytes = static_cast<size_t>(image_.width()) * 3;
  for (int32_t i = 0; i < count; ++i, ++next_) {
    std::memcpy(rows + rowBytes * i, image_.const_data() + static_cast<size_t>(image_.bytes_per_row()) * next_,
                rowBytes);
  }
  return true;
}

}  // namespace q455::pelo_print
