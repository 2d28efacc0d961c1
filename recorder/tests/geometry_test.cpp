/*
 * Checks the integer geometry that puts several pages on one sheet, splits an enlarged page into
 * tiles and cuts drawings to bands and printable areas. Hand-worked tables feed the parameterised
 * suites: CellOf finds a cell, LetterFrame joins it with page and paper sizes, and Place or
 * PlaceClip moves a drawing through that frame. The later tests call the tile, rectangle, band and
 * landscape helpers directly. Throughout, they hold the code to exact rounding, to wrapping at
 * sixteen bits, and to an empty optional where a count or page has no answer. The tables are
 * constant and the tests share no other state, so they can run in any order.
 */
#include "recorder/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pelo {

// Readable failure messages for the value types.
void PrintTo(const CellBox& b, std::ostream* os) {
  *os << "(" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}
// GoogleTest finds PrintTo by argument-dependent lookup in the namespace of the printed type.
// Moved into the unnamed namespace below, these overloads would no longer be found and failures
// would fall back to a generic dump.
void PrintTo(const ShortRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
void PrintTo(const ShortPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

// Paper codes as the cell and paper functions take them. Codes such as 0, 5 and 65535, used
// further down, have no column and resolve to the same values as 9.
constexpr uint16_t kLetter = 1;
constexpr uint16_t kB5 = 13;
constexpr uint16_t kA4 = 9;
constexpr uint16_t kA5 = 11;
constexpr uint16_t kA6 = 70;

// Selects between the two sheet functions in CellOf. It is separate from the numeric orientation
// in the job settings, where 1 is portrait and any other number counts as landscape.
enum class Orientation { kPortrait, kLandscape };

// Makes the sheet orientation a plain argument, so one table can drive both functions. The empty
// result for page counts other than 2, 4 and 6 passes through unchanged.
std::optional<CellBox> CellOf(Orientation sheet, uint16_t cellIndex, uint16_t resolution, uint16_t paper,
                              uint16_t n) {
  return sheet == Orientation::kPortrait ? CellOfPortraitSheet(cellIndex, resolution, paper, n)
                                         : CellOfLandscapeSheet(cellIndex, resolution, paper, n);
}

// ---------------------------------------------------------------------------
// Cells. Expected values are the layout formulas evaluated by hand on the
// paper table at 300 dpi.

struct CellCase {
  // Becomes the last part of the generated test name, so it must be unique within its table and
  // use only letters, digits and underscores.
  const char* name;
  Orientation sheet;
  uint16_t paper;
  uint16_t pagesPerSheet;
  // Counted from 1. The 4-up sheets and the landscape 6-up sheet run row by row from the left. The
  // portrait 6-up sheet runs down the right column (1 to 3) and then down the left (4 to 6), which
  // is reading order once the sheet is turned on its side.
  uint16_t cellIndex;
  // Position and size at 300 dpi; the 600 dpi suite derives its expectation from this same value.
  CellBox cell;
};

// Letter: R0 2550, R1 3300, left2 = 75 - 9 = 66; 4-up x 75 - 35 = 40 or
// 2550 - 75 - 1195 + 35 = 1315, y 20 - 6 = 14 or 3300 - 40 - 1536 + 6 = 1730;
// 6-up left6 47, right6 1298, rows 10, 1154, 2333 (landscape bottom 2351).
const std::vector<CellCase> kLetterCells = {
    {"Portrait2Cell1", Orientation::kPortrait, kLetter, 2, 1, {66, 0, 2087, 1621}},
    {"Portrait2Cell2", Orientation::kPortrait, kLetter, 2, 2, {66, 1687, 2087, 1621}},
    {"Portrait4Cell1", Orientation::kPortrait, kLetter, 4, 1, {40, 14, 1195, 1536}},
    {"Portrait4Cell2", Orientation::kPortrait, kLetter, 4, 2, {1315, 14, 1195, 1536}},
    {"Portrait4Cell3", Orientation::kPortrait, kLetter, 4, 3, {40, 1730, 1195, 1536}},
    {"Portrait4Cell4", Orientation::kPortrait, kLetter, 4, 4, {1315, 1730, 1195, 1536}},
    {"Portrait6Cell1", Orientation::kPortrait, kLetter, 6, 1, {1298, 10, 1205, 937}},
    {"Portrait6Cell2", Orientation::kPortrait, kLetter, 6, 2, {1298, 1154, 1205, 937}},
    {"Portrait6Cell3", Orientation::kPortrait, kLetter, 6, 3, {1298, 2333, 1205, 937}},
    {"Portrait6Cell4", Orientation::kPortrait, kLetter, 6, 4, {47, 10, 1205, 937}},
    {"Portrait6Cell5", Orientation::kPortrait, kLetter, 6, 5, {47, 1154, 1205, 937}},
    {"Portrait6Cell6", Orientation::kPortrait, kLetter, 6, 6, {47, 2333, 1205, 937}},
    {"Landscape2Cell1", Orientation::kLandscape, kLetter, 2, 1, {66, 0, 2087, 1621}},
    {"Landscape2Cell2", Orientation::kLandscape, kLetter, 2, 2, {66, 1687, 2087, 1621}},
    // Lying sheet: x 20 - 6 = 14 or 3300 - 75 - 1536 + 35 = 1724,
    // y 75 - 35 = 40 or 2550 - 40 - 1195 + 6 = 1321.
    {"Landscape4Cell1", Orientation::kLandscape, kLetter, 4, 1, {14, 40, 1536, 1195}},
    {"Landscape4Cell2", Orientation::kLandscape, kLetter, 4, 2, {1724, 40, 1536, 1195}},
    {"Landscape4Cell3", Orientation::kLandscape, kLetter, 4, 3, {14, 1321, 1536, 1195}},
    {"Landscape4Cell4", Orientation::kLandscape, kLetter, 4, 4, {1724, 1321, 1536, 1195}},
    {"Landscape6Cell1", Orientation::kLandscape, kLetter, 6, 1, {47, 10, 1205, 937}},
    {"Landscape6Cell2", Orientation::kLandscape, kLetter, 6, 2, {1298, 10, 1205, 937}},
    {"Landscape6Cell3", Orientation::kLandscape, kLetter, 6, 3, {47, 1154, 1205, 937}},
    {"Landscape6Cell4", Orientation::kLandscape, kLetter, 6, 4, {1298, 1154, 1205, 937}},
    {"Landscape6Cell5", Orientation::kLandscape, kLetter, 6, 5, {47, 2351, 1205, 937}},
    {"Landscape6Cell6", Orientation::kLandscape, kLetter, 6, 6, {1298, 2351, 1205, 937}},
};

// A4: R0 2480, R1 3507; left2 = 40 - 9 = 31; 4-up x 21 or 1261, y 13 or 1787;
// 6-up left6 26, right6 1249, rows 10, 1312, 2621 (landscape bottom 2625);
// lying 4-up x 13 or 1799, y 21 or 1249.
const std::vector<CellCase> kA4Cells = {
    {"Portrait2Cell1", Orientation::kPortrait, kA4, 2, 1, {31, 0, 2427, 1727}},
    {"Portrait2Cell2", Orientation::kPortrait, kA4, 2, 2, {31, 1768, 2427, 1727}},
    {"Portrait4Cell1", Orientation::kPortrait, kA4, 4, 1, {21, 13, 1198, 1687}},
    {"Portrait4Cell2", Orientation::kPortrait, kA4, 4, 2, {1261, 13, 1198, 1687}},
    {"Portrait4Cell3", Orientation::kPortrait, kA4, 4, 3, {21, 1787, 1198, 1687}},
    {"Portrait4Cell4", Orientation::kPortrait, kA4, 4, 4, {1261, 1787, 1198, 1687}},
    {"Portrait6Cell1", Orientation::kPortrait, kA4, 6, 1, {1249, 10, 1205, 856}},
    {"Portrait6Cell2", Orientation::kPortrait, kA4, 6, 2, {1249, 1312, 1205, 856}},
    {"Portrait6Cell3", Orientation::kPortrait, kA4, 6, 3, {1249, 2621, 1205, 856}},
    {"Portrait6Cell4", Orientation::kPortrait, kA4, 6, 4, {26, 10, 1205, 856}},
    {"Portrait6Cell5", Orientation::kPortrait, kA4, 6, 5, {26, 1312, 1205, 856}},
    {"Portrait6Cell6", Orientation::kPortrait, kA4, 6, 6, {26, 2621, 1205, 856}},
    {"Landscape2Cell1", Orientation::kLandscape, kA4, 2, 1, {31, 0, 2427, 1727}},
    {"Landscape2Cell2", Orientation::kLandscape, kA4, 2, 2, {31, 1768, 2427, 1727}},
    {"Landscape4Cell1", Orientation::kLandscape, kA4, 4, 1, {13, 21, 1687, 1198}},
    {"Landscape4Cell2", Orientation::kLandscape, kA4, 4, 2, {1799, 21, 1687, 1198}},
    {"Landscape4Cell3", Orientation::kLandscape, kA4, 4, 3, {13, 1249, 1687, 1198}},
    {"Landscape4Cell4", Orientation::kLandscape, kA4, 4, 4, {1799, 1249, 1687, 1198}},
    {"Landscape6Cell1", Orientation::kLandscape, kA4, 6, 1, {26, 10, 1205, 856}},
    {"Landscape6Cell2", Orientation::kLandscape, kA4, 6, 2, {1249, 10, 1205, 856}},
    {"Landscape6Cell3", Orientation::kLandscape, kA4, 6, 3, {26, 1312, 1205, 856}},
    {"Landscape6Cell4", Orientation::kLandscape, kA4, 6, 4, {1249, 1312, 1205, 856}},
    {"Landscape6Cell5", Orientation::kLandscape, kA4, 6, 5, {26, 2625, 1205, 856}},
    {"Landscape6Cell6", Orientation::kLandscape, kA4, 6, 6, {1249, 2625, 1205, 856}},
};

// One or more cells of each remaining column, and paper codes that have no
// column of their own falling back to A4.
const std::vector<CellCase> kOtherPaperCells = {
    // B5: R0 2149, R1 3035.
    {"B5Portrait2Cell2", Orientation::kPortrait, kB5, 2, 2, {66, 1602, 2026, 1443}},
    {"B5Portrait4Cell4", Orientation::kPortrait, kB5, 4, 4, {1115, 1608, 994, 1393}},
    {"B5Portrait6Cell2", Orientation::kPortrait, kB5, 6, 2, {1095, 1136, 1004, 714}},
    {"B5Landscape4Cell4", Orientation::kLandscape, kB5, 4, 4, {1602, 1121, 1393, 994}},
    {"B5Landscape6Cell5", Orientation::kLandscape, kB5, 6, 5, {50, 2306, 1004, 714}},
    // A5: R0 1748, R1 2480.
    {"A5Portrait2Cell2", Orientation::kPortrait, kA5, 2, 2, {66, 1335, 1625, 1155}},
    {"A5Portrait4Cell2", Orientation::kPortrait, kA5, 4, 2, {915, 14, 792, 1114}},
    {"A5Portrait6Cell3", Orientation::kPortrait, kA5, 6, 3, {893, 1881, 804, 569}},
    {"A5Landscape4Cell3", Orientation::kLandscape, kA5, 4, 3, {14, 922, 1114, 792}},
    // A6: R0 1281, R1 1765.
    {"A6Portrait2Cell2", Orientation::kPortrait, kA6, 2, 2, {66, 925, 1158, 850}},
    {"A6Portrait4Cell3", Orientation::kPortrait, kA6, 4, 3, {43, 975, 554, 756}},
    {"A6Portrait6Cell5", Orientation::kPortrait, kA6, 6, 5, {51, 651, 570, 416}},
    {"A6Landscape4Cell2", Orientation::kLandscape, kA6, 4, 2, {966, 43, 756, 554}},
    {"A6Landscape6Cell6", Orientation::kLandscape, kA6, 6, 6, {660, 1333, 570, 416}},
    // Codes without a column take A4's.
    {"Code5IsA4", Orientation::kPortrait, 5, 2, 2, {31, 1768, 2427, 1727}},
    {"Code0IsA4", Orientation::kLandscape, 0, 6, 5, {26, 2625, 1205, 856}},
    {"Code65535IsA4", Orientation::kPortrait, 65535, 4, 4, {1261, 1787, 1198, 1687}},
};

// Holds no state. It exists so that the 300 dpi test has a suite name of its own, which lets the
// same table be instantiated separately for each resolution.
class CellAt300Dpi : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellAt300Dpi, MatchesTheLayout) {
  const CellCase& c = GetParam();
  // Compares an optional with a plain box. An empty optional is unequal to any box, so a missing
  // cell fails the test without being dereferenced.
  EXPECT_EQ(CellOf(c.sheet, c.cellIndex, 300, c.paper, c.pagesPerSheet), c.cell);
}

// Every layout value is a sum of table rows, so at any resolution other than
// 300 dpi every coordinate and size doubles.
class CellAt600Dpi : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellAt600Dpi, DoublesTheLayout) {
  const CellCase& c = GetParam();
  // Doubling promotes int16_t to int, and braces refuse to narrow that back without a cast. The
  // largest value in the tables run here is 2625, so 5250 still fits.
  const CellBox doubled{static_cast<int16_t>(2 * c.cell.x), static_cast<int16_t>(2 * c.cell.y),
                        static_cast<int16_t>(2 * c.cell.width), static_cast<int16_t>(2 * c.cell.height)};
  EXPECT_EQ(CellOf(c.sheet, c.cellIndex, 600, c.paper, c.pagesPerSheet), doubled);
}

// Supplies the readable test suffix, giving names such as
// Letter/CellAt300Dpi.MatchesTheLayout/Portrait2Cell1 instead of a bare index. Both suites can
// share it because both take CellCase.
std::string CaseName(const ::testing::TestParamInfo<CellCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Letter, CellAt300Dpi, ::testing::ValuesIn(kLetterCells), CaseName);
INSTANTIATE_TEST_SUITE_P(Letter, CellAt600Dpi, ::testing::ValuesIn(kLetterCells), CaseName);
INSTANTIATE_TEST_SUITE_P(A4, CellAt300Dpi, ::testing::ValuesIn(kA4Cells), CaseName);
INSTANTIATE_TEST_SUITE_P(A4, CellAt600Dpi, ::testing::ValuesIn(kA4Cells), CaseName);
// The other papers run at 300 dpi only; doubling is exercised on the full Letter and A4 tables.
INSTANTIATE_TEST_SUITE_P(OtherPapers, CellAt300Dpi, ::testing::ValuesIn(kOtherPaperCells), CaseName);

TEST(Cell, AnyResolutionButThreeHundredIsDoubled) {
  // Twice the 300 dpi cell (40, 14, 1195, 1536).
  const CellBox expected{80, 28, 2390, 3072};
  // The factor depends on being different from 300, not on a ratio: 72 does not shrink the cell,
  // 301 already doubles it, and 1200 gives two times rather than four.
  for (uint16_t resolution : {600, 0, 72, 301, 1200, 65535}) {
    EXPECT_EQ(CellOfPortraitSheet(1, resolution, kLetter, 4), expected) << resolution;
  }
}

TEST(Cell, UnlistedCellIndexTakesCellOnesPosition) {
  for (Orientation sheet : {Orientation::kPortrait, Orientation::kLandscape}) {
    for (uint16_t n : {2, 4, 6}) {
      const std::optional<CellBox> first = CellOf(sheet, 1, 300, kLetter, n);
      // Must stop the test here: two empty optionals compare equal, so without this check the loop
      // below would pass even if no cell were ever found.
      ASSERT_TRUE(first.has_value());
      // Tries the index just below the range, the one just above it and the largest. The casts
      // give the list a single element type, since n + 1 is an int.
      for (uint16_t index : {uint16_t{0}, static_cast<uint16_t>(n + 1), uint16_t{65535}}) {
        EXPECT_EQ(CellOf(sheet, index, 300, kLetter, n), first)
            << "landscape " << (sheet == Orientation::kLandscape) << " n " << n << " index " << index;
      }
    }
  }
}

TEST(Cell, OtherPageCountsHaveNoCell) {
  // One page per sheet is among the counts without a cell, so the caller must handle an empty
  // result for ordinary single-page jobs as well as for odd counts.
  for (uint16_t n : {0, 1, 3, 5, 7, 8, 9, 65535}) {
    EXPECT_FALSE(CellOfPortraitSheet(1, 300, kLetter, n).has_value()) << n;
    EXPECT_FALSE(CellOfLandscapeSheet(1, 300, kLetter, n).has_value()) << n;
  }
}

TEST(Paper, SidesComeFromTheColumnAtTheResolution) {
  EXPECT_EQ(PaperOf(300, kLetter), (Paper{2550, 3300}));
  EXPECT_EQ(PaperOf(600, kLetter), (Paper{5100, 6600}));
  EXPECT_EQ(PaperOf(300, 9), (Paper{2480, 3507}));
  // Code 5 has no column, so it takes A4's 2480 x 3507, doubled here to 4960 x 7014.
  EXPECT_EQ(PaperOf(600, 5), (Paper{4960, 7014}));
  EXPECT_EQ(PaperOf(300, kA6), (Paper{1281, 1765}));
}

TEST(Paper, RowsOutsideTheTableAreZero) {
  // Row 18 is the last valid row, and its 300 dpi value of 40 is doubled like the cell values. The
  // next two checks step just outside the table on either side and expect 0 instead of an
  // out-of-range read.
  EXPECT_EQ(PaperRow(18, 600, kA4), 80);
  EXPECT_EQ(PaperRow(-1, 300, kLetter), 0);
  EXPECT_EQ(PaperRow(19, 300, kLetter), 0);
}

// ---------------------------------------------------------------------------
// Quarter turns: (x, y) -> (E - y, x).

const Paper kLetter300{2550, 3300};

// Boxes of size zero act as points. With E = 3300, the origin goes to (3300 - 0, 0) and the far
// corner (2550, 3300) to (3300 - 3300, 2550).
TEST(Rotate, LetterCornersByLength) {
  EXPECT_EQ(RotateBoxByLength({0, 0, 0, 0}, kLetter300), (CellBox{3300, 0, 0, 0}));
  EXPECT_EQ(RotateBoxByLength({2550, 3300, 0, 0}, kLetter300), (CellBox{0, 2550, 0, 0}));
}

TEST(Rotate, BoxSwapsItsSizeAndMeasuresFromItsFarEdge) {
  const CellBox box{100, 200, 300, 400};
  // The box's far edge in y becomes its new left edge, so its height is subtracted too: 3300 - 200
  // - 400 = 2700. Turning by the width gives 2550 - 600 = 1950, and by an extent of 1000 gives
  // 400. The old x becomes the new y, and the two sizes change places.
  EXPECT_EQ(RotateBoxByLength(box, kLetter300), (CellBox{2700, 100, 400, 300}));
  EXPECT_EQ(RotateBoxByWidth(box, kLetter300), (CellBox{1950, 100, 400, 300}));
  EXPECT_EQ(RotateBoxByExtent(box, 1000), (CellBox{400, 100, 400, 300}));
}

TEST(Rotate, RectTurnsTheSameWayAsTheBox) {
  const ShortRect rect{100, 200, 400, 600};
  // Top and bottom trade roles so the result stays ordered: left is 3300 - 600 = 2700 and right is
  // 3300 - 200 = 3100. This is the same area as the box (100, 200, 300, 400) in the test above.
  EXPECT_EQ(RotateRectByLength(rect, kLetter300), (ShortRect{2700, 100, 3100, 400}));
  EXPECT_EQ(RotateRectByWidth(rect, kLetter300), (ShortRect{1950, 100, 2350, 400}));
}

TEST(Rotate, LyingLetterCellOneTurnsOntoPortraitCellTwo) {
  // 2550 - 40 - 1195 = 1315, and the old x of 14 becomes y. Because the cells line up this way, a
  // landscape 4-up page can be placed first and turned afterwards.
  EXPECT_EQ(RotateBoxByWidth({14, 40, 1536, 1195}, kLetter300), (CellBox{1315, 14, 1195, 1536}));
}

TEST(Rotate, ResultIsCutToSixteenBits) {
  // 10000 - 0 - (-30000) = 40000, stored as 40000 - 65536.
  EXPECT_EQ(RotateBoxByExtent({0, -30000, 0, 0}, 10000), (CellBox{-25536, 0, 0, 0}));
  // 3300 - (-32000) = 35300 -> -30236.
  EXPECT_EQ(RotateRectByLength({0, 0, 0, -32000}, kLetter300).left, -30236);
}

// ---------------------------------------------------------------------------
// Placements. Letter, pages 2550 x 3300 in portrait, 3300 x 2550 in
// landscape; expected values worked out with truncating positions and
// rounded-up sizes.

CellFrame LetterFrame(Orientation sheet, uint16_t n, uint16_t cellIndex) {
  // A landscape page swaps its two extents, but the paper passed below stays upright, because
  // turns are measured against the sides of the paper.
  const bool portrait = sheet == Orientation::kPortrait;
  const uint16_t shortSide = 2550;
  const uint16_t longSide = 3300;
  // Dereferences the result of CellOf unchecked, so n must be 2, 4 or 6; with another count this
  // would be undefined behaviour.
  return CellFrame{*CellOf(sheet, cellIndex, 300, kLetter, n), portrait ? shortSide : longSide,
                   portrait ? longSide : shortSide, kLetter300};
}

TEST(PlaceInCell, FullPageFillsLetterFourUpCellOne) {
  const CellFrame frame = LetterFrame(Orientation::kPortrait, 4, 1);
  // The page maps exactly onto the cell, so rounding sizes up adds nothing: 1195 * 2550 / 2550 is
  // 1195. The rectangle form ends at 40 + 1195 = 1235 and 14 + 1536 = 1550.
  EXPECT_EQ(PlaceInCell(CellBox{0, 0, 2550, 3300}, frame), (CellBox{40, 14, 1195, 1536}));
  EXPECT_EQ(PlaceInCell(ShortRect{0, 0, 2550, 3300}, frame), (ShortRect{40, 14, 1235, 1550}));
}

// One drawing and where it must land in both forms. The rectangle's right and bottom are the
// placed position plus the rounded-up size, not edges scaled by themselves. In the first case
// bottom is 107 + 187 = 294, while scaling the edge 600 alone would give 14 + 279 = 293.
struct PlacementCase {
  const char* name;
  Placement placement;
  Orientation sheet;
  uint16_t pagesPerSheet;
  uint16_t cellIndex;
  CellBox box;
  CellBox placedBox;
  ShortRect placedRect;  // the same drawing given as {x, y, x + w, y + h}
};

// A position is the cell origin plus cell size * position / page extent, truncated. A size is
// (cell size * size + extent - 1) / extent, which rounds up. A drawing turned before placing is
// scaled against the swapped page extents, which is why RotatedPortrait2 divides its x by 3300.
const std::vector<PlacementCase> kPlacements = {
    // x 40 + 1195*100/2550 = 86 (46.9), y 14 + 1536*200/3300 = 107 (93.1),
    // w up(1195*300/2550 = 140.6) = 141, h up(1536*400/3300 = 186.2) = 187.
    {"InCellPortrait4",
     Placement::kInCell,
     Orientation::kPortrait,
     4,
     1,
     {100, 200, 300, 400},
     {86, 107, 141, 187},
     {86, 107, 227, 294}},
    // Turned to (2700, 100, 400, 300) in the length; then x 66 + 2087*2700/3300
    // = 1773 (1707.5), y 1687 + 1621*100/2550 = 1750 (63.6), w up(252.97) =
    // 253, h up(190.7) = 191.
    {"RotatedPortrait2",
     Placement::kRotatedInCell,
     Orientation::kPortrait,
     2,
     2,
     {100, 200, 300, 400},
     {1773, 1750, 253, 191},
     {1773, 1750, 2026, 1941}},
    // Turned to (0, 0, 3300, 2550): the whole page fills 6-up cell 4.
    {"RotatedFullPagePortrait6",
     Placement::kRotatedInCell,
     Orientation::kPortrait,
     6,
     4,
     {0, 0, 2550, 3300},
     {47, 10, 1205, 937},
     {47, 10, 1252, 947}},
    // Landscape page into 6-up cell 5 (47, 2351): x 47 + 1205*330/3300 = 167,
    // y 2351 + 937*255/2550 = 2444 (93.7), w up(1205*33/3300 = 12.05) = 13,
    // h up(937*1/2550) = 1.
    {"InCellLandscape6",
     Placement::kInCell,
     Orientation::kLandscape,
     6,
     5,
     {330, 255, 33, 1},
     {167, 2444, 13, 1},
     {167, 2444, 180, 2445}},
    // Lying cell 2 (1724, 40, 1536, 1195): x 1724 + 153600/3300 = 1770, y 40 +
    // 239000/2550 = 133, w up(139.6) = 140, h up(187.5) = 188; turned by the
    // width: (2550 - 188 - 133, 1770, 188, 140).
    {"ThenRotateLandscape4",
     Placement::kInCellThenRotate,
     Orientation::kLandscape,
     4,
     2,
     {100, 200, 300, 400},
     {2229, 1770, 188, 140},
     {2229, 1770, 2417, 1910}},
    // The whole landscape page lands on portrait cell 2's position.
    {"ThenRotateFullPage",
     Placement::kInCellThenRotate,
     Orientation::kLandscape,
     4,
     1,
     {0, 0, 3300, 2550},
     {1315, 14, 1195, 1536},
     {1315, 14, 2510, 1550}},
    // A point is a box of size 0 and keeps size 0.
    {"PointStaysAPoint",
     Placement::kInCell,
     Orientation::kPortrait,
     4,
     4,
     {2550, 3300, 0, 0},
     {2510, 3266, 0, 0},
     {2510, 3266, 2510, 3266}},
};

class Placing : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placing, BoxAndRectLandAlike) {
  const PlacementCase& c = GetParam();
  const CellFrame frame = LetterFrame(c.sheet, c.pagesPerSheet, c.cellIndex);
  // Builds the rectangle from the same box, so the two forms cannot drift apart in the table. The
  // sums are ints and need the cast; the largest here is 3300.
  const ShortRect rect{c.box.x, c.box.y, static_cast<int16_t>(c.box.x + c.box.width),
                       static_cast<int16_t>(c.box.y + c.box.height)};
  EXPECT_EQ(Place(c.placement, c.box, frame), c.placedBox);
  EXPECT_EQ(Place(c.placement, rect, frame), c.placedRect);
}

INSTANTIATE_TEST_SUITE_P(Letter, Placing, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Placing, NamedPlacementsAgreeWithTheDispatch) {
  const CellBox box{100, 200, 300, 400};
  const ShortRect rect{100, 200, 400, 600};
  // One frame serves all three placements, including the one PlacementFor does not choose for a
  // landscape job. Only agreement between the named functions and Place is tested, so no expected
  // positions are needed.
  const CellFrame frame = LetterFrame(Orientation::kLandscape, 4, 3);
  EXPECT_EQ(PlaceRotatedInCell(box, frame), Place(Placement::kRotatedInCell, box, frame));
  EXPECT_EQ(PlaceInCell(box, frame), Place(Placement::kInCell, box, frame));
  EXPECT_EQ(PlaceInCellThenRotate(box, frame), Place(Placement::kInCellThenRotate, box, frame));
  EXPECT_EQ(PlaceRotatedInCell(rect, frame), Place(Placement::kRotatedInCell, rect, frame));
  EXPECT_EQ(PlaceInCell(rect, frame), Place(Placement::kInCell, rect, frame));
  EXPECT_EQ(PlaceInCellThenRotate(rect, frame), Place(Placement::kInCellThenRotate, rect, frame));
}

TEST(Placing, NegativePositionsTruncateTowardZeroAndSizesRoundAsWritten) {
  // 1195 * -100 / 2550 = -46.9 -> -46; up(1195 * -3 / 2550) = (-3585 + 2549) / 2550 = 0.
  const CellFrame frame = LetterFrame(Orientation::kPortrait, 4, 1);
  // 40 - 46 gives -6, where rounding down would give -7. The zero height stays zero, because (0 +
  // 3299) / 3300 truncates to 0.
  EXPECT_EQ(PlaceInCell(CellBox{-100, 0, -3, 0}, frame), (CellBox{-6, 14, 0, 0}));
}

TEST(Placing, SixteenBitResultsWrap) {
  // x: 40 + 1195 * 30000 / 1 = 35850040 = 547 * 65536 + 1848.
  // w: 1195 * 30000 = 35850000 = 547 * 65536 + 1808.
  const CellFrame frame{{40, 14, 1195, 1536}, 1, 1, kLetter300};
  const CellBox placed = PlaceInCell(CellBox{30000, 0, 30000, 0}, frame);
  EXPECT_EQ(placed.x, 1848);
  EXPECT_EQ(placed.width, 1808);
}

TEST(Placing, ZeroPageExtentPlacesAtTheCellOriginWithNoSize) {
  // Dividing by these extents would be undefined, so the scaled part must come out as 0 and leave
  // just the cell origin. The rectangle collapses to left = right = 40 and top = bottom = 14, even
  // when it is turned first.
  const CellFrame frame{{40, 14, 1195, 1536}, 0, 0, kLetter300};
  EXPECT_EQ(PlaceInCell(CellBox{100, 200, 300, 400}, frame), (CellBox{40, 14, 0, 0}));
  EXPECT_EQ(PlaceRotatedInCell(ShortRect{100, 200, 400, 600}, frame), (ShortRect{40, 14, 40, 14}));
}

// An image box together with the clip drawn over it. There is no cell index because the test
// always uses cell 1.
struct ClipCase {
  const char* name;
  Placement placement;
  Orientation sheet;
  uint16_t pagesPerSheet;
  CellBox box;
  ShortRect clip;
  CellBox placedBox;
  ShortRect placedClip;
};

// The clip is placed and turned like any rectangle and only then clamped. In the last case,
// clamping before the turn would give (14, 40, 480, 509), and the left edge would then turn to
// 2550 - 509 = 2041 instead of the expected 1315.
const std::vector<ClipCase> kClips = {
    // A 1000 x 1000 image under a whole-page clip. Box: w up(1195000/2550 =
    // 468.6) = 469, h up(1536000/3300 = 465.5) = 466. The clip alone would
    // reach (1235, 1550); clamped to 40 + 469 and 14 + 466.
    {"ClipWiderThanImage",
     Placement::kInCell,
     Orientation::kPortrait,
     4,
     {0, 0, 1000, 1000},
     {0, 0, 2550, 3300},
     {40, 14, 469, 466},
     {40, 14, 509, 480}},
    // A clip inside the image is left as placed.
    {"ClipInsideImage",
     Placement::kInCell,
     Orientation::kPortrait,
     4,
     {0, 0, 1000, 1000},
     {100, 200, 400, 600},
     {40, 14, 469, 466},
     {86, 107, 227, 294}},
    // Turned afterwards: box (14, 40, 466, 469) turns to (2041, 14, 469, 466);
    // clip (14, 40, 1550, 1235) turns to (1315, 14, 2510, 1550). Only the
    // bottom is clamped (14 + 466); the left is not raised to the box's.
    {"ClampAfterTheTurn",
     Placement::kInCellThenRotate,
     Orientation::kLandscape,
     4,
     {0, 0, 1000, 1000},
     {0, 0, 3300, 2550},
     {2041, 14, 469, 466},
     {1315, 14, 2510, 480}},
};

class PlacingClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PlacingClip, IsClampedToThePlacedBox) {
  const ClipCase& c = GetParam();
  const CellFrame frame = LetterFrame(c.sheet, c.pagesPerSheet, 1);
  // The image has to be placed first, because PlaceClip takes the finished box as its limit.
  // Checking that box separately shows whether a failure comes from the image or from the clip.
  const CellBox placedBox = Place(c.placement, c.box, frame);
  EXPECT_EQ(placedBox, c.placedBox);
  EXPECT_EQ(PlaceClip(c.placement, c.clip, placedBox, frame), c.placedClip);
}

INSTANTIATE_TEST_SUITE_P(Letter, PlacingClip, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClampToBox, LimitsOnlyRightAndBottom) {
  const CellBox box{10, 20, 30, 40};
  // The limits are 10 + 30 = 40 and 20 + 40 = 60. Left and top stay at 0 although the box starts
  // at (10, 20), so the result may still begin outside the box.
  EXPECT_EQ(ClampToBox({0, 0, 100, 100}, box), (ShortRect{0, 0, 40, 60}));
  EXPECT_EQ(ClampToBox({15, 25, 35, 45}, box), (ShortRect{15, 25, 35, 45}));
}

struct PlacementForCase {
  // The raw numbers as a job holds them, not the Orientation enum used above.
  uint16_t orientation, pagesPerSheet;
  std::optional<Placement> placement;
};

TEST(PlacementFor, FollowsOrientationAndPageCount) {
  // The choice follows the cell shapes. Cells for 2 and 6 pages are wider than tall, so a portrait
  // page turns before it is placed and a landscape page fits as it is. The portrait 4-up cells
  // stand upright like the page, while the landscape ones lie on their side, so that result is
  // turned onto the upright paper afterwards.
  const PlacementForCase cases[] = {
      {1, 2, Placement::kRotatedInCell},
      {1, 6, Placement::kRotatedInCell},
      {1, 4, Placement::kInCell},
      {2, 2, Placement::kInCell},
      {2, 6, Placement::kInCell},
      {2, 4, Placement::kInCellThenRotate},
      {0, 4, Placement::kInCellThenRotate},  // any orientation but 1 is landscape
      {1, 1, std::nullopt},
      {2, 3, std::nullopt},
      {1, 0, std::nullopt},
  };
  for (const PlacementForCase& c : cases) {
    EXPECT_EQ(PlacementFor(c.orientation, c.pagesPerSheet), c.placement)
        << c.orientation << " " << c.pagesPerSheet;
  }
}

TEST(CellFrameFor, TakesCellPageAndPaperFromTheJob) {
  JobSettings s;
  // Any value but 300 doubles the layout, so the cells and paper expected below are twice the
  // Letter figures.
  s.SetU16(settings_offset::kResolution, 600);
  s.SetU16(settings_offset::kPaperSize, kLetter);
  s.SetU16(settings_offset::kPagesPerSheet, 4);
  s.setOrientation(2);
  s.setPageWidth(6600);
  s.setPageHeight(5100);
  const std::optional<CellFrame> frame = CellFrameFor(s, 2);
  ASSERT_TRUE(frame.has_value());
  // Landscape 4-up cell 2, (1724, 40, 1536, 1195), doubled. The page extents come from the job,
  // whereas the paper comes from the table and stays 5100 x 6600 upright.
  EXPECT_EQ(frame->cell, (CellBox{3448, 80, 3072, 2390}));
  EXPECT_EQ(frame->pageWidth, 6600);
  EXPECT_EQ(frame->pageHeight, 5100);
  EXPECT_EQ(frame->paper, (Paper{5100, 6600}));

  // Only the orientation changes, and the cell switches to portrait cell 2, (1315, 14, 1195,
  // 1536), doubled.
  s.setOrientation(1);
  EXPECT_EQ(CellFrameFor(s, 2)->cell, (CellBox{2630, 28, 2390, 3072}));

  s.SetU16(settings_offset::kPagesPerSheet, 1);
  EXPECT_FALSE(CellFrameFor(s, 1).has_value());
}

// ---------------------------------------------------------------------------
// Tiles.

TEST(TileScale, IsTheTruncatedSquareRoot) {
  // Pairs perfect squares with the count just below or above them, so rounding to nearest would
  // show: 8 must give 2 and 15 must give 3. The largest count gives 255, since 256 * 256 is 65536.
  const std::pair<uint16_t, uint16_t> cases[] = {{0, 0}, {1, 1},  {3, 1},  {4, 2},      {8, 2},
                                                 {9, 3}, {15, 3}, {16, 4}, {65535, 255}};
  for (const auto& [count, scale] : cases) EXPECT_EQ(TileScale(count), scale) << count;
}

TEST(TileScale, AgreesWithTheFloatingPointRootForEveryCount) {
  // The counter is wider than the argument on purpose. A uint16_t would wrap from 65535 to 0 and
  // the loop would never end.
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    const auto expected = static_cast<uint16_t>(std::sqrt(static_cast<double>(n)));
    // Stops at the first mismatch, because a systematic error would otherwise report thousands of
    // counts.
    ASSERT_EQ(TileScale(static_cast<uint16_t>(n)), expected) << n;
  }
}

struct TileCase {
  uint16_t tileCount;
  // Counted from 1, running left to right and then down.
  int k;
  ShortRect rect;
};

TEST(TileRect, CoversTheEnlargedPageRowByRow) {
  // With 9 tiles the page is enlarged three times each way. Tile 5 sits in column (5 - 1) % 3 = 1
  // and row (5 - 1) / 3 = 1, so it starts at (2550, 3300). Tile 9 ends at three page sizes, (7650,
  // 9900).
  const TileCase cases[] = {
      {1, 1, {0, 0, 2550, 3300}},       {4, 1, {0, 0, 2550, 3300}},       {4, 2, {2550, 0, 5100, 3300}},
      {4, 3, {0, 3300, 2550, 6600}},    {4, 4, {2550, 3300, 5100, 6600}}, {9, 1, {0, 0, 2550, 3300}},
      {9, 3, {5100, 0, 7650, 3300}},    {9, 4, {0, 3300, 2550, 6600}},    {9, 5, {2550, 3300, 5100, 6600}},
      {9, 9, {5100, 6600, 7650, 9900}},
  };
  for (const TileCase& c : cases) {
    EXPECT_EQ(TileRect(c.tileCount, c.k, 2550, 3300), c.rect) << c.tileCount << " tile " << c.k;
  }
}

TEST(TileRect, OtherTilesAndCountsAreUnset) {
  // Covers the tile numbers just outside each valid range, then counts without a tiling. A count
  // of 16 is refused although TileScale gives it a whole root of 4; only 1, 4 and 9 are accepted.
  const std::pair<uint16_t, int> cases[] = {{1, 0},  {1, 2}, {4, 0}, {4, 5}, {9, 0},  {9, 10},
                                            {9, -1}, {0, 1}, {2, 1}, {3, 1}, {16, 1}, {65535, 1}};
  for (const auto& [count, k] : cases)
    EXPECT_FALSE(TileRect(count, k, 2550, 3300).has_value()) << count << " " << k;
}

TEST(TileRect, EdgesBeyondSixteenBitsWrap) {
  // 2 * 20000 = 40000 -> -25536; 3 * 20000 = 60000 -> -5536.
  EXPECT_EQ(TileRect(9, 9, 20000, 20000), (ShortRect{-25536, -25536, -5536, -5536}));
}

TEST(ScaleRect, MultipliesByTheTileScale) {
  // The negative left edge checks that the sign survives scaling: -10 becomes -20 for 4 tiles and
  // -30 for 9.
  const ShortRect r{-10, 20, 300, 4000};
  EXPECT_EQ(ScaleRect(r, 1), r);
  EXPECT_EQ(ScaleRect(r, 4), (ShortRect{-20, 40, 600, 8000}));
  EXPECT_EQ(ScaleRect(r, 9), (ShortRect{-30, 60, 900, 12000}));
  for (uint16_t count : {0, 2, 3, 16}) EXPECT_FALSE(ScaleRect(r, count).has_value()) << count;
}

TEST(ScaleRect, ProductsAreStoredAsSixteenBits) {
  // 3 * 12000 = 36000 -> -29536; 3 * 20000 = 60000 -> -5536.
  EXPECT_EQ(ScaleRect({0, 0, 12000, 20000}, 9), (ShortRect{0, 0, -29536, -5536}));
}

TEST(ToTile, MovesByTheTileOrigin) {
  const ShortRect tile{2550, 3300, 5100, 6600};
  EXPECT_EQ(ToTile(ShortPoint{3000, 4000}, tile), (ShortPoint{450, 700}));
  // The rectangle is moved but not cut to the tile. Its left edge becomes 2000 - 2550 = -550 and
  // its bottom 3700, past the tile's height of 3300, so clipping is a separate step.
  EXPECT_EQ(ToTile(ShortRect{2000, 3500, 3000, 7000}, tile), (ShortRect{-550, 200, 450, 3700}));
}

// ---------------------------------------------------------------------------
// Rectangle helpers.

struct TouchCase {
  // Used only in failure messages, so it may contain spaces, unlike the names that become part of
  // a test name.
  const char* name;
  ShortRect a, b;
  bool touch;
};

TEST(RectsTouch, SharedEdgesAndCornersTouch) {
  // Edges count as part of the rectangle, so 10 against 10 touches and 10 against 11 does not. The
  // last case guards against sixteen-bit subtraction: 32000 - (-32000) = 64000 would wrap to -1536
  // and look like an overlap.
  const TouchCase cases[] = {
      {"shared corner", {0, 0, 10, 10}, {10, 10, 20, 20}, true},
      {"shared vertical edge", {0, 0, 10, 10}, {10, 0, 20, 10}, true},
      {"shared horizontal edge", {0, 0, 10, 10}, {0, 10, 10, 20}, true},
      {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, true},
      {"contained", {0, 0, 100, 100}, {40, 40, 60, 60}, true},
      {"gap to the right", {0, 0, 10, 10}, {11, 0, 20, 10}, false},
      {"gap below", {0, 0, 10, 10}, {0, 11, 10, 20}, false},
      {"diagonal gap", {0, 0, 10, 10}, {11, 11, 20, 20}, false},
      {"negative corner", {-20, -20, -10, -10}, {-10, -10, 0, 0}, true},
      {"negative gap", {-20, -20, -11, -11}, {-10, -10, 0, 0}, false},
      {"far apart signed", {-32768, -32768, -32000, -32000}, {32000, 32000, 32767, 32767}, false},
  };
  for (const TouchCase& c : cases) {
    EXPECT_EQ(RectsTouch(c.a, c.b), c.touch) << c.name;
    // The answer must not depend on argument order, so each pair is also tried the other way
    // round.
    EXPECT_EQ(RectsTouch(c.b, c.a), c.touch) << c.name << " (swapped)";
  }
}

TEST(IntersectRects, TakesInnerEdgesSigned) {
  // Takes the larger left and top and the smaller right and bottom, as signed values: top is 0
  // rather than -5, and bottom is 8 rather than 10.
  EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {5, -5, 20, 8}), (ShortRect{5, 0, 10, 8}));
  EXPECT_EQ(IntersectRects({-5, -5, 5, 5}, {-10, -3, 0, 10}), (ShortRect{-5, -3, 0, 5}));
  // The enlarged page's tile 5 and a drawing across its corner.
  EXPECT_EQ(IntersectRects({2550, 3300, 5100, 6600}, {2000, 3000, 3000, 4000}),
            (ShortRect{2550, 3300, 3000, 4000}));
  // Disjoint rectangles are not normalised.
  EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {20, 30, 40, 50}), (ShortRect{20, 30, 10, 10}));
}

// Builds a band whose bottom row is exclusive, so rows 800 to 1600 give a height of 800. The top
// must not exceed the bottom, or the unsigned height would wrap.
Band BandOfRows(uint16_t top, uint16_t bottom) {
  Band band;
  band.top = top;
  band.bottom = bottom;
  band.height = static_cast<uint16_t>(bottom - top);
  band.width = 2550;
  return band;
}

struct BandClipCase {
  ShortRect rect;
  ShortRect clipped;
};

TEST(ClipToBand, LimitsRowsAndKeepsColumns) {
  const Band band = BandOfRows(800, 1600);
  // A rectangle crossing the top, one inside, one crossing the bottom and one spanning the band.
  // The last keeps its columns -5 and 3000 although the band is only 2550 wide.
  const BandClipCase cases[] = {
      {{5, 700, 90, 900}, {5, 800, 90, 900}},
      {{5, 900, 90, 1000}, {5, 900, 90, 1000}},
      {{5, 1500, 90, 1700}, {5, 1500, 90, 1600}},
      {{-5, 0, 3000, 3300}, {-5, 800, 3000, 1600}},
  };
  for (const BandClipCase& c : cases) {
    EXPECT_EQ(ClipToBand(c.rect, band), c.clipped) << ::testing::PrintToString(c.rect);
  }
}

TEST(BandOfRow, DividesByTheBandHeight) {
  // A zero height yields -1 instead of a division. Truncation puts row -1 in band 0, and row -800
  // also gives -1, so that value does not by itself mean the height was zero.
  const std::tuple<int32_t, uint16_t, int32_t> cases[] = {
      {0, 800, 0},     {799, 800, 0}, {800, 800, 1},
      {3299, 800, 4},  {400, 400, 1}, {-1, 800, 0},  // truncation toward zero
      {-800, 800, -1}, {100, 0, -1},
  };
  for (const auto& [row, height, band] : cases) EXPECT_EQ(BandOfRow(row, height), band) << row << " / " << height;
}

// ---------------------------------------------------------------------------
// Landscape pages, one per sheet.

TEST(LandscapeToSheet, TurnsAQuarterAgainstTheSheetWidth) {
  // The printable width is what remains after both margins: 2550 - 50 - 60 = 2440.
  const int16_t w = LandscapeSheetWidth(2550, 50, 60);
  EXPECT_EQ(w, 2440);
  // Left is 2440 - 400 = 2040 and right is 2440 - 200 = 2240; the old left and right become top
  // and bottom.
  EXPECT_EQ(LandscapeToSheet(ShortRect{100, 200, 300, 400}, w), (ShortRect{2040, 100, 2240, 300}));
  // A pixel covers a whole column, so it needs one more subtracted: 2440 - 1 - 200 = 2239. A
  // polyline point is treated as a position on an edge and gives 2240, matching the right edge of
  // the rectangle above. Swapping the two functions would shift drawings by one column.
  EXPECT_EQ(LandscapePixelToSheet({100, 200}, w), (ShortPoint{2239, 100}));
  EXPECT_EQ(LandscapePolylinePointToSheet({100, 200}, w), (ShortPoint{2240, 100}));
  // The page's top-left pixel lands in the sheet's last printable column.
  EXPECT_EQ(LandscapePixelToSheet({0, 0}, w), (ShortPoint{2439, 0}));
}

TEST(LandscapeToSheet, WidthBelowZeroAndResultsWrapDefined) {
  // 100 - 80 - 80 must stay negative rather than wrap to a large unsigned width.
  EXPECT_EQ(LandscapeSheetWidth(100, 80, 80), -60);
  // 2440 - (-31000) = 33440 -> -32096.
  EXPECT_EQ(LandscapePolylinePointToSheet({0, -31000}, 2440), (ShortPoint{-32096, 0}));
}

struct LandscapeClipCase {
  const char* name;
  ShortRect rect;
  // Empty when the whole rectangle is dropped, which differs from a rectangle that comes back with
  // no area.
  std::optional<ShortRect> clipped;
};

// Page 3300 x 2550, margins left 30, top 40, right 50, bottom 60: right
// limit 3300 - 80 = 3220, bottom limit 2550 - 100 = 2450.
TEST(ClipLandscapePage, LimitsToThePrintablePage) {
  const Margins margins{30, 40, 50, 60};
  // Right and bottom are lowered to their limits, and the rectangle is dropped only when its top
  // reaches the bottom limit: 2449 keeps one row, 2450 keeps none. There is no matching test on
  // the left edge, so the last case returns a left of 3300 beyond its right of 3220.
  const LandscapeClipCase cases[] = {
      {"inside", {10, 20, 300, 400}, ShortRect{10, 20, 300, 400}},
      {"beyond both limits", {0, 0, 4000, 3000}, ShortRect{0, 0, 3220, 2450}},
      {"exactly on the limits", {0, 0, 3220, 2450}, ShortRect{0, 0, 3220, 2450}},
      {"top one row above the limit", {0, 2449, 100, 2600}, ShortRect{0, 2449, 100, 2450}},
      {"top on the limit", {0, 2450, 100, 2600}, std::nullopt},
      {"top beyond the limit", {0, 3000, 100, 3100}, std::nullopt},
      {"left beyond the right limit is kept", {3300, 0, 3400, 10}, ShortRect{3300, 0, 3220, 10}},
  };
  for (const LandscapeClipCase& c : cases) {
    EXPECT_EQ(ClipLandscapePage(c.rect, 3300, 2550, margins), c.clipped) << c.name;
  }
}

TEST(ClipLandscapePage, ReadsTheJobSettings) {
  JobSettings s;
  s.setPageWidth(3300);
  // In this overload the vertical limit starts from the clip extent, not the page height, which
  // the test never sets: 2550 - 40 - 60 = 2450.
  s.SetU16(settings_offset::kClipExtentY, 2550);
  SetMargins(s, {30, 40, 50, 60});
  EXPECT_EQ(ClipLandscapePage(ShortRect{0, 0, 4000, 3000}, s), (ShortRect{0, 0, 3220, 2450}));
  EXPECT_FALSE(ClipLandscapePage(ShortRect{0, 2450, 10, 2460}, s).has_value());
}

TEST(ClipLandscapePage, MarginsLargerThanThePageDropEverything) {
  // The bottom limit is 2550 - 4000 = -1450 and must be compared as a signed number. A top of -100
  // lies below that limit and is dropped, while a top of -2000 lies above it and is kept with its
  // bottom cut to -1450.
  const Margins margins{0, 2000, 0, 2000};
  EXPECT_FALSE(ClipLandscapePage({0, -100, 10, 10}, 3300, 2550, margins).has_value());
  EXPECT_EQ(ClipLandscapePage({0, -2000, 10, 10}, 3300, 2550, margins), (ShortRect{0, -2000, 10, -1450}));
}

}  // namespace
}  // namespace pelo
