// Text on a sheet of 2, 4 or 6 pages: every glyph is shrunk into the cell of
// the page being drawn with the scaling library and recorded on tile 0's
// open sheet. Where the cell holds the page upright (portrait 4-up,
// landscape 2-up and 6-up) a band gets one record with every glyph of the
// run; where the page lies turned a quarter (portrait 2-up and 6-up,
// landscape 4-up) the page's columns run down the sheet, and every glyph is
// turned and recorded piece by piece, one piece per band it reaches.
//
// No clip rectangle, options, opaque rectangle or background here: only the
// text colour and the glyph pixels.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "recorder/bytes.h"
#include "recorder/display_list.h"
#include "recorder/geometry.h"
#include "recorder/text_recording.h"

namespace pelo {
namespace {

// x, top, count, rows, text colour.
constexpr size_t kHeaderSize = 20;
// width, advance.
constexpr size_t kEntryHeaderSize = 6;

namespace scaled_text_offset {
inline constexpr size_t kX = 0;
inline constexpr size_t kTop = 4;
inline constexpr size_t kCount = 8;
inline constexpr size_t kRows = 12;
inline constexpr size_t kTextColor = 16;
}  // namespace scaled_text_offset

// a * b / d, truncated toward zero; 0 for a zero divisor. The operands are
// 16-bit values, so the product is exact.
int32_t MulDiv(int32_t a, int32_t b, int32_t d) {
  if (d == 0) return 0;
  return static_cast<int32_t>(int64_t{a} * b / d);
}

// One character of the run, looked up once.
struct RunGlyph {
  int32_t index = 0;
  Glyph glyph;
  const uint8_t* image = nullptr;  // expanded, or null for a blank glyph
  int16_t advance = 0;             // the caller's advance, page columns
};

class CellTextRecorder {
 public:
  CellTextRecorder(PrintJob& job, const TextRun& run, const CellFrame& frame)
      : job_(job),
        run_(run),
        frame_(frame),
        bands_(job.currentSheet(0).bands),
        bandHeight_(job.currentSheet(0).bandHeight),
        cache_(*run.font),
        h_(run.font->cellHeight()) {}

  void Record(Placement placement) {
    // The run's rows inside the band window; nothing is cut sideways.
    const int32_t y = run_.y;
    if (bandHeight_ == 0 || !(y < run_.window.bottom && y + h_ > run_.window.top)) return;
    r0_ = std::max<int32_t>(y, run_.window.top);
    len_ = std::min<int32_t>(y + h_, run_.window.bottom) - r0_;
    if (len_ <= 0) return;
    LookUpGlyphs();
    switch (placement) {
      case Placement::kInCell: return Upright();
      case Placement::kRotatedInCell: return Turned(true);
      case Placement::kInCellThenRotate: return Turned(false);
    }
  }

 private:
  int32_t bandCount() const { return static_cast<int32_t>(bands_.size()); }
  // The first glyph row inside the band window.
  int32_t firstRow() const { return r0_ - run_.y; }

  void LookUpGlyphs() {
    const FontView& font = *run_.font;
    glyphs_.resize(static_cast<size_t>(run_.count));
    for (size_t k = 0; k < glyphs_.size(); ++k) {
      RunGlyph& g = glyphs_[k];
      g.index = font.IndexOf(run_.string, k);
      g.glyph = font.GlyphAt(g.index);
      g.image = cache_.Image(g.index, g.glyph);
      g.advance = run_.charWidths != nullptr ? LoadI16(run_.charWidths + 2 * k) : TruncI16(g.glyph.width);
    }
  }

  static DrawRecord MakeTextRecord(size_t length, uint16_t x, uint16_t top, int32_t count, uint16_t rows,
                                   uint32_t textColor) {
    DrawRecord record = MakeRecord(record_type::kText, length);
    uint8_t* p = record.payload.get();
    StoreI32(p + scaled_text_offset::kX, x);
    StoreI32(p + scaled_text_offset::kTop, top);
    StoreI32(p + scaled_text_offset::kCount, count);
    StoreI32(p + scaled_text_offset::kRows, rows);
    StoreU32(p + scaled_text_offset::kTextColor, textColor);
    return record;
  }

  // Shrinks a glyph image of srcW x srcH into the zero-filled destination;
  // an empty source or destination leaves it as it is.
  void Scale(const uint8_t* src, uint32_t srcW, uint32_t srcH, uint8_t* dst, uint32_t dstW, uint32_t dstH) {
    if (srcW == 0 || srcH == 0 || dstW == 0 || dstH == 0) return;
    job_.scaler.ScalingGray(src, dst, GlyphStride(srcW), srcW, srcH, GlyphStride(dstW), dstW, dstH);
  }

  // Pages held upright in their cells: one record per band with every
  // glyph of the run, each shrunk from the glyph rows that band shows.
  void Upright() {
    const CellBox& cell = frame_.cell;
    const uint16_t t0 = TruncU16(cell.y + MulDiv(r0_, cell.height, frame_.pageHeight));
    const uint16_t s = TruncU16(MulDiv(len_, cell.height, frame_.pageHeight));
    if (s == 0) return;
    const uint16_t x = TruncU16(cell.x + MulDiv(run_.x, cell.width, frame_.pageWidth));
    const int32_t end = int32_t{t0} + s;

    // Scaled widths and advances are the same in every band. A glyph
    // scaled wider than the sheet fits nowhere on it: its entry keeps its
    // advance and records no pixels (width 0).
    std::vector<uint16_t> widths(glyphs_.size());
    std::vector<int16_t> advances(glyphs_.size());
    uint32_t widestSource = 0;
    const int32_t sheetWidth = bands_.empty() ? 0 : bands_.front().width;
    for (size_t k = 0; k < glyphs_.size(); ++k) {
      RunGlyph& g = glyphs_[k];
      const int32_t scaled = MulDiv(static_cast<int32_t>(g.glyph.width), cell.width, frame_.pageWidth);
      if (scaled > sheetWidth) g.image = nullptr;
      widths[k] = scaled > sheetWidth ? uint16_t{0} : TruncU16(scaled);
      advances[k] =
          run_.charWidths != nullptr ? TruncI16(MulDiv(g.advance, cell.width, frame_.pageWidth)) : TruncI16(widths[k]);
      if (g.image != nullptr) widestSource = std::max(widestSource, GlyphStride(g.glyph.width));
    }

    int32_t top = t0;
    int32_t row = firstRow();
    const int32_t last = (end - 1) / bandHeight_;
    std::vector<uint8_t> source;
    for (int32_t b = t0 / bandHeight_; b <= last && b < bandCount(); ++b) {
      const Band& band = bands_[static_cast<size_t>(b)];
      const int32_t rows = std::min<int32_t>(band.bottom, end) - top;
      if (rows <= 0) return;
      // The glyph rows this band shows; never past the glyph's last row.
      const int32_t n = MulDiv(rows, frame_.pageHeight, cell.height);
      if (row + n > h_) row = h_ - n;

      uint64_t length = kHeaderSize;
      for (uint16_t w : widths) length += kEntryHeaderSize + uint64_t{GlyphStride(w)} * static_cast<uint32_t>(rows);
      DrawRecord record = MakeTextRecord(length, x, TruncU16(top), run_.count, TruncU16(rows), run_.textColor);
      source.resize(size_t{widestSource} * static_cast<uint32_t>(n));
      uint8_t* p = record.payload.get() + kHeaderSize;
      for (size_t k = 0; k < glyphs_.size(); ++k) {
        const RunGlyph& g = glyphs_[k];
        StoreI32(p, widths[k]);
        StoreI16(p + 4, advances[k]);
        p += kEntryHeaderSize;
        if (g.image != nullptr && n > 0) {
          const uint32_t w = g.glyph.width;
          // Zeroed for each glyph: the scaler copies an unscaled image with
          // its row padding.
          std::fill_n(source.begin(), size_t{GlyphStride(w)} * static_cast<uint32_t>(n), uint8_t{0});
          CropImage(g.image, w, h_, {0, static_cast<uint32_t>(row), w, static_cast<uint32_t>(n)}, GlyphStride(w),
                    source.data(), 0);
          Scale(source.data(), w, static_cast<uint32_t>(n), p, widths[k], static_cast<uint32_t>(rows));
        }
        p += size_t{GlyphStride(widths[k])} * static_cast<uint32_t>(rows);
      }
      job_.AppendToCurrentSheet(0, static_cast<size_t>(b), std::move(record));
      row += n;
      top = band.bottom;
    }
  }

  // Pages lying turned in their cells. The run's rows become `width`
  // sheet columns from x; each glyph covers sheet rows from its start row
  // and is cut at band bottoms.
  void Turned(bool portrait) {
    const CellBox& cell = frame_.cell;
    const uint16_t wp = frame_.pageWidth, hp = frame_.pageHeight;
    uint16_t width = 0, x = 0, start = 0;
    if (portrait) {
      const CellBox p = RotateBoxByLength(CellBox{run_.x, TruncI16(r0_), 0, 0}, frame_.paper);
      width = TruncU16(MulDiv(cell.width, len_, hp));
      x = TruncU16(MulDiv(cell.width, p.x, hp) + cell.x - width);
      start = TruncU16(cell.y + MulDiv(p.y, cell.height, wp));
    } else {
      // Placed into the lying cell, then turned upright: the page's rows
      // run across the sheet at the cell's height over the page height,
      // as PlaceInCellThenRotate places them.
      const CellBox placed{TruncI16(MulDiv(run_.x, cell.width, wp) + cell.x),
                           TruncI16(MulDiv(r0_, cell.height, hp) + cell.y), 0, 0};
      const CellBox p = RotateBoxByWidth(placed, frame_.paper);
      width = TruncU16(MulDiv(cell.height, len_, hp));
      x = TruncU16(p.x - width);
      start = TruncU16(p.y);
    }
    if (width == 0) return;
    // A glyph's columns become sheet rows at extentNum / extentDiv; the
    // caller's advances at advanceNum / pageWidth.
    const int32_t extentNum = cell.height;
    const int32_t extentDiv = portrait ? wp : hp;
    const int32_t advanceNum = portrait ? cell.height : cell.width;

    // The run's rows become sheet columns: scaled wider than the sheet,
    // they fit nowhere on it, and nothing is recorded. A glyph scaled longer
    // than the sheet likewise fits in no band run: its pieces are left out,
    // its advance is kept.
    const int32_t sheetWidth = bands_.empty() ? 0 : bands_.front().width;
    const int32_t sheetLength = bands_.empty() ? 0 : bands_.back().bottom;
    if (MulDiv(portrait ? cell.width : cell.height, len_, hp) > sheetWidth) return;
    std::vector<uint8_t> turned;
    for (const RunGlyph& g : glyphs_) {
      const int32_t scaled = MulDiv(static_cast<int32_t>(g.glyph.width), extentNum, extentDiv);
      const uint16_t extent = TruncU16(scaled);
      if (scaled <= sheetLength) RecordTurnedGlyph(g, start, extent, extentDiv, x, width, turned);
      const int32_t step = run_.charWidths != nullptr ? MulDiv(g.advance, advanceNum, wp) : extent;
      start = TruncU16(start + step);
    }
  }

  // One record per band piece of a glyph covering sheet rows start ..
  // start + extent, each piece shrunk from the glyph columns it shows.
  void RecordTurnedGlyph(const RunGlyph& g, uint16_t start, uint16_t extent, int32_t extentDiv, uint16_t x,
                         uint16_t width, std::vector<uint8_t>& turned) {
    const int32_t glyphWidth = static_cast<int32_t>(g.glyph.width);
    const int32_t end = int32_t{start} + extent;
    int32_t top = start;
    int32_t column = 0;
    for (int32_t b = start / bandHeight_; b < bandCount(); ++b) {
      const Band& band = bands_[static_cast<size_t>(b)];
      const int32_t rows = std::min<int32_t>(band.bottom, end) - top;
      if (rows <= 0) return;
      // The glyph columns this piece shows; never past the glyph's last
      // column.
      const int32_t n = MulDiv(rows, extentDiv, frame_.cell.height);
      if (column + n > glyphWidth) column = glyphWidth - n;

      const size_t pixels = size_t{GlyphStride(width)} * static_cast<uint32_t>(rows);
      DrawRecord record =
          MakeTextRecord(kHeaderSize + kEntryHeaderSize + pixels, x, TruncU16(top), 1, TruncU16(rows), run_.textColor);
      uint8_t* p = record.payload.get() + kHeaderSize;
      StoreI32(p, width);
      StoreI16(p + 4, TruncI16(width));
      if (g.image != nullptr && n > 0 && column >= 0) {
        // The piece's columns c..c+n of the visible rows, turned: len_
        // wide, n high.
        const uint32_t r = static_cast<uint32_t>(firstRow());
        const uint32_t c = static_cast<uint32_t>(column);
        turned.assign(size_t{GlyphStride(static_cast<uint32_t>(len_))} * static_cast<uint32_t>(n), 0);
        PieceRotate(g.image, g.glyph.width, h_, turned.data(), r, r + static_cast<uint32_t>(len_), c,
                    c + static_cast<uint32_t>(n));
        Scale(turned.data(), static_cast<uint32_t>(len_), static_cast<uint32_t>(n), p + kEntryHeaderSize, width,
              static_cast<uint32_t>(rows));
      }
      job_.AppendToCurrentSheet(0, static_cast<size_t>(b), std::move(record));
      if (end <= band.bottom) return;
      top = band.bottom;
      column += n;
    }
  }

  PrintJob& job_;
  const TextRun& run_;
  CellFrame frame_;
  const std::vector<Band>& bands_;
  uint16_t bandHeight_;
  GlyphCache cache_;
  int32_t h_;
  int32_t r0_ = 0;
  int32_t len_ = 0;
  std::vector<RunGlyph> glyphs_;
};

}  // namespace

int32_t RecordTextInCell(PrintJob& job, const TextRun& run) {
  const auto placement = PlacementFor(job.settings.orientation(), job.settings.pagesPerSheet());
  const auto frame = CellFrameFor(job.settings, job.cellIndex);
  if (!placement || !frame || job.tileCount() < 1 || run.font == nullptr || run.string == nullptr || run.count < 1) {
    return 1;
  }
  CellTextRecorder(job, run, *frame).Record(*placement);
  return 1;
}

}  // namespace pelo
