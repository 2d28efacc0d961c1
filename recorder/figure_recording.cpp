#include "recorder/figure_recording.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "recorder/attribute_blocks.h"
#include "recorder/bytes.h"
#include "recorder/figure_clipping.h"
#include "recorder/figure_record.h"
#include "recorder/geometry.h"

namespace pelo {
namespace {

// A scan list's words cannot be counted from a bare pointer; this bounds
// what the leading counts may announce (every scan at its largest).
constexpr size_t kScanWordLimit = size_t{0xFFFF} * (0xFFFF + 4);

std::vector<ShortPoint> ReadPoints(const uint8_t* p, size_t count) {
  std::vector<ShortPoint> points(count);
  for (size_t i = 0; i < count; ++i) points[i] = {LoadI16(p + 4 * i), LoadI16(p + 4 * i + 2)};
  return points;
}

std::vector<BandRows> RowsOfBands(const Sheet& sheet) {
  std::vector<BandRows> rows;
  rows.reserve(sheet.bands.size());
  for (const Band& b : sheet.bands) rows.push_back({b.top, b.bottom});
  return rows;
}

// The caller's brush is prepared once, just before its first copy into a
// record: pattern colours from the drawing mode, and for landscape pages
// the hatch turned a quarter. A call that records nothing leaves it alone.
class BrushUse {
 public:
  BrushUse(const FigureCall& call, bool landscape) : call_(call), landscape_(landscape) {}

  bool given() const { return call_.brush != nullptr; }

  FigureAttributes Attributes(FigureForm brushForm) {
    if (!given()) return {FigureForm::kPen, call_.pen, nullptr, 0};
    if (!prepared_) {
      FixPatternColours(call_.brush, call_.drawMode);
      if (landscape_) TurnHatch(call_.brush);
      prepared_ = true;
    }
    const int16_t rop2 = call_.drawMode != nullptr ? LoadI16(call_.drawMode + draw_mode_offset::kRop2) : 0;
    return {brushForm, call_.pen, call_.brush, rop2};
  }

 private:
  const FigureCall& call_;
  bool landscape_;
  bool prepared_ = false;
};

struct Frame {
  uint16_t tileCount;
  int k;
  uint16_t pageWidth;
  uint16_t pageHeight;
};

Frame FrameOf(const PrintJob& job) {
  const JobSettings& s = job.settings;
  return {s.tileCount(), TileScale(s.tileCount()), s.pageWidth(), s.pageHeight()};
}

// The sheet width W' of a landscape page turned onto tile 0's sheet.
int16_t TurnedSheetWidth(PrintJob& job) {
  const Sheet& sheet = job.currentSheet(0);
  const uint16_t width = sheet.bands.empty() ? 0 : sheet.bands.front().width;
  const Margins m = GetMargins(job.settings);
  return LandscapeSheetWidth(width, m.top, m.bottom);
}

ShortRect PointBounds(const std::vector<ShortPoint>& points) {
  ShortRect b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const ShortPoint& p : points) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

// Scanline bounds: from the start of the first span to the end of the last,
// on the line's row. A line without spans spans point 0 itself, whose y is
// the row.
ShortRect ScanlineBounds(const std::vector<ShortPoint>& points) {
  const ShortPoint first = points.size() >= 2 ? points[1] : points[0];
  const ShortPoint last = points.back();
  return {first.x, points[0].y, last.y, points[0].y};
}

// Scan-list bounds: the smallest top and first x, the largest bottom and
// last x over the scans that have x values. Taking them from the first and
// the last scan alone would miss the parts of an area that reach further
// out between them (a triangle standing on its point): tiles and bands they
// reach would be skipped. No value when no scan has an x value.
std::optional<ShortRect> ScanListBounds(const ScanList& list) {
  const std::vector<uint16_t>& w = list.words;
  std::optional<ShortRect> bounds;
  for (size_t at = 0, i = 0; i < list.scans; ++i, at += w[at] + size_t{4}) {
    const uint16_t count = w[at];
    if (count == 0) continue;
    const ShortRect scan{TruncI16(w[at + 3]), TruncI16(w[at + 1]), TruncI16(w[at + 2 + count]), TruncI16(w[at + 2])};
    if (!bounds) {
      bounds = scan;
      continue;
    }
    bounds->left = std::min(bounds->left, scan.left);
    bounds->top = std::min(bounds->top, scan.top);
    bounds->right = std::max(bounds->right, scan.right);
    bounds->bottom = std::max(bounds->bottom, scan.bottom);
  }
  return bounds;
}

// ---------------------------------------------------------------------------
// Portrait, one page per sheet (also the tiles of a poster).

int32_t PortraitPolyline(PrintJob& job, const FigureCall& call, const BandWindow& window) {
  const std::vector<ShortPoint> points = ReadPoints(call.points, call.pointCount);
  const Frame f = FrameOf(job);
  const ShortRect bounds = PointBounds(points);
  const std::optional<ShortRect> scaled = ScaleRect(bounds, f.tileCount);
  if (!scaled) return 1;
  const FigureAttributes pen{FigureForm::kPen, call.pen, nullptr, 0};
  for (int t = 1; t <= f.tileCount; ++t) {
    const std::optional<ShortRect> tile = JobTileRect(job.settings, t);
    if (!tile) continue;
    const ShortRect clip = call.clipRect != nullptr ? ReadShortRect(call.clipRect) : *tile;
    if (!RectsTouch(*scaled, *tile)) continue;
    const std::vector<ClipPoint> clipped =
        ClipPolyline(points.data(), points.size(), f.k, clip, ShortPoint{tile->left, tile->top});
    if (clipped.empty()) continue;
    Sheet& sheet = job.currentSheet(t - 1);
    const std::vector<BandFigure> figures = DistributePolyline(clipped, *tile, clip, bounds, *scaled, window,
                                                               RowsOfBands(sheet), sheet.bandHeight, f.pageHeight);
    for (const BandFigure& figure : figures) {
      for (DrawRecord& record : MakePolylineRecords(pen, figure.points.data(), figure.points.size())) {
        job.AppendToCurrentSheet(t - 1, figure.band, std::move(record));
      }
    }
  }
  return 1;
}

int32_t PortraitScanline(PrintJob& job, const FigureCall& call, const BandWindow& window) {
  const std::vector<ShortPoint> points = ReadPoints(call.points, call.pointCount);
  const Frame f = FrameOf(job);
  const std::optional<ShortRect> scaled = ScaleRect(ScanlineBounds(points), f.tileCount);
  if (!scaled) return 1;
  // The unscaled row must be one of the window's rows [top, bottom)
  // (unsigned 16-bit), the rows the window shows; a row on the top edge
  // belongs to this window, as no other shows it.
  const uint16_t row = static_cast<uint16_t>(points[0].y);
  if (!(window.top <= row && row < window.bottom)) return 1;
  BrushUse brush(call, false);
  for (int t = 1; t <= f.tileCount; ++t) {
    const std::optional<ShortRect> tile = JobTileRect(job.settings, t);
    if (!tile || !RectsTouch(*scaled, *tile)) continue;
    const std::vector<FigurePoint> line = ClipSpansToTile(points.data(), points.size(), f.k, *tile);
    const int32_t tileRow = line[0].y;
    if (tileRow < 0) continue;
    const int32_t band = BandOfRow(tileRow, job.currentSheet(t - 1).bandHeight);
    if (job.BandOfCurrentSheet(t - 1, static_cast<size_t>(band)) == nullptr) continue;
    job.AppendToCurrentSheet(t - 1, static_cast<size_t>(band),
                             MakeFigureRecord(figure_style::kScanline, brush.Attributes(FigureForm::kBrush),
                                              line.data(), line.size()));
  }
  return 1;
}

int32_t PortraitScanList(PrintJob& job, const FigureCall& call, const ScanList& scans) {
  const Frame f = FrameOf(job);
  const std::optional<ShortRect> bounds = ScanListBounds(scans);
  if (!bounds) return 1;
  const std::optional<ShortRect> scaled = ScaleRect(*bounds, f.tileCount);
  if (!scaled) return 1;
  BrushUse brush(call, false);
  for (int t = 1; t <= f.tileCount; ++t) {
    const std::optional<ShortRect> tile = JobTileRect(job.settings, t);
    if (!tile || !RectsTouch(*scaled, *tile)) continue;
    const ScanList clipped = ClipScanList(scans, f.k, *tile, *tile);
    if (clipped.scans == 0) continue;
    const Sheet& sheet = job.currentSheet(t - 1);
    for (const BandScans& part : SplitScanListByBands(clipped, sheet.bandHeight, sheet.bands.size())) {
      job.AppendToCurrentSheet(
          t - 1, part.band,
          MakeFigureRecord(figure_style::kScanList, brush.Attributes(FigureForm::kBrushWithRop), part.scans));
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Landscape, one page per sheet: the page turned a quarter onto the upright
// sheet, whose rows are the page's x axis.

// Segments with break markers turned onto a landscape sheet of turned width
// w: segment ends become (w - y, x); break markers stay markers, so the
// printer still sees where the figure is not joined.
void TurnSegments(std::vector<FigurePoint>& body, int16_t w) {
  for (size_t i = 0; i + 1 < body.size(); i += 2) {
    if (body[i] == kBreakMarkerFirst && body[i + 1] == kBreakMarkerSecond) continue;
    for (FigurePoint* p : {&body[i], &body[i + 1]}) {
      const ShortPoint turned = LandscapePolylinePointToSheet({TruncI16(p->x), TruncI16(p->y)}, w);
      *p = {turned.x, turned.y};
    }
  }
}

// A landscape polyline on a poster: enlarged, and on every tile it reaches
// cut to the tile's printable part and to each of the tile's bands that the
// enlarged band window covers (the window of one page band spans several
// bands of the enlarged page), one record per band.
int32_t LandscapePosterPolyline(PrintJob& job, const FigureCall& call, const std::vector<ShortPoint>& points,
                                const ShortRect& clip) {
  const Frame f = FrameOf(job);
  const std::optional<ShortRect> scaled = ScaleRect(PointBounds(points), f.tileCount);
  if (!scaled) return 1;
  const int16_t w = TurnedSheetWidth(job);
  const FigureAttributes pen{FigureForm::kPen, call.pen, nullptr, 0};
  for (int t = 1; t <= f.tileCount; ++t) {
    const std::optional<ShortRect> tile = JobTileRect(job.settings, t);
    if (!tile || !RectsTouch(*scaled, *tile)) continue;
    // The tile's printable part, from its own corner, and the enlarged clip
    // within it, both in enlarged page coordinates.
    const std::optional<ShortRect> printable = ClipLandscapePage(ToTile(*tile, *tile), job.settings);
    if (!printable) continue;
    const int32_t left = std::max<int32_t>(f.k * clip.left, tile->left);
    const int32_t top = std::max<int32_t>(f.k * clip.top, tile->top);
    const int32_t right = std::min<int32_t>(f.k * clip.right, int32_t{tile->left} + printable->right);
    const int32_t bottom = std::min<int32_t>(f.k * clip.bottom, int32_t{tile->top} + printable->bottom);
    if (right < left || bottom < top) continue;
    const Sheet& sheet = job.currentSheet(t - 1);
    for (size_t b = 0; b < sheet.bands.size(); ++b) {
      const Band& band = sheet.bands[b];
      const int32_t bandLeft = std::max<int32_t>(left, int32_t{tile->left} + band.top);
      const int32_t bandRight = std::min<int32_t>(right, int32_t{tile->left} + band.bottom - 1);
      if (bandRight < bandLeft) continue;
      const ShortRect c{TruncI16(bandLeft), TruncI16(top), TruncI16(bandRight), TruncI16(bottom)};
      std::vector<FigurePoint> body =
          SegmentsWithBreakMarkers(ClipPolyline(points.data(), points.size(), f.k, c, {tile->left, tile->top}));
      if (body.empty()) continue;
      TurnSegments(body, w);
      for (DrawRecord& record : MakePolylineRecords(pen, body.data(), body.size())) {
        job.AppendToCurrentSheet(t - 1, b, std::move(record));
      }
    }
  }
  return 1;
}

int32_t LandscapePolyline(PrintJob& job, const FigureCall& call, const BandWindow& window) {
  const std::vector<ShortPoint> points = ReadPoints(call.points, call.pointCount);
  const ShortRect windowRect = BandWindowRect(window);
  std::optional<ShortRect> clip =
      ClipLandscapePage(call.clipRect != nullptr ? ReadShortRect(call.clipRect) : windowRect, job.settings);
  if (!clip) return 0;
  if (call.clipRect != nullptr) clip = IntersectRects(*clip, windowRect);
  if (job.settings.tileCount() > 1) return LandscapePosterPolyline(job, call, points, *clip);
  const Sheet& sheet = job.currentSheet(0);
  const int32_t band = BandOfRow(window.left, sheet.bandHeight);
  if (band < 0 || static_cast<size_t>(band) >= sheet.bands.size()) return 0;

  std::vector<FigurePoint> body = SegmentsWithBreakMarkers(ClipPolyline(points.data(), points.size(), 1, *clip, {}));
  if (body.empty()) return 1;
  TurnSegments(body, TurnedSheetWidth(job));
  const FigureAttributes pen{FigureForm::kPen, call.pen, nullptr, 0};
  for (DrawRecord& record : MakePolylineRecords(pen, body.data(), body.size())) {
    job.AppendToCurrentSheet(0, static_cast<size_t>(band), std::move(record));
  }
  return 1;
}

int32_t LandscapeScanline(PrintJob& job, const FigureCall& call) {
  const std::vector<ShortPoint> points = ReadPoints(call.points, call.pointCount);
  const Frame f = FrameOf(job);
  const std::optional<ShortRect> scaled = ScaleRect(ScanlineBounds(points), f.tileCount);
  if (!scaled) return 1;
  const int16_t w = TurnedSheetWidth(job);
  BrushUse brush(call, true);
  for (int t = 1; t <= f.tileCount; ++t) {
    const std::optional<ShortRect> tile = JobTileRect(job.settings, t);
    if (!tile || !RectsTouch(*scaled, *tile)) continue;
    const std::vector<FigurePoint> line = ClipSpansToTile(points.data(), points.size(), f.k, *tile);
    if (line.size() < 2) continue;
    const Sheet& sheet = job.currentSheet(t - 1);
    const int32_t first = BandOfRow(line[1].x, sheet.bandHeight);
    const int32_t last = BandOfRow(line.back().y - 1, sheet.bandHeight);
    for (int32_t b = std::max(first, 0); b <= last; ++b) {
      const Band* band = job.BandOfCurrentSheet(t - 1, static_cast<size_t>(b));
      if (band == nullptr) break;
      std::vector<FigurePoint> part = ClipSpansToRows(line, band->top, band->bottom);
      if (part.size() < 2) continue;
      part[0] = {int32_t{w} - line[0].y - 1, 0};
      job.AppendToCurrentSheet(t - 1, static_cast<size_t>(b),
                               MakeFigureRecord(figure_style::kTurnedScanline, brush.Attributes(FigureForm::kBrush),
                                                part.data(), part.size()));
    }
  }
  return 1;
}

int32_t LandscapeScanList(PrintJob& job, const FigureCall& call, const ScanList& scans) {
  const Frame f = FrameOf(job);
  const std::optional<ShortRect> bounds = ScanListBounds(scans);
  if (!bounds) return 1;
  const std::optional<ShortRect> scaled = ScaleRect(*bounds, f.tileCount);
  if (!scaled) return 1;
  const int16_t w = TurnedSheetWidth(job);
  BrushUse brush(call, true);
  for (int t = 1; t <= f.tileCount; ++t) {
    const std::optional<ShortRect> whole = JobTileRect(job.settings, t);
    if (!whole) continue;
    // Each tile's sheet prints the printable part of its own page-sized
    // rectangle: the limits are taken from the tile's corner, in the same
    // enlarged coordinates as the tile.
    const std::optional<ShortRect> printable = ClipLandscapePage(ToTile(*whole, *whole), job.settings);
    if (!printable) return 0;
    const std::optional<ShortRect> tile =
        ShortRect{whole->left, whole->top, TruncI16(int32_t{printable->right} + whole->left),
                  TruncI16(int32_t{printable->bottom} + whole->top)};
    if (!RectsTouch(*scaled, *tile)) continue;
    const Sheet& sheet = job.currentSheet(t - 1);
    const int32_t first = (int32_t{scaled->left} - tile->left) / sheet.bandHeight;
    const int32_t last = (int32_t{scaled->right} - tile->left - 1) / sheet.bandHeight;
    for (int32_t b = std::max(first, 0); b <= last; ++b) {
      const Band* band = job.BandOfCurrentSheet(t - 1, static_cast<size_t>(b));
      if (band == nullptr) break;
      const ShortRect piece{TruncI16(int32_t{tile->left} + band->top), tile->top,
                            TruncI16(int32_t{tile->left} + band->bottom), tile->bottom};
      ScanList clipped = ClipScanList(scans, f.k, piece, *tile);
      if (clipped.scans == 0) continue;
      // Page rows become sheet columns; the x values, tile-relative page
      // columns, are already sheet rows.
      for (size_t at = 0; at < clipped.words.size(); at += clipped.words[at] + size_t{4}) {
        clipped.words[at + 1] = TruncU16(int32_t{w} - clipped.words[at + 1] - 1);
        clipped.words[at + 2] = TruncU16(int32_t{w} - clipped.words[at + 2] - 1);
      }
      const int32_t target = BandOfRow(clipped.words[3], sheet.bandHeight);
      if (job.BandOfCurrentSheet(t - 1, static_cast<size_t>(target)) == nullptr) continue;
      job.AppendToCurrentSheet(
          t - 1, static_cast<size_t>(target),
          MakeFigureRecord(figure_style::kTurnedScanList, brush.Attributes(FigureForm::kBrushWithRop), clipped));
    }
  }
  return 1;
}

int32_t OnePagePerSheet(PrintJob& job, const FigureCall& call, const BandWindow& window) {
  const bool landscape = job.settings.orientation() != 1;
  switch (call.outputStyle) {
    case output_style::kPolyline:
      if (call.pointCount < 2) return 1;
      return landscape ? LandscapePolyline(job, call, window) : PortraitPolyline(job, call, window);
    case output_style::kScanline:
      if (call.pointCount < 1) return 1;
      return landscape ? LandscapeScanline(job, call) : PortraitScanline(job, call, window);
    case output_style::kScanList: {
      if (call.pointCount < 1) return 1;
      const std::optional<ScanList> scans =
          ReadScanList(call.points, call.pointCount, kScanWordLimit);
      if (!scans) return 1;
      return landscape ? LandscapeScanList(job, call, *scans) : PortraitScanList(job, call, *scans);
    }
    default:
      return 1;
  }
}

}  // namespace

int32_t RecordOutput(PrintJob& job, const FigureCall& call) {
  if (call.bandWindow == nullptr) return 0;
  if (call.pointCount > 0 && call.points == nullptr) return 0;
  const uint16_t perSheet = job.settings.pagesPerSheet();
  try {
    if (perSheet == 2 || perSheet == 4 || perSheet == 6) return RecordFigureInCell(job, call);
    if (perSheet != 1) return 1;
    return OnePagePerSheet(job, call, ReadBandWindow(call.bandWindow));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace pelo
