// Lines and filled areas on a sheet of 2, 4 or 6 pages: every coordinate is
// placed into the cell of the page being drawn and the figure is cut at the
// bands of tile 0's open sheet. No clip rectangle and no tiles here.
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "recorder/attribute_blocks.h"
#include "recorder/bytes.h"
#include "recorder/figure_clipping.h"
#include "recorder/figure_record.h"
#include "recorder/figure_recording.h"
#include "recorder/geometry.h"

namespace pelo {
namespace {

// A scan list's words cannot be counted from a bare pointer; this bounds
// what the leading counts may announce (every scan at its largest).
constexpr size_t kScanWordLimit = size_t{0xFFFF} * (0xFFFF + 4);

// The four recorders: the sheet's orientation and whether it holds 4 pages
// or 2 / 6. Portrait 2 / 6 and landscape 4 hold the pages turned a quarter.
enum class CellLayout { kPortraitTwoSix, kPortraitFour, kLandscapeTwoSix, kLandscapeFour };

struct BandRange {
  int32_t first = 0;
  int32_t last = -1;
};

class CellRecorder {
 public:
  CellRecorder(PrintJob& job, const FigureCall& call, Placement placement, const CellFrame& frame)
      : job_(job),
        call_(call),
        placement_(placement),
        frame_(frame),
        layout_(LayoutOf(job.settings)),
        window_(ReadBandWindow(call.bandWindow)),
        bands_(job.currentSheet(0).bands),
        bandHeight_(job.currentSheet(0).bandHeight) {}

  void Record() {
    if (bandHeight_ == 0) return;
    switch (call_.outputStyle) {
      case output_style::kPolyline: return Polyline();
      case output_style::kScanline: return turned() ? TurnedScanline() : PlainScanline();
      case output_style::kScanList: return turned() ? TurnedScanList() : PlainScanList();
      default: return;
    }
  }

 private:
  static CellLayout LayoutOf(const JobSettings& s) {
    const bool four = s.pagesPerSheet() == 4;
    if (s.orientation() == 1) return four ? CellLayout::kPortraitFour : CellLayout::kPortraitTwoSix;
    return four ? CellLayout::kLandscapeFour : CellLayout::kLandscapeTwoSix;
  }

  bool turned() const { return placement_ != Placement::kInCell; }
  bool portrait() const {
    return layout_ == CellLayout::kPortraitTwoSix || layout_ == CellLayout::kPortraitFour;
  }
  int32_t bandCount() const { return static_cast<int32_t>(bands_.size()); }

  ShortPoint PlacePoint(int16_t x, int16_t y) const {
    const CellBox b = Place(placement_, CellBox{x, y, 0, 0}, frame_);
    return {b.x, b.y};
  }

  ShortPoint InputPoint(size_t i) const { return {LoadI16(call_.points + 4 * i), LoadI16(call_.points + 4 * i + 2)}; }

  FigureAttributes Pen() const { return {FigureForm::kPen, call_.pen, nullptr, 0}; }
  // Scan lists only; the brush goes into the record as the caller gave it.
  FigureAttributes ScanAttributes() const {
    if (call_.brush == nullptr) return Pen();
    return {FigureForm::kBrush, nullptr, call_.brush, 0};
  }

  // cell offset + cell extent x v / pageExtent, cut to 16 bits like a
  // placed coordinate.
  static int16_t Scaled(int16_t offset, int16_t extent, int64_t v, uint16_t pageExtent) {
    if (pageExtent == 0) return offset;
    return TruncI16(offset + int64_t{extent} * v / pageExtent);
  }

  // The bands a polyline may be recorded in, limited to the bands the
  // sheet has.
  BandRange PolylineBands() const {
    const CellBox& c = frame_.cell;
    const uint16_t hp = frame_.pageHeight;
    int32_t from = 0, to = -1;
    switch (layout_) {
      case CellLayout::kPortraitTwoSix:
        from = c.y / bandHeight_;
        to = TruncI16(int32_t{c.y} + c.height) / bandHeight_;
        break;
      case CellLayout::kPortraitFour: {
        // The band window's rows, placed.
        const int16_t r1 = Scaled(c.y, c.height, window_.top, hp);
        const int16_t r2 = Scaled(r1, c.height, int32_t{window_.bottom} - window_.top, hp);
        from = r1 / bandHeight_;
        to = r2 / bandHeight_;
        break;
      }
      case CellLayout::kLandscapeTwoSix:
        from = 0;
        to = Scaled(c.y, c.height, window_.bottom, hp) / bandHeight_;
        break;
      case CellLayout::kLandscapeFour:
        // The cell's rows once turned upright.
        from = c.x / bandHeight_;
        to = TruncI16(int32_t{c.x} + c.width) / bandHeight_;
        break;
    }
    return {std::max(from, 0), std::min(to, bandCount() - 1)};
  }

  // The page extent of a segment must meet the band window: rows on a
  // portrait page, columns on a landscape one.
  bool SegmentInWindow(ShortPoint p, ShortPoint q) const {
    if (portrait()) return IntervalsOverlap(p.y, q.y, window_.top, window_.bottom);
    return IntervalsOverlap(p.x, q.x, window_.left, window_.right);
  }

  // The bands of `range` whose rows meet the segment's placed rows. Bands
  // are consecutive, so those are consecutive too.
  BandRange SegmentBands(const FigurePoint& p, const FigurePoint& q, BandRange range) const {
    BandRange hit{0, -1};
    for (int32_t b = range.first; b <= range.last; ++b) {
      const Band& band = bands_[static_cast<size_t>(b)];
      if (!IntervalsOverlap(p.y, q.y, band.top, band.bottom)) {
        if (hit.first <= hit.last) break;
        continue;
      }
      if (hit.first > hit.last) hit.first = b;
      hit.last = b;
    }
    return hit;
  }

  // Two passes, so that every band's body is allocated once at its length:
  // the first marks the bands each segment is drawn in and counts points
  // per band, the second builds the records band by band.
  void Polyline() {
    const size_t n = call_.pointCount;
    if (n < 2) return;
    const BandRange range = PolylineBands();
    if (range.first > range.last) return;

    std::vector<FigurePoint> placed(n);
    for (size_t i = 0; i < n; ++i) {
      const ShortPoint p = PlacePoint(InputPoint(i).x, InputPoint(i).y);
      placed[i] = {p.x, p.y};
    }
    std::vector<BandRange> drawnIn(n - 1);
    std::vector<size_t> pointsInBand(static_cast<size_t>(range.last - range.first + 1), 0);
    for (size_t k = 0; k + 1 < n; ++k) {
      if (!SegmentInWindow(InputPoint(k), InputPoint(k + 1))) continue;
      drawnIn[k] = SegmentBands(placed[k], placed[k + 1], range);
      for (int32_t b = drawnIn[k].first; b <= drawnIn[k].last; ++b) {
        pointsInBand[static_cast<size_t>(b - range.first)] += 2;
      }
    }

    std::vector<FigurePoint> body;
    body.reserve(*std::max_element(pointsInBand.begin(), pointsInBand.end()));
    for (int32_t b = range.first; b <= range.last; ++b) {
      if (pointsInBand[static_cast<size_t>(b - range.first)] == 0) continue;
      body.clear();
      for (size_t k = 0; k + 1 < n; ++k) {
        if (b < drawnIn[k].first || b > drawnIn[k].last) continue;
        body.push_back(placed[k]);
        body.push_back(placed[k + 1]);
      }
      for (DrawRecord& record : MakePolylineRecords(Pen(), body.data(), body.size())) {
        job_.AppendToCurrentSheet(0, static_cast<size_t>(b), std::move(record));
      }
    }
  }

  // Calls fn(band, from, to) for the run of sheet rows a..z cut at band
  // bottoms, from the band holding a. A run that reaches a band's bottom
  // goes on into the next band from its top, so a run ending exactly on a
  // bottom also gives a zero-length piece there; past the last band it is
  // cut. A starting band the sheet does not have records nothing.
  template <typename Fn>
  void ForEachBandOfRun(int32_t a, int32_t z, Fn&& fn) const {
    int32_t from = a;
    for (int32_t b = BandOfRow(a, bandHeight_); b >= 0 && b < bandCount(); ++b) {
      const Band& band = bands_[static_cast<size_t>(b)];
      fn(static_cast<size_t>(b), from, std::min<int32_t>(z, band.bottom));
      if (z < band.bottom || b + 1 == bandCount()) return;
      from = bands_[static_cast<size_t>(b) + 1].top;
    }
  }

  // Point 0's x is carried as given; the row and the span ends are placed.
  // No band-window test.
  void PlainScanline() {
    const size_t n = call_.pointCount;
    if (n == 0) return;
    const ShortPoint head = InputPoint(0);
    const int16_t row = PlacePoint(head.x, head.y).y;
    const int32_t band = BandOfRow(row, bandHeight_);
    if (band < 0 || band >= bandCount()) return;
    std::vector<FigurePoint> body(n);
    body[0] = {head.x, row};
    for (size_t i = 1; i < n; ++i) {
      const ShortPoint span = InputPoint(i);
      body[i] = {PlacePoint(span.x, head.y).x, PlacePoint(span.y, head.y).x};
    }
    job_.AppendToCurrentSheet(0, static_cast<size_t>(band),
                              MakeFigureRecord(figure_style::kScanline, Pen(), body.data(), n));
  }

  // The page row becomes a sheet column and each span a run of sheet rows:
  // one two-point record per span and band. No band-window test.
  void TurnedScanline() {
    const size_t n = call_.pointCount;
    if (n < 2) return;
    const int16_t row = InputPoint(0).y;
    for (size_t i = 1; i < n; ++i) {
      const ShortPoint span = InputPoint(i);
      const ShortPoint start = PlacePoint(span.x, row);
      const int16_t end = PlacePoint(span.y, row).y;
      ForEachBandOfRun(start.y, end, [&](size_t band, int32_t from, int32_t to) {
        const FigurePoint body[2] = {{start.x, 0}, {from, to}};
        job_.AppendToCurrentSheet(0, band, MakeFigureRecord(figure_style::kTurnedScanline, Pen(), body, 2));
      });
    }
  }

  // Whether a scan starts at word `at` and all its words are there.
  static bool WholeScanAt(const ScanList& scans, size_t at) {
    return at < scans.words.size() && size_t{scans.words[at]} + 4 <= scans.words.size() - at;
  }

  // Each scan, placed, in every band its rows reach; each record holds one
  // scan cut to its band's rows.
  void PlainScanList(const ScanList& scans) {
    ScanList one;
    one.scans = 1;
    for (size_t at = 0; WholeScanAt(scans, at);) {
      const uint16_t xCount = scans.words[at];
      const int16_t top = PlacePoint(0, TruncI16(scans.words[at + 1])).y;
      const int16_t bottom = PlacePoint(0, TruncI16(scans.words[at + 2])).y;
      one.words.assign(size_t{xCount} + 4, xCount);
      for (size_t j = 0; j < xCount; ++j) {
        one.words[3 + j] = TruncU16(PlacePoint(TruncI16(scans.words[at + 3 + j]), 0).x);
      }
      ForEachBandOfRun(top, bottom, [&](size_t band, int32_t from, int32_t to) {
        one.words[1] = TruncU16(from);
        one.words[2] = TruncU16(to);
        job_.AppendToCurrentSheet(0, band, MakeFigureRecord(figure_style::kScanList, ScanAttributes(), one));
      });
      at += size_t{xCount} + 4;
    }
  }

  // Each span of each scan becomes a run of sheet rows over the sheet
  // columns of the scan's page rows: one six-word scan per span and band.
  void TurnedScanList(const ScanList& scans) {
    ScanList one{{2, 0, 0, 0, 0, 2}, 1};
    for (size_t at = 0; WholeScanAt(scans, at);) {
      const uint16_t xCount = scans.words[at];
      const int16_t top = TruncI16(scans.words[at + 1]);
      const int16_t bottom = TruncI16(scans.words[at + 2]);
      one.words[3] = TruncU16(PlacePoint(0, bottom).x);
      one.words[4] = TruncU16(PlacePoint(0, top).x);
      for (size_t j = 0; j + 1 < xCount; j += 2) {
        const int16_t s = TruncI16(scans.words[at + 3 + j]);
        const int16_t e = TruncI16(scans.words[at + 4 + j]);
        int32_t a = 0, z = 0;
        if (layout_ == CellLayout::kLandscapeFour) {
          // The run's length is rounded up, as a placed box's size is.
          const CellBox run = PlaceInCell(CellBox{s, 0, TruncI16(int32_t{e} - s), 0}, frame_);
          a = run.x;
          z = TruncI16(int32_t{run.x} + run.width);
        } else {
          a = PlacePoint(s, 0).y;
          z = PlacePoint(e, 0).y;
        }
        ForEachBandOfRun(a, z, [&](size_t band, int32_t from, int32_t to) {
          one.words[1] = TruncU16(from);
          one.words[2] = TruncU16(to);
          job_.AppendToCurrentSheet(0, band, MakeFigureRecord(figure_style::kScanList, ScanAttributes(), one));
        });
      }
      at += size_t{xCount} + 4;
    }
  }

  void PlainScanList() {
    if (const auto scans = ReadScanList(call_.points, call_.pointCount, kScanWordLimit)) PlainScanList(*scans);
  }
  void TurnedScanList() {
    if (const auto scans = ReadScanList(call_.points, call_.pointCount, kScanWordLimit)) TurnedScanList(*scans);
  }

  PrintJob& job_;
  const FigureCall& call_;
  Placement placement_;
  CellFrame frame_;
  CellLayout layout_;
  BandWindow window_;
  const std::vector<Band>& bands_;
  uint16_t bandHeight_;
};

}  // namespace

int32_t RecordFigureInCell(PrintJob& job, const FigureCall& call) {
  const auto placement = PlacementFor(job.settings.orientation(), job.settings.pagesPerSheet());
  const auto frame = CellFrameFor(job.settings, job.cellIndex);
  if (!placement || !frame || job.tileCount() < 1) return 1;
  try {
    CellRecorder(job, call, *placement, *frame).Record();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

}  // namespace pelo
