/*
 * Checks the arithmetic that cuts figures to a rectangle and shares them out among the bands of a
 * sheet. Polylines are scaled, clipped to points with draw flags and then written per band as
 * segments with break markers; scanlines have their spans limited to a tile and to rows; scan
 * lists are read with a word limit, clipped and split at band edges. Each stage is tested alone,
 * on hand-written input in the form the stage before it returns. The tables name their cases, and
 * the name is printed when one fails.
 */
#include "recorder/figure_clipping.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pelo {

// Readable failure messages for the value types.
void PrintTo(const ClipPoint& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << " f" << int{p.drawFlag} << ")";
}
// googletest finds a PrintTo overload through the namespace of the argument's type, so these
// belong in pelo itself; inside the unnamed namespace below they would not be found.
void PrintTo(const FigurePoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const BandFigure& f, std::ostream* os) {
  *os << "band " << f.band << ":";
  for (const FigurePoint& p : f.points) PrintTo(p, os);
}
void PrintTo(const ScanList& l, std::ostream* os) {
  *os << l.scans << " scans [";
  // Printed as signed, so a coordinate that wrapped or went negative can be recognised: 0xfedc
  // shows as -292.
  for (uint16_t w : l.words) *os << " " << static_cast<int16_t>(w);
  *os << " ]";
}
// Has to follow the ScanList overload, which it calls for the words.
void PrintTo(const BandScans& b, std::ostream* os) {
  *os << "band " << b.band << ": ";
  PrintTo(b.scans, os);
}

namespace {

using XY = std::pair<int, int>;
// A pair brings its own comparison and printing, so the crossing tests can use plain numbers.
XY Xy(ShortPoint p) { return {p.x, p.y}; }

// The rectangle most cases clip against: columns 100..300, rows 0..100.
constexpr ShortRect kC{100, 0, 300, 100};

// ---------------------------------------------------------------------------
// Interval overlap and the span rule.

TEST(IntervalsOverlap, ClosedIntervalsInEitherOrder) {
  // a and b are the ends to test, in either order, against the range lo to hi. Both intervals are
  // closed, so one shared row is enough: 3 to 10 meets 0 to 3, but 4 to 10 does not.
  struct Case {
    int32_t a, b, lo, hi;
    bool overlap;
  };
  const std::vector<Case> cases = {
      {5, 1, 1, 3, true},     // reversed ends
      {0, 0, 1, 3, false},    // before
      {3, 10, 0, 3, true},    // shares the end row
      {4, 10, 0, 3, false},   // just after
      {-5, -1, -1, 0, true},  // negative rows
      {-1, 20, 2, 3, true},   // contains the range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntervalsOverlap(c.a, c.b, c.lo, c.hi), c.overlap) << c.a << " " << c.b << " " << c.lo << " " << c.hi;
  }
}

TEST(ClipSpan, SpanRuleAgainst100To300) {
  struct Case {
    int32_t s, e;
    std::optional<std::pair<int32_t, int32_t>> result;
  };
  // Stricter than IntervalsOverlap: a span that only touches a limit covers no column and is
  // dropped, while (40, 101) leaves the one-column span (100, 101). A reversed span inside the
  // limits comes back in the order given, so callers cannot count on start <= end.
  const std::vector<Case> cases = {
      {40, 100, std::nullopt},  // touches the start only
      {40, 101, std::pair{100, 101}},
      {300, 350, std::nullopt},  // touches the end only
      {299, 350, std::pair{299, 300}},
      {0, 400, std::pair{100, 300}},
      {100, 300, std::pair{100, 300}},
      {150, 200, std::pair{150, 200}},
      {200, 150, std::pair{200, 150}},  // reversed: neither side wholly out
      {-50, -10, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipSpan(c.s, c.e, 100, 300), c.result) << c.s << ", " << c.e;
}

// ---------------------------------------------------------------------------
// Crossings. Edge crossings are the integer interpolations worked out by
// hand; crossing pairs come from the single-precision steps evaluated
// separately, and a case says where double precision gives another point.

TEST(EdgeCrossing, SideEdgeWinsAtACornerWhicheverEndIsInside) {
  // At a corner two edges give nearly the same crossing, and rounding can set them a pixel apart.
  // In the first case the bottom edge gives (299, 100) and the right edge (300, 100); both lie on
  // the rectangle, and the side edge's point is the one expected.
  struct Case {
    const char* name;
    ShortPoint p, q;
    XY crossing;
  };
  // The first two cases swap the ends and expect the same point. With both ends inside, the result
  // is (0, 0), which looks like any other point, so a caller must know beforehand that the line
  // crosses an edge.
  const std::vector<Case> cases = {
      // bottom: 200 + 201 * 50 / 101 = 299; right: 50 + 101 * 100 / 201 = 100.
      {"LeavesThroughBottomRightCorner", {200, 50}, {401, 151}, {300, 100}},
      {"EntersThroughBottomRightCorner", {401, 151}, {200, 50}, {300, 100}},
      // top: 150 - 2550 / 52 = 101; left: 50 - 2600 / 51 = 0.
      {"EntersThroughTopLeftCorner", {99, -2}, {150, 50}, {100, 0}},
      // Parallel to the top edge: the top and bottom candidates have x 0.
      {"HorizontalThroughLeftEdge", {200, 50}, {0, 50}, {100, 50}},
      {"VerticalThroughTopEdge", {150, 50}, {150, -20}, {150, 0}},
      {"BothInsideAcceptsNothing", {150, 50}, {160, 60}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Xy(EdgeCrossing(c.p, c.q, kC)), c.crossing) << c.name;
}

// Rounding down would give -34 instead, which matters because tile and clip coordinates can be
// negative.
TEST(EdgeCrossing, QuotientTruncatesTowardZero) {
  // left: 0 + (-50) * (-100) / (-150) = -33.3, truncated to -33.
  EXPECT_EQ(Xy(EdgeCrossing({0, 0}, {-150, -50}, {-100, -100, 100, 100})), (XY{-100, -33}));
}

// Here both ends lie outside, and the line may still cut through the rectangle. Nearer means
// nearer to p: the first two cases run along the same line in opposite directions and expect the
// same two points in reverse order.
TEST(CrossingPair, NearerCrossingFirstOrNone) {
  struct Case {
    const char* name;
    ShortPoint p, q;
    std::optional<std::pair<XY, XY>> pair;
  };
  // The values depend on float arithmetic and on the order of its steps. Widening a step to double
  // shifts some crossings by a pixel, as the cases below show with 146 against 145 and 5 against
  // 4.
  const std::vector<Case> cases = {
      {"HorizontalLeftToRight", {50, 50}, {350, 50}, std::pair{XY{100, 50}, XY{300, 50}}},
      {"HorizontalRightToLeft", {350, 50}, {50, 50}, std::pair{XY{300, 50}, XY{100, 50}}},
      {"BothAbove", {50, -5}, {350, -1}, std::nullopt},
      {"BothRight", {301, -50}, {400, 200}, std::nullopt},
      // y = -x + 90 passes above (100, 0): every corner lies below the line.
      {"BesideTheCorner", {40, 50}, {140, -50}, std::nullopt},
      // The crossing of y = 0 lies at exactly x = 146 and 134; single
      // precision keeps it, double precision gives 145 and 133.
      {"TopAndLeftInSinglePrecision", {314, -120}, {55, 65}, std::pair{XY{146, 0}, XY{100, 32}}},
      {"TopAndBottomInSinglePrecision", {-182, -400}, {292, 200}, std::pair{XY{134, 0}, XY{213, 100}}},
      // y at the left edge is exactly 5; double precision gives 4.
      {"LeftEdgeInSinglePrecision", {450, -435}, {-75, 225}, std::pair{XY{103, 0}, XY{100, 5}}},
      // m = 300 * 1e14 in single precision: the edge values come out at 150.
      {"Vertical", {150, -50}, {150, 250}, std::pair{XY{150, 0}, XY{150, 100}}},
      // m = 120 * 1e14: (0 - c) / m rounds to 198.99998, truncated to 198.
      {"VerticalRoundedDown", {199, -10}, {199, 110}, std::pair{XY{198, 0}, XY{198, 100}}},
      // The line lies on the left edge: only the left corners' sign decides.
      {"VerticalOnLeftEdge", {100, -50}, {100, 250}, std::pair{XY{100, 0}, XY{100, 100}}},
  };
  for (const Case& c : cases) {
    const auto pair = CrossingPair(c.p, c.q, kC);
    std::optional<std::pair<XY, XY>> got;
    // Both points are turned into pairs, so an absent result and a wrong one fail through the same
    // comparison.
    if (pair) got = std::pair{Xy(pair->first), Xy(pair->second)};
    EXPECT_EQ(got, c.pair) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Polyline clipping.

TEST(ClipPolyline, PointsAndFlags) {
  // Points are multiplied by k, clipped against c in those scaled coordinates, and moved by the
  // origin last. A flag of 1 means that a line is drawn from this point to the next; 0 ends a run,
  // so the last point of a result carries 0.
  struct Case {
    const char* name;
    std::vector<ShortPoint> points;
    int k;
    ShortRect c;
    ShortPoint origin;
    std::vector<ClipPoint> clipped;
  };
  // LeavesAndReenters, traced: (250, 60) to (400, 60) leaves at (300, 60), which gets flag 0. The
  // way back to (250, 90) crosses x 300 at y 60 + 30 * 100 / 150 = 80, so (300, 80) starts a new
  // run with flag 1. PosterTileOrigin: 1300 * 2 - 2550 = 50 and 1700 * 2 - 3300 = 100.
  const std::vector<Case> cases = {
      {"EntersThroughLeftEdge", {{0, 50}, {200, 50}}, 1, kC, {0, 0}, {{100, 50, 1}, {200, 50, 0}}},
      {"CrossesBothSidesNearerFirst", {{50, 50}, {350, 50}}, 1, kC, {0, 0}, {{100, 50, 1}, {300, 50, 0}}},
      {"BelowBottomRejected", {{50, 150}, {350, 150}}, 1, kC, {0, 0}, {}},
      {"VerticalThroughTopAndBottom", {{150, -50}, {150, 250}}, 1, kC, {0, 0}, {{150, 0, 1}, {150, 100, 0}}},
      {"LeavesAndReenters",
       {{120, 20}, {250, 60}, {400, 60}, {250, 90}},
       1,
       kC,
       {0, 0},
       {{120, 20, 1}, {250, 60, 1}, {300, 60, 0}, {300, 80, 1}, {250, 90, 0}}},
      {"PassesBesideCorner", {{40, 50}, {140, -50}}, 1, kC, {0, 0}, {}},
      {"LeavesThroughCorner", {{200, 50}, {401, 151}}, 1, kC, {0, 0}, {{200, 50, 1}, {300, 100, 0}}},
      {"RunsAlongEdgesStaysWhole",
       {{100, 0}, {300, 0}, {300, 100}},
       1,
       kC,
       {0, 0},
       {{100, 0, 1}, {300, 0, 1}, {300, 100, 0}}},
      {"TouchesCornerFromOutside", {{50, 0}, {100, 0}}, 1, kC, {0, 0}, {{100, 0, 1}, {100, 0, 0}}},
      {"OnePoint", {{150, 50}}, 1, kC, {0, 0}, {}},
      {"NoPoints", {}, 1, kC, {0, 0}, {}},
      // (0, 0)-(-100, -33), then less the origin.
      {"NegativeWithOrigin",
       {{0, 0}, {-150, -50}},
       1,
       {-100, -100, 100, 100},
       {-100, -100},
       {{100, 100, 1}, {0, 67, 0}}},
      // 20000 * 2 = 40000 keeps its low half: -25536, inside.
      {"DoubledWrapsTo16Bits",
       {{20000, 10}, {0, 10}},
       2,
       {-30000, -100, 30000, 100},
       {0, 0},
       {{-25536, 20, 1}, {0, 20, 0}}},
      // 11000 * 3 = 33000 wraps to -32536, left of the rectangle.
      {"TripledWrapsTo16Bits", {{11000, 0}, {1000, 0}}, 3, {10, -10, 32767, 10}, {0, 0}, {{10, 0, 1}, {3000, 0, 0}}},
      // 30000 - (-10000) = 40000 wraps to -25536.
      {"OriginWrapsTo16Bits",
       {{30000, 0}, {30010, 0}},
       1,
       {0, -10, 32767, 10},
       {-10000, 0},
       {{-25536, 0, 1}, {-25526, 0, 0}}},
      {"PosterTileOrigin",
       {{1300, 1700}, {1400, 1700}},
       2,
       {2550, 3300, 5100, 6600},
       {2550, 3300},
       {{50, 100, 1}, {250, 100, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipPolyline(c.points.data(), c.points.size(), c.k, c.c, c.origin), c.clipped) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Band distribution. A letter page at 300 dpi in 800-row bands.

const std::vector<BandRows> kLetterBands = {{0, 800}, {800, 1600}, {1600, 2400}, {2400, 3200}, {3200, 3300}};
// ShortRect is ordered left, top, right, bottom.
constexpr ShortRect kTile1{0, 0, 2550, 3300};
// BandWindow is ordered top, bottom, left, right, unlike the rectangle above; mixing up the two
// orders still compiles.
constexpr BandWindow kWholePage{0, 3300, 0, 2550};
// A break takes up two consecutive points of a record, so the markers appear as a pair wherever
// the pen is lifted.
constexpr FigurePoint kM1 = kBreakMarkerFirst;
constexpr FigurePoint kM2 = kBreakMarkerSecond;

TEST(DistributePolyline, RecordsPerBand) {
  // clipped is already relative to the tile, while tile, clip and scaled use the enlarged page's
  // coordinates. bounds is the figure's extent before scaling and is what the window is tested
  // against: in the poster case bounds run from row 1700 to 2150 and scaled from 3400 to 4300.
  struct Case {
    const char* name;
    std::vector<ClipPoint> clipped;
    ShortRect tile, clip, bounds, scaled;
    BandWindow window;
    uint16_t pageHeight;
    std::vector<BandFigure> records;
  };
  const std::vector<ClipPoint> leavesAndReenters = {
      {120, 20, 1}, {250, 60, 1}, {300, 60, 0}, {300, 80, 1}, {250, 90, 0}};
  // The first segment stays in row 100, inside band 0; the second runs from row 100 to 900 and
  // reaches bands 0 and 1.
  const std::vector<ClipPoint> twoBands = {{100, 100, 1}, {500, 100, 1}, {500, 900, 0}};
  const std::vector<ClipPoint> diagonal = {{100, 100, 1}, {500, 900, 0}};
  // In SegmentReachingTheNextBand, band 0 gets both segments and band 1 just the second. Its ends
  // are stored in full, not cut at row 800, and the shared point (500, 100) is stored twice
  // because each segment carries both its ends. In LastBandLimitedByThePageHeight the line runs to
  // row 2000, but a page of 1000 rows ends in band 1, so band 2 gets nothing.
  const std::vector<Case> cases = {
      {"BreakMarkerWhereTheFigureLeftTheClip",
       leavesAndReenters,
       kTile1,
       kC,
       {120, 20, 400, 90},
       {120, 20, 400, 90},
       kWholePage,
       3300,
       {{0, {{120, 20}, {250, 60}, {250, 60}, {300, 60}, kM1, kM2, {300, 80}, {250, 90}}}}},
      {"SegmentReachingTheNextBand",
       twoBands,
       kTile1,
       kTile1,
       {100, 100, 500, 900},
       {100, 100, 500, 900},
       kWholePage,
       3300,
       {{0, {{100, 100}, {500, 100}, {500, 100}, {500, 900}}}, {1, {{500, 100}, {500, 900}}}}},
      // Segment 1 is lifted: a marker in band 0 where segment 0 was drawn,
      // none in band 1 where it was not.
      {"MarkerOnlyAfterASegmentOfTheSameBand",
       {{100, 100, 1}, {200, 200, 0}, {300, 900, 1}, {400, 900, 0}},
       kTile1,
       kTile1,
       {100, 100, 400, 900},
       {100, 100, 400, 900},
       kWholePage,
       3300,
       {{0, {{100, 100}, {200, 200}, kM1, kM2}}, {1, {{300, 900}, {400, 900}}}}},
      {"BoundsAboveTheWindow",
       twoBands,
       kTile1,
       kTile1,
       {100, 100, 500, 900},
       {100, 100, 500, 900},
       {1000, 3300, 0, 2550},
       3300,
       {}},
      // The window's first row is the figure's last: seen, as no other
      // window shows that row.
      {"WindowStartingAtTheBoundsBottom",
       twoBands,
       kTile1,
       kTile1,
       {100, 100, 500, 900},
       {100, 100, 500, 900},
       {900, 1600, 0, 2550},
       3300,
       {{0, {{100, 100}, {500, 100}, {500, 100}, {500, 900}}}, {1, {{500, 100}, {500, 900}}}}},
      {"WindowEndingAtTheBoundsTop",
       twoBands,
       kTile1,
       kTile1,
       {100, 100, 500, 900},
       {100, 100, 500, 900},
       {0, 100, 0, 2550},
       3300,
       {}},
      // -50 read as unsigned would be 65486, beyond the window.
      {"BoundsTopRaisedToZero",
       {{100, 0, 1}, {500, 100, 0}},
       kTile1,
       kTile1,
       {100, -50, 500, 100},
       {100, -50, 500, 100},
       kWholePage,
       3300,
       {{0, {{100, 0}, {500, 100}}}}},
      // Tile 3 of 4: bands from (3400 - 3300) / 800 to (900 - 1) / 800.
      {"PosterTileCountsBandsFromItsTop",
       diagonal,
       {0, 3300, 2550, 6600},
       {0, 3300, 2550, 6600},
       {50, 1700, 250, 2150},
       {100, 3400, 500, 4300},
       kWholePage,
       3300,
       {{0, {{100, 100}, {500, 900}}}, {1, {{100, 100}, {500, 900}}}}},
      {"BandBesideTheClipRows",
       diagonal,
       kTile1,
       {0, 0, 2550, 700},
       {100, 100, 500, 900},
       {100, 100, 500, 900},
       kWholePage,
       3300,
       {{0, {{100, 100}, {500, 900}}}}},
      {"FirstBandFromTheScaledTop",
       diagonal,
       kTile1,
       kTile1,
       {100, 900, 500, 900},
       {100, 900, 500, 900},
       kWholePage,
       3300,
       {{1, {{100, 100}, {500, 900}}}}},
      {"LastBandLimitedByThePageHeight",
       {{100, 100, 1}, {100, 2000, 0}},
       kTile1,
       kTile1,
       {100, 100, 100, 2000},
       {100, 100, 100, 2000},
       kWholePage,
       1000,
       {{0, {{100, 100}, {100, 2000}}}, {1, {{100, 100}, {100, 2000}}}}},
      {"OnePointDrawsNothing",
       {{100, 100, 0}},
       kTile1,
       kTile1,
       {100, 100, 100, 100},
       {100, 100, 100, 100},
       kWholePage,
       3300,
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DistributePolyline(c.clipped, c.tile, c.clip, c.bounds, c.scaled, c.window, kLetterBands, 800,
                                 c.pageHeight),
              c.records)
        << c.name;
  }
}

TEST(DistributePolyline, BandsTheSheetLacksAreNotRecorded) {
  // The line reaches row 900 and so belongs in bands 0 and 1, but this sheet has one band; the
  // second record is left out.
  const std::vector<ClipPoint> clipped = {{100, 100, 1}, {500, 900, 0}};
  const std::vector<BandFigure> expected = {{0, {{100, 100}, {500, 900}}}};
  EXPECT_EQ(DistributePolyline(clipped, kTile1, kTile1, {100, 100, 500, 900}, {100, 100, 500, 900}, kWholePage,
                               {{0, 800}}, 800, 3300),
            expected);
  // A band height of 0 cannot tell which band a row is in, so the result is empty.
  EXPECT_TRUE(DistributePolyline(clipped, kTile1, kTile1, {100, 100, 500, 900}, {100, 100, 500, 900}, kWholePage,
                                 kLetterBands, 0, 3300)
                  .empty());
}

// A marker separates a drawn run from what follows, so it needs a segment before it. A lift at the
// very start gives none, several lifts in a row give one, and the closing 0 on the last point
// gives none either.
TEST(SegmentsWithBreakMarkers, OneMarkerAfterEachDrawnRun) {
  struct Case {
    const char* name;
    std::vector<ClipPoint> clipped;
    std::vector<FigurePoint> body;
  };
  // LeavesAndReenters: five points hold three drawn segments. Two come before the lift at (300,
  // 60), then the marker pair, then the third, which makes 2 * 2 + 2 + 2 = 8 points.
  const std::vector<Case> cases = {
      {"LeavesAndReenters",
       {{120, 20, 1}, {250, 60, 1}, {300, 60, 0}, {300, 80, 1}, {250, 90, 0}},
       {{120, 20}, {250, 60}, {250, 60}, {300, 60}, kM1, kM2, {300, 80}, {250, 90}}},
      {"LiftedAtTheStart", {{0, 0, 0}, {10, 10, 1}, {20, 20, 0}}, {{10, 10}, {20, 20}}},
      {"TwoLiftsInARow",
       {{0, 0, 1}, {10, 10, 0}, {20, 20, 0}, {30, 30, 1}, {40, 40, 0}},
       {{0, 0}, {10, 10}, kM1, kM2, {30, 30}, {40, 40}}},
      {"Empty", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentsWithBreakMarkers(c.clipped), c.body) << c.name;
}

// ---------------------------------------------------------------------------
// Scanline spans.

TEST(ClipSpansToTile, PointZeroScaledAndSpansByTheRule) {
  // Point 0 of a scanline holds x0 and the row; the points after it hold the start and end of a
  // span.
  struct Case {
    const char* name;
    std::vector<ShortPoint> points;
    int k;
    ShortRect tile;
    std::vector<FigurePoint> line;
  };
  // SecondTileOfFour: x0 is doubled from 7 to 14 but neither clipped nor moved by the tile's left
  // edge, 2550, whereas the spans are. Row 1700 in the tile that starts at 3300 becomes 2 * 1700 -
  // 3300 = 100. A line whose spans all drop out still returns point 0; an empty input returns
  // nothing.
  const std::vector<Case> cases = {
      {"OneTile", {{7, 850}, {10, 20}, {30, 40}}, 1, kTile1, {{7, 850}, {10, 20}, {30, 40}}},
      // (2400, 2600) -> (0, 50); (6000, 6200) lies right of the tile;
      // (2600, 5200) -> (50, 2550).
      {"SecondTileOfFour",
       {{7, 850}, {1200, 1300}, {3000, 3100}, {1300, 2600}},
       2,
       {2550, 0, 5100, 3300},
       {{14, 1700}, {0, 50}, {50, 2550}}},
      {"RowFromTheTileTop", {{0, 1700}, {10, 20}}, 2, {0, 3300, 2550, 6600}, {{0, 100}, {20, 40}}},
      // 11000 * 3 wraps to -32536: left of the tile.
      {"TripledSpanWraps", {{1, 10}, {11000, 11100}}, 3, kTile1, {{3, 30}}},
      {"SpanTouchingTheRightEdge", {{0, 0}, {2550, 2600}}, 1, kTile1, {{0, 0}}},
      {"NoSpans", {{5, 6}}, 1, kTile1, {{5, 6}}},
      {"NoPoints", {}, 1, kTile1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipSpansToTile(c.points.data(), c.points.size(), c.k, c.tile), c.line) << c.name;
  }
}

// Used on spans that run down the sheet, limited to one band's rows. (100, 900) is cut to (800,
// 900) and (1000, 1700) to (1000, 1600); (700, 800) and (1600, 1700) merely touch a limit and
// vanish. Point 0 is copied even though its values lie outside 800 to 1600.
TEST(ClipSpansToRows, PointZeroCopiedSpansLimited) {
  const std::vector<FigurePoint> line = {{5, 0}, {100, 900}, {1000, 1700}, {700, 800}, {1600, 1700}};
  const std::vector<FigurePoint> expected = {{5, 0}, {800, 900}, {1000, 1600}};
  EXPECT_EQ(ClipSpansToRows(line, 800, 1600), expected);
  EXPECT_EQ(ClipSpansToRows({{5, 0}}, 800, 1600), (std::vector<FigurePoint>{{5, 0}}));
  EXPECT_TRUE(ClipSpansToRows({}, 800, 1600).empty());
}

// ---------------------------------------------------------------------------
// Scan lists.

TEST(ReadScanList, AcceptsOnlyScansThatAddUpWithinTheLimit) {
  // scanCount is what the caller claims and the size of memory is the limit in words; the list is
  // accepted only if the claim fits the limit. Absent words mean that it is refused as a whole,
  // with no partial result.
  struct Case {
    const char* name;
    std::vector<uint16_t> memory;  // exactly the caller's readable words
    size_t scanCount;
    std::optional<std::vector<uint16_t>> words;
  };
  // A scan takes its count plus 4 words: count, top, bottom, the x values and the count again.
  // OddCount adds up to its 5 words but is refused, because x values come in pairs.
  // CountFarPastTheLimit has one readable word, so the count must be checked against the limit
  // before the x values are touched.
  const std::vector<Case> cases = {
      {"TwoScans",
       {2, 10, 20, 0x1234, 0xfedc, 2, 4, 20, 30, 1, 2, 3, 4, 4},
       2,
       std::vector<uint16_t>{2, 10, 20, 0x1234, 0xfedc, 2, 4, 20, 30, 1, 2, 3, 4, 4}},
      {"ScanWithoutSpans", {0, 10, 20, 0}, 1, std::vector<uint16_t>{0, 10, 20, 0}},
      {"WordsPastTheScansStayBehind", {0, 10, 20, 0, 99}, 1, std::vector<uint16_t>{0, 10, 20, 0}},
      {"NoScans", {}, 0, std::vector<uint16_t>{}},
      {"OddCount", {1, 10, 20, 5, 1}, 1, std::nullopt},
      {"TrailingCountDiffers", {2, 10, 20, 5, 50, 4}, 1, std::nullopt},
      {"ScanPastTheLimit", {2, 10, 20, 5, 50}, 1, std::nullopt},
      {"CountFarPastTheLimit", {60000}, 1, std::nullopt},
      {"SecondScanPastTheLimit", {0, 10, 20, 0}, 2, std::nullopt},
      {"NothingToReadTheCountFrom", {}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    // A heap block of exactly the readable bytes, little-endian and one byte
    // off alignment, so the sanitizer build catches any read beyond them.
    const size_t size = 2 * c.memory.size();
    // The extra byte makes up for the odd start, so the block ends exactly where the readable
    // words end.
    const auto block = std::make_unique<uint8_t[]>(size + 1);
    uint8_t* memory = block.get() + 1;
    for (size_t i = 0; i < c.memory.size(); ++i) {
      memory[2 * i] = static_cast<uint8_t>(c.memory[i]);
      memory[2 * i + 1] = static_cast<uint8_t>(c.memory[i] >> 8);
    }
    const auto list = ReadScanList(c.memory.empty() ? nullptr : memory, c.scanCount, c.memory.size());
    // Stops the test on a mismatch, because the comparison below dereferences c.words whenever a
    // list came back.
    ASSERT_EQ(list.has_value(), c.words.has_value()) << c.name;
    if (list) {
      EXPECT_EQ(list->words, *c.words) << c.name;
      EXPECT_EQ(list->scans, c.scanCount) << c.name;
    }
  }
}

TEST(ClipScanList, KeepsScansWithRowsAndSpansInside) {
  // r is the area to keep and tile gives the corner that the results are measured from; they
  // differ when only a part of the tile is wanted. Both use the scaled coordinates, after the
  // multiplication by k.
  struct Case {
    const char* name;
    ScanList scans;
    int k;
    ShortRect r, tile;
    ScanList clipped;
  };
  // RectangleInsideTheTile, traced: the span 700 to 900 is limited to 800 to 900 and, less the
  // tile's left edge 100, stored as 700 to 800. Rows 100 to 200 less 50 become 50 to 150. When a
  // scan loses spans its two count words shrink with it, and the number of scans drops when one
  // goes completely.
  const std::vector<Case> cases = {
      {"OneTile", {{2, 10, 20, 5, 50, 2}, 1}, 1, kTile1, kTile1, {{2, 10, 20, 5, 50, 2}, 1}},
      // Tile 4 of 4, k 2: rows 3200..3400 -> 3300..3400; spans (2400, 2600)
      // -> (2550, 2600) and (3000, 3200); less (2550, 3300). Dropped: rows
      // 2000..2400 above the tile, a span left of it, no span, rows
      // 6600..6800 only touching its bottom. Last: rows 3600..3800, span
      // (2600, 2800).
      {"PosterTile",
       {{2, 1000, 1200, 1300, 1400, 2,           //
         4, 1600, 1700, 1200, 1300, 1500, 1600, 4,  //
         2, 1700, 1800, 100, 200, 2,               //
         0, 1700, 1800, 0,                         //
         2, 3300, 3400, 1300, 1400, 2,             //
         2, 1800, 1900, 1300, 1400, 2},
        6},
       2,
       {2550, 3300, 5100, 6600},
       {2550, 3300, 5100, 6600},
       {{4, 0, 100, 0, 50, 450, 650, 4, 2, 300, 500, 50, 250, 2}, 2}},
      {"RowsTouchingTheTop",
       {{2, 700, 800, 10, 20, 2, 2, 700, 801, 10, 20, 2}, 2},
       1,
       {0, 800, 2550, 1600},
       {0, 800, 2550, 1600},
       {{2, 0, 1, 10, 20, 2}, 1}},
      // 11000 * 3 wraps to -32536: above the tile.
      {"TripledRowsWrap",
       {{2, 11000, 11010, 10, 20, 2, 2, 10, 20, 10, 20, 2}, 2},
       3,
       kTile1,
       kTile1,
       {{2, 30, 60, 30, 60, 2}, 1}},
      // A band piece narrower than the tile; words relative to the tile.
      {"RectangleInsideTheTile",
       {{4, 100, 200, 700, 900, 1500, 1700, 4}, 1},
       1,
       {800, 0, 1600, 3300},
       {100, 50, 2650, 3350},
       {{4, 50, 150, 700, 800, 1400, 1500, 4}, 1}},
      {"Empty", {}, 1, kTile1, kTile1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipScanList(c.scans, c.k, c.r, c.tile), c.clipped) << c.name;
}

// A scan of the split tests: rows [top, bottom) and its x values.
struct TestScan {
  uint16_t top, bottom;
  std::vector<uint16_t> xs;
};
// Builds the word form from readable scans and writes the same count before and after the x
// values, so the lists are well formed. The count is the number of x values, not of spans: {5, 50}
// gives 2.
ScanList Scans(std::initializer_list<TestScan> scans) {
  ScanList list;
  for (const TestScan& s : scans) {
    const auto n = static_cast<uint16_t>(s.xs.size());
    list.words.insert(list.words.end(), {n, s.top, s.bottom});
    list.words.insert(list.words.end(), s.xs.begin(), s.xs.end());
    list.words.push_back(n);
    ++list.scans;
  }
  return list;
}

TEST(SplitScanListByBands, EveryRowInTheBandThatHoldsIt) {
  struct Case {
    const char* name;
    ScanList scans;
    size_t bandCount;
    std::vector<BandScans> records;
  };
  // The two lists differ in length as well as in values, so a piece that picked up another scan's
  // spans would not match.
  const std::vector<uint16_t> xs = {5, 50};
  const std::vector<uint16_t> xs2 = {1, 2, 3, 4};
  // Bottoms are exclusive, so a scan ending at row 800 stays in band 0 and gives no empty piece
  // below. The scan over rows 700 to 1700 is cut at 800 and 1600 into three pieces with the same
  // spans. Records come in band order whatever the input order, and a band without rows gets none.
  // With two bands the sheet ends at row 1600, and what lies below is dropped.
  const std::vector<Case> cases = {
      {"AllByRow799", Scans({{0, 100, xs}, {100, 799, xs}}), 5, {{0, Scans({{0, 100, xs}, {100, 799, xs}})}}},
      {"EndingAtTheBandEnd", Scans({{100, 200, xs}, {790, 800, xs}}), 5,
       {{0, Scans({{100, 200, xs}, {790, 800, xs}})}}},
      {"WhollyInALowerBand", Scans({{900, 1000, xs}, {1000, 1600, xs2}}), 5,
       {{1, Scans({{900, 1000, xs}, {1000, 1600, xs2}})}}},
      {"RowlessScanAtTheBandEnd", Scans({{790, 800, xs}, {800, 800, xs}}), 5,
       {{0, Scans({{790, 800, xs}, {800, 800, xs}})}}},
      {"SecondOfThreeCrossesTheEdge",
       Scans({{700, 780, xs}, {790, 810, xs2}, {810, 900, xs}}),
       5,
       {{0, Scans({{700, 780, xs}, {790, 800, xs2}})}, {1, Scans({{800, 810, xs2}, {810, 900, xs}})}}},
      {"FirstScanCrossesTheEdge",
       Scans({{700, 900, xs2}, {900, 950, xs}}),
       5,
       {{0, Scans({{700, 800, xs2}})}, {1, Scans({{800, 900, xs2}, {900, 950, xs}})}}},
      {"ScanEndingAtTheEdgeThenOneBelow",
       Scans({{700, 800, xs}, {800, 900, xs}}),
       5,
       {{0, Scans({{700, 800, xs}})}, {1, Scans({{800, 900, xs}})}}},
      {"ScanOverThreeBands",
       Scans({{700, 1700, xs}}),
       5,
       {{0, Scans({{700, 800, xs}})}, {1, Scans({{800, 1600, xs}})}, {2, Scans({{1600, 1700, xs}})}}},
      {"LaterScanTwoBandsDown",
       Scans({{100, 200, xs}, {300, 400, xs2}, {1700, 1800, xs}}),
       5,
       {{0, Scans({{100, 200, xs}, {300, 400, xs2}})}, {2, Scans({{1700, 1800, xs}})}}},
      {"ScansOutOfOrder",
       Scans({{900, 1000, xs}, {100, 200, xs2}}),
       5,
       {{0, Scans({{100, 200, xs2}})}, {1, Scans({{900, 1000, xs}})}}},
      {"RowsBelowTheLastBand",
       Scans({{1500, 1700, xs}, {1700, 1800, xs}}),
       2,
       {{1, Scans({{1500, 1600, xs}})}}},
      {"WhollyBelowTheLastBand", Scans({{900, 1000, xs}}), 1, {}},
      {"Empty", {}, 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitScanListByBands(c.scans, 800, c.bandCount), c.records) << c.name;
  // A band height of 0 gives an empty result, since no row can be assigned to a band.
  EXPECT_TRUE(SplitScanListByBands(Scans({{0, 100, xs}}), 0, 5).empty());
}

// The records' words written out in full for one divided list: band 0 holds
// scan 0 whole and scan 1 cut at row 800; band 1 the rest of scan 1.
TEST(SplitScanListByBands, DividedListWordForWord) {
  // Spelt out without the Scans() helper, so a mistake there could not hide one in the splitting.
  // The cut scan is counted in both records: band 0 holds 2 scans and band 1 holds 1, three in all
  // from a list of two.
  const ScanList scans{{2, 700, 780, 5, 50, 2, 4, 790, 810, 1, 2, 3, 4, 4}, 2};
  const std::vector<BandScans> expected = {
      {0, {{2, 700, 780, 5, 50, 2, 4, 790, 800, 1, 2, 3, 4, 4}, 2}},
      {1, {{4, 800, 810, 1, 2, 3, 4, 4}, 1}},
  };
  EXPECT_EQ(SplitScanListByBands(scans, 800, 5), expected);
}

}  // namespace
}  // namespace pelo
