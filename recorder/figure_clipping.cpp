#include "recorder/figure_clipping.h"

#include <algorithm>
#include <limits>

#include "recorder/bytes.h"

namespace pelo {
namespace {

// k * v as the 16-bit multiply of the formats: the product keeps its low
// half, so a coordinate beyond 32767 wraps.
int16_t Times16(int16_t v, int k) { return TruncI16(int64_t{v} * k); }

// A product or sum formed in 32-bit registers: only the low 32 bits remain.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// 32-bit quotient truncating toward zero; the one quotient that does not
// fit (INT32_MIN / -1) wraps as the division instruction's result would.
int32_t Div32(int32_t a, int32_t d) {
  if (d == 0) return 0;
  if (d == -1) return Wrap32(-int64_t{a});
  return a / d;
}

// Quotient rounded toward minus infinity, so that rows above row 0 fall in
// no band instead of in band 0.
int64_t FloorDiv(int64_t a, int64_t d) {
  const int64_t q = a / d;
  return (a % d != 0 && (a < 0) != (d < 0)) ? q - 1 : q;
}

bool Inside(ShortPoint p, const ShortRect& c) {
  return c.left <= p.x && p.x <= c.right && c.top <= p.y && p.y <= c.bottom;
}

bool Between(int16_t v, int16_t a, int16_t b) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Goes through the clipped polyline of `points` (each multiplied by k)
// against C and hands every resulting point and its draw flag to `emit`, in
// order. Run once to count and once to store, so both follow one rule.
template <typename Emit>
void WalkClippedPolyline(const ShortPoint* points, size_t count, int k, const ShortRect& c, Emit&& emit) {
  if (points == nullptr || count < 2) return;
  auto scaled = [&](size_t i) { return ShortPoint{Times16(points[i].x, k), Times16(points[i].y, k)}; };
  ShortPoint start = scaled(0);
  bool startInside = Inside(start, c);
  for (size_t j = 0; j + 1 < count; ++j) {
    const ShortPoint end = scaled(j + 1);
    const bool endInside = Inside(end, c);
    const bool lastSegment = j + 2 == count;
    if (startInside && endInside) {
      emit(start, 1);
      if (lastSegment) emit(end, 0);
    } else if (startInside) {
      emit(start, 1);
      emit(EdgeCrossing(start, end, c), 0);
    } else if (endInside) {
      emit(EdgeCrossing(start, end, c), 1);
      if (lastSegment) emit(end, 0);
    } else if (const auto pair = CrossingPair(start, end, c)) {
      emit(pair->first, 1);
      emit(pair->second, 0);
    }
    start = end;
    startInside = endInside;
  }
}

// Builds a band's body from the segments `drawn` selects: both ends of each
// drawn segment, and a break marker where an undrawn segment follows a
// drawn one.
template <typename Drawn, typename Emit>
void WalkSegments(const std::vector<ClipPoint>& points, Drawn&& drawn, Emit&& emit) {
  bool previousDrawn = false;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const bool isDrawn = drawn(k);
    if (isDrawn) {
      emit(FigurePoint{points[k].x, points[k].y});
      emit(FigurePoint{points[k + 1].x, points[k + 1].y});
    } else if (previousDrawn) {
      emit(kBreakMarkerFirst);
      emit(kBreakMarkerSecond);
    }
    previousDrawn = isDrawn;
  }
}

// One scan of a ScanList, read in place.
struct ScanView {
  size_t offset = 0;  // of its leading xCount
  uint16_t xCount = 0;
  int16_t top = 0;
  int16_t bottom = 0;
  const uint16_t* xs = nullptr;
  size_t words() const { return size_t{xCount} + 4; }
};

// Calls f for each scan in order. A list whose words run out before
// `scans` scans ends there: nothing past its words is read.
template <typename F>
void ForEachScan(const ScanList& list, F&& f) {
  const std::vector<uint16_t>& w = list.words;
  size_t pos = 0;
  for (size_t i = 0; i < list.scans && pos < w.size(); ++i) {
    const uint16_t xCount = w[pos];
    if (size_t{xCount} + 4 > w.size() - pos) return;
    f(ScanView{pos, xCount, static_cast<int16_t>(w[pos + 1]), static_cast<int16_t>(w[pos + 2]), &w[pos + 3]});
    pos += size_t{xCount} + 4;
  }
}

}  // namespace

bool IntervalsOverlap(int32_t a, int32_t b, int32_t lo, int32_t hi) {
  return std::max(a, b) >= lo && std::min(a, b) <= hi;
}

std::optional<std::pair<int32_t, int32_t>> ClipSpan(int32_t s, int32_t e, int32_t lo, int32_t hi) {
  if ((s <= lo && e <= lo) || (s >= hi && e >= hi)) return std::nullopt;
  return std::pair{std::max(s, lo), std::min(e, hi)};
}

ShortPoint EdgeCrossing(ShortPoint p, ShortPoint q, const ShortRect& c) {
  const bool pInside = Inside(p, c);
  const ShortPoint a = pInside ? p : q;
  const ShortPoint b = pInside ? q : p;
  // Where the line A-B meets row y or column x; a segment parallel to the
  // edge gives 0 for the free coordinate, which the tests below reject
  // unless 0 happens to lie on the edge.
  auto xAtRow = [&](int16_t y) -> int16_t {
    if (a.x == b.x) return a.x;
    if (a.y == b.y) return 0;
    const int32_t product = Wrap32(int64_t{b.x - a.x} * (y - a.y));
    return TruncI16(int64_t{a.x} + Div32(product, b.y - a.y));
  };
  auto yAtColumn = [&](int16_t x) -> int16_t {
    if (a.y == b.y) return a.y;
    if (a.x == b.x) return 0;
    const int32_t product = Wrap32(int64_t{b.y - a.y} * (x - a.x));
    return TruncI16(int64_t{a.y} + Div32(product, b.x - a.x));
  };

  // The last accepted candidate wins, so at a corner the side edges beat
  // the top and bottom ones.
  ShortPoint result{0, 0};
  for (const int16_t row : {c.top, c.bottom}) {
    const ShortPoint candidate{xAtRow(row), row};
    if (Inside(candidate, c) && Between(row, a.y, b.y)) result = candidate;
  }
  for (const int16_t column : {c.left, c.right}) {
    const ShortPoint candidate{column, yAtColumn(column)};
    if (Inside(candidate, c) && Between(column, a.x, b.x)) result = candidate;
  }
  return result;
}

std::optional<std::pair<ShortPoint, ShortPoint>> CrossingPair(ShortPoint p, ShortPoint q, const ShortRect& c) {
  if ((p.y < c.top && q.y < c.top) || (p.y > c.bottom && q.y > c.bottom) || (p.x < c.left && q.x < c.left) ||
      (p.x > c.right && q.x > c.right)) {
    return std::nullopt;
  }

  // The recorded points depend on the rounding of these values: each is
  // rounded to single precision where it is held, and the steps between
  // them run in double precision (exact for the products of 16-bit values).
  const float dy = static_cast<float>(int32_t{q.y} - p.y);
  const float m = p.x == q.x ? dy * 1e14f : dy / static_cast<float>(int32_t{q.x} - p.x);
  const float intercept = static_cast<float>(static_cast<double>(p.y) - static_cast<double>(m) * p.x);
  const float mLeft = static_cast<float>(static_cast<double>(m) * c.left);
  const float mRight = static_cast<float>(static_cast<double>(m) * c.right);

  // With all four corners on one side of the line it passes beside the
  // rectangle. The two single values are summed first: that sum is exact in
  // double precision, so the sign is the exact one even where y - m x alone
  // would lose y (a steep line running along a side edge).
  auto above = [&](int16_t y, float mx) {
    return static_cast<double>(y) - (static_cast<double>(mx) + intercept) > 0 ? 1 : 0;
  };
  const int cornersAbove =
      above(c.top, mLeft) + above(c.top, mRight) + above(c.bottom, mLeft) + above(c.bottom, mRight);
  if (cornersAbove == 0 || cornersAbove == 4) return std::nullopt;

  // A horizontal line meets no row edge: infinite x fails every range test.
  constexpr float kNone = std::numeric_limits<float>::infinity();
  const float xTop = m == 0 ? kNone : static_cast<float>((static_cast<double>(c.top) - intercept) / m);
  const float xBottom = m == 0 ? kNone : static_cast<float>((static_cast<double>(c.bottom) - intercept) / m);
  const float yLeft = static_cast<float>(static_cast<double>(intercept) + mLeft);
  const float yRight = static_cast<float>(static_cast<double>(intercept) + mRight);

  ShortPoint found[2];
  int n = 0;
  auto offer = [&](float value, int16_t lo, int16_t hi, auto make) {
    if (n < 2 && lo <= value && value <= hi) found[n++] = make(static_cast<int16_t>(value));
  };
  offer(xTop, c.left, c.right, [&](int16_t x) { return ShortPoint{x, c.top}; });
  offer(xBottom, c.left, c.right, [&](int16_t x) { return ShortPoint{x, c.bottom}; });
  offer(yLeft, c.top, c.bottom, [&](int16_t y) { return ShortPoint{c.left, y}; });
  offer(yRight, c.top, c.bottom, [&](int16_t y) { return ShortPoint{c.right, y}; });
  if (n < 2) return std::nullopt;

  auto distance = [&](ShortPoint v) {
    const int64_t dx = int64_t{p.x} - v.x;
    const int64_t dyi = int64_t{p.y} - v.y;
    return Wrap32(dx * dx + dyi * dyi);
  };
  if (distance(found[0]) < distance(found[1])) return std::pair{found[0], found[1]};
  return std::pair{found[1], found[0]};
}

std::vector<ClipPoint> ClipPolyline(const ShortPoint* points, size_t count, int k, const ShortRect& c,
                                    ShortPoint origin) {
  size_t n = 0;
  WalkClippedPolyline(points, count, k, c, [&](ShortPoint, uint8_t) { ++n; });
  std::vector<ClipPoint> out;
  out.reserve(n);
  WalkClippedPolyline(points, count, k, c, [&](ShortPoint v, uint8_t flag) {
    out.push_back({TruncI16(int32_t{v.x} - origin.x), TruncI16(int32_t{v.y} - origin.y), flag});
  });
  return out;
}

std::vector<BandFigure> DistributePolyline(const std::vector<ClipPoint>& clipped, const ShortRect& tile,
                                           const ShortRect& clip, const ShortRect& bounds, const ShortRect& scaled,
                                           const BandWindow& window, const std::vector<BandRows>& bands,
                                           uint16_t bandHeight, uint16_t pageHeight) {
  std::vector<BandFigure> out;
  // The window's rows are [top, bottom): a figure is seen when its rows
  // [top, bottom] meet them, so a line on the window's top row, which the
  // window before does not show, is recorded here. The test is unsigned:
  // a bounds bottom above row 0 reads as a large row and passes.
  const uint16_t boundsTop = TruncU16(std::max<int16_t>(bounds.top, 0));
  if (!(boundsTop < window.bottom && window.top <= TruncU16(bounds.bottom))) return out;
  if (bandHeight == 0) return out;

  // The bounds are inclusive: the last band is the one holding the bottom
  // row itself (a line on a band's first row belongs to that band).
  const int32_t first = std::max<int32_t>(int32_t{scaled.top} - tile.top, 0) / bandHeight;
  const int32_t last = std::min<int32_t>(int32_t{scaled.bottom} - tile.top, int32_t{pageHeight} - 1) / bandHeight;
  const int32_t clipTop = int32_t{clip.top} - tile.top;
  const int32_t clipBottom = int32_t{clip.bottom} - tile.top;

  for (int32_t b = first; b <= last && static_cast<size_t>(b) < bands.size(); ++b) {
    const BandRows rows = bands[static_cast<size_t>(b)];
    if (!IntervalsOverlap(clipTop, clipBottom, rows.top, rows.bottom)) continue;
    auto drawn = [&](size_t k) {
      const int32_t y0 = clipped[k].y;
      const int32_t y1 = clipped[k + 1].y;
      return clipped[k].drawFlag == 1 && IntervalsOverlap(y0, y1, rows.top, rows.bottom) &&
             IntervalsOverlap(y0, y1, clipTop, clipBottom);
    };
    // Markers only follow drawn segments, so a band with no drawn segment
    // counts no point.
    size_t n = 0;
    WalkSegments(clipped, drawn, [&](FigurePoint) { ++n; });
    if (n == 0) continue;
    BandFigure& figure = out.emplace_back();
    figure.band = static_cast<size_t>(b);
    figure.points.reserve(n);
    WalkSegments(clipped, drawn, [&](FigurePoint v) { figure.points.push_back(v); });
  }
  return out;
}

std::vector<FigurePoint> SegmentsWithBreakMarkers(const std::vector<ClipPoint>& clipped) {
  auto drawn = [&](size_t k) { return clipped[k].drawFlag == 1; };
  size_t n = 0;
  WalkSegments(clipped, drawn, [&](FigurePoint) { ++n; });
  std::vector<FigurePoint> out;
  out.reserve(n);
  WalkSegments(clipped, drawn, [&](FigurePoint v) { out.push_back(v); });
  return out;
}

std::vector<FigurePoint> ClipSpansToTile(const ShortPoint* points, size_t count, int k, const ShortRect& tile) {
  std::vector<FigurePoint> out;
  if (points == nullptr || count == 0) return out;
  auto span = [&](size_t i) {
    return ClipSpan(Times16(points[i].x, k), Times16(points[i].y, k), tile.left, tile.right);
  };
  size_t n = 1;
  for (size_t i = 1; i < count; ++i) n += span(i) ? 1 : 0;
  out.reserve(n);
  out.push_back({Times16(points[0].x, k), int32_t{Times16(points[0].y, k)} - tile.top});
  for (size_t i = 1; i < count; ++i) {
    if (const auto s = span(i)) out.push_back({s->first - tile.left, s->second - tile.left});
  }
  return out;
}

std::vector<FigurePoint> ClipSpansToRows(const std::vector<FigurePoint>& line, int32_t lo, int32_t hi) {
  std::vector<FigurePoint> out;
  if (line.empty()) return out;
  size_t n = 1;
  for (size_t i = 1; i < line.size(); ++i) n += ClipSpan(line[i].x, line[i].y, lo, hi) ? 1 : 0;
  out.reserve(n);
  out.push_back(line[0]);
  for (size_t i = 1; i < line.size(); ++i) {
    if (const auto s = ClipSpan(line[i].x, line[i].y, lo, hi)) out.push_back({s->first, s->second});
  }
  return out;
}

std::optional<ScanList> ReadScanList(const uint8_t* words, size_t scanCount, size_t wordLimit) {
  auto word = [&](size_t i) { return LoadU16(words + 2 * i); };
  // First the scans' sizes, each checked against the limit before its
  // words are touched; only then the copy.
  size_t total = 0;
  for (size_t i = 0; i < scanCount; ++i) {
    if (words == nullptr || total >= wordLimit) return std::nullopt;
    const uint16_t xCount = word(total);
    if (xCount % 2 != 0 || size_t{xCount} + 4 > wordLimit - total) return std::nullopt;
    if (word(total + xCount + 3) != xCount) return std::nullopt;
    total += size_t{xCount} + 4;
  }
  ScanList list;
  list.scans = scanCount;
  list.words.resize(total);
  for (size_t i = 0; i < total; ++i) list.words[i] = word(i);
  return list;
}

ScanList ClipScanList(const ScanList& scans, int k, const ShortRect& r, const ShortRect& tile) {
  // Rows go by the span rule as the x spans do: a scan that only touches
  // R's top or bottom has no row inside it.
  auto rowsOf = [&](const ScanView& s) { return ClipSpan(Times16(s.top, k), Times16(s.bottom, k), r.top, r.bottom); };
  auto spanOf = [&](const ScanView& s, size_t i) {
    return ClipSpan(Times16(static_cast<int16_t>(s.xs[2 * i]), k), Times16(static_cast<int16_t>(s.xs[2 * i + 1]), k),
                    r.left, r.right);
  };
  auto survivingSpans = [&](const ScanView& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.xCount / 2u; ++i) n += spanOf(s, i) ? 1 : 0;
    return n;
  };

  size_t words = 0;
  size_t kept = 0;
  ForEachScan(scans, [&](const ScanView& s) {
    if (!rowsOf(s)) return;
    const size_t spans = survivingSpans(s);
    if (spans == 0) return;
    words += 2 * spans + 4;
    ++kept;
  });

  ScanList out;
  out.scans = kept;
  out.words.reserve(words);
  ForEachScan(scans, [&](const ScanView& s) {
    const auto rows = rowsOf(s);
    if (!rows) return;
    const size_t spans = survivingSpans(s);
    if (spans == 0) return;
    const uint16_t xCount = TruncU16(static_cast<int64_t>(2 * spans));
    out.words.push_back(xCount);
    out.words.push_back(TruncU16(rows->first - tile.top));
    out.words.push_back(TruncU16(rows->second - tile.top));
    for (size_t i = 0; i < s.xCount / 2u; ++i) {
      if (const auto span = spanOf(s, i)) {
        out.words.push_back(TruncU16(span->first - tile.left));
        out.words.push_back(TruncU16(span->second - tile.left));
      }
    }
    out.words.push_back(xCount);
  });
  return out;
}

std::vector<BandScans> SplitScanListByBands(const ScanList& scans, uint16_t bandHeight, size_t bandCount) {
  std::vector<BandScans> out;
  if (bandHeight == 0 || bandCount == 0) return out;
  const int64_t height = bandHeight;
  // Rows are 16-bit, so no scan reaches a band beyond this one.
  const int64_t lastBand = static_cast<int64_t>(std::min<size_t>(bandCount, 65536)) - 1;

  // A list that lies wholly in the band of its first scan's top is that
  // band's one record, the scans as they are.
  bool haveFirst = false;
  bool oneBand = true;
  int64_t firstBand = 0;
  size_t consumed = 0;
  size_t scanTotal = 0;
  ForEachScan(scans, [&](const ScanView& s) {
    if (!haveFirst) {
      firstBand = FloorDiv(s.top, height);
      haveFirst = true;
    }
    const int64_t lo = firstBand * height;
    const int64_t end = lo + height;
    oneBand = oneBand && lo <= s.top && s.top <= end && lo <= s.bottom && s.bottom <= end;
    consumed = s.offset + s.words();
    ++scanTotal;
  });
  if (!haveFirst) return out;
  if (oneBand) {
    if (firstBand < 0 || firstBand > lastBand) return out;
    BandScans& record = out.emplace_back();
    record.band = static_cast<size_t>(firstBand);
    record.scans.scans = scanTotal;
    record.scans.words.assign(scans.words.begin(), scans.words.begin() + static_cast<std::ptrdiff_t>(consumed));
    return out;
  }

  // Otherwise every scan goes to each band its rows [top, bottom) reach, its
  // rows there limited to that band's. A scan without rows goes whole to
  // the band holding its top. Rows outside bands 0..lastBand are dropped.
  auto bandsOf = [&](const ScanView& s) {
    const int64_t from = FloorDiv(s.top, height);
    const int64_t to = s.top < s.bottom ? FloorDiv(int64_t{s.bottom} - 1, height) : from;
    return std::pair{std::max<int64_t>(from, 0), std::min(to, lastBand)};
  };
  int64_t low = lastBand + 1;
  int64_t high = -1;
  ForEachScan(scans, [&](const ScanView& s) {
    const auto [from, to] = bandsOf(s);
    if (from > to) return;
    low = std::min(low, from);
    high = std::max(high, to);
  });
  if (low > high) return out;

  // Per band from `low`: the words and scans it gets, then its record's
  // index in `out`.
  struct Tally {
    size_t words = 0;
    size_t scans = 0;
    size_t record = 0;
  };
  std::vector<Tally> tally(static_cast<size_t>(high - low + 1));
  ForEachScan(scans, [&](const ScanView& s) {
    const auto [from, to] = bandsOf(s);
    for (int64_t b = from; b <= to; ++b) {
      Tally& t = tally[static_cast<size_t>(b - low)];
      t.words += s.words();
      ++t.scans;
    }
  });
  size_t records = 0;
  for (const Tally& t : tally) records += t.scans != 0 ? 1 : 0;
  out.reserve(records);
  for (size_t i = 0; i < tally.size(); ++i) {
    if (tally[i].scans == 0) continue;
    tally[i].record = out.size();
    BandScans& record = out.emplace_back();
    record.band = static_cast<size_t>(low) + i;
    record.scans.scans = tally[i].scans;
    record.scans.words.reserve(tally[i].words);
  }
  ForEachScan(scans, [&](const ScanView& s) {
    const auto [from, to] = bandsOf(s);
    for (int64_t b = from; b <= to; ++b) {
      const int64_t bandTop = b * height;
      const int64_t bandEnd = bandTop + height;
      std::vector<uint16_t>& w = out[tally[static_cast<size_t>(b - low)].record].scans.words;
      w.push_back(s.xCount);
      w.push_back(TruncU16(std::clamp<int64_t>(s.top, bandTop, bandEnd)));
      w.push_back(TruncU16(std::clamp<int64_t>(s.bottom, bandTop, bandEnd)));
      w.insert(w.end(), s.xs, s.xs + s.xCount);
      w.push_back(s.xCount);
    }
  });
  return out;
}

}  // namespace pelo
