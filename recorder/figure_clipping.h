// Cutting lines and areas to a rectangle (a clip rectangle, a poster tile or
// the piece of a tile one band covers) and then to the sheet's bands, for
// the one-page-per-sheet figure recorders.
//
// Coordinates are 16-bit device dots; comparisons are signed 16-bit and
// products and quotients 32-bit integers truncating toward zero, unless a
// function says otherwise. A point is inside a rectangle when
// left <= x <= right and top <= y <= bottom: all four edges belong to it.
//
// Every result is sized before it is allocated and filled in one pass; the
// functions throw std::bad_alloc when that allocation fails and allocate
// nothing per segment, span or scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "recorder/attribute_blocks.h"
#include "recorder/geometry.h"
#include "recorder/short_rect.h"

namespace pelo {

// One point of a clipped polyline. drawFlag 1: the segment from this point
// to the next one of the list is drawn; 0: the pen is lifted there. The
// last point of a list always has drawFlag 0.
struct ClipPoint {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t drawFlag = 0;

  friend bool operator==(const ClipPoint&, const ClipPoint&) = default;
};

// A point of a figure record's body: two 32-bit values.
struct FigurePoint {
  int32_t x = 0;
  int32_t y = 0;

  friend bool operator==(const FigurePoint&, const FigurePoint&) = default;
};

// The pair that stands between two runs of segments that are not joined.
inline constexpr FigurePoint kBreakMarkerFirst{-3, 3};
inline constexpr FigurePoint kBreakMarkerSecond{3, -3};

// Closed intervals [min(a, b), max(a, b)] and [lo, hi] overlap (32-bit).
bool IntervalsOverlap(int32_t a, int32_t b, int32_t lo, int32_t hi);

// The span rule: (s, e) is dropped against [lo, hi] when both ends are at or
// before lo, or both at or after hi; otherwise it becomes
// (max(s, lo), min(e, hi)). A span that only touches an end is dropped.
std::optional<std::pair<int32_t, int32_t>> ClipSpan(int32_t s, int32_t e, int32_t lo, int32_t hi);

// The boundary point where the segment P-Q crosses C, exactly one of the two
// ends lying inside C. (0, 0) when no candidate is accepted.
ShortPoint EdgeCrossing(ShortPoint p, ShortPoint q, const ShortRect& c);

// The two boundary points where the segment P-Q, both ends outside C,
// crosses C, the one nearer P first; none when it passes beside C. Single
// precision exactly where the line's slope, offset and edge values are
// held, as the recorded bytes depend on it.
std::optional<std::pair<ShortPoint, ShortPoint>> CrossingPair(ShortPoint p, ShortPoint q, const ShortRect& c);

// Clips the polyline of `count` points, each multiplied by k (16-bit
// products), to C, and makes the result relative to `origin` (16-bit). A
// polyline of fewer than two points gives an empty list.
std::vector<ClipPoint> ClipPolyline(const ShortPoint* points, size_t count, int k, const ShortRect& c,
                                    ShortPoint origin);

// The body of one band's polyline record: segment ends and break markers.
struct BandFigure {
  size_t band = 0;
  std::vector<FigurePoint> points;

  friend bool operator==(const BandFigure&, const BandFigure&) = default;
};

// The rows of one band of a sheet: [top, bottom], both belonging to it.
struct BandRows {
  int32_t top = 0;
  int32_t bottom = 0;
};

// Distributes a clipped polyline (tile coordinates) over the bands of a
// tile's sheet, portrait, one page per sheet. `tile` is the tile's
// rectangle, `clip` the clip rectangle (enlarged page coordinates),
// `bounds` the figure's unscaled bounds and `scaled` the bounds scaled by
// the tile factor; `window` the band window. One entry per band that gets
// at least one segment, top band first. Nothing when the bounds miss the
// window.
std::vector<BandFigure> DistributePolyline(const std::vector<ClipPoint>& clipped, const ShortRect& tile,
                                           const ShortRect& clip, const ShortRect& bounds, const ShortRect& scaled,
                                           const BandWindow& window, const std::vector<BandRows>& bands,
                                           uint16_t bandHeight, uint16_t pageHeight);

// The single-band form the landscape one-page recorder uses: every segment
// whose start has drawFlag 1, and a break marker for each undrawn segment
// that directly follows a drawn one.
std::vector<FigurePoint> SegmentsWithBreakMarkers(const std::vector<ClipPoint>& clipped);

// A scanline: point 0 is (x0, row), then the spans (start x, end x).
// Clipped to a tile with factor k: point 0 becomes (x0 * k, row * k -
// tile.top); each span, its ends multiplied by k, goes by the span rule
// against [tile.left, tile.right] and is made relative to tile.left.
std::vector<FigurePoint> ClipSpansToTile(const ShortPoint* points, size_t count, int k, const ShortRect& tile);

// Clipped to a band's rows [lo, hi] (landscape, where the spans run along
// the sheet's rows): point 0 copied, each span by the span rule.
std::vector<FigurePoint> ClipSpansToRows(const std::vector<FigurePoint>& line, int32_t lo, int32_t hi);

// A scan list held as its 16-bit words: per scan xCount, top, bottom,
// xCount x values (start, end pairs), xCount again.
struct ScanList {
  std::vector<uint16_t> words;
  size_t scans = 0;

  friend bool operator==(const ScanList&, const ScanList&) = default;
};

// Reads `scanCount` scans from caller memory at `words` (little-endian
// 16-bit words, with no alignment promised), at most `wordLimit` words. No
// value when a scan's words do not add up (an odd xCount, a trailing xCount
// that differs from the leading one, words beyond the limit). Nothing is
// read past the words the leading xCounts announce.
std::optional<ScanList> ReadScanList(const uint8_t* words, size_t scanCount, size_t wordLimit);

// Multiplies rows and x values by k, limits the rows to R, applies the span
// rule against [R.left, R.right], drops scans left without a span, and
// writes the rest relative to the tile's top and left. A scan's rows are
// [top, bottom) and go by the span rule against [R.top, R.bottom] as well,
// so a scan that only touches R's top or bottom is dropped.
ScanList ClipScanList(const ScanList& scans, int k, const ShortRect& r, const ShortRect& tile);

// The records a clipped scan list (tile coordinates) makes on a sheet of
// bands `bandHeight` rows high and `bandCount` bands: every scan's rows
// [top, bottom) reach each band they cover, a scan crossing a band edge being
// shared between the records of both bands, each part clipped to its band's
// rows (top = max(top, band top), bottom = min(bottom, band end)). No record
// holds rows outside its band; a list that stays in one band (every top and
// bottom within [band top, band end]) is one record holding the scans
// unchanged. A scan without rows (bottom <= top) goes to the band holding its
// top, its top and bottom limited to that band's rows. Rows above row 0 or
// below the last band are dropped. One record per band that gets a scan, top
// band first, the scans in order.
struct BandScans {
  size_t band = 0;
  ScanList scans;

  friend bool operator==(const BandScans&, const BandScans&) = default;
};
std::vector<BandScans> SplitScanListByBands(const ScanList& scans, uint16_t bandHeight, size_t bandCount);

}  // namespace pelo
