/*
 * Turns a CUPS raster stream into one printed document. The stream is opened over a byte-counting
 * callback; for each page the header is checked and converted to a format, and a row source then
 * feeds the pixels, laid out on the whole paper, to a DocumentPrinter that is created at page 1.
 * Headers and rows come from one forward-only stream, so a page must be consumed to its last row
 * before the next header is read. Errors return at once as a line of text, and Finish is called
 * only after the stream has ended at a page boundary.
 */
#include "driver/cups/raster_job.h"

#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <algorithm>
#include <cstring>
#include <strings.h>

namespace q455::driver::cups {
namespace {

// Tolerance in points, for matching a page's sides to a paper and for the top edge of the
// imageable area. A side 1.5 points off still matches; one 2.5 points off does not.
constexpr double kPaperSlackPoints = 2.0;

// Counts what the reader delivered, so that the end of the stream can be
// told from a page header that came short or malformed: libcupsimage
// answers both with "no more pages".
struct CountingReader {
  cups_raster_iocb_t read;
  void* context;
  uint64_t delivered = 0;
  // Set on a negative read and never cleared, so it can still be asked after libcupsimage has
  // reduced the failure to "no more pages".
  bool failed = false;
};

// Passes the callback's result through unchanged. The sign is tested before the cast, since -1 as
// an unsigned count would ruin the total; a 0 at the end of input adds nothing.
ssize_t CountingRead(void* context, unsigned char* buffer, size_t length) {
  auto* reader = static_cast<CountingReader*>(context);
  const ssize_t n = reader->read(reader->context, buffer, length);
  if (n < 0) {
    reader->failed = true;
  } else {
    reader->delivered += static_cast<uint64_t>(n);
  }
  return n;
}

struct RasterClose {
  void operator()(cups_raster_t* r) const { cupsRasterClose(r); }
};

// The raster's rows as rows of the whole paper: the raster's pixels at
// their place, white (255) around them, and what reaches past the paper
// cut. Every raster row is read, so the stream stays at the next page.
class PaperRows final : public RowSource {
 public:
  // The raster is borrowed and must outlive this object. bpp_ is declared before row_ and so is
  // initialised first, which the size of row_ depends on.
  PaperRows(cups_raster_t* raster, const RasterPageFormat& f, int32_t paperWidth, int32_t paperHeight)
      : raster_(raster), f_(f), paperWidth_(paperWidth), paperHeight_(paperHeight),
        bpp_(f.image.format == PixelFormat::kRgb24 ? 3 : 1),
        row_(static_cast<size_t>(f.image.width) * bpp_) {}

  // May be called for successive bands of a page: y_ carries the paper row over from one call to
  // the next. False means the raster ended early.
  bool ReadRows(uint8_t* rows, int32_t count) override {
    const size_t paperRow = static_cast<size_t>(paperWidth_) * bpp_;
    // Cuts what reaches past the right edge: 1200 pixels at left 50 on paper 1240 wide copy
    // min(1200, 1190) = 1190. The max keeps a negative width from becoming a huge size_t.
    const int32_t copyWidth = std::max(0, std::min(f_.image.width, paperWidth_ - f_.left));
    for (int32_t i = 0; i < count; ++i, ++y_) {
      uint8_t* out = rows + static_cast<size_t>(i) * paperRow;
      // Whitening comes before the range test, so rows above and below the raster are complete
      // when the loop skips them, and the side margins need no code of their own.
      std::memset(out, 255, paperRow);
      // With top 50, paper rows 0 to 49 stay white and row 50 takes the first raster row. The
      // index only decides whether to read; the stream itself supplies rows in order.
      const int32_t rasterRow = y_ - f_.top;
      if (rasterRow < 0 || rasterRow >= f_.image.height) continue;
      if (!ReadRasterRow()) return false;
      std::memcpy(out + static_cast<size_t>(f_.left) * bpp_, row_.data(), static_cast<size_t>(copyWidth) * bpp_);
    }
    return true;
  }

  // Reads what the paper did not take (raster rows below its end).
  bool Drain() {
    // Also finds a stream that breaks off in rows the paper has no room for, which ReadRows would
    // never reach.
    while (read_ < f_.image.height) {
      if (!ReadRasterRow()) return false;
    }
    return true;
  }
  // Lets the caller tell a stream that ended early from a failure of the printer, since both make
  // PrintPage return false.
  bool truncated() const { return truncated_; }
  int32_t paperHeight() const { return paperHeight_; }

 private:
  bool ReadRasterRow() {
    // Asks for exactly one line; CheckPageHeader has ensured that bytes per line equal width times
    // bytes per pixel. Anything shorter counts as truncation.
    if (cupsRasterReadPixels(raster_, row_.data(), static_cast<unsigned>(row_.size())) != row_.size()) {
      truncated_ = true;
      return false;
    }
    ++read_;
    return true;
  }

  cups_raster_t* raster_;
  RasterPageFormat f_;
  int32_t paperWidth_, paperHeight_;
  int bpp_;
  std::vector<uint8_t> row_;
  // y_ counts paper rows handed out, read_ raster rows consumed. They differ by the margins and by
  // rows below the paper's end.
  int32_t y_ = 0, read_ = 0;
  bool truncated_ = false;
};

// Names for error messages only. A null result means the caller has to print the number instead.
const char* ColourSpaceName(unsigned space) {
  switch (space) {
    case CUPS_CSPACE_W: return "W";
    case CUPS_CSPACE_RGB: return "RGB";
    case CUPS_CSPACE_RGBA: return "RGBA";
    case CUPS_CSPACE_K: return "K";
    case CUPS_CSPACE_CMY: return "CMY";
    case CUPS_CSPACE_YMC: return "YMC";
    case CUPS_CSPACE_CMYK: return "CMYK";
    case CUPS_CSPACE_KCMY: return "KCMY";
    case CUPS_CSPACE_RGBW: return "RGBW";
    case CUPS_CSPACE_SW: return "sGray";
    case CUPS_CSPACE_SRGB: return "sRGB";
    case CUPS_CSPACE_ADOBERGB: return "AdobeRGB";
    default: return nullptr;
  }
}

std::string Points(double w, double h) {
  char text[64];
  std::snprintf(text, sizeof text, "%g x %g points", w, h);
  return text;
}

// The header's enumerated fields hold whatever the stream says; they are
// read as the 32-bit numbers they are, never as values of their enum type.
template <typename E>
unsigned Number(const E& field) {
  static_assert(sizeof(E) == sizeof(unsigned));
  unsigned v;
  std::memcpy(&v, &field, sizeof v);
  return v;
}

// Rounds down: 297 points at 300 dpi are 1237.5, giving 1237 pixels.
int32_t PixelsOf(double points, unsigned dpi) { return static_cast<int32_t>(std::floor(points * dpi / 72.0)); }

}  // namespace

// The checks build on each other, so their order matters. On an error the format may be partly
// filled; callers must look at error first.
RasterPageResult CheckPageHeader(const cups_page_header2_t& h) {
  RasterPageResult r;
  if (h.cupsBitsPerColor != 8) {
    r.error = std::to_string(h.cupsBitsPerColor) + " bits per colour; only 8 are printed";
    return r;
  }
  const unsigned order = Number(h.cupsColorOrder), space = Number(h.cupsColorSpace);
  if (order != CUPS_ORDER_CHUNKED) {
    r.error = order == CUPS_ORDER_BANDED ? "banded colour order; only chunky pixels are printed"
                                         : "planar colour order; only chunky pixels are printed";
    return r;
  }
  unsigned bitsPerPixel;
  if (space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB) {
    r.format.image.format = PixelFormat::kRgb24;
    bitsPerPixel = 24;
  } else if (space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW) {
    r.format.image.format = PixelFormat::kGray8;
    bitsPerPixel = 8;
  } else {
    const char* name = ColourSpaceName(space);
    r.error = "colour space " + (name ? std::string(name) : std::to_string(space)) +
              " is not printed (RGB, sRGB, W or sGray only)";
    return r;
  }
  if (h.cupsBitsPerPixel != bitsPerPixel) {
    // The name cannot be null here, because only the four accepted colour spaces get this far.
    r.error = std::to_string(h.cupsBitsPerPixel) + " bits per pixel for " + ColourSpaceName(space) +
              " (expected " + std::to_string(bitsPerPixel) + ")";
    return r;
  }
  if (h.cupsWidth == 0 || h.cupsHeight == 0) {
    r.error = "the page is empty (" + std::to_string(h.cupsWidth) + " x " + std::to_string(h.cupsHeight) +
              " pixels)";
    return r;
  }
  // Rows must be unpadded: 1237 RGB pixels need 3711 bytes, and 3712 is refused. The product is
  // taken in 64 bits because a large width times 24 would wrap in 32.
  if (static_cast<uint64_t>(h.cupsBytesPerLine) != static_cast<uint64_t>(h.cupsWidth) * bitsPerPixel / 8) {
    r.error = std::to_string(h.cupsBytesPerLine) + " bytes per line for a page " + std::to_string(h.cupsWidth) +
              " pixels wide";
    return r;
  }
  const unsigned dpi = h.HWResolution[0];
  if (h.HWResolution[0] != h.HWResolution[1] || (dpi != 300 && dpi != 600)) {
    r.error = "resolution " + std::to_string(h.HWResolution[0]) + "x" + std::to_string(h.HWResolution[1]) +
              " dpi; the printer prints 300 or 600 dpi";
    return r;
  }

  // CUPS turns landscape pages onto the upright paper itself; a page that
  // still comes wider than tall is printed across the paper.
  const bool landscape = h.cupsWidth > h.cupsHeight;
  // Sorting the sides lets 420 x 297 and 297 x 420 find the same paper; orientation comes from the
  // pixel counts alone.
  const double shortSide = std::min(h.PageSize[0], h.PageSize[1]);
  const double longSide = std::max(h.PageSize[0], h.PageSize[1]);
  const Paper* paper = nullptr;
  for (const Paper& p : Papers()) {
    if (std::fabs(p.widthPoints - shortSide) <= kPaperSlackPoints &&
        std::fabs(p.lengthPoints - longSide) <= kPaperSlackPoints) {
      paper = &p;
      break;
    }
  }
  if (paper == nullptr) {
    // The name field is a fixed array that may be filled without a terminator, hence the bounded
    // length.
    const std::string name(h.cupsPageSizeName, strnlen(h.cupsPageSizeName, sizeof h.cupsPageSizeName));
    paper = name.empty() ? nullptr : FindPaper(name);
    if (paper == nullptr) {
      r.error = "paper of " + Points(h.PageSize[0], h.PageSize[1]) +
                (name.empty() ? std::string() : " ('" + name + "')") + " is not one of Letter, B5, A4, A5, A6";
      return r;
    }
  }
  int32_t wantWidth = PixelsOf(paper->widthPoints, dpi), wantHeight = PixelsOf(paper->lengthPoints, dpi);
  if (landscape) std::swap(wantWidth, wantHeight);
  const auto w = static_cast<int64_t>(h.cupsWidth), hh = static_cast<int64_t>(h.cupsHeight);
  const auto near = [](int64_t a, double b) { return std::fabs(static_cast<double>(a) - b) <= 1.0; };
  // A whole-paper raster skips this block and keeps left and top at 0. Otherwise the page has to
  // be the imageable area.
  if (!near(w, wantWidth) || !near(hh, wantHeight)) {
    // The imageable area: left, bottom, right, top in points from the
    // paper's bottom left corner.
    double box[4];
    for (int i = 0; i < 4; ++i) box[i] = h.cupsImagingBBox[i];
    // An empty or inverted box, or one with NaN in it, fails this comparison and falls back to the
    // integer box.
    if (!(box[2] > box[0] && box[3] > box[1])) {
      for (int i = 0; i < 4; ++i) box[i] = h.ImagingBoundingBox[i];
    }
    // The height of the page as it lies, which is the paper's short side in landscape.
    const double pageHigh = landscape ? paper->widthPoints : paper->lengthPoints;
    const double areaWidth = (box[2] - box[0]) * dpi / 72.0, areaHeight = (box[3] - box[1]) * dpi / 72.0;
    const bool isArea = box[2] > box[0] && box[3] > box[1] && box[0] >= 0 && box[3] <= pageHigh + kPaperSlackPoints &&
                        near(w, areaWidth) && near(hh, areaHeight);
    if (!isArea) {
      r.error = "the page is " + std::to_string(w) + " x " + std::to_string(hh) + " pixels; " + paper->name +
                (landscape ? " landscape" : "") + " at " + std::to_string(dpi) + " dpi is " +
                std::to_string(wantWidth) + " x " + std::to_string(wantHeight);
      if (box[2] > box[0] && box[3] > box[1]) {
        r.error += ", its imageable area " + std::to_string(std::lround(areaWidth)) + " x " +
                   std::to_string(std::lround(areaHeight));
      }
      return r;
    }
    r.format.left = static_cast<int32_t>(std::floor(box[0] * dpi / 72.0 + 0.5));
    // The box counts upwards from the bottom, rows count downwards from the top. On a 420-point
    // page with a box top of 408, 12 points at 300 dpi give row 50.
    r.format.top = static_cast<int32_t>(std::floor((pageHigh - box[3]) * dpi / 72.0 + 0.5));
  }
  r.format.image.width = static_cast<int32_t>(w);
  r.format.image.height = static_cast<int32_t>(hh);
  r.format.paper = paper;
  r.format.resolution = static_cast<uint16_t>(dpi);
  r.format.landscape = landscape;
  return r;
}

std::string ApplyHeaderOptions(const cups_page_header2_t& header, PrintOptions& options) {
  struct Field {
    const char* option;
    const char* source;
    unsigned value;
  };
  const Field fields[] = {
      {"PagesPerSheet", "cupsInteger0", header.cupsInteger[0]},
      {"Poster", "cupsInteger1", header.cupsInteger[1]},
      {"ReverseOrder", "cupsInteger2", header.cupsInteger[2]},
  };
  for (const Field& f : fields) {
    // A 0 means no PPD code set the field; reverse order's 0 is its default.
    if (f.value == 0) continue;
    // Goes through the same text setter as the job's options, so both sources get the same
    // validation.
    const std::string error = SetOption(options, f.option, std::to_string(f.value));
    if (!error.empty()) return std::string(f.source) + " of the raster header: " + error;
  }
  return {};
}

std::string ApplyJobOptions(std::string_view optionsText, PrintOptions& options) {
  static constexpr const char* kOwnOptions[] = {"PagesPerSheet", "Poster", "ReverseOrder"};
  // cupsParseOptions needs a terminated string, which a string_view does not promise.
  const std::string text(optionsText);
  cups_option_t* parsed = nullptr;
  const int count = cupsParseOptions(text.c_str(), 0, &parsed);
  std::string error;
  // Looking up by name ignores foreign options, and applies these in the array's order, not the
  // order of the text.
  for (const char* own : kOwnOptions) {
    // cupsGetOption compares names exactly, as CUPS does for PPD keywords.
    const char* value = cupsGetOption(own, count, parsed);
    if (value == nullptr) continue;
    error = SetOption(options, own, value);
    // Leaves the loop instead of returning, so that the parsed options are still freed.
    if (!error.empty()) break;
  }
  cupsFreeOptions(count, parsed);
  return error;
}

RasterJobResult PrintRasterJob(const RecorderEntryPoints& recorder, const RasterJobRequest& request) {
  RasterJobResult result;
  const auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  if (request.read == nullptr) return fail("no raster to read");
  // Declared before the raster, so it is destroyed after it: the raster holds a pointer to this
  // object.
  CountingReader reader{request.read, request.context};
  std::unique_ptr<cups_raster_t, RasterClose> raster(cupsRasterOpenIO(CountingRead, &reader, CUPS_RASTER_READ));
  if (!raster) {
    if (reader.failed) return fail("the raster could not be read");
    return fail(reader.delivered == 0 ? "the raster is empty" : "not a CUPS raster stream");
  }

  PrintOptions options;
  // Empty until page 1 has supplied the paper, resolution and orientation.
  std::optional<DocumentPrinter> printer;
  RasterPageFormat first;
  // Taken after opening, so a stream that stops right behind its opening bytes shows no growth and
  // is reported as holding no page, not as a broken header.
  uint64_t atPageEnd = reader.delivered;
  cups_page_header2_t header;
  while (cupsRasterReadHeader2(raster.get(), &header)) {
    const std::string page = "page " + std::to_string(result.pages + 1);
    const RasterPageResult checked = CheckPageHeader(header);
    if (!checked.error.empty()) return fail(page + ": " + checked.error);
    const RasterPageFormat& f = checked.format;
    if (!printer) {
      first = f;
      options.paper = f.paper;
      options.resolution = f.resolution;
      options.landscape = f.landscape;
      options.documentName = request.title;
      options.printer = request.printer;
      if (std::string e = ApplyHeaderOptions(header, options); !e.empty()) return fail(e);
      if (std::string e = ApplyJobOptions(request.options, options); !e.empty()) return fail(e);
      printer.emplace(recorder, options);
      if (!printer->Start()) return fail(printer->error());
    } else if (f.paper != first.paper || f.resolution != first.resolution || f.landscape != first.landscape ||
               f.image.width != first.image.width || f.image.height != first.image.height ||
               f.image.format != first.image.format || f.left != first.left || f.top != first.top) {
      const auto describe = [](const RasterPageFormat& x) {
        return std::string(x.paper->name) + (x.landscape ? " landscape" : "") + " " +
               std::to_string(x.image.width) + " x " + std::to_string(x.image.height) + " pixels at " +
               std::to_string(x.resolution) + " dpi" + (x.image.format == PixelFormat::kGray8 ? " grey" : "");
      };
      return fail(page + " is " + describe(f) + ", unlike page 1 (" + describe(first) + ")");
    }
    const PageGeometry& g = printer->geometry();
    PaperRows rows(raster.get(), f, g.paperWidth, g.paperHeight);
    const PageImage paperImage{g.paperWidth, g.paperHeight, f.image.format};
    if (!printer->PrintPage(paperImage, rows, Placement::kPaperPixels) || !rows.Drain()) {
      // Asked before the printer's own error, because a truncated raster also makes PrintPage fail
      // and is the real cause.
      if (rows.truncated()) return fail(page + ": the raster ends inside the page");
      return fail(printer->error());
    }
    ++result.pages;
    if (request.pagePrinted) request.pagePrinted(result.pages);
    atPageEnd = reader.delivered;
  }
  // The loop ends alike for a read failure, a bad header and a proper end, so these are told apart
  // here, the read failure first.
  if (reader.failed) return fail("the raster could not be read after page " + std::to_string(result.pages));
  if (reader.delivered != atPageEnd) {
    return fail("page " + std::to_string(result.pages + 1) + ": the page header is truncated or malformed");
  }
  // Also guards the next line: without a page, printer is still empty and must not be
  // dereferenced.
  if (result.pages == 0) return fail("the raster holds no page");
  if (!printer->Finish()) return fail(printer->error());
  return result;
}

}  // namespace q455::driver::cups
