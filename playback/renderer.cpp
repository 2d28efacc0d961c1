#include "playback/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "playback/figure_drawing.h"
#include "playback/raster_ops.h"
#include "playback/text_drawing.h"
#include "recorder/bytes.h"
#include "recorder/job_settings.h"

namespace pelo::playback {
namespace {

// The printer does not print in the margins: everything outside the
// printable area is paper.
void ClearMargins(Raster& picture, const SheetFrame& frame) {
  const int32_t x0 = std::clamp(frame.originX, 0, picture.width);
  const int32_t x1 = std::clamp(frame.originX + frame.printableWidth, x0, picture.width);
  const int32_t y0 = std::clamp(frame.originY, 0, picture.height);
  const int32_t y1 = std::clamp(frame.originY + frame.printableHeight, y0, picture.height);
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* row = picture.Row(y);
    if (y < y0 || y >= y1) {
      std::fill(row, row + 3 * static_cast<size_t>(picture.width), 0xFF);
      continue;
    }
    std::fill(row, row + 3 * static_cast<size_t>(x0), 0xFF);
    std::fill(row + 3 * static_cast<size_t>(x1), row + 3 * static_cast<size_t>(picture.width), 0xFF);
  }
}

constexpr size_t kBytesPerPixel = 3;
constexpr uint8_t kSrcCopyIndex = 0xCC;

uint32_t ColourStride(uint32_t pixels) { return (pixels * 3 + 3) / 4 * 4; }

// The indexes i in [0, count) for which start + i lies in [0, limit): the
// part of a run of pixels or rows that is on the picture.
struct Range {
  int32_t first = 0;
  int32_t end = 0;
  bool empty() const { return end <= first; }
};

Range OnPicture(int64_t start, int64_t count, int64_t limit) {
  const int64_t first = std::max<int64_t>(0, -start);
  const int64_t end = std::min<int64_t>(count, limit - start);
  if (end <= first) return {};
  return {static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

// The rows and columns of a sheet rectangle that lie on the picture.
struct Visible {
  Range rows, columns;
  bool empty() const { return rows.empty() || columns.empty(); }
};

Visible VisibleOf(const Raster& picture, const SheetFrame& frame, int32_t left, int32_t top, int32_t width,
                  int32_t height) {
  return {OnPicture(int64_t{frame.originY} + top, height, picture.height),
          OnPicture(int64_t{frame.originX} + left, width, picture.width)};
}

// Combines `count` pixels of `src` (null: none) into the picture at sheet
// point (sheetX, sheetY), all of which lie on the picture, with the raster
// operation and brush.
void Combine(Raster& picture, const SheetFrame& frame, uint32_t rop, const BrushPattern& brush, int32_t sheetX,
             int32_t sheetY, const uint8_t* src, int32_t count) {
  uint8_t* dst = picture.Row(frame.originY + sheetY) + (static_cast<size_t>(frame.originX + sheetX)) * kBytesPerPixel;
  if (((rop >> 16) & 0xFF) == kSrcCopyIndex && src != nullptr) {
    std::memcpy(dst, src, static_cast<size_t>(count) * kBytesPerPixel);
    return;
  }
  ApplyRopRow(rop, dst, src, brush, sheetX, sheetY, static_cast<size_t>(count));
}

// Type 76: destination, raster operation, brush and, with a source, the
// image (8-bit grey or 24-bit colour, bottom row first).
bool DrawBlockTransfer(Raster& picture, const SheetFrame& frame, std::span<const uint8_t> p) {
  if (p.size() < 283) return false;
  const int32_t left = LoadI16(p.data()), top = LoadI16(p.data() + 2);
  const int32_t width = LoadU16(p.data() + 4), height = LoadU16(p.data() + 6);
  const uint32_t rop = LoadU32(p.data() + 8);
  const Visible v = VisibleOf(picture, frame, left, top, width, height);
  if (v.empty()) return true;
  const BrushPattern brush = ReadBrush(p.data() + 12);
  // A hollow brush paints nothing: an operation that needs the pattern
  // leaves the sheet as it is.
  if (brush.hollow && RopUsesPattern(RopIndex(rop))) return true;
  const bool hasSource = p[282] == 1 && p.size() >= 297;
  int32_t bmWidth = 0, bmHeight = 0, bitsPixel = 0;
  size_t bmStride = 0;
  if (hasSource) {
    bmWidth = LoadU16(p.data() + 283 + 2);
    bmHeight = LoadU16(p.data() + 283 + 4);
    bmStride = LoadU16(p.data() + 283 + 6);
    bitsPixel = p[283 + 9];
  }
  const size_t srcBytes = bitsPixel == 8 ? 1 : 3;
  const int32_t c0 = v.columns.first, count = v.columns.end - v.columns.first;
  // Image columns that exist among the visible ones.
  const int32_t imageColumns = std::clamp(std::min(width, bmWidth) - c0, 0, count);
  std::vector<uint8_t> row(static_cast<size_t>(count) * kBytesPerPixel);
  for (int32_t r = v.rows.first; r < v.rows.end; ++r) {
    const uint8_t* src = nullptr;
    if (hasSource) {
      // Rows are stored bottom first; rows and columns past the image are
      // black, as an image of zeros.
      std::fill(row.begin(), row.end(), 0);
      const int64_t stored = int64_t{bmHeight} - 1 - r;
      const size_t at = 297 + static_cast<size_t>(stored) * bmStride + static_cast<size_t>(c0) * srcBytes;
      if (stored >= 0 && at + static_cast<size_t>(imageColumns) * srcBytes <= p.size()) {
        const uint8_t* from = p.data() + at;
        if (srcBytes == 1) {
          for (int32_t x = 0; x < imageColumns; ++x) std::memset(row.data() + 3 * static_cast<size_t>(x), from[x], 3);
        } else {
          std::memcpy(row.data(), from, static_cast<size_t>(imageColumns) * 3);
        }
      }
      src = row.data();
    }
    Combine(picture, frame, rop, brush, left + c0, top + r, src, count);
  }
  return true;
}

// Type 80: an image placed 1:1, rows bottom first. Unscaled images carry a
// neighbour row below and above (height + 2 rows); the first image row is
// then the second stored one.
bool DrawImage(Raster& picture, const SheetFrame& frame, std::span<const uint8_t> p) {
  if (p.size() < 8) return false;
  const int32_t left = LoadI16(p.data()), top = LoadI16(p.data() + 2);
  const int32_t width = LoadU16(p.data() + 4), height = LoadU16(p.data() + 6);
  const uint32_t stride = ColourStride(static_cast<uint32_t>(width));
  const Visible v = VisibleOf(picture, frame, left, top, width, height);
  if (stride == 0 || v.empty()) return true;
  const size_t rows = (p.size() - 8) / stride;
  const size_t first = rows == static_cast<size_t>(height) + 2 ? 1 : 0;
  const BrushPattern none{};
  for (int32_t r = v.rows.first; r < v.rows.end; ++r) {
    const size_t stored = first + static_cast<size_t>(height - 1 - r);
    if (stored >= rows) continue;
    const uint8_t* from = p.data() + 8 + stored * stride + static_cast<size_t>(v.columns.first) * kBytesPerPixel;
    Combine(picture, frame, 0x00CC0020, none, left + v.columns.first, top + r, from,
            v.columns.end - v.columns.first);
  }
  return true;
}

// Type 81: source pixels stretched (nearest pixel) onto the destination
// rectangle with the raster operation. Upright records keep the neighbour
// row below first; turned ones keep the neighbour column last.
bool DrawStretchedImage(Raster& picture, const SheetFrame& frame, std::span<const uint8_t> p) {
  if (p.size() < 24) return false;
  const int32_t left = LoadI16(p.data()), top = LoadI16(p.data() + 2);
  int32_t width = LoadI16(p.data() + 4), height = LoadI16(p.data() + 6);
  const int32_t srcWidth = LoadI16(p.data() + 12), srcHeight = LoadI16(p.data() + 14);
  const uint32_t rop = LoadU32(p.data() + 16);
  if (width == 0 || height == 0 || srcWidth <= 0 || srcHeight <= 0) return true;
  // A negative extent mirrors: the rectangle lies before the corner.
  const bool mirrorX = width < 0, mirrorY = height < 0;
  width = std::abs(width), height = std::abs(height);
  const int32_t x0 = mirrorX ? left - width : left, y0 = mirrorY ? top - height : top;
  const Visible v = VisibleOf(picture, frame, x0, y0, width, height);
  if (v.empty()) return true;
  const uint32_t stride = ColourStride(static_cast<uint32_t>(srcWidth));
  const size_t rows = (p.size() - 24) / stride;
  const bool turned = frame.pagesPerSheet == 1 ? frame.orientation != 1
                                               : (frame.orientation == 1) == (frame.pagesPerSheet != 4);
  const size_t first = rows == static_cast<size_t>(srcHeight) + 2 || !turned ? 1 : 0;

  const int32_t count = v.columns.end - v.columns.first;
  std::vector<size_t> column(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t u = v.columns.first + i;
    const auto c = static_cast<int32_t>(int64_t{u} * srcWidth / width);
    column[static_cast<size_t>(i)] = 3 * static_cast<size_t>(mirrorX ? srcWidth - 1 - c : c);
  }
  std::vector<uint8_t> row(static_cast<size_t>(count) * kBytesPerPixel);
  const BrushPattern none{};
  for (int32_t r = v.rows.first; r < v.rows.end; ++r) {
    int32_t fromTop = static_cast<int32_t>(int64_t{r} * srcHeight / height);
    if (mirrorY) fromTop = srcHeight - 1 - fromTop;
    const size_t stored = first + static_cast<size_t>(srcHeight - 1 - fromTop);
    if (stored >= rows) continue;
    const uint8_t* from = p.data() + 24 + stored * stride;
    for (int32_t i = 0; i < count; ++i) std::memcpy(row.data() + 3 * static_cast<size_t>(i), from + column[i], 3);
    Combine(picture, frame, rop, none, x0 + v.columns.first, y0 + r, row.data(), count);
  }
  return true;
}

class RenderVisitor : public dump::SpoolVisitor {
 public:
  RenderVisitor(const SheetSink& sink, const SheetFilter& wanted, int32_t maxPaperDots, RenderResult& result)
      : sink_(sink), wanted_(wanted), maxPaperDots_(maxPaperDots), result_(result) {}

  void Header(std::span<const uint8_t> header) override {
    result_.frame = SheetFrameOf(header);
    tooLarge_ = result_.frame.paperWidth > maxPaperDots_ || result_.frame.paperHeight > maxPaperDots_;
    if (!tooLarge_) picture_ = Raster(result_.frame.paperWidth, result_.frame.paperHeight);
  }
  bool tooLarge() const { return tooLarge_; }
  void SheetStart(unsigned sheet, unsigned total) override {
    drawing_ = !tooLarge_ && (!wanted_ || wanted_(sheet));
    total_ = total;
    // Paper is white; only a picture something was drawn on needs clearing.
    if (drawing_ && dirty_) std::fill(picture_.pixels.begin(), picture_.pixels.end(), 0xFF);
    if (drawing_) dirty_ = false;
  }
  void Band(const dump::BandHeader& band) override { band_ = band; }
  void Record(uint16_t type, std::span<const uint8_t> payload) override {
    if (!drawing_) return;
    dirty_ = true;
    if (DrawRecord(picture_, result_.frame, band_, type, payload)) {
      ++result_.stats.drawn;
    } else {
      ++result_.stats.skipped[type];
    }
  }
  bool SheetEnd(unsigned sheet) override {
    if (tooLarge_) return false;
    if (drawing_ && dirty_) ClearMargins(picture_, result_.frame);
    return !drawing_ || !sink_ || sink_(RenderedSheet{sheet, total_, result_.frame, picture_});
  }

 private:
  const SheetSink& sink_;
  const SheetFilter& wanted_;
  int32_t maxPaperDots_;
  RenderResult& result_;
  Raster picture_;
  dump::BandHeader band_;
  bool drawing_ = false;
  bool dirty_ = false;  // the picture holds drawing since it was last cleared
  bool tooLarge_ = false;
  unsigned total_ = 0;
};

}  // namespace

SheetFrame SheetFrameOf(std::span<const uint8_t> header) {
  namespace off = settings_offset;
  SheetFrame f;
  if (header.size() < dump::kSpoolHeaderSize) return f;
  const uint8_t* h = header.data();
  const int32_t pageWidth = LoadU16(h + off::kPageWidth), pageHeight = LoadU16(h + off::kPageHeight);
  // The page extents are the paper's; the margins, in the upright sheet's
  // order, keep its edges clear, and sheet point (0, 0) is the corner of
  // what is left, the printable area.
  f.paperWidth = std::min(pageWidth, pageHeight);
  f.paperHeight = std::max(pageWidth, pageHeight);
  f.originX = LoadU16(h + off::kMarginLeft);
  f.originY = LoadU16(h + off::kMarginTop);
  f.printableWidth = std::max(0, f.paperWidth - f.originX - LoadU16(h + off::kMarginRight));
  f.printableHeight = std::max(0, f.paperHeight - f.originY - LoadU16(h + off::kMarginBottom));
  f.resolution = LoadU16(h + off::kResolution);
  f.orientation = LoadU16(h + off::kOrientation);
  f.pagesPerSheet = LoadU16(h + off::kPagesPerSheet);
  f.tileCount = LoadU16(h + off::kTileCount);
  return f;
}

bool DrawRecord(Raster& picture, const SheetFrame& frame, const dump::BandHeader& band, uint16_t type,
                std::span<const uint8_t> payload) {
  switch (type) {
    case 4:
    case 5: {
      dump::Figure figure;
      if (dump::ReadFigure(type, payload, {frame.pagesPerSheet, frame.orientation, frame.tileCount}, figure)) {
        return false;
      }
      DrawFigure(picture, frame, band, figure);
      return true;
    }
    case 76: return DrawBlockTransfer(picture, frame, payload);
    case 80: return DrawImage(picture, frame, payload);
    case 81: return DrawStretchedImage(picture, frame, payload);
    case 84: {
      dump::TextRecord text;
      if (dump::ReadText(payload, {frame.pagesPerSheet, frame.orientation, frame.tileCount}, text)) return false;
      DrawText(picture, frame, band, text);
      return true;
    }
    default: return false;
  }
}

RenderResult RenderSpool(std::span<const uint8_t> stream, const SheetSink& sink, const SheetFilter& wanted,
                         int32_t maxPaperDots) {
  RenderResult result;
  RenderVisitor visitor(sink, wanted, maxPaperDots, result);
  dump::DumpOptions options;
  options.summary = true;
  options.visitor = &visitor;
  result.check = dump::CheckSpool(stream, options);
  if (visitor.tooLarge()) {
    result.check = {false, 0,
                    "paper of " + std::to_string(result.frame.paperWidth) + " x " +
                        std::to_string(result.frame.paperHeight) + " dots is larger than the " +
                        std::to_string(maxPaperDots) + " dots a side that pictures are drawn at"};
  }
  return result;
}

}  // namespace pelo::playback
