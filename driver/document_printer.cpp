#include "driver/document_printer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "recorder/bytes.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace q455::driver {
namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;
// Page coordinates travel as 16-bit values.
constexpr int32_t kMaxImageSide = 32767;
// Rows of a scaled strip are read at once; a strip of a very large image
// shrunk a lot holds no more than this, unless one printed row needs more.
constexpr size_t kMaxStripBytes = size_t{64} << 20;

int BytesPerPixel(PixelFormat f) { return f == PixelFormat::kRgb24 ? 3 : 1; }

uintptr_t Arg(int32_t v) { return static_cast<uintptr_t>(pelo::TruncU16(v)); }
template <typename T>
uintptr_t Addr(const T& v) {
  return reinterpret_cast<uintptr_t>(v.data());
}

std::array<uint8_t, 8> Shorts(int32_t a, int32_t b, int32_t c, int32_t d) {
  std::array<uint8_t, 8> out{};
  const int32_t v[] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) pelo::StoreI16(out.data() + 2 * i, pelo::TruncI16(v[i]));
  return out;
}

// A device-independent bitmap made from a box of packed rows: a
// BITMAPINFOHEADER (with a grey colour table for 8 bits) and the bits,
// bottom row first, rows padded to 4 bytes, colours blue, green, red.
struct Dib {
  std::vector<uint8_t> info, bits;
};

Dib MakeDib(const uint8_t* rows, size_t rowBytes, PixelFormat format, int32_t x0, int32_t y0, int32_t w,
            int32_t h) {
  Dib d;
  const int bpp = BytesPerPixel(format);
  d.info.assign(40, 0);
  pelo::StoreU32(d.info.data(), 40);
  pelo::StoreI32(d.info.data() + 4, w);
  pelo::StoreI32(d.info.data() + 8, h);
  pelo::StoreU16(d.info.data() + 12, 1);
  pelo::StoreU16(d.info.data() + 14, static_cast<uint16_t>(8 * bpp));
  if (format == PixelFormat::kGray8) {
    pelo::StoreU32(d.info.data() + 32, 256);
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(i);
      d.info.insert(d.info.end(), {v, v, v, 0});
    }
  }
  const size_t stride = (static_cast<size_t>(w) * bpp + 3) / 4 * 4;
  d.bits.assign(stride * static_cast<size_t>(h), 0);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* in = rows + static_cast<size_t>(y0 + r) * rowBytes + static_cast<size_t>(x0) * bpp;
    uint8_t* out = d.bits.data() + static_cast<size_t>(h - 1 - r) * stride;
    if (format == PixelFormat::kGray8) {
      std::copy(in, in + w, out);
    } else {
      for (int32_t x = 0; x < w; ++x, in += 3, out += 3) {
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
      }
    }
  }
  return d;
}

bool IsWhite(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}

// Boxes around the ink of rows [0, rowCount), columns [col0, col1): one
// per run of rows with ink, runs closer than kJoinRows white rows taken
// together (each box costs a record and two neighbour rows), each cut to
// the columns its rows use. The white between lines of text is not drawn.
constexpr int32_t kJoinRows = 8;
struct InkBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
std::vector<InkBox> FindInk(const uint8_t* rows, size_t rowBytes, int bpp, int32_t rowCount, int32_t col0,
                            int32_t col1) {
  std::vector<InkBox> boxes;
  for (int32_t r = 0; r < rowCount; ++r) {
    const uint8_t* row = rows + static_cast<size_t>(r) * rowBytes;
    int32_t first = col0;
    while (first < col1 && IsWhite(row + static_cast<size_t>(first) * bpp, bpp)) ++first;
    if (first == col1) continue;
    int32_t last = col1 - 1;
    while (IsWhite(row + static_cast<size_t>(last) * bpp, bpp)) --last;
    if (!boxes.empty() && r - boxes.back().bottom < kJoinRows) {
      InkBox& box = boxes.back();
      box.left = std::min(box.left, first);
      box.right = std::max(box.right, last + 1);
      box.bottom = r + 1;
    } else {
      boxes.push_back({first, r, last + 1, r + 1});
    }
  }
  return boxes;
}

// The rows of an image reduced to width x height (neither larger than the
// source's) by the band scaler, produced band by band: for each band of
// output rows, the source rows it covers are read in chunks, each chunk
// narrowed to the output width at once, and the band's rows then reduced
// to the band's height. Only a chunk of source rows and one band of
// narrowed rows are held. Each band is reduced on its own: output row o
// takes source rows [o * h / height, (o + 1) * h / height).
class ReducedRows final : public RowSource {
 public:
  ReducedRows(RowSource& source, const PageImage& from, int32_t width, int32_t height, BandScaler& scaler)
      : source_(source), from_(from), width_(width), height_(height), scaler_(scaler),
        bpp_(BytesPerPixel(from.format)) {}

  bool ReadRows(uint8_t* rows, int32_t count) override {
    const size_t outBytes = static_cast<size_t>(width_) * bpp_;
    for (int32_t i = 0; i < count; ++i) {
      if (next_ >= height_) return false;
      if (next_ == bandEnd_ && !ReduceBand()) return false;
      std::memcpy(rows + outBytes * static_cast<size_t>(i), band_.data() + outBytes * (next_ - bandStart_),
                  outBytes);
      ++next_;
    }
    return true;
  }

 private:
  // Source rows read and narrowed at once, and output rows made at once.
  static constexpr size_t kChunkBytes = size_t{8} << 20;
  static constexpr int32_t kBandRows = 64;

  int64_t SourceRow(int64_t outputRow) const { return outputRow * from_.height / height_; }

  bool ReduceBand() {
    const size_t inBytes = static_cast<size_t>(from_.width) * bpp_;
    const size_t narrowBytes = static_cast<size_t>(width_) * bpp_;
    bandStart_ = next_;
    bandEnd_ = std::min(height_, next_ + kBandRows);
    const int64_t s0 = SourceRow(bandStart_), s1 = SourceRow(bandEnd_);
    const auto sourceRows = static_cast<uint32_t>(s1 - s0);
    narrow_.resize(narrowBytes * sourceRows);
    const int64_t chunk = std::max<int64_t>(1, static_cast<int64_t>(kChunkBytes / inBytes));
    for (int64_t r = s0; r < s1;) {
      const auto n = static_cast<int32_t>(std::min(chunk, s1 - r));
      uint8_t* to = narrow_.data() + narrowBytes * static_cast<size_t>(r - s0);
      if (width_ == from_.width) {
        if (!source_.ReadRows(to, n)) return false;
      } else {
        chunk_.resize(inBytes * static_cast<size_t>(n));
        if (!source_.ReadRows(chunk_.data(), n)) return false;
        if (!scaler_.Scale(chunk_.data(), static_cast<uint32_t>(inBytes), static_cast<uint32_t>(from_.width),
                           static_cast<uint32_t>(n), to, static_cast<uint32_t>(narrowBytes),
                           static_cast<uint32_t>(width_), static_cast<uint32_t>(n), bpp_)) {
          return false;
        }
      }
      r += n;
    }
    const auto bandRows = static_cast<uint32_t>(bandEnd_ - bandStart_);
    if (bandRows == sourceRows) {
      band_.swap(narrow_);
      return true;
    }
    band_.resize(narrowBytes * bandRows);
    return scaler_.Scale(narrow_.data(), static_cast<uint32_t>(narrowBytes), static_cast<uint32_t>(width_),
                         sourceRows, band_.data(), static_cast<uint32_t>(narrowBytes), static_cast<uint32_t>(width_),
                         bandRows, bpp_);
  }

  RowSource& source_;
  PageImage from_;
  int32_t width_, height_;
  BandScaler& scaler_;
  uint32_t bpp_;
  int32_t next_ = 0, bandStart_ = 0, bandEnd_ = 0;
  std::vector<uint8_t> chunk_, narrow_, band_;
};

// The larger side fills `room`'s, the other follows the proportions w : h
// (rounded down, at least 1).
std::pair<int64_t, int64_t> Fit(int64_t w, int64_t h, int64_t roomW, int64_t roomH) {
  if (w * roomH >= h * roomW) return {roomW, std::max<int64_t>(1, h * roomW / w)};
  return {std::max<int64_t>(1, w * roomH / h), roomH};
}

}  // namespace

std::filesystem::path TemporaryFolder() {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("C:\\Windows\\Temp") : folder;
#else
  const char* env = std::getenv("TMPDIR");
  return (env != nullptr && env[0] != '\0') ? env : "/tmp";
#endif
}

std::string TemporaryFolderProblem(const std::filesystem::path& folder, uintmax_t leastFree) {
  namespace fs = std::filesystem;
#ifdef _WIN32
  const std::string variable = "TMP";
#else
  const std::string variable = "TMPDIR";
#endif
  const std::string name = "the temporary folder " + folder.string();
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return name + " does not exist: create it, or set " + variable + " to a folder that does";
  if (!fs::is_directory(status)) return name + " is not a folder: set " + variable + " to a folder";
#ifndef _WIN32
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return name + " cannot be written: allow it, or set " + variable + " to a folder this user can write";
  }
#endif
  const fs::space_info space = fs::space(folder, error);
  if (!error && space.available < leastFree) {
    return name + " is full (" + std::to_string(space.available / 1024) + " KB free): free some space there, or set " +
           variable + " to a folder with room";
  }
  return {};
}

PictureBox PlacePicture(const PageImage& image, const PrintOptions& options, const PageGeometry& geometry) {
  const int64_t pw = geometry.printableWidth, ph = geometry.printableHeight;
  if (image.width <= 0 || image.height <= 0 || pw <= 0 || ph <= 0) return {};
  const PictureSizing& sizing = options.picture;
  double xppi = image.xppi, yppi = image.yppi;
  if (sizing.ppi != 0) {
    xppi = yppi = sizing.ppi;
  } else if (!(xppi > 0 && yppi > 0 && std::isfinite(xppi) && std::isfinite(yppi))) {
    xppi = yppi = kDefaultPictureResolution;
  }
  // The picture's own size in dots; its proportions are those of its
  // pixels, unless they are not square.
  const double dpi = options.resolution;
  const double naturalW = std::max(1.0, std::round(image.width * dpi / xppi));
  const double naturalH = std::max(1.0, std::round(image.height * dpi / yppi));
  int64_t w = image.width, h = image.height;
  if (xppi != yppi) {
    // Bounded by the paper: a side beyond 2^20 dots only needs its ratio.
    const double scale = std::max(1.0, std::max(naturalW, naturalH) / (1 << 20));
    w = std::max<int64_t>(1, std::llround(naturalW / scale));
    h = std::max<int64_t>(1, std::llround(naturalH / scale));
  }
  int64_t dw, dh;
  if (sizing.fitToPage || sizing.scaling != 0) {
    std::tie(dw, dh) = Fit(w, h, pw, ph);
    if (sizing.scaling != 0) {
      dw = std::max<int64_t>(1, dw * sizing.scaling / 100);
      dh = std::max<int64_t>(1, dh * sizing.scaling / 100);
    }
  } else if (naturalW <= static_cast<double>(pw) && naturalH <= static_cast<double>(ph)) {
    dw = static_cast<int64_t>(naturalW), dh = static_cast<int64_t>(naturalH);
  } else {
    std::tie(dw, dh) = Fit(w, h, pw, ph);
  }
  return {(pw - dw) / 2, (ph - dh) / 2, dw, dh};
}

DocumentPrinter::DocumentPrinter(const RecorderEntryPoints& recorder, PrintOptions options, BandScaler* scaler)
    : recorder_(recorder), options_(std::move(options)), scaler_(scaler), geometry_(GeometryOf(options_)) {}

bool DocumentPrinter::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool DocumentPrinter::Start() {
  if (started_) return Fail("the document was started already");
  SettingsResult made = MakeJobSettings(options_);
  if (!made.settings) return Fail(made.error);
  settings_ = *made.settings;
  const int32_t opened = recorder_.startDoc(Addr(settings_.bytes), reinterpret_cast<uintptr_t>(options_.documentName.c_str()),
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (opened == 1) {
    started_ = true;
    return true;
  }
  // Either the recorder refused the settings (no job) or the printer did
  // not open (a job that would record for nothing): ending it sends nothing.
  const int32_t ended = recorder_.endDoc(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  if (ended == 1) return Fail("printer '" + options_.printer + "' did not open" + TemporaryFolderNote());
  return Fail("the recorder refused the job's settings");
}

// The spooler keeps the document, and the recorder its sheets, in the
// temporary folder: when it is the cause, the message says so.
std::string DocumentPrinter::TemporaryFolderNote() const {
  const std::string problem = TemporaryFolderProblem(TemporaryFolder());
  return problem.empty() ? std::string() : ": " + problem;
}

bool DocumentPrinter::EndPage() {
  if (!started_ || finished_) return Fail("no document is being printed");
  if (recorder_.onePageDump(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) != 1) {
    // The recorder has lost the document (its sheets could not be kept):
    // ending it now aborts the spooler's job, so nothing is left of it.
    const std::string message =
        "the recorder could not keep page " + std::to_string(pages_ + 1) + TemporaryFolderNote();
    finished_ = true;
    recorder_.endDoc(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return Fail(message);
  }
  ++pages_;
  return true;
}

bool DocumentPrinter::Finish() {
  if (!started_ || finished_) return Fail("no document is being printed");
  finished_ = true;
  if (recorder_.endDoc(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) != 1) {
    return Fail("the recorder could not send the document" + TemporaryFolderNote());
  }
  return true;
}

bool DocumentPrinter::PrintPage(const PageImage& image, RowSource& rows, Placement placement) {
  if (!started_ || finished_) return Fail("no document is being printed");
  const std::string page = "page " + std::to_string(pages_ + 1);
  if (image.width <= 0 || image.height <= 0) return Fail(page + ": the image is empty");
  if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
    return Fail(page + ": the image is larger than 32767 pixels a side");
  }
  const int bpp = BytesPerPixel(image.format);
  const size_t rowBytes = static_cast<size_t>(image.width) * bpp;
  const std::array<uint8_t, 32> drawMode{};
  const auto readFailed = [&] { return Fail(page + ": the image's rows could not be read"); };

  try {
    if (placement == Placement::kPaperPixels) {
      // Image row y is page row y - marginTop + pageY; strips follow page
      // rows in steps of kMaxStripRows, so a strip never crosses a band
      // (several pages per sheet cut the bands elsewhere anyway).
      const int32_t ml = geometry_.marginLeft, mt = geometry_.marginTop;
      const int32_t col0 = std::min(image.width, ml);
      const int32_t col1 = std::min(image.width, ml + geometry_.printableWidth);
      const int32_t rowEnd = std::min(image.height, mt + geometry_.printableHeight);
      std::vector<uint8_t> strip(rowBytes * kMaxStripRows);
      int32_t y = 0;
      while (y < image.height) {
        int32_t count;
        if (y < mt) {
          count = std::min(mt - y, kMaxStripRows);
        } else if (y < rowEnd) {
          count = std::min(rowEnd - y, kMaxStripRows - (y - mt) % kMaxStripRows);
        } else {
          count = std::min(image.height - y, kMaxStripRows);
        }
        if (!rows.ReadRows(strip.data(), count)) return readFailed();
        const std::vector<InkBox> boxes = y >= mt && y < rowEnd && col0 < col1
                                              ? FindInk(strip.data(), rowBytes, bpp, count, col0, col1)
                                              : std::vector<InkBox>{};
        for (const InkBox& ink : boxes) {
          const int32_t w = ink.right - ink.left, h = ink.bottom - ink.top;
          const Dib dib = MakeDib(strip.data(), rowBytes, image.format, ink.left, ink.top, w, h);
          const int32_t px = ink.left - ml + geometry_.pageX, py = y + ink.top - mt + geometry_.pageY;
          const auto clip = Shorts(px, py, px + w, py + h);
          if (recorder_.dibitsToDevice(Arg(px), Arg(py), 0, 0, Addr(clip), Addr(drawMode), Addr(dib.bits),
                                       Addr(dib.info), 0, 0, 0, 0) != 1) {
            return Fail(page + ": the recorder could not record the image");
          }
        }
        y += count;
      }
    } else {
      const PictureBox box = PlacePicture(image, options_, geometry_);
      // No more pixels go to the printer than it prints.
      const auto reducedW = static_cast<int32_t>(std::min<int64_t>(image.width, box.width));
      const auto reducedH = static_cast<int32_t>(std::min<int64_t>(image.height, box.height));
      if (scaler_ != nullptr && (reducedW < image.width || reducedH < image.height)) {
        ReducedRows reduced(rows, image, reducedW, reducedH, *scaler_);
        const PageImage smaller{reducedW, reducedH, image.format};
        if (!DrawStretched(smaller, reduced, box.x, box.y, box.width, box.height, page)) return false;
      } else if (!DrawStretched(image, rows, box.x, box.y, box.width, box.height, page)) {
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    return Fail(page + ": out of memory");
  }
  return EndPage();
}

bool DocumentPrinter::DrawImage(const PageImage& image, RowSource& rows, int32_t x, int32_t y, int32_t width,
                                int32_t height) {
  if (!started_ || finished_) return Fail("no document is being printed");
  const std::string page = "page " + std::to_string(pages_ + 1);
  if (image.width <= 0 || image.height <= 0) return Fail(page + ": the image is empty");
  if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
    return Fail(page + ": the image is larger than 32767 pixels a side");
  }
  if (width <= 0 || height <= 0) return Fail(page + ": the destination is empty");
  try {
    return DrawStretched(image, rows, x, y, width, height, page);
  } catch (const std::bad_alloc&) {
    return Fail(page + ": out of memory");
  }
}

// Strips of source rows whose destinations follow each other without gap
// or overlap, each cut to the printable area. The destination is given from
// the printable area's corner.
bool DocumentPrinter::DrawStretched(const PageImage& image, RowSource& rows, int64_t dx, int64_t dy, int64_t dw,
                                    int64_t dh, const std::string& page) {
  dx += geometry_.pageX, dy += geometry_.pageY;
  const int64_t px = geometry_.pageX, py = geometry_.pageY;
  const int64_t pw = px + geometry_.printableWidth, ph = py + geometry_.printableHeight;
  const int64_t h = image.height;
  const size_t rowBytes = static_cast<size_t>(image.width) * BytesPerPixel(image.format);
  const std::array<uint8_t, 32> drawMode{};
  const int64_t leastRows = (h + dh - 1) / dh;  // a strip fills at least one printed row
  int64_t n = std::max<int64_t>(leastRows, kMaxStripRows * h / dh);
  n = std::max<int64_t>(leastRows, std::min<int64_t>(n, static_cast<int64_t>(kMaxStripBytes / rowBytes)));
  n = std::min(n, h);
  std::vector<uint8_t> strip(rowBytes * static_cast<size_t>(n));
  for (int64_t r0 = 0; r0 < h;) {
    const int64_t r1 = std::min(h, r0 + n);
    const int32_t count = static_cast<int32_t>(r1 - r0);
    if (!rows.ReadRows(strip.data(), count)) return Fail(page + ": the image's rows could not be read");
    const int64_t y0 = dy + r0 * dh / h, y1 = dy + r1 * dh / h;
    const int64_t cx0 = std::max<int64_t>(px, dx), cy0 = std::max<int64_t>(py, y0);
    const int64_t cx1 = std::min(pw, dx + dw), cy1 = std::min(ph, y1);
    if (y1 > y0 && cx1 > cx0 && cy1 > cy0 && !IsWhite(strip.data(), rowBytes * static_cast<size_t>(count))) {
      const Dib dib = MakeDib(strip.data(), rowBytes, image.format, 0, 0, image.width, count);
      const auto dest = Shorts(static_cast<int32_t>(dx), static_cast<int32_t>(y0), static_cast<int32_t>(dw),
                               static_cast<int32_t>(y1 - y0));
      const auto source = Shorts(0, 0, image.width, count);
      const auto clip = Shorts(static_cast<int32_t>(cx0), static_cast<int32_t>(cy0), static_cast<int32_t>(cx1),
                               static_cast<int32_t>(cy1));
      if (recorder_.stretchDib(Addr(dest), Addr(source), Addr(dib.bits), Addr(dib.info), kSrcCopy, Addr(drawMode),
                               Addr(clip), 0, 0, 0, 0, 0) != 1) {
        return Fail(page + ": the recorder could not record the image");
      }
    }
    r0 = r1;
  }
  return true;
}

}  // namespace q455::driver
