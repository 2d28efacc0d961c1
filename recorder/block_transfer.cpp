#include "recorder/block_transfer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "recorder/attribute_blocks.h"
#include "recorder/block_transfer_record.h"
#include "recorder/geometry.h"
#include "recorder/pixel_ops.h"

namespace pelo {
namespace {

namespace off = block_transfer_offset;

constexpr uint32_t kSrcCopy = 0x00CC0020;

// The source of a transfer with what every recorder derives from it.
struct Source {
  SourceBitmap header;
  const uint8_t* bits = nullptr;
  uint32_t bpp = 0;  // recorded bytes per pixel: 1 grey, 3 colour

  uint8_t bitsPixel() const { return bpp == 1 ? 8 : 24; }
};

std::optional<Source> SourceOf(const uint8_t* header, const uint8_t* bits) {
  if (header == nullptr) return std::nullopt;
  Source s;
  s.header = ReadSourceBitmap(header);
  s.bits = bits;
  s.bpp = RecordedBytesPerPixel(s.header.bitsPerPixel);
  return s;
}

// A transfer as the recorders take it: a BitBlt32 call, whose source is as
// large as its destination, or the placed part of a DevStretchBlt32 call,
// whose source box has a size of its own and whose brush the recorders
// leave as it is.
struct Transfer : BitBltCall {
  int16_t srcWidth = 0;
  int16_t srcHeight = 0;
  bool prepareBrush = true;
};

Transfer FromBitBlt(const BitBltCall& call) {
  Transfer t;
  static_cast<BitBltCall&>(t) = call;
  t.srcWidth = call.width;
  t.srcHeight = call.height;
  return t;
}

// The image area of a record: its RecordBitmap and the payload bytes it
// takes, which some recorders make longer than the image. `fits` is false
// when the bitmap's 16-bit fields cannot describe the image (a row of more
// than 65535 bytes): such an image cannot be recorded.
struct ImageArea {
  RecordBitmap bitmap;
  uint64_t bytes = 0;
  bool fits = true;
};

bool FitsBitmapFields(uint64_t width, uint64_t rows, uint64_t stride) {
  return width <= UINT16_MAX && rows <= UINT16_MAX && stride <= UINT16_MAX;
}

// How a record's image area starts out: zero-filled, for a scaler that may
// leave bytes untouched, or unset, for a caller that writes every byte.
enum class Pixels { kZeroed, kUnset };

// A type-76 record with its header written, zero-filled but for the image
// area when `pixels` says so; the image, when there is one, is filled in by
// the caller at kPixels.
DrawRecord NewBlockTransfer(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t rop,
                            const uint8_t* brush, const std::optional<ImageArea>& image,
                            Pixels pixels = Pixels::kZeroed) {
  const uint64_t length = image ? off::kPixels + image->bytes : kBlockTransferNoSourceLength;
  DrawRecord record = image && pixels == Pixels::kUnset
                          ? MakeRecordUnfilled(record_type::kBlockTransfer, length, off::kPixels)
                          : MakeRecord(record_type::kBlockTransfer, length);
  uint8_t* p = record.payload.get();
  StoreI16(p + off::kLeft, TruncI16(left));
  StoreI16(p + off::kTop, TruncI16(top));
  StoreU16(p + off::kWidth, TruncU16(width));
  StoreU16(p + off::kHeight, TruncU16(height));
  StoreU32(p + off::kRop, rop);
  CopyBrush(brush, p + off::kBrush);
  if (image) {
    p[off::kHasSource] = 1;
    StoreRecordBitmap(p + off::kBitmap, image->bitmap);
  }
  return record;
}

ImageArea PlainImage(const Source& s, int32_t width, int32_t rows, uint16_t bmType) {
  const uint32_t stride = RowStride(static_cast<uint32_t>(width) * s.bpp);
  return {{bmType, TruncU16(width), TruncU16(rows), TruncU16(stride), 1, s.bitsPixel(), 0},
          static_cast<uint64_t>(stride) * static_cast<uint32_t>(rows),
          FitsBitmapFields(static_cast<uint32_t>(width), static_cast<uint32_t>(rows), stride)};
}

// A one-page transfer enlarged onto the poster: the scale m, the enlarged
// destination origin, and every tile whose part of the enlarged page the
// destination touches, in tile order, with the part of the enlarged
// destination that tile shows (in enlarged page coordinates). A tile after
// the first whose part is empty (the destination only touches its edge)
// is left out: it has nothing to show.
struct TilePiece {
  int index = 0;  // 0-based
  ShortRect rect;
  ShortRect shown;
};

struct PosterPlacement {
  int32_t m = 1;
  int16_t mx = 0, my = 0;
  std::vector<TilePiece> tiles;
};

PosterPlacement PlaceOnPoster(const PrintJob& job, const Transfer& c) {
  const JobSettings& settings = job.settings;
  PosterPlacement p;
  p.m = TileScale(settings.tileCount());
  p.mx = TruncI16(p.m * c.x), p.my = TruncI16(p.m * c.y);
  const ShortRect d{p.mx, p.my, TruncI16(p.m * (c.x + c.width)), TruncI16(p.m * (c.y + c.height))};
  for (int k = 1; k <= settings.tileCount(); ++k) {
    const auto t = JobTileRect(settings, k);
    if (!t || !RectsTouch(*t, d)) continue;
    const ShortRect shown = IntersectRects(*t, d);
    if (!p.tiles.empty() && (shown.right <= shown.left || shown.bottom <= shown.top)) continue;
    p.tiles.push_back({k - 1, *t, shown});
  }
  return p;
}

// The part of a source box (srcX, srcY, srcW x srcH), scaled onto a
// destination box of dstW x dstH at `dst`, that covers `clip`: rows as the
// scaling library reports them, columns recomputed from the clip with
// truncating division. Preset to the whole box, which is what stays when
// the library is missing. dstW must not be 0.
ShortRect CoveringSource(ScalerBinding& scaler, int16_t srcX, int16_t srcY, int32_t srcW, int32_t srcH, PackedXY dst,
                         int32_t dstW, int32_t dstH, const ShortRect& clip) {
  ShortRect s{srcX, srcY, TruncI16(srcX + srcW), TruncI16(srcY + srcH)};
  scaler.GetScaleSrcByDst({srcX, srcY}, {srcW, srcH}, dst, {dstW, dstH}, {clip.left, clip.top},
                          {clip.right, clip.bottom}, s, 0);
  s.left = TruncI16(srcX + (clip.left - dst.x) * srcW / dstW);
  s.right = TruncI16(srcX + (clip.right - dst.x) * srcW / dstW);
  return s;
}

// The image area of a source turned a quarter: `rows` pixels per turned
// row, `columns` turned rows, and room for `reservedRows` of them.
ImageArea TurnedImage(const Source& s, int32_t rows, int32_t columns, uint64_t reservedRows) {
  const uint32_t stride = RowStride(static_cast<uint32_t>(rows) * s.bpp);
  return {{static_cast<uint16_t>(s.header.bmType), TruncU16(rows), TruncU16(columns), TruncU16(stride), 1,
           s.bitsPixel(), 0},
          static_cast<uint64_t>(stride) * reservedRows,
          FitsBitmapFields(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns), stride)};
}

// The band with this index on a tile's open sheet, or null when the index
// lies above or below the sheet.
Band* BandAt(PrintJob& job, int tile, int32_t index) {
  if (index < 0) return nullptr;
  return job.BandOfCurrentSheet(tile, static_cast<size_t>(index));
}

int32_t BandHeight(PrintJob& job) { return job.currentSheet(0).bandHeight; }

// True when scaling sw x sh source pixels to dstW x dstH is a copy (equal
// sizes, the library's band scaler bound): the recorder then writes the
// pixels itself, into a record whose image area starts out unset.
bool ScalesByCopy(PrintJob& job, const Source& s, int32_t sw, int32_t sh, int32_t dstW, int32_t dstH) {
  if (sw < 0 || sh < 0 || dstW < 0 || dstH < 0) return false;
  return ScaleBandCopies(job.scaler, static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
                         static_cast<uint32_t>(dstW), static_cast<uint32_t>(dstH), s.bpp);
}

Pixels PixelsFor(bool copy) { return copy ? Pixels::kUnset : Pixels::kZeroed; }

// Extracts sw x sh source pixels at (x0, y0) with the row above as row sh,
// and scales them into the record's image of dstW x dstH. With `copy` (see
// ScalesByCopy; the image area is then unset) the rows go straight into the
// image, as the library would copy them, and its row padding is zeroed.
bool ExtractAndScale(PrintJob& job, const Source& s, int32_t x0, int32_t y0, int32_t sw, int32_t sh,
                     int32_t adjoiningRow, uint8_t* dst, int32_t dstW, int32_t dstH, bool copy) {
  if (sw < 0 || sh < 0) return false;
  const uint32_t stride = RowStride(static_cast<uint32_t>(sw) * s.bpp);
  const size_t rowBytes = static_cast<size_t>(sw) * s.bpp;
  if (copy) {
    // Equal sizes: the image's stride is the extraction's, and the adjoining
    // row, which the copy does not read, lies inside the source whenever
    // the region does.
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(sh);
    if (ExtractRegion(s.header, s.bits, x0, y0, sw, sh, stride, dst, bytes) != ExtractResult::kOk) return false;
    ZeroAroundPixels(dst, stride, rowBytes, static_cast<size_t>(sh), bytes);
    return true;
  }
  const size_t size = static_cast<size_t>(stride) * (static_cast<size_t>(sh) + 1);
  uint8_t* work = job.work.extracted.Get(size);
  if (ExtractRegionWithAdjoiningRow(s.header, s.bits, x0, y0, sw, sh, stride, work, size) != ExtractResult::kOk) {
    return false;
  }
  // The scaler sees the bytes a zero-filled buffer would hold.
  if (work != nullptr) ZeroAroundPixels(work, stride, rowBytes, static_cast<size_t>(sh) + 1, size);
  ScaleBand(job.scaler, work, dst, static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
            static_cast<uint32_t>(dstW), static_cast<uint32_t>(dstH), s.bpp,
            work + static_cast<size_t>(std::max(adjoiningRow, 0)) * stride);
  return true;
}

// Extracts sw x sh source pixels, scales them to dstW x dstH and turns the
// result a quarter into `dst` (dstW rows of dstH pixels, in an image area
// of dstBytes), as landscape pages lie on the upright sheet. With `copy`
// (see ScalesByCopy; the image area is then unset) the extracted pixels
// are turned as they are, and the image area around them is zeroed.
bool ExtractScaleAndTurn(PrintJob& job, const Source& s, int32_t x0, int32_t y0, int32_t sw, int32_t sh,
                         uint8_t* dst, int32_t dstW, int32_t dstH, uint64_t dstBytes, bool copy) {
  if (sw < 0 || sh < 0) return false;
  const uint32_t stride = RowStride(static_cast<uint32_t>(sw) * s.bpp);
  const size_t size = static_cast<size_t>(stride) * std::max<size_t>(static_cast<size_t>(sh), 1);
  uint8_t* work = job.work.extracted.Get(size);
  if (ExtractRegion(s.header, s.bits, x0, y0, sw, sh, stride, work, size) != ExtractResult::kOk) {
    return false;
  }
  if (copy) {
    TurnImage(work, static_cast<uint32_t>(dstW), static_cast<uint32_t>(dstH), dst, s.bpp);
    ZeroAroundPixels(dst, RowStride(static_cast<uint32_t>(dstH) * s.bpp), static_cast<size_t>(dstH) * s.bpp,
                     static_cast<size_t>(dstW), static_cast<size_t>(dstBytes));
    return true;
  }
  // A destination without rows or columns keeps an empty image: the record
  // still carries its header, as the upright recorders' do.
  if (dstW == 0 || dstH == 0) return true;
  if (work != nullptr) {
    ZeroAroundPixels(work, stride, static_cast<size_t>(sw) * s.bpp, static_cast<size_t>(sh), size);
  }
  const uint32_t scaledStride = RowStride(static_cast<uint32_t>(dstW) * s.bpp);
  const size_t scaledSize = static_cast<size_t>(scaledStride) * static_cast<size_t>(dstH);
  // Zero-filled: the scaler may leave it untouched.
  uint8_t* scaled = job.work.converted.Get(scaledSize);
  std::memset(scaled, 0, scaledSize);
  ScaleBand(job.scaler, work, scaled, static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
            static_cast<uint32_t>(dstW), static_cast<uint32_t>(dstH), s.bpp,
            work + static_cast<size_t>(std::max(sh - 1, 0)) * stride);
  TurnImage(scaled, static_cast<uint32_t>(dstW), static_cast<uint32_t>(dstH), dst, s.bpp);
  return true;
}

// ---------------------------------------------------------------------------
// One page per sheet, portrait: on every tile it touches, the part of the
// enlarged transfer that tile shows goes, unsplit, to the band of its top
// row. Without tiles that is the whole transfer on the one sheet.
int32_t PortraitOnePage(PrintJob& job, const Transfer& c) {
  const std::optional<BandWindow> window =
      c.bandWindow ? std::optional(ReadBandWindow(c.bandWindow)) : std::nullopt;
  if (window && !SpanVisible(*window, c.y, c.height)) return 1;

  const PosterPlacement placed = PlaceOnPoster(job, c);
  const int32_t m = placed.m;
  const auto src = SourceOf(c.source, c.bits);
  const int32_t mw = TruncI16(m * c.width);
  if (src && mw == 0) return 1;
  bool brushPrepared = false;
  for (const TilePiece& tile : placed.tiles) {
    const ShortRect r = ToTile(tile.shown, tile.rect);
    // The piece's first row on its tile: where the transfer starts, or row
    // 0 of a tile it runs into from above (or from above the page).
    const int32_t top = r.top;
    if (window && !SpanVisible(*window, top, c.height)) continue;
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    if (top < 0 || rw < 0 || rh < 0) continue;
    const int32_t band = top / BandHeight(job);
    if (BandAt(job, tile.index, band) == nullptr) continue;

    std::optional<ImageArea> image;
    ShortRect s;
    if (src) {
      s = CoveringSource(job.scaler, c.srcX, c.srcY, c.srcWidth, c.srcHeight, {placed.mx, placed.my}, mw,
                         TruncI16(m * c.height), tile.shown);
      image = PlainImage(*src, rw, rh, static_cast<uint16_t>(src->header.bmType));
    } else if (!brushPrepared && c.prepareBrush) {
      FixPatternColours(c.brush, c.drawMode);
      brushPrepared = true;
    }
    if (image && !image->fits) return 0;
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const bool copy = src && ScalesByCopy(job, *src, sw, sh, rw, rh);
    DrawRecord record = NewBlockTransfer(r.left, r.top, rw, rh, c.rop, c.brush, image, PixelsFor(copy));
    if (src && !ExtractAndScale(job, *src, s.left, s.top, sw, sh, sh, record.payload.get() + off::kPixels, rw, rh,
                                copy)) {
      return 0;
    }
    job.AppendToCurrentSheet(tile.index, static_cast<size_t>(band), std::move(record));
  }
  return 1;
}

// ---------------------------------------------------------------------------
// One page per sheet, landscape: the page lies turned on the sheet, so page
// x runs down the sheet. On every tile it touches, the transfer is cut at
// the sheet's bands, one record per band, each with its own slice of the
// scaled source.
int32_t LandscapeOnePage(PrintJob& job, const Transfer& c) {
  const PosterPlacement placed = PlaceOnPoster(job, c);
  const int32_t m = placed.m;
  const auto src = SourceOf(c.source, c.bits);
  const int32_t mw = TruncI16(m * c.width);
  if (src && mw == 0) return 1;
  const Margins margins = GetMargins(job.settings);
  bool brushPrepared = false;
  for (const TilePiece& tile : placed.tiles) {
    const ShortRect whole = ToTile(tile.shown, tile.rect);
    if (whole.left < 0) continue;
    for (int32_t b = whole.left / BandHeight(job);; ++b) {
      const Band* band = BandAt(job, tile.index, b);
      if (band == nullptr) break;
      // The first piece starts at the transfer's left edge; later ones at
      // their band's top, as long as the transfer reaches into the band.
      if (b > whole.left / BandHeight(job) && band->top >= whole.right) break;
      ShortRect r = whole;
      r.left = std::max<int16_t>(r.left, TruncI16(band->top));
      r.right = std::min<int16_t>(r.right, TruncI16(band->bottom));
      const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
      if (rw < 0 || rh < 0) break;

      std::optional<ImageArea> image;
      ShortRect s;
      if (src) {
        const ShortRect clip{TruncI16(r.left + tile.rect.left), TruncI16(r.top + tile.rect.top),
                             TruncI16(r.right + tile.rect.left), TruncI16(r.bottom + tile.rect.top)};
        s = CoveringSource(job.scaler, c.srcX, c.srcY, c.srcWidth, c.srcHeight, {placed.mx, placed.my}, mw,
                           TruncI16(m * c.height), clip);
        // The record reserves turned rows for the padded width, more than
        // the image needs.
        image = TurnedImage(*src, rh, rw, RowStride(static_cast<uint32_t>(rw) * src->bpp));
      }
      if (!brushPrepared && c.prepareBrush) {
        if (!src) FixPatternColours(c.brush, c.drawMode);
        TurnHatch(c.brush);
      }
      brushPrepared = true;
      const int32_t left = std::max(0, band->width - margins.top - margins.bottom - r.bottom);
      if (image && !image->fits) return 0;
      const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
      const bool copy = src && ScalesByCopy(job, *src, sw, sh, rw, rh);
      DrawRecord record = NewBlockTransfer(left, r.left, rh, rw, c.rop, c.brush, image, PixelsFor(copy));
      if (src && !ExtractScaleAndTurn(job, *src, s.left, s.top, sw, sh, record.payload.get() + off::kPixels, rw, rh,
                                      image->bytes, copy)) {
        return 0;
      }
      job.AppendToCurrentSheet(tile.index, static_cast<size_t>(b), std::move(record));
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Several pages per sheet: the page shrinks into its cell on tile 0's open
// sheet, and the transfer is split at band boundaries, each piece with its
// own slice of the scaled source.
int32_t SeveralPages(PrintJob& job, const Transfer& c) {
  const JobSettings& settings = job.settings;
  const auto placement = PlacementFor(settings.orientation(), settings.pagesPerSheet());
  const auto frame = CellFrameFor(settings, job.cellIndex);
  if (!placement || !frame) return 1;
  const ShortRect placed = Place(*placement, ShortRect{c.x, c.y, TruncI16(c.x + c.width), TruncI16(c.y + c.height)},
                                 *frame);
  const int32_t x = placed.left, y = placed.top;
  const int32_t w = placed.right - placed.left, h = placed.bottom - placed.top;
  if (w < 0 || h < 0 || y < 0) return 1;
  // Pages that lie turned in their cell take their source turned as well.
  const bool turned = *placement != Placement::kInCell;

  const auto src = SourceOf(c.source, c.bits);
  const int32_t bandHeight = BandHeight(job);
  int32_t cur = y;
  for (int32_t u = y / bandHeight;; ++u) {
    const Band* band = BandAt(job, 0, u);
    if (band == nullptr || cur < band->top || cur >= band->bottom) break;
    const int32_t segTop = cur;
    const int32_t segBottom = std::min<int32_t>(y + h, band->bottom);
    if (y + h > band->bottom) cur = band->bottom;
    const int32_t rows = segBottom - segTop;

    std::optional<ImageArea> image;
    if (src) image = PlainImage(*src, w, rows, static_cast<uint16_t>(src->header.bmType));
    if (image && !image->fits) return 0;
    // The part of the source that covers the segment (the library's answer
    // changes nothing else, so it is asked before the record is made).
    ShortRect s;
    if (src) {
      const int16_t srcH = src->header.height;
      const PackedXY origin = turned ? PackedXY{srcH - c.srcY - c.srcHeight, c.srcX} : PackedXY{c.srcX, c.srcY};
      const PackedXY size = turned ? PackedXY{c.srcHeight, c.srcWidth} : PackedXY{c.srcWidth, c.srcHeight};
      s = {TruncI16(origin.x), TruncI16(origin.y), TruncI16(origin.x + size.x), TruncI16(origin.y + size.y)};
      job.scaler.GetScaleSrcByDst(origin, size, {x, y}, {w, h}, {x, segTop}, {x + w, segBottom}, s, 0);
    }
    const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const bool copy = src && !turned && ScalesByCopy(job, *src, c.srcWidth, sh, w, rows);
    DrawRecord record = NewBlockTransfer(x, segTop, w, rows, c.rop, c.brush, image, PixelsFor(copy));
    if (src) {
      uint8_t* pixels = record.payload.get() + off::kPixels;
      const int16_t srcH = src->header.height;
      if (!turned) {
        if (RowStride(static_cast<uint32_t>(c.srcWidth) * src->bpp) == 0) return 1;
        if (!ExtractAndScale(job, *src, s.left, s.top, c.srcWidth, sh, sh, pixels, w, rows, copy)) return 0;
      } else {
        // The turned slice: source columns S.top .. S.bottom become rows,
        // with a spare zero row after them in memory order for the scaler.
        if (sw < 0 || sh < 0) return 0;
        const size_t bpp = src->bpp;
        const uint32_t inStride = RowStride(static_cast<uint32_t>(sh + 1) * src->bpp);
        const size_t inSize = static_cast<size_t>(inStride) * static_cast<size_t>(sw) + bpp;
        uint8_t* in = job.work.extracted.Get(inSize);
        if (ExtractRegion(src->header, src->bits, s.top, srcH - s.right, sh, sw, inStride, in + bpp,
                          inSize - bpp) != ExtractResult::kOk) {
          return 0;
        }
        // What the extraction left unwritten reads as zero, as in a
        // zero-filled buffer: the spare pixel before each row among them.
        std::memset(in, 0, bpp);
        ZeroAroundPixels(in + bpp, inStride, static_cast<size_t>(sh) * bpp, static_cast<size_t>(sw), inSize - bpp);
        const uint32_t turnedStride = RowStride(static_cast<uint32_t>(sw) * src->bpp);
        const size_t turnedSize = static_cast<size_t>(turnedStride) * (static_cast<size_t>(sh) + 1);
        uint8_t* turnedImage = job.work.converted.Get(turnedSize);
        TurnImage(in, static_cast<uint32_t>(sh + 1), static_cast<uint32_t>(sw), turnedImage, src->bpp);
        if (turnedImage != nullptr) {
          ZeroAroundPixels(turnedImage, turnedStride, static_cast<size_t>(sw) * bpp, static_cast<size_t>(sh) + 1,
                           turnedSize);
        }
        ScaleBand(job.scaler, turnedImage, pixels, static_cast<uint32_t>(sw), static_cast<uint32_t>(sh),
                  static_cast<uint32_t>(w), static_cast<uint32_t>(rows), src->bpp,
                  turnedImage + static_cast<size_t>(sh) * turnedStride);
      }
    }
    job.AppendToCurrentSheet(0, static_cast<size_t>(u), std::move(record));
  }
  return 1;
}

int32_t RecordTransfer(PrintJob& job, const Transfer& t) {
  const bool portrait = job.settings.orientation() == 1;
  if (job.settings.pagesPerSheet() != 1) return SeveralPages(job, t);
  return portrait ? PortraitOnePage(job, t) : LandscapeOnePage(job, t);
}

// A stretching transfer on a page that does not have a sheet of its own (a
// cell of a sheet of several pages, or a poster's tiles): the part of the
// destination inside the clip rectangle, with the part of the source box
// that covers it, placed as a block transfer is. Mirrored boxes (negative
// sizes) are not placed; nothing is recorded for them.
int32_t PlacedStretch(PrintJob& job, const DevStretchBltCall& c, const ShortBox& dst, const ShortBox& srcBox,
                      const ShortRect& clip) {
  if (dst.width <= 0 || dst.height <= 0) return 1;
  const int32_t left = std::max<int32_t>(dst.x, clip.left), top = std::max<int32_t>(dst.y, clip.top);
  const int32_t right = std::min<int32_t>(int32_t{dst.x} + dst.width, clip.right);
  const int32_t bottom = std::min<int32_t>(int32_t{dst.y} + dst.height, clip.bottom);
  if (right <= left || bottom <= top) return 1;
  Transfer t;
  t.x = TruncI16(left), t.y = TruncI16(top);
  t.width = TruncI16(right - left), t.height = TruncI16(bottom - top);
  t.rop = job.settings.orientation() == 1 ? kSrcCopy : c.rop;
  t.brush = c.brush;
  t.drawMode = c.drawMode;
  t.prepareBrush = false;
  if (c.source != nullptr) {
    if (srcBox.width <= 0 || srcBox.height <= 0) return 1;
    // Source columns and rows under the destination's part: the first one
    // rounded down, the end rounded up, so that the part is covered whole.
    const auto from = [](int32_t origin, int32_t size, int32_t dstOrigin, int32_t dstSize, int32_t at) {
      return origin + (at - dstOrigin) * size / dstSize;
    };
    const auto to = [](int32_t origin, int32_t size, int32_t dstOrigin, int32_t dstSize, int32_t at) {
      return origin + ((at - dstOrigin) * size + dstSize - 1) / dstSize;
    };
    const int32_t sx0 = from(srcBox.x, srcBox.width, dst.x, dst.width, left);
    const int32_t sx1 = std::max(to(srcBox.x, srcBox.width, dst.x, dst.width, right), sx0 + 1);
    const int32_t sy0 = from(srcBox.y, srcBox.height, dst.y, dst.height, top);
    const int32_t sy1 = std::max(to(srcBox.y, srcBox.height, dst.y, dst.height, bottom), sy0 + 1);
    t.source = c.source;
    t.bits = c.bits;
    t.srcX = TruncI16(sx0), t.srcY = TruncI16(sy0);
    t.srcWidth = TruncI16(sx1 - sx0), t.srcHeight = TruncI16(sy1 - sy0);
  }
  return RecordTransfer(job, t);
}

}  // namespace

int32_t RecordBitBlt(PrintJob& job, const BitBltCall& call) { return RecordTransfer(job, FromBitBlt(call)); }

// The stretching transfer on a sheet of one page: one record on tile 0's
// open sheet, in the band of the clip's first row (portrait) or first
// column (landscape).
int32_t RecordDevStretchBlt(PrintJob& job, const DevStretchBltCall& c) {
  if (c.destinationBox == nullptr || c.sourceBox == nullptr || c.clip == nullptr) return 0;
  const ShortBox dst = ReadShortBox(c.destinationBox);
  const ShortBox srcBox = ReadShortBox(c.sourceBox);
  const ShortRect clip = ReadShortRect(c.clip);
  // The boxes are page coordinates, as the turn of the landscape variant
  // shows: on a page without a sheet of its own they are placed.
  if (job.settings.pagesPerSheet() != 1 || job.settings.tileCount() > 1) {
    return PlacedStretch(job, c, dst, srcBox, clip);
  }
  const bool portrait = job.settings.orientation() == 1;
  const int32_t cw = clip.right - clip.left, ch = clip.bottom - clip.top;
  if (cw < 0 || ch < 0) return 1;
  const int32_t lead = portrait ? clip.top : clip.left;
  const int32_t bandIndex = lead < 0 ? -1 : lead / BandHeight(job);
  const Band* band = BandAt(job, 0, bandIndex);
  if (band == nullptr) return 1;

  const auto src = SourceOf(c.source, c.bits);
  std::optional<ImageArea> image;
  ShortRect s;
  if (src) {
    if (dst.width == 0) return 1;
    s = CoveringSource(job.scaler, srcBox.x, srcBox.y, srcBox.width, srcBox.height, {dst.x, dst.y}, dst.width,
                       dst.height, clip);
  }
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;

  if (portrait) {
    if (src) image = PlainImage(*src, cw, ch, 0);
    if (image && !image->fits) return 0;
    const bool copy = src && ScalesByCopy(job, *src, sw, sh, cw, ch);
    DrawRecord record = NewBlockTransfer(clip.left, clip.top, cw, ch, kSrcCopy, c.brush, image, PixelsFor(copy));
    if (src && !ExtractAndScale(job, *src, s.left, s.top, sw, sh, sh - 1, record.payload.get() + off::kPixels, cw,
                                ch, copy)) {
      return 0;
    }
    job.AppendToCurrentSheet(0, static_cast<size_t>(bandIndex), std::move(record));
    return 1;
  }

  // The turned image, with one zero row more than it needs.
  if (src) image = TurnedImage(*src, ch, cw, static_cast<uint64_t>(cw) + 1);
  const Margins margins = GetMargins(job.settings);
  const int32_t left = band->width - margins.bottom - margins.top - clip.bottom;
  if (image && !image->fits) return 0;
  const bool copy = src && ScalesByCopy(job, *src, sw, sh, cw, ch);
  DrawRecord record = NewBlockTransfer(left, clip.left, ch, cw, c.rop, c.brush, image, PixelsFor(copy));
  if (src && !ExtractScaleAndTurn(job, *src, s.left, s.top, sw, sh, record.payload.get() + off::kPixels, cw, ch,
                                  image->bytes, copy)) {
    return 0;
  }
  job.AppendToCurrentSheet(0, static_cast<size_t>(bandIndex), std::move(record));
  return 1;
}

}  // namespace pelo
