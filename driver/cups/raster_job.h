// A CUPS raster document printed through the recorder: what the filter
// rastertoq455 does between reading its arguments and writing its messages.
//
// The raster is read with libcupsimage through a read callback (standard
// input, a file, or memory in tests and the fuzz target). Each page's header
// says how the job is printed; the first page sets the paper, resolution and
// orientation, and every later page must match it. The document is finished
// only when every page was read and printed whole, so a bad stream sends
// nothing at all.
#pragma once

#include <cups/raster.h>

#include <functional>
#include <string>
#include <string_view>

#include "driver/document_printer.h"
#include "driver/print_options.h"
#include "driver/recorder_entry_points.h"

namespace q455::driver::cups {

// How a page is laid out in the raster, once checked. With a PPD that
// gives hardware margins (ours does), CUPS's rasterisers send only the
// imageable area, whose top left corner lies `left`, `top` pixels into the
// paper; a raster of the whole paper lies at 0, 0.
struct RasterPageFormat {
  PageImage image;  // the raster's own pixels
  const Paper* paper = nullptr;
  uint16_t resolution = 0;
  bool landscape = false;
  int32_t left = 0, top = 0;
};

// The page a header describes, or an error line: 8 bits per colour, chunky
// RGB/sRGB (24 bits) or W/sGray (8 bits), equal resolutions of 300 or 600
// dpi, a paper of Papers() (by its size in points, within 2 points, else by
// cupsPageSizeName) and pixel sizes, within a pixel, of either that paper at
// that resolution (floor(points x dpi / 72)) or the imageable area the
// header's cupsImagingBBox (else ImagingBoundingBox) gives. A page wider than
// tall is landscape.
struct RasterPageResult {
  RasterPageFormat format;
  std::string error;
};
RasterPageResult CheckPageHeader(const cups_page_header2_t& header);

// The job's own options that the PPD's code writes into the header:
// cupsInteger0 pages per sheet, cupsInteger1 poster sheets (1, 4, 9),
// cupsInteger2 reverse order (0, 1). A 0 leaves the option as it is (a raster
// made without our PPD). Returns an error line, or empty.
std::string ApplyHeaderOptions(const cups_page_header2_t& header, PrintOptions& options);

// The options argument of a CUPS filter ("name=value name2 ..."): only
// PagesPerSheet, Poster and ReverseOrder are the filter's; everything else
// (CUPS's own options, PageSize, Resolution) is left to the raster header.
// Returns an error line, or empty.
std::string ApplyJobOptions(std::string_view optionsText, PrintOptions& options);

struct RasterJobRequest {
  cups_raster_iocb_t read = nullptr;
  void* context = nullptr;
  std::string title;    // the document name
  std::string options;  // the filter's options argument
  std::string printer = "Q455";
  // Called after each page is drawn, with its number (from 1).
  std::function<void(int page)> pagePrinted;
};

struct RasterJobResult {
  int pages = 0;      // pages drawn
  std::string error;  // empty when the document was sent
};

// Reads the whole raster and prints it as one document on `recorder`.
RasterJobResult PrintRasterJob(const RecorderEntryPoints& recorder, const RasterJobRequest& request);

}  // namespace q455::driver::cups
