// Text on a sheet of one page: the portrait recorder keeps a run together,
// one record per band; the landscape recorder turns every glyph a quarter
// and records it piece by piece, cut at bands and at the clip rectangle.
#include "recorder/text_recording.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "recorder/attribute_blocks.h"
#include "recorder/bytes.h"
#include "recorder/display_list.h"
#include "recorder/geometry.h"

namespace pelo {
namespace {

// Portrait records.
namespace band_text {
inline constexpr size_t kX = 0;
inline constexpr size_t kTop = 4;
inline constexpr size_t kCount = 8;
inline constexpr size_t kRows = 12;
inline constexpr size_t kTextColor = 16;
inline constexpr size_t kBackColor = 20;
inline constexpr size_t kBkMode = 24;
inline constexpr size_t kOptions = 26;
inline constexpr size_t kOpaqueRect = 28;
inline constexpr size_t kHeader = 28;
inline constexpr size_t kHeaderWithRect = 36;
inline constexpr size_t kEntryHeader = 10;
inline constexpr size_t kTrailer = 4;
}  // namespace band_text

// Landscape records: one glyph piece each.
namespace glyph_piece {
inline constexpr size_t kSheetX = 0;
inline constexpr size_t kColumn = 4;
inline constexpr size_t kGlyphs = 8;
inline constexpr size_t kPieceColumns = 12;
inline constexpr size_t kTextColor = 16;
inline constexpr size_t kBackColor = 20;
inline constexpr size_t kBkMode = 24;
inline constexpr size_t kOptions = 26;
inline constexpr size_t kOpaqueCell = 28;
inline constexpr size_t kHeader = 38;
inline constexpr size_t kHeaderWithCell = 46;
}  // namespace glyph_piece

struct Colours {
  uint32_t text = 0;
  uint32_t back = 0;
  int16_t bkMode = 0;
};

Colours ColoursOf(const uint8_t* drawMode) {
  return {LoadU32(drawMode + draw_mode_offset::kLTextColor), LoadU32(drawMode + draw_mode_offset::kLbkColor),
          LoadI16(drawMode + draw_mode_offset::kBkMode)};
}

// A rectangle or band window in 32 bits: on a poster tile the enlarged
// coordinates leave the 16-bit range the caller's blocks have.
struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

Box BoxOf(const ShortRect& r) { return {r.left, r.top, r.right, r.bottom}; }
Box BoxOf(const BandWindow& w) { return {w.left, w.top, w.right, w.bottom}; }

// What every recorder of one call shares. On a poster the run is seen from
// one tile: coordinates enlarged by the tile factor and taken relative to
// the tile's corner, glyphs and advances enlarged with them. A run on a
// sheet of its own has scale 1 and tile 0.
struct Run {
  const TextCall& call;
  int32_t x;
  int32_t y;
  int32_t count;
  Box clip;
  Box window;
  const FontView& font;
  Colours colours;
  int tile = 0;
  int32_t scale = 1;
  int32_t originX = 0;  // the tile's corner on the enlarged page
  int32_t originY = 0;

  int32_t Index(int32_t k) const { return font.IndexOf(call.string, static_cast<size_t>(k)); }
  Glyph GlyphOf(int32_t k) const { return font.GlyphAt(Index(k)); }
  int32_t CellHeight() const { return scale * font.cellHeight(); }
  int32_t Width(const Glyph& glyph) const { return scale * static_cast<int32_t>(glyph.width); }
  // The given advance, else the glyph's width.
  int32_t Advance(int32_t k, const Glyph& glyph) const {
    return scale * (call.charWidths != nullptr ? LoadI16(call.charWidths + 2 * static_cast<size_t>(k))
                                               : static_cast<int32_t>(glyph.width));
  }
  bool opaque() const { return call.options == kOpaqueOption; }
  // The opaque rectangle, or the clip rectangle standing in for it.
  Box OpaqueRect() const {
    if (call.opaqueRect == nullptr) return clip;
    const ShortRect r = ReadShortRect(call.opaqueRect);
    return {scale * r.left - originX, scale * r.top - originY, scale * r.right - originX,
            scale * r.bottom - originY};
  }
};

// Band b's rows on a tile's open sheet; bands the sheet lacks continue the
// pattern, so nothing is ever appended to them but the arithmetic holds.
struct Rows {
  int32_t top;
  int32_t bottom;
};
Rows BandRows(const Sheet& sheet, int32_t b) {
  if (b >= 0 && static_cast<size_t>(b) < sheet.bands.size()) {
    const Band& band = sheet.bands[static_cast<size_t>(b)];
    return {band.top, band.bottom};
  }
  return {b * sheet.bandHeight, (b + 1) * sheet.bandHeight};
}

// ---------------------------------------------------------------------------
// Portrait, one page per sheet.

int32_t PortraitText(PrintJob& job, const Run& run) {
  const int32_t h = run.CellHeight();
  const int32_t y = run.y;
  if (!(y < run.window.bottom && y + h > run.window.top)) return 1;
  if (run.clip.bottom < y || run.clip.top > y + h) return 0;
  Sheet& sheet = job.currentSheet(run.tile);
  if (sheet.bandHeight == 0) return 1;
  const int32_t v0 = std::max<int32_t>(y, run.clip.top);
  const int32_t v1 = std::min<int32_t>(y + h, run.clip.bottom);
  const int32_t firstBand = v0 / sheet.bandHeight;
  const int32_t lastBand = (v1 - 1) / sheet.bandHeight;
  if (lastBand < firstBand || run.count <= 0) return 1;

  // The left end: the first character whose advance carries past the
  // clip's left edge, with the columns left of the clip trimmed.
  int32_t first = 0;
  int32_t leftEdge = run.x;
  int32_t trim = 0;
  if (run.x < run.clip.left) {
    int32_t position = run.x;
    for (first = 0; first < run.count; ++first) {
      const int32_t next = position + run.Advance(first, run.GlyphOf(first));
      if (next > run.clip.left) break;
      position = next;
    }
    if (first == run.count) return 1;
    leftEdge = position;
    trim = run.clip.left - position;
  }

  // The right end: the character at which the running sum passes the
  // clip's right edge is the last, cut to what stays inside.
  int32_t last = run.count - 1;
  int32_t lastVisible = -1;  // visible columns of the last character, -1 uncut
  {
    int64_t sum = leftEdge;
    for (int32_t k = first; k < run.count; ++k) {
      const Glyph glyph = run.GlyphOf(k);
      sum += run.font.wideString() ? run.Advance(k, glyph) : run.Width(glyph);
      if (sum > run.clip.right) {
        last = k;
        lastVisible = static_cast<int32_t>(std::max<int64_t>(0, run.Width(glyph) - (sum - run.clip.right)));
        break;
      }
    }
  }

  struct Entry {
    int32_t index;
    Glyph glyph;
    uint32_t width;  // enlarged on a poster
    uint16_t advance;
    uint32_t from;  // first copied column
    uint32_t to;    // one past the last copied column
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(last - first + 1));
  for (int32_t k = first; k <= last; ++k) {
    const Glyph glyph = run.GlyphOf(k);
    const uint32_t width = static_cast<uint32_t>(run.Width(glyph));
    Entry e{run.Index(k), glyph, width, static_cast<uint16_t>(run.Advance(k, glyph)), 0, width};
    if (k == first) e.from = static_cast<uint32_t>(trim);
    if (k == last && lastVisible >= 0) e.to = static_cast<uint32_t>(lastVisible);
    entries.push_back(e);
  }

  GlyphCache cache(run.font, static_cast<uint32_t>(run.scale));
  const size_t header = run.opaque() ? band_text::kHeaderWithRect : band_text::kHeader;
  for (int32_t b = firstBand; b <= lastBand; ++b) {
    const Rows band = BandRows(sheet, b);
    const int32_t top = std::max(v0, band.top);
    const int32_t bottom = std::min(v1, band.bottom);
    if (top == run.window.bottom) return 1;
    if (bottom <= top) continue;
    const uint32_t rows = static_cast<uint32_t>(bottom - top);
    uint64_t length = header + band_text::kTrailer;
    for (const Entry& e : entries) length += band_text::kEntryHeader + uint64_t{rows} * GlyphStride(e.width);

    DrawRecord record = MakeRecord(record_type::kText, length);
    uint8_t* p = record.payload.get();
    StoreI32(p + band_text::kX, leftEdge);
    StoreI32(p + band_text::kTop, top);
    StoreI32(p + band_text::kCount, static_cast<int32_t>(entries.size()));
    StoreI32(p + band_text::kRows, static_cast<int32_t>(rows));
    StoreU32(p + band_text::kTextColor, run.colours.text);
    StoreU32(p + band_text::kBackColor, run.colours.back);
    StoreI16(p + band_text::kBkMode, run.colours.bkMode);
    StoreI16(p + band_text::kOptions, run.call.options);
    if (run.opaque()) {
      const Box r = run.OpaqueRect();
      StoreI16(p + band_text::kOpaqueRect, TruncI16(r.left));
      StoreI16(p + band_text::kOpaqueRect + 2, TruncI16(r.top));
      StoreI16(p + band_text::kOpaqueRect + 4, TruncI16(r.right));
      StoreI16(p + band_text::kOpaqueRect + 6, TruncI16(r.bottom));
    }
    uint8_t* at = p + header;
    const uint32_t glyphRow = static_cast<uint32_t>(top - y);
    for (const Entry& e : entries) {
      StoreU32(at, e.width);
      StoreU16(at + 4, e.advance);
      StoreU32(at + 6, rows);
      at += band_text::kEntryHeader;
      const uint8_t* image = cache.Image(e.index, e.glyph);
      if (image != nullptr) {
        CropImage(image, e.width, static_cast<uint32_t>(h), {0, glyphRow, e.to, rows}, GlyphStride(e.width), at,
                  e.from);
      }
      at += size_t{rows} * GlyphStride(e.width);
    }
    job.AppendToCurrentSheet(run.tile, static_cast<size_t>(b), std::move(record));
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Landscape, one page per sheet: page x runs along the sheet's rows.

class LandscapeText {
 public:
  LandscapeText(PrintJob& job, const Run& run) : job_(job), run_(run), sheet_(job.currentSheet(run.tile)) {}

  int32_t Record() {
    const int32_t h = run_.CellHeight();
    const int32_t y = run_.y;
    if (run_.clip.bottom < y || run_.clip.top > y + h) return 0;
    if (sheet_.bandHeight == 0 || sheet_.bands.empty()) return 1;
    v0_ = std::max<int32_t>(y, run_.clip.top);
    v1_ = std::min<int32_t>(y + h, run_.clip.bottom);
    // A clip turned inside out inside the cells leaves no row to record.
    if (v1_ < v0_) return 1;
    const Margins m = GetMargins(job_.settings);
    sheetX_ = LandscapeSheetWidth(sheet_.bands.front().width, m.top, m.bottom) - v1_;
    header_ = run_.opaque() ? glyph_piece::kHeaderWithCell : glyph_piece::kHeader;
    if (run_.count <= 0) return 1;
    k_ = run_.x < 0 ? 0 : run_.x / sheet_.bandHeight;
    if (!HasBand(k_)) return 1;

    GlyphCache cache(run_.font, static_cast<uint32_t>(run_.scale));
    int32_t p = run_.x;
    for (int32_t i = 0; i < run_.count; ++i) {
      const int32_t index = run_.Index(i);
      const Glyph glyph = run_.font.GlyphAt(index);
      const int32_t w = run_.Width(glyph);
      const int32_t advance = run_.Advance(i, glyph);
      if (p < run_.window.right && p + w > run_.window.left && p + w >= run_.clip.left && p < run_.clip.right) {
        if (!RecordGlyph(i, p, advance, w, cache.Image(index, glyph))) return 1;
      }
      p += advance;
      if (p > job_.settings.pageWidth()) return 1;
      if (p >= Bottom(k_)) {
        if (!HasBand(++k_)) return 1;
      } else if (p < Top(k_) && k_ >= 1) {
        --k_;
      }
    }
    return 1;
  }

 private:
  bool HasBand(int32_t k) const { return k >= 0 && static_cast<size_t>(k) < sheet_.bands.size(); }
  int32_t Top(int32_t k) const { return BandRows(sheet_, k).top; }
  int32_t Bottom(int32_t k) const { return BandRows(sheet_, k).bottom; }

  // Records character i's pieces; false when the call ends here.
  bool RecordGlyph(int32_t i, int32_t p, int32_t advance, int32_t w, const uint8_t* image) {
    int32_t q = p;
    int32_t c = 0;
    int32_t remaining = w;
    while (remaining > 0) {
      // An advance can carry the run more than one band on; the piece is
      // taken from the band that holds it.
      while (q >= Bottom(k_)) {
        if (!HasBand(++k_)) return false;
      }
      const int32_t bandBottom = Bottom(k_);
      int32_t piece = 0;
      int32_t skip = 0;
      bool ends = false;
      bool recorded = true;
      if (run_.window.right > bandBottom) {
        piece = std::min(remaining, bandBottom - q);
        recorded = false;
      } else if (q + remaining > bandBottom) {
        piece = bandBottom - q;
      } else {
        if (q > run_.clip.right) return false;
        if (q < run_.clip.left) {
          skip = run_.clip.left - q;
          piece = remaining - skip;
          ends = true;
        } else if (q + remaining > run_.clip.right + w / 2) {
          piece = run_.clip.right - q;
          ends = true;
        } else {
          piece = remaining;
        }
      }
      if (recorded) {
        const bool whole = c == 0 && skip == 0 && piece == w;
        const int32_t fieldAdvance = run_.call.charWidths != nullptr && whole ? advance : piece;
        AppendPiece(i, p, advance, q + skip, c + skip, piece, fieldAdvance, w, image);
      }
      q += piece;
      c += piece + skip;
      remaining = ends ? 0 : remaining - piece;
      if (q >= Bottom(k_) && !HasBand(++k_)) return false;
    }
    return true;
  }

  void AppendPiece(int32_t i, int32_t p, int32_t advance, int32_t column, int32_t firstColumn, int32_t piece,
                   int32_t fieldAdvance, int32_t w, const uint8_t* image) {
    const int32_t visible = v1_ - v0_;
    const uint32_t stride = GlyphStride(static_cast<uint32_t>(std::max(visible, 0)));
    const uint32_t pieceRows = static_cast<uint32_t>(std::max(piece, 0));
    DrawRecord record = MakeRecord(record_type::kText, header_ + uint64_t{pieceRows} * stride);
    uint8_t* out = record.payload.get();
    StoreI32(out + glyph_piece::kSheetX, sheetX_);
    StoreI32(out + glyph_piece::kColumn, column);
    StoreI32(out + glyph_piece::kGlyphs, 1);
    StoreI32(out + glyph_piece::kPieceColumns, piece);
    StoreU32(out + glyph_piece::kTextColor, run_.colours.text);
    StoreU32(out + glyph_piece::kBackColor, run_.colours.back);
    StoreI16(out + glyph_piece::kBkMode, run_.colours.bkMode);
    StoreI16(out + glyph_piece::kOptions, run_.call.options);
    if (run_.opaque()) {
      const Box opaque = run_.OpaqueRect();
      const int32_t turned = sheetX_ + v1_;  // the sheet width the page turns against
      int32_t cellStart = 0, cellEnd = 0;
      if (i == 0) {
        cellStart = opaque.left;
        cellEnd = p + advance;
      } else {
        cellStart = lastCellEnd_ ? *lastCellEnd_ : run_.window.left;
        cellEnd = i == run_.count - 1 ? opaque.right : p + advance;
      }
      lastCellEnd_ = cellEnd;
      uint8_t* cell = out + glyph_piece::kOpaqueCell;
      StoreI16(cell, TruncI16(turned - opaque.top));
      StoreI16(cell + 2, TruncI16(cellStart));
      StoreI16(cell + 4, TruncI16(turned - opaque.bottom));
      StoreI16(cell + 6, TruncI16(cellEnd));
    }
    uint8_t* tail = out + header_ - 10;
    StoreI32(tail, visible);
    StoreI16(tail + 4, TruncI16(visible));
    StoreI32(tail + 6, fieldAdvance);
    if (image != nullptr && visible > 0 && piece > 0) {
      PieceRotate(image, static_cast<uint32_t>(w), static_cast<uint32_t>(run_.CellHeight()), out + header_,
                  static_cast<uint32_t>(v0_ - run_.y), static_cast<uint32_t>(v1_ - run_.y),
                  static_cast<uint32_t>(firstColumn), static_cast<uint32_t>(firstColumn + piece));
    }
    job_.AppendToCurrentSheet(run_.tile, static_cast<size_t>(k_), std::move(record));
  }

  PrintJob& job_;
  const Run& run_;
  Sheet& sheet_;
  int32_t v0_ = 0;
  int32_t v1_ = 0;
  int32_t sheetX_ = 0;
  size_t header_ = glyph_piece::kHeader;
  int32_t k_ = 0;
  std::optional<int32_t> lastCellEnd_;
};

// ---------------------------------------------------------------------------
// Posters: the run enlarged by the tile factor, glyphs and all, and recorded
// on every tile whose part of the enlarged page it reaches, each seen from
// its tile's corner by the recorder of the page's orientation. The clip
// rectangle is enlarged with the run and cut to the tile, so a glyph across
// a seam leaves each tile the part it shows.

int32_t PosterText(PrintJob& job, const Run& page, bool portrait) {
  // The outcomes that do not depend on a tile are the page's own.
  const int32_t h = page.CellHeight();
  if (portrait && !(page.y < page.window.bottom && page.y + h > page.window.top)) return 1;
  if (page.clip.bottom < page.y || page.clip.top > page.y + h) return 0;

  const JobSettings& s = job.settings;
  const int32_t m = TileScale(s.tileCount());
  const Box enlargedClip{m * page.clip.left, m * page.clip.top, m * page.clip.right, m * page.clip.bottom};
  const int32_t x = m * page.x, y = m * page.y, cell = m * h;
  for (int t = 1; t <= s.tileCount(); ++t) {
    const std::optional<ShortRect> tileRect = JobTileRect(s, t);
    if (!tileRect) continue;
    const Box tile = BoxOf(*tileRect);
    // The enlarged clip within the tile; a tile the run's cells or the clip
    // do not reach gets nothing.
    const Box clip{std::max(enlargedClip.left, tile.left), std::max(enlargedClip.top, tile.top),
                   std::min(enlargedClip.right, tile.right), std::min(enlargedClip.bottom, tile.bottom)};
    if (clip.right <= clip.left || clip.bottom <= clip.top) continue;
    if (clip.bottom <= y || clip.top >= y + cell || x > clip.right) continue;
    Run run = page;
    run.tile = t - 1;
    run.scale = m;
    run.originX = tile.left;
    run.originY = tile.top;
    run.x = x - tile.left;
    run.y = y - tile.top;
    run.clip = {clip.left - tile.left, clip.top - tile.top, clip.right - tile.left, clip.bottom - tile.top};
    run.window = {m * page.window.left - tile.left, m * page.window.top - tile.top, m * page.window.right - tile.left,
                  m * page.window.bottom - tile.top};
    if (portrait) {
      PortraitText(job, run);
      continue;
    }
    // A landscape piece is recorded by the call whose band window ends in
    // the piece's band. An enlarged window spans several of the tile's
    // bands, so it is handed over band by band, each part ending in its own
    // band, and every piece the window holds is recorded once.
    const Box window = run.window;
    for (const Band& band : job.currentSheet(run.tile).bands) {
      const int32_t left = std::max<int32_t>(window.left, band.top);
      const int32_t right = std::min<int32_t>(window.right, band.bottom);
      if (right <= left) continue;
      run.window.left = left;
      run.window.right = right;
      LandscapeText(job, run).Record();
    }
  }
  return 1;
}

}  // namespace

int32_t RecordExtTextOut(PrintJob& job, const TextCall& call) {
  if (call.fontInfo == nullptr || call.drawMode == nullptr || call.textXform == nullptr ||
      call.bandWindow == nullptr) {
    return 0;
  }
  if (call.count > 0 && call.string == nullptr) return 0;
  const BandWindow window = ReadBandWindow(call.bandWindow);
  const ShortRect clip = call.clipRect != nullptr ? ReadShortRect(call.clipRect) : BandWindowRect(window);
  if (call.x > clip.right) return 0;
  try {
    const FontView font(call.fontInfo, LoadU16(call.textXform));
    // Both kinds of string are as long as `count` says: a 16-bit index 0 is
    // the table's first glyph, not an end.
    const int32_t count = std::max<int32_t>(call.count, 0);
    const uint16_t perSheet = job.settings.pagesPerSheet();
    if (perSheet != 1) {
      if (perSheet != 2 && perSheet != 4 && perSheet != 6) return 1;
      if (count <= 0) return 1;
      TextRun cellRun;
      cellRun.x = call.x;
      cellRun.y = call.y;
      cellRun.string = call.string;
      cellRun.count = count;
      cellRun.font = &font;
      cellRun.textColor = ColoursOf(call.drawMode).text;
      cellRun.charWidths = call.charWidths;
      cellRun.window = window;
      return RecordTextInCell(job, cellRun);
    }
    const Run run{call, call.x, call.y, count, BoxOf(clip), BoxOf(window), font, ColoursOf(call.drawMode)};
    const bool portrait = job.settings.orientation() == 1;
    if (job.settings.tileCount() <= 1) return portrait ? PortraitText(job, run) : LandscapeText(job, run).Record();
    return PosterText(job, run, portrait);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace pelo
