// Prints a document of page images through Pelo32's entry points, the way
// the printer driver does: StartDoc32 with the settings block, each page
// drawn in band-sized strips and ended with OnePageDump32, EndDoc32 once.
//
// A page arrives as rows, top first, and leaves as strips: no page is held
// whole. Runs of white rows are not drawn (the paper is white) and each
// run of rows with ink is cut to the columns it uses, so a page of text records
// little more than its text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/print_options.h"
#include "driver/recorder_entry_points.h"

namespace q455::driver {

enum class PixelFormat : uint8_t {
  kRgb24,  // red, green, blue
  kGray8,  // 0 black .. 255 white
};

struct PageImage {
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format = PixelFormat::kRgb24;
  // A picture's own resolution across and down, in pixels per inch, as its
  // file gives it; 0 when the file gives none.
  double xppi = 0, yppi = 0;
};

// Supplies a page's rows in order, top first: `count` rows of
// width x (3 or 1) bytes each, packed without padding. False when the rows
// cannot be had (a truncated stream); the page is then abandoned.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual bool ReadRows(uint8_t* rows, int32_t count) = 0;
};

// How a page image covers the page.
enum class Placement : uint8_t {
  // The image is the whole paper at the job's resolution, as a CUPS raster
  // page is: pixel (marginLeft, marginTop) is the page's (0, 0), and what
  // lies in the margins is cut.
  kPaperPixels,
  // A picture: sized as the job's options say (PlacePicture) and centred
  // on the printable area. One larger in pixels than it prints is reduced
  // to its printed size before it is recorded, band by band.
  kPicture,
};

// Where a picture prints: a box in dots from the printable area's corner.
// At its own size (pixels over its resolution: the ppi option, else the
// file's, else kDefaultPictureResolution) when that fits the printable
// area, else reduced to fit; with fit-to-page as large as fits, with
// scaling that percent of it. Proportions are kept (pixels that are not
// square keep their shape) and the box is centred; no side is below 1.
struct PictureBox {
  int64_t x = 0, y = 0, width = 0, height = 0;
};
PictureBox PlacePicture(const PageImage& image, const PrintOptions& options, const PageGeometry& geometry);

// The temporary folder the recorder keeps a document's sheets in, and its
// spooler the document itself: $TMPDIR, else /tmp (the system's temporary
// folder on Windows).
std::filesystem::path TemporaryFolder();

// What keeps `folder` from holding a document, with what to do about it:
// it does not exist, is not a folder, cannot be written, or has less than
// `leastFree` bytes free. Empty when none of these is so.
std::string TemporaryFolderProblem(const std::filesystem::path& folder, uintmax_t leastFree = uintmax_t{1} << 20);

// The scaling library's band scaler, with which pictures are reduced to
// their printed size.
class BandScaler {
 public:
  virtual ~BandScaler() = default;
  // Scales `srcHeight` rows of `srcWidth` pixels of `bytesPerPixel` (1 or
  // 3) bytes to dstWidth x dstHeight. False when the scaler cannot.
  virtual bool Scale(const uint8_t* src, uint32_t srcStride, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                     uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight, uint32_t bytesPerPixel) = 0;
};

// The scaling library the recorder loads, from the system folder; null
// when it is missing or lacks the band scalers.
std::unique_ptr<BandScaler> LoadSystemBandScaler();

// The strips of a page are at most this many rows (a band at 600 dpi).
inline constexpr int32_t kMaxStripRows = 400;

class DocumentPrinter {
 public:
  // `scaler` reduces pictures larger than they print; without one they are
  // recorded at their own size and the printer scales them.
  DocumentPrinter(const RecorderEntryPoints& recorder, PrintOptions options, BandScaler* scaler = nullptr);
  // A document started and not finished is left to the recorder unended:
  // nothing of it is sent.
  ~DocumentPrinter() = default;
  DocumentPrinter(const DocumentPrinter&) = delete;
  DocumentPrinter& operator=(const DocumentPrinter&) = delete;

  // StartDoc32. False, with error(), when the options make no settings
  // block, the recorder refuses it, or the printer does not open (that job
  // is ended at once, which sends nothing).
  bool Start();

  // Draws one page and ends it. False, with error(), when the image is
  // empty or too large, or the rows cannot be read; the document must then
  // not be finished (nothing of it is sent).
  bool PrintPage(const PageImage& image, RowSource& rows, Placement placement);

  // Draws the image stretched onto the page rectangle (x, y, width,
  // height), cut to the printable area, without ending the page (a device
  // context's StretchDIBits). False, with error(), as PrintPage.
  bool DrawImage(const PageImage& image, RowSource& rows, int32_t x, int32_t y, int32_t width, int32_t height);
  // For callers that draw a page with their own calls: ends it. When the
  // recorder has lost the document, it is ended at once (which aborts the
  // spooler's job: nothing of it is left) and nothing more can be printed.
  bool EndPage();

  // EndDoc32. False, with error(), when the recorder could not send the
  // document.
  bool Finish();

  const pelo::JobSettings& settings() const { return settings_; }
  const PageGeometry& geometry() const { return geometry_; }
  const PrintOptions& options() const { return options_; }
  int pagesPrinted() const { return pages_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(std::string message);
  std::string TemporaryFolderNote() const;
  bool DrawStretched(const PageImage& image, RowSource& rows, int64_t dx, int64_t dy, int64_t dw, int64_t dh,
                     const std::string& page);

  RecorderEntryPoints recorder_;
  PrintOptions options_;
  BandScaler* scaler_ = nullptr;
  PageGeometry geometry_;
  pelo::JobSettings settings_;
  bool started_ = false;
  bool finished_ = false;
  int pages_ = 0;
  std::string error_;
};

}  // namespace q455::driver
