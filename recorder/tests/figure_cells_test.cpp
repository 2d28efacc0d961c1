// Lines and areas on sheets of 2, 4 and 6 pages: the records each recorder
// appends to tile 0's open sheet, byte for byte, with the placed values
// worked out by hand from the Letter 300 dpi cells (bands of 800 rows, the
// last one 3200 to 3300).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/figure_recording.h"
#include "recorder/print_job.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::MakeSettings;
using testing::SettingsFields;

using Payload = std::vector<uint8_t>;

// A copy of one appended record together with the index of its band. It owns its payload, so it
// can be compared as a value and does not depend on the job it was read from.
struct Recorded {
  size_t band = 0;
  uint16_t type = 0;
  Payload payload;

  friend bool operator==(const Recorded&, const Recorded&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Recorded& r) {
    os << "band " << r.band << " type " << r.type << " [" << r.payload.size() << "]";
    for (uint8_t b : r.payload) os << ' ' << int(b);
    return os;
  }
};

// Twelve different bytes, so a shifted, swapped or missing pen byte shows up in the payload
// comparison.
const Payload kPen = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C};

struct Pt {
  int32_t x;
  int32_t y;
};

// A pen-form payload of points (styles 18, 4, 152).
Payload PointsPayload(uint16_t style, const std::vector<Pt>& points) {
  // The layout is a 16-bit style, a 16-bit point count, the 12 pen bytes and two 32-bit values per
  // point, so n points take 16 + 8n bytes. The casts keep the sign: -5 is stored as FB FF FF FF.
  Bytes b;
  b.u16(style).u16(static_cast<uint16_t>(points.size())).raw(kPen);
  for (const Pt& p : points) b.u32(static_cast<uint32_t>(p.x)).u32(static_cast<uint32_t>(p.y));
  return b.v;
}

// A payload of one scan (style 5), in brush form when a brush is given.
Payload ScanPayload(const std::vector<uint16_t>& words, const Payload* brush = nullptr) {
  Bytes b;
  // The brush takes the place of the pen, it is not added to it. The count before it is fixed at 1
  // because a scan gets a record of its own here, even when the caller passed several.
  b.u16(5).u16(1).raw(brush != nullptr ? *brush : kPen);
  for (uint16_t w : words) b.u16(w);
  return b.v;
}

Recorded Polyline(size_t band, const std::vector<Pt>& points) { return {band, 4, PointsPayload(18, points)}; }
// The second point is not a position: it holds the first and the end row of a run down the sheet,
// while the first point carries the column and 0.
Recorded TurnedRun(size_t band, int32_t column, int32_t from, int32_t to) {
  return {band, 4, PointsPayload(152, {{column, 0}, {from, to}})};
}
Recorded PenScan(size_t band, const std::vector<uint16_t>& words) { return {band, 4, ScanPayload(words)}; }

// Figure data as the caller hands it: 16-bit values back to back.
Payload Words(const std::vector<int>& values) {
  // The cast keeps the low 16 bits, so -5 becomes 0xFFFB and 65535 stays as it is.
  Bytes b;
  for (int v : values) b.u16(static_cast<uint16_t>(v));
  return b.v;
}

// The defaults cover a whole portrait Letter page at 300 dpi. The order top, bottom, left, right
// is the one Record() writes into the window data, so the braces in the case tables follow it too.
struct Window {
  uint16_t top = 0, bottom = 3300, left = 0, right = 2550;
};

struct Layout {
  const char* name;
  uint16_t orientation;
  uint16_t pagesPerSheet;
  uint16_t cellIndex;
};

// Letter at 300 dpi. Portrait 4-up cell 1 is (40, 14, 1195, 1536), 2-up
// cells are (66, 0 or 1687, 2087, 1621) on either sheet, landscape 4-up
// cells 1 and 2 are (14 or 1724, 40, 1536, 1195) lying, turned by the paper
// width 2550.
constexpr Layout kPortrait4{"portrait 4-up cell 1", 1, 4, 1};
// A portrait page lies on its side in a 2-up cell. Page x runs down the sheet's rows, 1621 rows
// for 2550 units, and page y runs from the cell's right edge to the left: column 66 + 2087 * (3300
// - y) / 3300. Point (0, 0) therefore lands at column 2153, row 0.
constexpr Layout kPortrait2{"portrait 2-up cell 1", 1, 2, 1};
constexpr Layout kPortrait2Cell2{"portrait 2-up cell 2", 1, 2, 2};
// Not turned: x 500 goes to column 66 + 2087 * 500 / 3300 = 382, and y 2550 to row 1621.
constexpr Layout kLandscape2{"landscape 2-up cell 1", 2, 2, 1};
// Placed first and turned afterwards: (0, 0) goes to (14, 40) in the lying cell, then to column
// 2550 - 40 = 2510 and row 14.
constexpr Layout kLandscape4{"landscape 4-up cell 1", 2, 4, 1};
constexpr Layout kLandscape4Cell2{"landscape 4-up cell 2", 2, 4, 2};

class FigureCellsTest : public ::testing::Test {
 protected:
  // Replaces the job of the previous call, so each case of a table starts with an empty sheet.
  // Setting cellIndex after StartDoc picks the cell directly, without running through the pages
  // before it.
  PrintJob& Start(const Layout& layout) {
    SettingsFields f;
    f.orientation = layout.orientation;
    f.pagesPerSheet = layout.pagesPerSheet;
    if (layout.orientation != 1) {
      f.pageWidth = 3300;
      f.pageHeight = 2550;
    }
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake.platform);
    started.job->cellIndex = layout.cellIndex;
    return *started.job;
  }

  // The count is passed separately because its unit depends on the style: points for styles 18 and
  // 4, scans for style 5. The pen is handed over even when there is a brush, so the recorder has
  // to choose between them.
  int32_t Record(const Layout& layout, uint16_t style, uint16_t count, const Payload& points,
                 const Window& w = {}, uint8_t* brush = nullptr) {
    PrintJob& job = Start(layout);
    window = Words({w.top, w.bottom, w.left, w.right});
    FigureCall call;
    call.outputStyle = style;
    call.pointCount = count;
    // data() of an empty vector may or may not be null, so null is passed explicitly.
    call.points = points.empty() ? nullptr : points.data();
    call.pen = kPen.data();
    call.brush = brush;
    call.drawMode = drawMode.data();
    call.bandWindow = window.data();
    return RecordFigureInCell(job, call);
  }

  // Lists the bands from the top down and, inside a band, the records in the order they were
  // appended. Expected lists must be sorted by band first, even where the recorder finished one
  // span in two bands before it began the next.
  std::vector<Recorded> Records() {
    std::vector<Recorded> out;
    const Sheet& sheet = started.job->currentSheet(0);
    for (size_t b = 0; b < sheet.bands.size(); ++b) {
      for (const DrawRecord& r : sheet.bands[b].records) {
        out.push_back({b, r.type, Payload(r.payload.get(), r.payload.get() + r.length)});
      }
    }
    return out;
  }

  // Members are destroyed in reverse order, so the platform and the settings block, declared
  // before the job, outlive it.
  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
  Payload window;
  // Colours a pattern fix-up would take; these recorders must not.
  Payload drawMode = Payload(32, 0xEE);
};

// ---------------------------------------------------------------------------
// Polylines: one record per band a taking-part segment reaches, every
// segment with both ends, no break markers.

struct PolylineCase {
  const char* what;
  Layout layout;
  Window window;
  std::vector<int> points;
  std::vector<Recorded> expected;
};

TEST_F(FigureCellsTest, PolylineGoesToEveryBandItsSegmentsReach) {
  // Placed values are cut to whole numbers: in portrait 4-up, x 100 gives 40 + 1195 * 100 / 2550 =
  // 86 and y 900 gives 14 + 418 = 432. Negative offsets are cut toward zero: in landscape 4-up
  // cell 2, x -2000 gives 1724 - 930 = 794. Segments are not shortened at a band's edge, so
  // neighbouring bands hold the same end points.
  const std::vector<PolylineCase> cases = {
      {"page diagonal: (40, 14) to (1235, 1550), bands 0 and 1",
       kPortrait4,
       {},
       {0, 0, 2550, 3300},
       {Polyline(0, {{40, 14}, {1235, 1550}}), Polyline(1, {{40, 14}, {1235, 1550}})}},
      {"the segment joined to the next is stored again in full",
       kPortrait4,
       {},
       {100, 0, 200, 900, 300, 1200},
       {Polyline(0, {{86, 14}, {133, 432}, {133, 432}, {180, 572}})}},
      {"a window from row 1000 leaves out the segment of rows 0 to 900",
       kPortrait4,
       {1000, 3300, 0, 2550},
       {100, 0, 200, 900, 300, 1200},
       {Polyline(0, {{133, 432}, {180, 572}})}},
      {"window rows 1000..1100 are placed at 479..525: band 0 only",
       kPortrait4,
       {1000, 1100, 0, 2550},
       {0, 0, 2550, 3300},
       {Polyline(0, {{40, 14}, {1235, 1550}})}},
      {"window rows 2000..3300 are placed at 944..1549: band 1 only",
       kPortrait4,
       {2000, 3300, 0, 2550},
       {0, 0, 2550, 3300},
       {Polyline(1, {{40, 14}, {1235, 1550}})}},
      {"a window reaching below the sheet: every band the sheet has",
       kPortrait4,
       {0, 65535, 0, 2550},
       {0, 0, 0, 20000},
       {Polyline(0, {{40, 14}, {40, 9323}}), Polyline(1, {{40, 14}, {40, 9323}}),
        Polyline(2, {{40, 14}, {40, 9323}}), Polyline(3, {{40, 14}, {40, 9323}}),
        Polyline(4, {{40, 14}, {40, 9323}})}},
      {"turned: only the bands of the cell's rows (0 to 1621)",
       kPortrait2,
       {},
       {0, 0, 4000, 0},
       {Polyline(0, {{2153, 0}, {2153, 2542}}), Polyline(1, {{2153, 0}, {2153, 2542}}),
        Polyline(2, {{2153, 0}, {2153, 2542}})}},
      {"landscape: the window's columns choose the segments",
       kLandscape2,
       {0, 2550, 0, 1000},
       {500, 0, 500, 2550, 1500, 2550, 1500, 0},
       {Polyline(0, {{382, 0}, {382, 1621}}), Polyline(1, {{382, 0}, {382, 1621}}),
        Polyline(2, {{382, 0}, {382, 1621}, {382, 1621}, {1014, 1621}})}},
      {"landscape: bands only down to the window's bottom, placed",
       kLandscape2,
       {0, 1000, 0, 1000},
       {500, 0, 500, 2550, 1500, 2550, 1500, 0},
       {Polyline(0, {{382, 0}, {382, 1621}})}},
      {"landscape 4-up: placed, then turned by the paper width",
       kLandscape4,
       {0, 2550, 0, 3300},
       {0, 0, 3300, 2550},
       {Polyline(0, {{2510, 14}, {1315, 1550}}), Polyline(1, {{2510, 14}, {1315, 1550}})}},
      {"landscape 4-up: only the bands of the turned cell's rows (14 to 1550)",
       kLandscape4,
       {0, 2550, 0, 6000},
       {0, 0, 6000, 0},
       {Polyline(0, {{2510, 14}, {2510, 2806}}), Polyline(1, {{2510, 14}, {2510, 2806}})}},
      {"landscape 4-up cell 2 (rows 1724 to 3260): not above its first band",
       kLandscape4Cell2,
       {0, 2550, 0, 6000},
       {-2000, 0, 0, 0},
       {Polyline(2, {{2510, 794}, {2510, 1724}})}},
      {"a single point has no segment", kPortrait4, {}, {100, 100}, {}},
  };
  for (const PolylineCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout.name) + ": " + c.what);
    const Payload points = Words(c.points);
    // Two values make one point, hence the halved count. The result is 1 even where the expected
    // list is empty, so the return value does not tell whether something was recorded.
    EXPECT_EQ(Record(c.layout, 18, static_cast<uint16_t>(c.points.size() / 2), points, c.window), 1);
    EXPECT_EQ(Records(), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Scanlines.

TEST_F(FigureCellsTest, PlainScanlineIsOneRecordWithItsRowPlacedAndX0AsGiven) {
  // Row 1650 -> 14 + 1536 * 1650 / 3300 = 782; x 1275 -> 40 + 597.
  const Payload line = Words({-5, 1650, 0, 1275, 1275, 2550});
  // Point 0 holds x0 and the row, and each later point holds the start and end of a span, not an x
  // and a y. Row 1650 lies outside the window 3000 to 3300 and is recorded all the same.
  EXPECT_EQ(Record(kPortrait4, 4, 3, line, {3000, 3300, 0, 0}), 1) << "no band-window test";
  EXPECT_EQ(Records(), (std::vector<Recorded>{{0, 4, PointsPayload(4, {{-5, 782}, {40, 637}, {637, 1235}})}}));

  // Without spans the plain scanline still gives a record with point 0 alone, unlike the turned
  // one below, which gives none.
  const Payload point = Words({7, 1650});
  EXPECT_EQ(Record(kPortrait4, 4, 1, point), 1);
  EXPECT_EQ(Records(), (std::vector<Recorded>{{0, 4, PointsPayload(4, {{7, 782}})}}));
}

struct TurnedLineCase {
  const char* what;
  Layout layout;
  std::vector<int> line;
  std::vector<Recorded> expected;
};

// Truncation decides the band edges here: x 1000 goes to row 1621 * 1000 / 2550 = 635, and x 1259
// to 800.3, cut to 800. In cell 2, x 2550 would reach row 1687 + 1621 = 3308, below the sheet, and
// the run stops at 3300.
TEST_F(FigureCellsTest, TurnedScanlineGivesOneRunPerSpanAndBand) {
  // Portrait 2-up: row 300 lies on column 66 + 2087 * 3000 / 3300 = 1963;
  // a span's ends go to rows 1621 * x / 2550 (+ 1687 in cell 2).
  const std::vector<TurnedLineCase> cases = {
      {"a run crossing row 800 is cut there",
       kPortrait2,
       {0, 300, 1000, 1600},
       {TurnedRun(0, 1963, 635, 800), TurnedRun(1, 1963, 800, 1017)}},
      {"a run ending on a band's bottom also gives an empty run below",
       kPortrait2,
       {0, 300, 1000, 1259},
       {TurnedRun(0, 1963, 635, 800), TurnedRun(1, 1963, 800, 800)}},
      {"a run past the last band is cut at its bottom",
       kPortrait2Cell2,
       {0, 300, 2000, 2550},
       {TurnedRun(3, 1963, 2958, 3200), TurnedRun(4, 1963, 3200, 3300)}},
      {"spans in order, each its own record",
       kPortrait2,
       {0, 300, 0, 100, 1000, 1600},
       {TurnedRun(0, 1963, 0, 63), TurnedRun(0, 1963, 635, 800), TurnedRun(1, 1963, 800, 1017)}},
      {"landscape 4-up: column 2550 - (40 + 1195 * 300 / 2550), rows 14 + 1536 * x / 3300",
       kLandscape4,
       {0, 300, 1650, 1800},
       {TurnedRun(0, 2370, 782, 800), TurnedRun(1, 2370, 800, 851)}},
      {"a scanline without spans records nothing", kPortrait2, {0, 300}, {}},
  };
  for (const TurnedLineCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout.name) + ": " + c.what);
    const Payload line = Words(c.line);
    EXPECT_EQ(Record(c.layout, 4, static_cast<uint16_t>(c.line.size() / 2), line, {3000, 3300, 0, 0}), 1);
    EXPECT_EQ(Records(), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Scan lists.

TEST_F(FigureCellsTest, PlainScanListCopiesTheBrushUnchangedAndSplitsScansAtBands) {
  Payload brush(270);
  for (size_t i = 0; i < brush.size(); ++i) brush[i] = static_cast<uint8_t>(i + 1);
  brush[2] = 3;  // style: pattern
  brush[3] = 0;
  const Payload given = brush;
  // Rows 0..100 -> 14..60; rows 1650..1800 -> 782..851; x 0, 1275, 2550 ->
  // 40, 637, 1235.
  const Payload scans = Words({2, 0, 100, 0, 2550, 2, 4, 1650, 1800, 0, 1275, 1275, 2550, 4});
  EXPECT_EQ(Record(kPortrait4, 5, 2, scans, {}, brush.data()), 1);
  // The second scan covers rows 782 to 851 and is cut at 800. Both pieces keep the full span list
  // and both count words, so each can be read without the other.
  const std::vector<Recorded> expected = {
      {0, 5, ScanPayload({2, 14, 60, 40, 1235, 2}, &given)},
      {0, 5, ScanPayload({4, 782, 800, 40, 637, 637, 1235, 4}, &given)},
      {1, 5, ScanPayload({4, 800, 851, 40, 637, 637, 1235, 4}, &given)},
  };
  EXPECT_EQ(Records(), expected);
  // Style and count take 4 bytes and the brush 270, which makes 274; a scan with one span adds 6
  // words, or 12 bytes.
  EXPECT_EQ(Records()[0].payload.size(), 274u + 2 * (2 + 4));
  EXPECT_EQ(brush, given) << "the caller's brush is left alone";

  EXPECT_EQ(Record(kPortrait4, 5, 2, scans), 1);
  EXPECT_EQ(Records(), (std::vector<Recorded>{PenScan(0, {2, 14, 60, 40, 1235, 2}),
                                               PenScan(0, {4, 782, 800, 40, 637, 637, 1235, 4}),
                                               PenScan(1, {4, 800, 851, 40, 637, 637, 1235, 4})}))
      << "pen form without a brush";
}

struct TurnedScanCase {
  const char* what;
  Layout layout;
  std::vector<int> scans;
  std::vector<Recorded> expected;
};

// Turning swaps the two pairs of a scan: the spans become rows and the old rows become columns. In
// portrait 2-up row 300 gives column 1963 and row 600 gives 1773, so the pair is stored in reverse
// to keep the smaller column first.
TEST_F(FigureCellsTest, TurnedScanListGivesOneScanPerSpanAndBand) {
  const std::vector<TurnedScanCase> cases = {
      // Rows 300..600 -> columns 66 + 2087 * (3300 - row) / 3300: 1773..1963.
      {"portrait 2-up, a run ending on a band's bottom",
       kPortrait2,
       {2, 300, 600, 1000, 1259, 2},
       {PenScan(0, {2, 635, 800, 1773, 1963, 2}), PenScan(1, {2, 800, 800, 1773, 1963, 2})}},
      // Rows 100..200 -> columns 2550 - (40 + 1195 * row / 2550): 2417..2464.
      // x 100..150 -> 60 + up(1536 * 50 / 3300) = 60 + 24 (the placed end
      // alone would be 83); x 1650..1800 -> 782 + up(69.8) = 852.
      {"landscape 4-up rounds each run's length up",
       kLandscape4,
       {4, 100, 200, 100, 150, 1650, 1800, 4},
       {PenScan(0, {2, 60, 84, 2417, 2464, 2}), PenScan(0, {2, 782, 800, 2417, 2464, 2}),
        PenScan(1, {2, 800, 852, 2417, 2464, 2})}},
  };
  for (const TurnedScanCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout.name) + ": " + c.what);
    const Payload scans = Words(c.scans);
    EXPECT_EQ(Record(c.layout, 5, 1, scans), 1);
    EXPECT_EQ(Records(), c.expected);
    // 4 bytes of style and count, 12 of pen and 6 words for a scan with one span.
    for (const Recorded& r : Records()) EXPECT_EQ(r.payload.size(), 28u);
  }
}

TEST_F(FigureCellsTest, ScanWordsThatDoNotAddUpRecordNothing) {
  // Both lists are long enough to be read; they fail on their counts alone. The x values come in
  // pairs, so a count must be even, and the closing count must repeat the opening one. The call
  // still returns 1.
  const std::vector<std::vector<int>> bad = {
      {3, 0, 100, 0, 100, 200, 3},  // odd count
      {2, 0, 100, 0, 100, 4},       // trailing count differs
  };
  for (const Layout& layout : {kPortrait4, kLandscape4}) {
    for (const auto& words : bad) {
      SCOPED_TRACE(layout.name);
      const Payload scans = Words(words);
      EXPECT_EQ(Record(layout, 5, 1, scans), 1);
      EXPECT_TRUE(Records().empty());
    }
  }
}

TEST_F(FigureCellsTest, OtherOutputStylesRecordNothing) {
  const Payload points = Words({0, 0, 2550, 3300});
  // 3, 6 and 17 sit right beside the styles 4, 5 and 18 that do record. Style 152 occurs in the
  // turned records, yet it is not accepted as input.
  for (uint16_t style : {0, 3, 6, 17, 152, 153}) {
    SCOPED_TRACE(style);
    EXPECT_EQ(Record(kPortrait4, style, 2, points), 1);
    EXPECT_TRUE(Records().empty());
  }
}

}  // namespace
}  // namespace pelo
