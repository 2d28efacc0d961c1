#include "recorder/image_recording.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "recorder/attribute_blocks.h"
#include "recorder/dib_extract.h"
#include "recorder/geometry.h"
#include "recorder/image_record.h"
#include "recorder/pixel_ops.h"

namespace pelo {
namespace {

namespace img = image_offset;
namespace str = stretch_image_offset;

constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kColourBytes = 3;

// Row stride of `pixels` 3-byte pixels; callers pass a count >= 0.
uint32_t ColourStride(int32_t pixels) { return RowStride(static_cast<uint32_t>(pixels) * kColourBytes); }

void StoreShortRect(uint8_t* p, const ShortRect& r) {
  StoreI16(p, r.left);
  StoreI16(p + 2, r.top);
  StoreI16(p + 4, r.right);
  StoreI16(p + 6, r.bottom);
}

void StoreShortBox(uint8_t* p, const ShortBox& b) {
  StoreI16(p, b.x);
  StoreI16(p + 2, b.y);
  StoreI16(p + 4, b.width);
  StoreI16(p + 6, b.height);
}

// A 64-bit sum limited to the 32-bit range.
int32_t TruncI32Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t BandHeight(PrintJob& job) { return job.currentSheet(0).bandHeight; }

// The part of `clip` that a drawing covering `area` (page coordinates, 32
// bits so that no edge wraps) can touch; no value when nothing is left.
std::optional<ShortRect> LimitToArea(const ShortRect& clip, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom) {
  const int32_t l = std::max<int32_t>(clip.left, left), t = std::max<int32_t>(clip.top, top);
  const int32_t r = std::min<int32_t>(clip.right, right), b = std::min<int32_t>(clip.bottom, bottom);
  if (r < l || b < t) return std::nullopt;
  return ShortRect{TruncI16(l), TruncI16(t), TruncI16(r), TruncI16(b)};
}

// A landscape page's clip limited, in the caller's block, to the printable
// page: its bottom to clipExtentY - marginTop - marginBottom and its right
// to pageWidth - marginLeft - marginRight. False when its top lies at or
// below the printable height.
bool LimitToPrintablePage(PrintJob& job, uint8_t* clipBlock, ShortRect& clip) {
  const JobSettings& s = job.settings;
  const Margins m = GetMargins(s);
  const int32_t bottom = int32_t{s.clipExtentY()} - m.top - m.bottom;
  const int32_t right = int32_t{s.pageWidth()} - m.left - m.right;
  if (clip.bottom > bottom) clip.bottom = TruncI16(bottom);
  if (clip.right > right) clip.right = TruncI16(right);
  StoreShortRect(clipBlock, clip);
  return clip.top < bottom;
}

// ---------------------------------------------------------------------------
// One page per sheet: the clip is cut per tile and per band.

// Zero-fills the row padding of `rows` rows of `pixels` colour pixels, and
// anything after them, in an image area of `bytes` whose pixels were
// written row by row.
void ZeroAroundColourRows(uint8_t* image, int32_t pixels, uint64_t rows, uint64_t bytes) {
  ZeroAroundPixels(image, ColourStride(pixels), static_cast<size_t>(pixels) * kColourBytes,
                   static_cast<size_t>(rows), static_cast<size_t>(bytes));
}

struct Piece {
  int tile = 0;  // 0-based
  size_t bandIndex = 0;
  const Band* band = nullptr;
  ShortRect tileRect;  // the tile's part of the enlarged page
  ShortRect rect;      // the piece, in the tile's own coordinates
};

// Calls fn(piece) for every tile that `c` (enlarged page coordinates)
// touches and every band of that tile's open sheet that the part of `c` on
// it crosses: rows for upright pages, columns for landscape pages, whose x
// runs down the sheet.
template <typename Fn>
void ForEachPiece(PrintJob& job, const ShortRect& c, bool landscape, Fn&& fn) {
  const JobSettings& s = job.settings;
  const int32_t bandHeight = BandHeight(job);
  for (int k = 1; k <= s.tileCount(); ++k) {
    const auto t = JobTileRect(s, k);
    if (!t || !RectsTouch(*t, c)) continue;
    const ShortRect q = ToTile(IntersectRects(*t, c), *t);
    const int32_t from = landscape ? q.left : q.top;
    const int32_t to = landscape ? q.right : q.bottom;
    if (from < 0) continue;
    for (int32_t b = from / bandHeight; b <= (to - 1) / bandHeight; ++b) {
      const Band* band = job.BandOfCurrentSheet(k - 1, static_cast<size_t>(b));
      if (band == nullptr) break;
      ShortRect p = q;
      if (landscape) {
        p.left = std::max<int16_t>(q.left, TruncI16(band->top));
        p.right = std::min<int16_t>(q.right, TruncI16(band->bottom));
      } else {
        p = ClipToBand(q, *band);
      }
      fn(Piece{k - 1, static_cast<size_t>(b), band, *t, p});
    }
  }
}

// A piece that cannot be stored (out of memory) is dropped like one that
// cannot be converted; the call goes on with the next.
template <typename Fn>
void DroppingOnFailure(Fn&& fn) {
  try {
    fn();
  } catch (const std::bad_alloc&) {
  }
}

// The left edge of a landscape piece on the upright sheet: the page's y
// runs right to left across the band.
int32_t LandscapeLeft(PrintJob& job, const Band& band, int16_t pieceBottom) {
  const Margins m = GetMargins(job.settings);
  return int32_t{band.width} - m.bottom - m.top - pieceBottom;
}

// When the library reports no rows, one row is recorded after all: the
// one above (in memory order, below) when there is one, else row 0.
void KeepOneRow(ShortRect& s) {
  if (s.top != s.bottom) return;
  if (s.top > 0) {
    s.top = TruncI16(s.top - 1);
  } else {
    s.bottom = TruncI16(s.bottom + 1);
  }
}

// A stretched image as its pieces are recorded: the source box in DIB
// pixels and the destination box already enlarged onto the poster.
struct Stretch {
  Dib dib;
  ShortBox src;
  ShortBox dst;
  uint32_t rop = 0;
  bool mirror = false;
};

// A type-81 record with its header written and its pixelBytes of pixels
// unset: the caller writes every one of them (ZeroAroundPixels for the
// bytes between and after its rows).
DrawRecord NewStretchRecord(const ShortRect& dst, int32_t width, int32_t height, int32_t srcWidth,
                            int32_t srcHeight, uint32_t rop, uint64_t pixelBytes) {
  DrawRecord record = MakeRecordUnfilled(record_type::kStretchedImage, str::kPixels + pixelBytes, str::kPixels);
  uint8_t* p = record.payload.get();
  StoreI16(p + str::kLeft, dst.left);
  StoreI16(p + str::kTop, dst.top);
  StoreI16(p + str::kWidth, TruncI16(width));
  StoreI16(p + str::kHeight, TruncI16(height));
  StoreI16(p + str::kSrcWidth, TruncI16(srcWidth));
  StoreI16(p + str::kSrcHeight, TruncI16(srcHeight));
  StoreU32(p + str::kRop, rop);
  StoreU32(p + str::kPixelBytes, static_cast<uint32_t>(pixelBytes));
  return record;
}

// The library's answer for the part of the source box that covers a piece:
// `a` receives the piece on the enlarged page (moved back by its tile's
// origin), the result is preset to the whole box for a missing library.
ShortRect CoveringSource(PrintJob& job, const Piece& pc, const Stretch& st, ShortRect& a) {
  const ShortRect& p = pc.rect;
  a = {TruncI16(p.left + pc.tileRect.left), TruncI16(p.top + pc.tileRect.top), TruncI16(p.right + pc.tileRect.left),
       TruncI16(p.bottom + pc.tileRect.top)};
  ShortRect s{st.src.x, st.src.y, TruncI16(st.src.x + st.src.width), TruncI16(st.src.y + st.src.height)};
  job.scaler.GetScaleSrcByDst({st.src.x, st.src.y}, {st.src.width, st.src.height}, {st.dst.x, st.dst.y},
                              {st.dst.width, st.dst.height}, {a.left, a.top}, {a.right, a.bottom}, s, 1);
  return s;
}

// Upright piece: the source part that covers it, with a neighbour row below
// and above.
void RecordStretchPieceUpright(PrintJob& job, const Piece& pc, const Stretch& st) {
  const ShortRect& p = pc.rect;
  ShortRect a;
  ShortRect s = CoveringSource(job, pc, st, a);
  s.left = TruncI16(st.src.x + (a.left - st.dst.x) * st.src.width / st.dst.width);
  s.right = TruncI16(st.src.x + (a.right - st.dst.x) * st.src.width / st.dst.width);
  KeepOneRow(s);
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  // Mirrored rows are read from the source box's far end: row r of the box
  // [srcY, srcY + srcHeight) stands for row 2 srcY + srcHeight - 1 - r.
  const int32_t s0 = (st.mirror ? 2 * st.src.y : st.src.y) + st.src.height;
  if (sw < 0 || sh < 0 ||
      ExtractDibRegionWithNeighbourRows(st.dib, s.left, s.top, sw, sh, {}, s0, st.mirror) != ExtractResult::kOk) {
    return;
  }
  const uint32_t stride = ColourStride(sw);
  const uint64_t pixelBytes = uint64_t{stride} * (static_cast<uint64_t>(sh) + 2);
  DrawRecord record = NewStretchRecord(p, p.right - p.left, p.bottom - p.top, sw, sh, st.rop, pixelBytes);
  uint8_t* pixels = record.payload.get() + str::kPixels;
  const DibOutput out{stride, pixels, static_cast<size_t>(pixelBytes)};
  if (ExtractDibRegionWithNeighbourRows(st.dib, s.left, s.top, sw, sh, out, s0, st.mirror) != ExtractResult::kOk) {
    return;
  }
  if (sw > 0) ZeroAroundColourRows(pixels, sw, static_cast<uint64_t>(sh) + 2, pixelBytes);
  job.AppendToCurrentSheet(pc.tile, pc.bandIndex, std::move(record));
}

// Landscape piece: the source part counted from the box's top row, with a
// neighbour column, turned a quarter onto the sheet.
void RecordStretchPieceLandscape(PrintJob& job, const Piece& pc, const Stretch& st) {
  const ShortRect& p = pc.rect;
  ShortRect a;
  ShortRect s = CoveringSource(job, pc, st, a);
  s.top = TruncI16(st.src.y + (a.top - st.dst.y) * st.src.height / st.dst.height);
  s.bottom = TruncI16(st.src.y + (a.bottom - st.dst.y) * st.src.height / st.dst.height);
  KeepOneRow(s);
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  const int32_t s0 = st.mirror ? -(st.src.y + st.src.height) : st.src.y + st.src.height;
  // A mirrored read turns the rows it reads end for end: a piece that holds
  // the box's rows y0 .. y0 + sh shows those of the box's other end, so it
  // reads from row srcHeight - y0 - sh. (A piece of every row, as on a page
  // of one tile, reads from row 0 either way.)
  const int32_t y0 = s.top - st.src.y;
  const int32_t rowFrom = st.mirror ? st.src.height - y0 - sh : y0;
  if (sw < 0 || sh < 0 ||
      ExtractDibColumnsTopDown(st.dib, s.left, rowFrom, sw, sh, {}, s0) != ExtractResult::kOk) {
    return;
  }
  // Every byte the turn reads (sh rows of sw + 1 pixels) is extracted.
  const uint32_t workStride = ColourStride(sw + 1);
  const size_t workSize = static_cast<size_t>(workStride) * static_cast<size_t>(sh);
  uint8_t* work = job.work.extracted.Get(workSize);
  if (ExtractDibColumnsTopDown(st.dib, s.left, rowFrom, sw, sh, {workStride, work, workSize}, s0) !=
      ExtractResult::kOk) {
    return;
  }
  const uint64_t pixelBytes = uint64_t{ColourStride(sh)} * (static_cast<uint64_t>(sw) + 1);
  const ShortRect sheet{TruncI16(LandscapeLeft(job, *pc.band, p.bottom)), p.left, 0, 0};
  DrawRecord record = NewStretchRecord(sheet, p.bottom - p.top, p.right - p.left, sh, sw, st.rop, pixelBytes);
  uint8_t* pixels = record.payload.get() + str::kPixels;
  TurnImage(work, static_cast<uint32_t>(sw + 1), static_cast<uint32_t>(sh), pixels, kColourBytes);
  if (sh > 0) ZeroAroundColourRows(pixels, sh, static_cast<uint64_t>(sw) + 1, pixelBytes);
  job.AppendToCurrentSheet(pc.tile, pc.bandIndex, std::move(record));
}

// The pieces of a stretched image whose enlarged clip is `c`.
void RecordStretchPieces(PrintJob& job, const ShortRect& c, const Stretch& st) {
  // A destination without width or height covers nothing (and would divide by zero).
  if (st.dst.width == 0 || st.dst.height == 0) return;
  const bool landscape = job.settings.orientation() != 1;
  // Only the part of the clip that the destination covers has source pixels.
  const auto covered = LimitToArea(c, st.dst.x, st.dst.y, int32_t{st.dst.x} + st.dst.width,
                                   int32_t{st.dst.y} + st.dst.height);
  if (!covered) return;
  ForEachPiece(job, *covered, landscape, [&](const Piece& pc) {
    if (pc.rect.right < pc.rect.left || pc.rect.bottom < pc.rect.top) return;
    DroppingOnFailure([&] {
      if (landscape) {
        RecordStretchPieceLandscape(job, pc, st);
      } else {
        RecordStretchPieceUpright(job, pc, st);
      }
    });
  });
}

// One-page DIB pieces, placed 1:1 on the single tile.
void RecordDibPieceUpright(PrintJob& job, const Piece& pc, const Dib& dib, int16_t x, int16_t y) {
  const ShortRect& p = pc.rect;
  ShortRect s{0, 0, TruncI16(dib.info.biWidth), TruncI16(dib.info.biHeight)};
  job.scaler.GetScaleSrcByDst({0, 0}, {dib.info.biWidth, dib.info.biHeight}, {x, y},
                              {dib.info.biWidth, dib.info.biHeight}, {p.left, p.top}, {p.right, p.bottom}, s, 1);
  s.left = TruncI16(p.left - x);
  s.right = TruncI16(p.right - x);
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  if (sw < 0 || sh < 0 ||
      ExtractDibRegionWithNeighbourRows(dib, s.left, s.top, sw, sh, {}, 0, false) != ExtractResult::kOk) {
    return;
  }
  const uint32_t stride = ColourStride(sw);
  const uint64_t pixelBytes = uint64_t{stride} * (static_cast<uint64_t>(sh) + 2);
  DrawRecord record = MakeRecordUnfilled(record_type::kDeviceIndependentBitmap, img::kPixels + pixelBytes,
                                         img::kPixels);
  uint8_t* payload = record.payload.get();
  const DibOutput out{stride, payload + img::kPixels, static_cast<size_t>(pixelBytes)};
  if (ExtractDibRegionWithNeighbourRows(dib, s.left, s.top, sw, sh, out, 0, false) != ExtractResult::kOk) {
    return;
  }
  if (sw > 0) ZeroAroundColourRows(payload + img::kPixels, sw, static_cast<uint64_t>(sh) + 2, pixelBytes);
  StoreI16(payload + img::kLeft, p.left);
  StoreI16(payload + img::kTop, p.top);
  StoreU16(payload + img::kWidth, TruncU16(sw));
  StoreU16(payload + img::kHeight, TruncU16(sh));
  job.AppendToCurrentSheet(pc.tile, pc.bandIndex, std::move(record));
}

void RecordDibPieceLandscape(PrintJob& job, const Piece& pc, const Dib& dib, int16_t x, int16_t y,
                             uint8_t* drawMode) {
  const ShortRect& p = pc.rect;
  const int32_t x0 = p.left - x, y0 = p.top - y;
  const int32_t e = p.right - p.left, g = p.bottom - p.top;
  if (ExtractDibColumnsWithNeighbour(dib, x0, y0, e, g, {}, drawMode) != ExtractResult::kOk) return;
  // Every byte the turn reads (g rows of e + 1 pixels) is extracted.
  const uint32_t workStride = ColourStride(e + 1);
  const size_t workSize = static_cast<size_t>(workStride) * static_cast<size_t>(g);
  uint8_t* work = job.work.extracted.Get(workSize);
  if (ExtractDibColumnsWithNeighbour(dib, x0, y0, e, g, {workStride, work, workSize}, drawMode) !=
      ExtractResult::kOk) {
    return;
  }
  const uint64_t pixelBytes = uint64_t{ColourStride(g)} * (static_cast<uint64_t>(e) + 1);
  DrawRecord record =
      MakeRecordUnfilled(record_type::kDeviceIndependentBitmap, img::kPixels + pixelBytes, img::kPixels);
  uint8_t* payload = record.payload.get();
  TurnImage(work, static_cast<uint32_t>(e + 1), static_cast<uint32_t>(g), payload + img::kPixels, kColourBytes);
  if (g > 0) ZeroAroundColourRows(payload + img::kPixels, g, static_cast<uint64_t>(e) + 1, pixelBytes);
  StoreI16(payload + img::kLeft, TruncI16(LandscapeLeft(job, *pc.band, p.bottom)));
  StoreI16(payload + img::kTop, p.left);
  StoreU16(payload + img::kWidth, TruncU16(g));
  StoreU16(payload + img::kHeight, TruncU16(e));
  job.AppendToCurrentSheet(pc.tile, pc.bandIndex, std::move(record));
}

int32_t DibOnePage(PrintJob& job, const DibitsCall& c, const Dib& dib) {
  const bool landscape = job.settings.orientation() != 1;
  ShortRect clip = ReadShortRect(c.clip);
  if (landscape && !LimitToPrintablePage(job, c.clip, clip)) return 0;
  const int32_t m = TileScale(job.settings.tileCount());
  const ShortRect scaled{TruncI16(m * clip.left), TruncI16(m * clip.top), TruncI16(m * clip.right),
                         TruncI16(m * clip.bottom)};
  if (m > 1) {
    // On a poster each piece is recorded stretched onto the enlarged page.
    const Stretch st{dib,
                     {0, 0, TruncI16(dib.info.biWidth), TruncI16(dib.info.biHeight)},
                     {TruncI16(m * c.x), TruncI16(m * c.y), TruncI16(int64_t{m} * dib.info.biWidth),
                      TruncI16(int64_t{m} * dib.info.biHeight)},
                     kSrcCopy,
                     false};
    RecordStretchPieces(job, scaled, st);
    return 1;
  }
  // Only the part of the clip that the bitmap covers has pixels to record.
  // (Rows count from the top whichever way the bitmap is stored.)
  const int64_t rows = std::abs(int64_t{dib.info.biHeight});
  const auto covered = LimitToArea(scaled, c.x, c.y, TruncI32Sat(int64_t{c.x} + dib.info.biWidth),
                                   TruncI32Sat(int64_t{c.y} + rows));
  if (!covered) return 1;
  ForEachPiece(job, *covered, landscape, [&](const Piece& pc) {
    if (pc.rect.right < pc.rect.left || pc.rect.bottom < pc.rect.top) return;
    DroppingOnFailure([&] {
      if (landscape) {
        RecordDibPieceLandscape(job, pc, dib, c.x, c.y, c.drawMode);
      } else {
        RecordDibPieceUpright(job, pc, dib, c.x, c.y);
      }
    });
  });
  return 1;
}

// ---------------------------------------------------------------------------
// Several pages per sheet: the drawing shrinks into its cell on tile 0's
// open sheet and is cut at band boundaries.

// What a band segment's recorder tells the band walk.
enum class Step { kNext, kStop, kFail };

// Calls fn(bandIndex, segTop, segBottom) for each band segment of rows top
// .. bottom, from the band holding `top`, while the walk stays on the
// sheet. The result is 0 when fn fails, else 1.
template <typename Fn>
int32_t ForEachBandSegment(PrintJob& job, int32_t top, int32_t bottom, Fn&& fn) {
  if (top < 0) return 1;
  const int32_t bandHeight = BandHeight(job);
  int32_t cur = top;
  for (int32_t u = top / bandHeight;; ++u) {
    const Band* band = job.BandOfCurrentSheet(0, static_cast<size_t>(u));
    if (band == nullptr || cur < band->top || cur >= band->bottom) break;
    const int32_t segTop = cur;
    const int32_t segBottom = std::min<int32_t>(bottom, band->bottom);
    if (bottom > band->bottom) cur = band->bottom;
    if (segBottom < segTop) break;
    switch (fn(static_cast<size_t>(u), segTop, segBottom)) {
      case Step::kNext: break;
      case Step::kStop: return 1;
      case Step::kFail: return 0;
    }
  }
  return 1;
}

struct CellPlacement {
  Placement placement;
  CellFrame frame;
  bool turned() const { return placement != Placement::kInCell; }
};

// The clip placed like the drawing's box and limited to the placed box on
// every side: a clip larger than the drawing (the whole page) would
// otherwise make the record's rectangle larger than the drawing, and the
// image would be stretched over it.
ShortRect PlaceClipInBox(Placement placement, const ShortRect& clip, const CellBox& placed, const CellFrame& frame) {
  ShortRect r = PlaceClip(placement, clip, placed, frame);
  r.left = std::max(r.left, placed.x);
  r.top = std::max(r.top, placed.y);
  return r;
}

std::optional<CellPlacement> CellPlacementOf(PrintJob& job) {
  const auto placement = PlacementFor(job.settings.orientation(), job.settings.pagesPerSheet());
  const auto frame = CellFrameFor(job.settings, job.cellIndex);
  if (!placement || !frame) return std::nullopt;
  return CellPlacement{*placement, *frame};
}

int32_t DibSeveralPages(PrintJob& job, const DibitsCall& c, const Dib& dib) {
  const auto cell = CellPlacementOf(job);
  if (!cell) return 1;
  const int16_t width = TruncI16(dib.info.biWidth), height = TruncI16(dib.info.biHeight);
  const CellBox placed = Place(cell->placement, CellBox{c.x, c.y, width, height}, cell->frame);
  const ShortRect clip = PlaceClipInBox(cell->placement, ReadShortRect(c.clip), placed, cell->frame);
  const int32_t segW = clip.right - clip.left;
  if (segW < 0) return 1;
  const bool turned = cell->turned();
  const PackedXY srcSize = turned ? PackedXY{height, width} : PackedXY{width, height};

  return ForEachBandSegment(job, clip.top, clip.bottom, [&](size_t u, int32_t segTop, int32_t segBottom) -> Step {
    const int32_t segH = segBottom - segTop;
    ShortRect s{0, 0, TruncI16(srcSize.x), TruncI16(srcSize.y)};
    job.scaler.GetScaleSrcByDst({0, 0}, srcSize, {placed.x, placed.y}, {placed.width, placed.height},
                                {clip.left, segTop}, {clip.right, segBottom}, s, 1);
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    if (sw < 0 || sh < 0) return Step::kFail;

    // The source slice as rows of sw pixels, bottom first: sh rows to scale
    // and the adjoining row after them. Its pixels are all written, its row
    // padding zeroed, so the scaler reads what a zero-filled buffer held.
    uint8_t* slice = nullptr;
    size_t sliceSize = 0;
    const uint32_t sliceStride = ColourStride(sw);
    if (!turned) {
      if (ExtractDibRegionWithNeighbourRows(dib, s.left, s.top, sw, sh, {}, 0, false) != ExtractResult::kOk) {
        return Step::kFail;
      }
      sliceSize = static_cast<size_t>(sliceStride) * (static_cast<size_t>(sh) + 2);
      slice = job.work.converted.Get(sliceSize);
      if (ExtractDibRegionWithNeighbourRows(dib, s.left, s.top, sw, sh, {sliceStride, slice, sliceSize}, 0,
                                            false) != ExtractResult::kOk) {
        return Step::kFail;
      }
      if (sliceSize != 0) ZeroAroundColourRows(slice, sw, static_cast<uint64_t>(sh) + 2, sliceSize);
    } else {
      // Source columns become rows: sw rows of sh pixels and a neighbour
      // column, turned into sh + 1 rows of sw pixels. The turned x of the
      // library's answer is the memory row; the extraction counts rows from
      // the image's top.
      const int32_t x0 = TruncI32Sat(int64_t{dib.info.biWidth} - s.bottom);
      const int32_t fromTop = TruncI32Sat(std::abs(int64_t{dib.info.biHeight}) - s.right);
      if (ExtractDibColumnsWithNeighbour(dib, x0, fromTop, sh, sw, {}, c.drawMode) != ExtractResult::kOk) {
        return Step::kFail;
      }
      // Every byte the turn reads (sw rows of sh + 1 pixels) is extracted.
      const uint32_t columnStride = ColourStride(sh + 1);
      const size_t columnsSize = static_cast<size_t>(columnStride) * static_cast<size_t>(sw);
      uint8_t* columns = job.work.extracted.Get(columnsSize);
      if (ExtractDibColumnsWithNeighbour(dib, x0, fromTop, sh, sw, {columnStride, columns, columnsSize},
                                         c.drawMode) != ExtractResult::kOk) {
        return Step::kFail;
      }
      sliceSize = static_cast<size_t>(sliceStride) * (static_cast<size_t>(sh) + 1);
      slice = job.work.converted.Get(sliceSize);
      TurnImage(columns, static_cast<uint32_t>(sh + 1), static_cast<uint32_t>(sw), slice, kColourBytes);
      if (sliceSize != 0) ZeroAroundColourRows(slice, sw, static_cast<uint64_t>(sh) + 1, sliceSize);
    }
    const uint8_t* rows = slice;

    DrawRecord record = MakeRecord(record_type::kDeviceIndependentBitmap,
                                   img::kPixels + uint64_t{ColourStride(segW)} * static_cast<uint64_t>(segH));
    uint8_t* payload = record.payload.get();
    if (sliceSize != 0) {
      ScaleBand(job.scaler, rows, payload + img::kPixels, static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
                static_cast<uint32_t>(segW), static_cast<uint32_t>(segH), kColourBytes,
                rows + static_cast<size_t>(sh) * sliceStride);
    }
    StoreI16(payload + img::kLeft, clip.left);
    StoreI16(payload + img::kTop, TruncI16(segTop));
    StoreU16(payload + img::kWidth, TruncU16(segW));
    StoreU16(payload + img::kHeight, TruncU16(segH));
    job.AppendToCurrentSheet(0, u, std::move(record));
    return Step::kNext;
  });
}

int32_t StretchOnePage(PrintJob& job, const StretchDibCall& c, const Dib& dib) {
  ShortBox dst = ReadShortBox(c.destinationBox);
  bool mirror = false;
  if (dst.height < 0) {
    dst.y = TruncI16(dst.y + dst.height);
    dst.height = TruncI16(-dst.height);
    mirror = true;
    StoreShortBox(c.destinationBox, dst);
  }
  ShortRect clip = ReadShortRect(c.clip);
  if (job.settings.orientation() != 1) LimitToPrintablePage(job, c.clip, clip);
  const int32_t m = TileScale(job.settings.tileCount());
  const Stretch st{dib,
                   ReadShortBox(c.sourceBox),
                   {TruncI16(m * dst.x), TruncI16(m * dst.y), TruncI16(m * dst.width), TruncI16(m * dst.height)},
                   c.rop,
                   mirror};
  RecordStretchPieces(job,
                      {TruncI16(m * clip.left), TruncI16(m * clip.top), TruncI16(m * clip.right),
                       TruncI16(m * clip.bottom)},
                      st);
  return 1;
}

int32_t StretchSeveralPages(PrintJob& job, const StretchDibCall& c, const Dib& dib) {
  const auto cell = CellPlacementOf(job);
  if (!cell) return 1;
  const ShortBox given = ReadShortBox(c.sourceBox);
  ShortBox src = given;
  if (cell->turned()) src = RotateBoxByExtent(src, TruncI16(dib.info.biHeight));
  // A negative height does not mirror here; the box it describes lies above
  // its corner, as for one page per sheet.
  ShortBox dst = ReadShortBox(c.destinationBox);
  if (dst.height < 0) {
    dst.y = TruncI16(dst.y + dst.height);
    dst.height = TruncI16(-dst.height);
  }
  const CellBox placed = Place(cell->placement, dst, cell->frame);
  ShortRect clip = PlaceClipInBox(cell->placement, ReadShortRect(c.clip), placed, cell->frame);
  // Landscape 4-up works on copies; the others place the caller's blocks.
  const bool writeBack = cell->placement != Placement::kInCellThenRotate;
  if (writeBack) {
    StoreShortBox(c.destinationBox, placed);
    StoreShortRect(c.clip, clip);
    if (cell->placement == Placement::kRotatedInCell) StoreShortBox(c.sourceBox, src);
  }
  if (clip.right < clip.left) return 1;

  const bool turned = cell->turned();
  return ForEachBandSegment(job, clip.top, clip.bottom, [&](size_t u, int32_t segTop, int32_t segBottom) -> Step {
    // The caller's clip follows the walk: cut at a band's bottom, its top
    // moves there.
    if (writeBack && segBottom < clip.bottom) StoreI16(c.clip + 2, TruncI16(segBottom));

    ShortRect s{src.x, src.y, TruncI16(src.x + src.width), TruncI16(src.y + src.height)};
    job.scaler.GetScaleSrcByDst({src.x, src.y}, {src.width, src.height}, {placed.x, placed.y},
                                {placed.width, placed.height}, {clip.left, segTop}, {clip.right, segBottom}, s, 1);
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    if (sw < 0 || sh < 0) return Step::kFail;
    const uint32_t stride = ColourStride(sw);
    if (stride == 0) return Step::kStop;
    const ShortRect at{clip.left, TruncI16(segTop), 0, 0};
    const int32_t width = clip.right - clip.left, height = segBottom - segTop;

    DrawRecord record;
    if (!turned) {
      // The neighbour row below and the region: sh + 1 of the sh + 2 rows.
      const int32_t s0 = src.y + src.height;
      if (ExtractDibRegionWithNeighbourRows(dib, s.left, s.top, sw, sh, {}, s0, false) != ExtractResult::kOk) {
        return Step::kFail;
      }
      // Straight into the record: the row below and the region.
      const uint64_t pixelBytes = uint64_t{stride} * (static_cast<uint64_t>(sh) + 1);
      record = NewStretchRecord(at, width, height, sw, sh, c.rop, pixelBytes);
      uint8_t* pixels = record.payload.get() + str::kPixels;
      if (ExtractDibRegionWithRowBelow(dib, s.left, s.top, sw, sh, {stride, pixels, static_cast<size_t>(pixelBytes)},
                                       s0, false) != ExtractResult::kOk) {
        return Step::kFail;
      }
      ZeroAroundColourRows(pixels, sw, static_cast<uint64_t>(sh) + 1, pixelBytes);
    } else {
      // In the turned frame x runs along the source box's memory rows and y
      // (counted back, as the library counts rows) along its columns: the
      // answer's columns S.top .. S.bottom are bitmap columns from
      // 2 x + width - S.bottom of the given box, its rows S.left .. S.right
      // are memory rows from the box's y + S.left - turned x. Read from the
      // top, that is the bitmap's height less the last of them.
      const int32_t x0 = 2 * given.x + given.width - s.bottom;
      const int64_t firstRow = int64_t{given.y} + s.left - src.x;
      const int32_t rows = dib.info.biHeight;
      const int32_t fromTop = TruncI32Sat(int64_t{rows} - sw - firstRow);
      if (ExtractDibColumnsTopDown(dib, x0, fromTop, sh, sw, {}, rows) != ExtractResult::kOk) return Step::kFail;
      // Every byte the turn reads (sw rows of sh + 1 pixels) is extracted.
      const uint32_t columnStride = ColourStride(sh + 1);
      const size_t columnsSize = static_cast<size_t>(columnStride) * static_cast<size_t>(sw);
      uint8_t* columns = job.work.extracted.Get(columnsSize);
      if (ExtractDibColumnsTopDown(dib, x0, fromTop, sh, sw, {columnStride, columns, columnsSize}, rows) !=
          ExtractResult::kOk) {
        return Step::kFail;
      }
      const uint64_t pixelBytes = uint64_t{stride} * (static_cast<uint64_t>(sh) + 1);
      record = NewStretchRecord(at, width, height, sw, sh, c.rop, pixelBytes);
      uint8_t* pixels = record.payload.get() + str::kPixels;
      TurnImage(columns, static_cast<uint32_t>(sh + 1), static_cast<uint32_t>(sw), pixels, kColourBytes);
      ZeroAroundColourRows(pixels, sw, static_cast<uint64_t>(sh) + 1, pixelBytes);
    }
    job.AppendToCurrentSheet(0, u, std::move(record));
    return Step::kNext;
  });
}

}  // namespace

int32_t RecordDIBitsToDevice(PrintJob& job, const DibitsCall& call) {
  if (call.clip == nullptr || call.dibInfo == nullptr) return 0;
  const Dib dib{ReadDibInfo(call.dibInfo), call.bits};
  if (job.settings.pagesPerSheet() != 1) return DibSeveralPages(job, call, dib);
  return DibOnePage(job, call, dib);
}

int32_t RecordStretchDIB(PrintJob& job, const StretchDibCall& call) {
  if (call.destinationBox == nullptr || call.sourceBox == nullptr || call.clip == nullptr ||
      call.dibInfo == nullptr) {
    return 0;
  }
  const Dib dib{ReadDibInfo(call.dibInfo), call.bits};
  if (job.settings.pagesPerSheet() != 1) return StretchSeveralPages(job, call, dib);
  return StretchOnePage(job, call, dib);
}

}  // namespace pelo
