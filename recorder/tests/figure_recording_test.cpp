// Lines and areas one page per sheet, portrait and landscape, and poster
// tiles: the records each call leaves in the bands, byte for byte.
#include "recorder/figure_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::MakeSettings;
using testing::SettingsFields;

struct Found {
  int tile;
  size_t band;
  uint16_t type;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> PointBytes(const std::vector<std::pair<int16_t, int16_t>>& points) {
  std::vector<uint8_t> b(4 * points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    StoreI16(b.data() + 4 * i, points[i].first);
    StoreI16(b.data() + 4 * i + 2, points[i].second);
  }
  return b;
}

std::vector<uint8_t> Words(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> b(2 * words.size());
  for (size_t i = 0; i < words.size(); ++i) StoreU16(b.data() + 2 * i, words[i]);
  return b;
}

// The band window in memory order: top, bottom, left, right.
std::vector<uint8_t> Window(uint16_t top, uint16_t bottom, uint16_t left = 0, uint16_t right = 0) {
  return Words({top, bottom, left, right});
}

std::vector<uint8_t> Pen() {
  std::vector<uint8_t> pen(12);
  for (size_t i = 0; i < pen.size(); ++i) pen[i] = static_cast<uint8_t>(0x40 + i);
  return pen;
}

// A brush object whose brush block starts 10 bytes in.
struct BrushObject {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(10 + 270, 0);
  explicit BrushObject(int16_t style, uint16_t hatch = 0) {
    for (size_t i = 10; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 3);
    StoreI16(block() + 2, style);
    StoreU32(block() + 4, 0x00010203);
    StoreU16(block() + 8, hatch);
  }
  uint8_t* block() { return bytes.data() + 10; }
  std::vector<uint8_t> copy() const { return {bytes.begin() + 10, bytes.end()}; }
};

std::vector<uint8_t> DrawMode(int16_t rop2 = 13) {
  std::vector<uint8_t> d(32, 0);
  StoreI16(d.data(), rop2);
  StoreU32(d.data() + 24, 0x00112233);  // logical background
  StoreU32(d.data() + 28, 0x00AABBCC);  // logical text
  return d;
}

// A landscape Letter page without margins, so that the turned sheet is as
// wide as the band: page row r lands on sheet column 2550 - r (- 1).
SettingsFields LandscapeLetter() {
  SettingsFields f;
  f.orientation = 2;
  f.pageWidth = 3300;
  f.pageHeight = 2550;
  f.clipExtentY = 2550;
  f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;
  return f;
}

class FigureRecording : public ::testing::Test {
 protected:
  void Start(const SettingsFields& f) {
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake.platform);
    ASSERT_TRUE(started.job);
  }
  PrintJob& job() { return *started.job; }

  int32_t Output(uint16_t style, uint16_t count, const std::vector<uint8_t>& data, const std::vector<uint8_t>& window,
                 uint8_t* brush = nullptr, const std::vector<uint8_t>* clip = nullptr) {
    FigureCall call;
    call.outputStyle = style;
    call.pointCount = count;
    call.points = data.data();
    call.pen = pen.data();
    call.brush = brush;
    call.drawMode = drawMode.data();
    call.clipRect = clip != nullptr ? clip->data() : nullptr;
    call.bandWindow = window.data();
    return RecordOutput(job(), call);
  }

  std::vector<Found> Records() {
    std::vector<Found> found;
    for (int t = 0; t < job().tileCount(); ++t) {
      const Sheet& sheet = job().currentSheet(t);
      for (size_t b = 0; b < sheet.bands.size(); ++b) {
        for (const DrawRecord& r : sheet.bands[b].records) {
          found.push_back({t, b, r.type, std::vector<uint8_t>(r.payload.get(), r.payload.get() + r.length)});
        }
      }
    }
    return found;
  }

  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
  std::vector<uint8_t> pen = Pen();
  std::vector<uint8_t> drawMode = DrawMode();
};

// Style, item count and pen, then the points as 32-bit pairs.
std::vector<uint8_t> PenFigure(uint16_t style, const std::vector<std::pair<int32_t, int32_t>>& points) {
  Bytes b;
  b.u16(style).u16(static_cast<uint16_t>(points.size())).raw(Pen());
  for (const auto& [x, y] : points) b.u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(y));
  return b.v;
}

TEST_F(FigureRecording, OtherStylesAndShortPolylinesRecordNothing) {
  Start({});
  const auto window = Window(0, 3300);
  EXPECT_EQ(Output(6, 2, PointBytes({{0, 0}, {10, 10}}), window), 1);
  EXPECT_EQ(Output(18, 1, PointBytes({{0, 0}}), window), 1);
  EXPECT_EQ(Output(18, 0, {}, window), 1);
  EXPECT_TRUE(Records().empty());
  FigureCall noWindow;
  noWindow.outputStyle = 18;
  EXPECT_EQ(RecordOutput(job(), noWindow), 0) << "the band window is required";
}

TEST_F(FigureRecording, PortraitPolylineGoesToEveryBandItsSegmentsCross) {
  Start({});
  BrushObject brush(3);
  const auto before = brush.copy();
  ASSERT_EQ(Output(18, 3, PointBytes({{100, 100}, {500, 100}, {500, 900}}), Window(0, 3300), brush.block()), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].type, 4) << "a brush does not change a polyline's form";
  EXPECT_EQ(found[0].payload, PenFigure(18, {{100, 100}, {500, 100}, {500, 100}, {500, 900}}));
  EXPECT_EQ(found[0].payload.size(), 48u);
  EXPECT_EQ(found[1].band, 1u);
  EXPECT_EQ(found[1].payload, PenFigure(18, {{500, 100}, {500, 900}}));
  EXPECT_EQ(brush.copy(), before) << "the brush of a polyline is neither copied nor prepared";
}

TEST_F(FigureRecording, PortraitPolylineLeavingTheClipGetsABreakMarker) {
  Start({});
  const std::vector<uint8_t> clip = Words({100, 0, 300, 100});  // left, top, right, bottom
  ASSERT_EQ(Output(18, 4, PointBytes({{120, 20}, {250, 60}, {400, 60}, {250, 90}}), Window(0, 3300), nullptr, &clip),
            1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].payload,
            PenFigure(18, {{120, 20}, {250, 60}, {250, 60}, {300, 60}, {-3, 3}, {3, -3}, {300, 80}, {250, 90}}));
}

// The item count is 16 bits: a band that gets more segment ends than it
// holds gets several records, every pair whole, no point lost.
TEST_F(FigureRecording, PolylineBeyondTheItemCountGoesIntoSeveralRecords) {
  Start({});
  std::vector<std::pair<int16_t, int16_t>> zigzag;
  for (int i = 0; i < 40000; ++i) {
    const int16_t v = i % 2 ? 200 : 100;
    zigzag.push_back({v, v});
  }
  ASSERT_EQ(Output(18, 40000, PointBytes(zigzag), Window(0, 3300)), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  const uint16_t counts[] = {65534, 79998 - 65534};
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(found[r].band, 0u);
    EXPECT_EQ(LoadU16(found[r].payload.data() + 2), counts[r]);
    ASSERT_EQ(found[r].payload.size(), 16u + 8 * counts[r]);
    // Segment k runs from point k to k + 1: its start is (100, 100) for even k.
    for (size_t i = 0; i < counts[r]; i += 2) {
      const size_t k = (r == 0 ? 0 : 65534 / 2) + i / 2;
      const int32_t start = k % 2 ? 200 : 100, end = k % 2 ? 100 : 200;
      ASSERT_EQ(LoadU32(found[r].payload.data() + 16 + 8 * i), static_cast<uint32_t>(start)) << r << " " << i;
      ASSERT_EQ(LoadU32(found[r].payload.data() + 16 + 8 * (i + 1)), static_cast<uint32_t>(end)) << r << " " << i;
    }
  }
}

TEST_F(FigureRecording, PortraitPolylineOutsideTheWindowIsSkipped) {
  Start({});
  EXPECT_EQ(Output(18, 2, PointBytes({{100, 100}, {500, 700}}), Window(800, 1600)), 1);
  EXPECT_TRUE(Records().empty());
}

TEST_F(FigureRecording, PortraitScanlineNeedsItsRowInsideTheWindow) {
  Start({});
  const auto line = PointBytes({{7, 850}, {10, 20}, {30, 40}});
  ASSERT_EQ(Output(4, 3, line, Window(800, 1600)), 1);
  auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].band, 1u);
  EXPECT_EQ(found[0].type, 4);
  EXPECT_EQ(found[0].payload, PenFigure(4, {{7, 850}, {10, 20}, {30, 40}}));
  EXPECT_EQ(found[0].payload.size(), 40u);

  // The window's rows are [top, bottom): its top row is recorded, its
  // bottom row belongs to the next window.
  Start({});
  EXPECT_EQ(Output(4, 3, line, Window(850, 1600)), 1);
  EXPECT_EQ(Records().size(), 1u) << "a row on the window's top edge is the window's own";
  Start({});
  EXPECT_EQ(Output(4, 3, line, Window(0, 850)), 1);
  EXPECT_TRUE(Records().empty()) << "a row on the window's bottom edge belongs to the next window";
}

TEST_F(FigureRecording, PortraitScanlineWithAPatternBrushTakesTheTextColour) {
  Start({});
  BrushObject brush(3);
  ASSERT_EQ(Output(4, 3, PointBytes({{7, 850}, {10, 20}, {30, 40}}), Window(800, 1600), brush.block()), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, 5);
  ASSERT_EQ(found[0].payload.size(), 274u + 8 * 3);
  EXPECT_EQ(LoadU32(found[0].payload.data() + 8), 0x00AABBCCu);
  EXPECT_EQ(std::vector<uint8_t>(found[0].payload.begin() + 4, found[0].payload.begin() + 274), brush.copy())
      << "the prepared brush, as the caller's block now holds it";
  EXPECT_EQ(LoadU32(found[0].payload.data() + 274), 7u);
  EXPECT_EQ(LoadU32(found[0].payload.data() + 278), 850u);
}

TEST_F(FigureRecording, LandscapeScanlineTurnsItsHatchAndRunsDownTheSheet) {
  const SettingsFields f = LandscapeLetter();
  const std::pair<uint16_t, uint16_t> hatches[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
  for (const auto& [given, recorded] : hatches) {
    SCOPED_TRACE("hatch " + std::to_string(given));
    Start(f);
    BrushObject brush(2, given);
    // Row 100; spans 790..810 cross from band 0 into band 1 of the sheet.
    ASSERT_EQ(Output(4, 2, PointBytes({{0, 100}, {790, 810}}), Window(0, 2550), brush.block()), 1);
    const auto found = Records();
    ASSERT_EQ(found.size(), 2u);
    for (const Found& r : found) {
      EXPECT_EQ(r.type, 5);
      EXPECT_EQ(LoadU16(r.payload.data()), 152);
      EXPECT_EQ(LoadU16(r.payload.data() + 4 + 8), recorded);
      EXPECT_EQ(LoadU32(r.payload.data() + 274), 2550u - 100 - 1) << "the sheet column of the line";
      EXPECT_EQ(LoadU32(r.payload.data() + 278), 0u);
    }
    EXPECT_EQ(found[0].band, 0u);
    EXPECT_EQ(LoadU32(found[0].payload.data() + 282), 790u);
    EXPECT_EQ(LoadU32(found[0].payload.data() + 286), 800u);
    EXPECT_EQ(found[1].band, 1u);
    EXPECT_EQ(LoadU32(found[1].payload.data() + 282), 800u);
    EXPECT_EQ(LoadU32(found[1].payload.data() + 286), 810u);
  }
}

TEST_F(FigureRecording, OnePageScanListWithABrushCarriesTheRasterOperation) {
  Start({});
  drawMode = DrawMode(-13);
  BrushObject brush(0);
  ASSERT_EQ(Output(5, 1, Words({2, 100, 110, 10, 20, 2}), Window(0, 3300), brush.block()), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].type, 5);
  Bytes expected;
  expected.u16(5).u16(1).u32(0xFFFFFFF3).raw(brush.copy()).u16(2).u16(100).u16(110).u16(10).u16(20).u16(2);
  EXPECT_EQ(found[0].payload, expected.v);
}

TEST_F(FigureRecording, ScanCrossingABandEdgeIsSharedByBothBands) {
  Start({});
  ASSERT_EQ(Output(5, 3, Words({2, 700, 790, 10, 20, 2, 2, 790, 810, 30, 40, 2, 2, 810, 900, 50, 60, 2}),
                   Window(0, 3300)),
            1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  Bytes band0, band1;
  band0.u16(5).u16(2).raw(Pen()).u16(2).u16(700).u16(790).u16(10).u16(20).u16(2);
  band0.u16(2).u16(790).u16(800).u16(30).u16(40).u16(2);
  band1.u16(5).u16(2).raw(Pen()).u16(2).u16(800).u16(810).u16(30).u16(40).u16(2);
  band1.u16(2).u16(810).u16(900).u16(50).u16(60).u16(2);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].payload, band0.v);
  EXPECT_EQ(found[1].band, 1u);
  EXPECT_EQ(found[1].payload, band1.v);
}

TEST_F(FigureRecording, ScanWordsThatDoNotAddUpRecordNothing) {
  Start({});
  const std::vector<std::vector<uint16_t>> bad = {
      {3, 100, 110, 10, 20, 30, 3},  // odd count
      {2, 100, 110, 10, 20, 4},      // trailing count differs
  };
  for (const auto& words : bad) EXPECT_EQ(Output(5, 1, Words(words), Window(0, 3300)), 1);
  EXPECT_TRUE(Records().empty());
}

TEST_F(FigureRecording, LandscapePolylineTurnsOntoOneBandAndKeepsBreakMarkers) {
  Start(LandscapeLetter());
  const std::vector<uint8_t> clip = Words({100, 0, 300, 100});
  ASSERT_EQ(Output(18, 4, PointBytes({{120, 20}, {250, 60}, {400, 60}, {250, 90}}), Window(0, 2550, 0, 3300),
                   nullptr, &clip),
            1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].band, 0u);
  // (x, y) lands on sheet column 2550 - y, row x.
  EXPECT_EQ(found[0].payload, PenFigure(18, {{2530, 120},
                                             {2490, 250},
                                             {2490, 250},
                                             {2490, 300},
                                             {-3, 3},
                                             {3, -3},
                                             {2470, 300},
                                             {2460, 250}}));
}

// An area standing on its point: the first and the last scan are narrow,
// the one between them reaches back into the band before. Every band the
// area reaches gets its part.
TEST_F(FigureRecording, LandscapeScanListReachesEveryBandItsScansCover) {
  Start(LandscapeLetter());
  ASSERT_EQ(Output(5, 3, Words({2, 100, 101, 850, 851, 2, 2, 101, 102, 700, 1000, 2, 2, 102, 103, 840, 860, 2}),
                   Window(0, 2550, 0, 3300)),
            1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  // Page rows r become sheet columns 2550 - r - 1; page columns are rows.
  Bytes band0, band1;
  band0.u16(153).u16(1).raw(Pen()).u16(2).u16(2448).u16(2447).u16(700).u16(800).u16(2);
  band1.u16(153).u16(3).raw(Pen()).u16(2).u16(2449).u16(2448).u16(850).u16(851).u16(2);
  band1.u16(2).u16(2448).u16(2447).u16(800).u16(1000).u16(2);
  band1.u16(2).u16(2447).u16(2446).u16(840).u16(860).u16(2);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].payload, band0.v);
  EXPECT_EQ(found[1].band, 1u);
  EXPECT_EQ(found[1].payload, band1.v);
}

TEST_F(FigureRecording, LandscapePolylineBelowThePrintablePageFails) {
  Start(LandscapeLetter());
  const std::vector<uint8_t> clip = Words({0, 2550, 100, 2600});
  EXPECT_EQ(Output(18, 2, PointBytes({{0, 0}, {10, 10}}), Window(0, 2550, 0, 3300), nullptr, &clip), 0);
  EXPECT_TRUE(Records().empty());
}

// A horizontal line lies on one row; whichever band holds that row gets it,
// the band's first row included, whether the window shows the whole page or
// that band alone.
TEST_F(FigureRecording, HorizontalLineReachesTheBandThatHoldsItsRow) {
  struct Case {
    int16_t row;
    size_t band;
  };
  for (const Case c : {Case{799, 0}, Case{800, 1}, Case{801, 1}, Case{1600, 2}, Case{2400, 3}, Case{3200, 4}}) {
    for (const bool bandWindow : {false, true}) {
      SCOPED_TRACE("row " + std::to_string(c.row) + (bandWindow ? ", the band's own window" : ", the page's window"));
      Start({});
      const auto window = bandWindow ? Window(static_cast<uint16_t>(800 * c.band), static_cast<uint16_t>(800 * c.band + 800))
                                     : Window(0, 3300);
      ASSERT_EQ(Output(18, 2, PointBytes({{100, c.row}, {500, c.row}}), window), 1);
      const auto found = Records();
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].band, c.band);
      EXPECT_EQ(found[0].payload, PenFigure(18, {{100, c.row}, {500, c.row}}));
    }
  }
  // On a poster the enlarged row counts: page row 400 is row 800 of tile 1.
  SettingsFields f;
  f.tileCount = 4;
  Start(f);
  ASSERT_EQ(Output(18, 2, PointBytes({{100, 400}, {500, 400}}), Window(0, 3300)), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].tile, 0);
  EXPECT_EQ(found[0].band, 1u);
  EXPECT_EQ(found[0].payload, PenFigure(18, {{200, 800}, {1000, 800}}));
}

// On a 2 x 2 landscape poster the lower tiles begin below the page's
// printable height, in enlarged rows; each tile is limited by its own
// printable part, so a scan list in the page's lower half reaches tile 3.
TEST_F(FigureRecording, LandscapePosterScanListInTheLowerHalfReachesItsTile) {
  SettingsFields f = LandscapeLetter();
  f.tileCount = 4;
  Start(f);
  ASSERT_EQ(Output(5, 1, Words({2, 1400, 1401, 100, 200, 2}), Window(0, 2550, 0, 3300)), 1);
  auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  // Rows 2800..2802 are rows 250..252 of tile 3, turned to sheet columns
  // 2550 - r - 1; columns 200..400 are its sheet rows.
  Bytes lower;
  lower.u16(153).u16(1).raw(Pen()).u16(2).u16(2299).u16(2297).u16(200).u16(400).u16(2);
  EXPECT_EQ(found[0].tile, 2);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].payload, lower.v);

  // A list across the middle: its upper scan on tile 1, its lower on tile 3.
  Start(f);
  ASSERT_EQ(Output(5, 2, Words({2, 1200, 1201, 100, 200, 2, 2, 1400, 1401, 100, 200, 2}), Window(0, 2550, 0, 3300)),
            1);
  found = Records();
  ASSERT_EQ(found.size(), 2u);
  Bytes upper;
  upper.u16(153).u16(1).raw(Pen()).u16(2).u16(149).u16(147).u16(200).u16(400).u16(2);
  EXPECT_EQ(found[0].tile, 0);
  EXPECT_EQ(found[0].payload, upper.v);
  EXPECT_EQ(found[1].tile, 2);
  EXPECT_EQ(found[1].payload, lower.v);
}

// A landscape poster enlarges polylines as it does everything else: the
// window of one page band covers two bands of the enlarged page, and each
// gets its part, on every tile the line reaches, turned from the tile's
// corner (page row r of a tile is sheet column 2550 - r).
TEST_F(FigureRecording, LandscapePosterPolylineIsEnlargedOntoEveryTileAndBandItReaches) {
  SettingsFields f = LandscapeLetter();
  f.tileCount = 4;
  Start(f);
  ASSERT_EQ(Output(18, 2, PointBytes({{100, 100}, {700, 100}}), Window(0, 2550, 0, 800)), 1);
  auto found = Records();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].tile, 0);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].payload, PenFigure(18, {{2350, 200}, {2350, 799}}));
  EXPECT_EQ(found[1].tile, 0);
  EXPECT_EQ(found[1].band, 1u);
  EXPECT_EQ(found[1].payload, PenFigure(18, {{2350, 800}, {2350, 1400}}));

  // In the page's lower right quarter: tile 4, from its corner (3300, 2550).
  Start(f);
  ASSERT_EQ(Output(18, 2, PointBytes({{1700, 1300}, {1800, 1300}}), Window(0, 2550, 1600, 2400)), 1);
  found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].tile, 3);
  EXPECT_EQ(found[0].band, 0u);
  EXPECT_EQ(found[0].payload, PenFigure(18, {{2500, 100}, {2500, 300}}));
}

TEST_F(FigureRecording, PosterPolylineInTheTopLeftQuarterLandsOnTheFirstTileOnly) {
  SettingsFields f;
  f.tileCount = 4;
  Start(f);
  ASSERT_EQ(Output(18, 2, PointBytes({{100, 100}, {200, 300}}), Window(0, 3300)), 1);
  const auto found = Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].tile, 0);
  EXPECT_EQ(found[0].payload, PenFigure(18, {{200, 200}, {400, 600}}));
}

}  // namespace
}  // namespace pelo
