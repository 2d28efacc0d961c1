/*
 * Checks the path from option text to the job settings block. SetOption changes a PrintOptions in
 * place or returns an error message, FindPaper supplies the paper entry it points to, GeometryOf
 * turns paper, resolution, orientation and margins into dots, and MakeJobSettings yields either
 * the block or an error. The expected sizes and bytes are written out as literals rather than
 * computed by the code under test.
 */
#include "driver/print_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q455::driver {
namespace {

// For a refused value expect is null and must not be read. Rows that end in the default state
// point into the string named defaults, which therefore has to outlive the table and stay
// unchanged.
struct OptionCase {
  const char* name;
  const char* value;
  bool taken;
  // The fields the option changes, read back as text.
  const char* expect;
};

// Puts the options into one line of text, so a row also fails when SetOption touches a field it
// should have left alone. The picture settings appear only when set, which keeps the other rows
// short, and a null paper prints as a dash instead of being dereferenced.
std::string Describe(const PrintOptions& o) {
  return std::string(o.paper ? o.paper->name : "-") + " " + std::to_string(o.resolution) + (o.landscape ? " L" : " P") +
         " n" + std::to_string(o.pagesPerSheet) + " t" + std::to_string(o.posterTiles) +
         (o.reverseOrder ? " rev" : " fwd") + " m" + std::to_string(o.margins.left) + "," +
         std::to_string(o.margins.top) + "," + std::to_string(o.margins.right) + "," +
         std::to_string(o.margins.bottom) + " '" + o.documentName + "' " + o.printer +
         (o.picture.fitToPage ? " fit" : "") + (o.picture.scaling ? " s" + std::to_string(o.picture.scaling) : "") +
         (o.picture.ppi ? " ppi" + std::to_string(o.picture.ppi) : "");
}

TEST(SetOption, MapsNamesAndValuesOrRefusesThemLeavingTheOptionsAsTheyWere) {
  const std::string defaults = Describe(PrintOptions{});
  // The rows below are written as variations of this text, so the test stops here if the defaults
  // differ.
  ASSERT_EQ(defaults, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455");
  // Ranges are tried at their ends: margins take 0 and 50 but not 51, scaling 1 and 100 but not 0
  // or 101, ppi 1 to 10000 with 0 and 10001 refused. Trailing characters are refused, as in 4x,
  // 50% and the margins with a fifth comma. An empty value switches landscape and fit-to-page on,
  // but is refused for a paper, a printer or ppi. The long printer name has 40 characters, which
  // leaves no room for a closing zero in the 40 bytes the block gives it.
  const OptionCase cases[] = {
      {"PageSize", "Letter", true, "Letter 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"paper", "a6", true, "A6 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"PageSize", "B5", true, "B5 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"PageSize", "A3", false, nullptr},
      {"PageSize", "", false, nullptr},
      {"Resolution", "600dpi", true, "A4 600 P n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"resolution", "600x600dpi", true, "A4 600 P n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"Resolution", "300", true, defaults.c_str()},
      {"Resolution", "600x300dpi", false, nullptr},
      {"Resolution", "1200dpi", false, nullptr},
      {"Resolution", "dpi", false, nullptr},
      {"orientation", "landscape", true, "A4 300 L n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"orientation-requested", "4", true, "A4 300 L n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"orientation-requested", "5", false, nullptr},
      {"landscape", "", true, "A4 300 L n1 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"landscape", "maybe", false, nullptr},
      {"PagesPerSheet", "4", true, "A4 300 P n4 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"per-sheet", "6", true, "A4 300 P n6 t1 fwd m5,5,5,10 'Untitled' Q455"},
      {"PagesPerSheet", "3", false, nullptr},
      {"PagesPerSheet", "4x", false, nullptr},
      {"Poster", "2x2", true, "A4 300 P n1 t4 fwd m5,5,5,10 'Untitled' Q455"},
      {"poster", "9", true, "A4 300 P n1 t9 fwd m5,5,5,10 'Untitled' Q455"},
      {"Poster", "None", true, defaults.c_str()},
      {"Poster", "2", false, nullptr},
      {"ReverseOrder", "True", true, "A4 300 P n1 t1 rev m5,5,5,10 'Untitled' Q455"},
      {"reverse", "off", true, defaults.c_str()},
      {"ReverseOrder", "2", false, nullptr},
      {"margins", "0,3,7,50", true, "A4 300 P n1 t1 fwd m0,3,7,50 'Untitled' Q455"},
      {"margins", "1,2,3", false, nullptr},
      {"margins", "1,2,3,51", false, nullptr},
      {"margins", "1,2,3,4,", false, nullptr},
      {"margins", "-1,2,3,4", false, nullptr},
      {"document", "Report \"2026\"", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Report \"2026\"' Q455"},
      {"printer", "Office", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Office"},
      {"printer", "", false, nullptr},
      {"printer", "a-printer-name-of-forty-characters-long!", false, nullptr},
      {"number-up", "4", false, nullptr},
      {"fit-to-page", "", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455 fit"},
      {"fit-to-page", "no", true, defaults.c_str()},
      {"fit-to-page", "2", false, nullptr},
      {"scaling", "1", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455 s1"},
      {"scaling", "100", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455 s100"},
      {"scaling", "0", false, nullptr},
      {"scaling", "101", false, nullptr},
      {"scaling", "50%", false, nullptr},
      {"ppi", "72", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455 ppi72"},
      {"ppi", "10000", true, "A4 300 P n1 t1 fwd m5,5,5,10 'Untitled' Q455 ppi10000"},
      {"ppi", "0", false, nullptr},
      {"ppi", "10001", false, nullptr},
      {"ppi", "", false, nullptr},
  };
  for (const OptionCase& c : cases) {
    // Fresh options for each row, so a refused value can be compared with the defaults and no row
    // depends on the one before.
    PrintOptions o;
    const std::string error = SetOption(o, c.name, c.value);
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(error.empty(), c.taken) << error;
    // Only the chosen side of the conditional is converted to a string, so the null expect of a
    // refused row is never touched.
    EXPECT_EQ(Describe(o), c.taken ? c.expect : defaults);
    if (!c.taken) {
      // Looks just for a quote mark, which works for an empty value as well, since the quotes are
      // there even with nothing between them.
      EXPECT_NE(error.find('\''), std::string::npos) << "the message names the value: " << error;
    }
  }
}

// Sizes are in dots at 300 dpi, portrait: Letter is 8.5 x 300 = 2550 by 11 x 300 = 3300. The count
// of five makes an added paper fail until it is listed here; papers are looked up by name, so
// their order is not checked.
TEST(Papers, AreThePaperTableColumnsWithTheirCodes) {
  ASSERT_EQ(Papers().size(), 5u);
  const struct {
    const char* name;
    uint16_t code;
    int16_t w, l;
  } expected[] = {{"Letter", 1, 2550, 3300}, {"B5", 13, 2149, 3035}, {"A4", 9, 2480, 3507},
                  {"A5", 11, 1748, 2480}, {"A6", 70, 1281, 1765}};
  for (const auto& e : expected) {
    const Paper* p = FindPaper(e.name);
    ASSERT_NE(p, nullptr) << e.name;
    EXPECT_EQ(p->code, e.code);
    EXPECT_EQ(p->width300, e.w);
    EXPECT_EQ(p->length300, e.l);
  }
}

TEST(GeometryOf, CutsMarginsAsTheRecorderConvertsThemAndTurnsThemForLandscape) {
  PrintOptions o;  // A4, 300 dpi, 5, 5, 5, 10 mm: 59, 59, 59, 118 dots
  // Millimetres become dots by dpi / 25.4 with the fraction dropped: 5 mm gives 59.06, so 59, and
  // 10 mm gives 118.11, so 118.
  PageGeometry g = GeometryOf(o);
  EXPECT_EQ(g.paperWidth, 2480);
  EXPECT_EQ(g.paperHeight, 3507);
  EXPECT_EQ(g.marginLeft, 59);
  EXPECT_EQ(g.marginTop, 59);
  EXPECT_EQ(g.marginRight, 59);
  EXPECT_EQ(g.marginBottom, 118);
  EXPECT_EQ(g.printableWidth, 2362);
  EXPECT_EQ(g.printableHeight, 3330);

  // Landscape Letter at 600 dpi, margins 5, 3, 5, 10 mm (118, 70, 118, 236
  // dots): the page's left margin is the paper's top, its top the paper's
  // right, its right the paper's bottom, its bottom the paper's left.
  o.paper = FindPaper("Letter");
  // The table sizes are for 300 dpi, so 600 doubles them to 5100 x 6600, and landscape then swaps
  // the two.
  o.resolution = 600;
  o.landscape = true;
  // Given as left, top, right, bottom of the upright paper. The 3 mm show that dots are cut and
  // not rounded: 70.87 becomes 70, and this paper top turns into the page's left margin.
  o.margins = {5, 3, 5, 10};
  g = GeometryOf(o);
  EXPECT_EQ(g.paperWidth, 6600);
  EXPECT_EQ(g.paperHeight, 5100);
  EXPECT_EQ(g.marginLeft, 70);
  EXPECT_EQ(g.marginTop, 118);
  EXPECT_EQ(g.marginRight, 236);
  EXPECT_EQ(g.marginBottom, 118);
  EXPECT_EQ(g.printableWidth, 6600 - 70 - 236);
  EXPECT_EQ(g.printableHeight, 5100 - 118 - 118);
}

// The settings block, byte for byte: offsets and values worked out by hand.
TEST(MakeJobSettings, FillsTheBlockTheRecorderReads) {
  // Options are applied in the order listed. The words name the offsets a row is about, so values
  // not listed go unchecked for that row.
  struct Case {
    std::vector<std::pair<const char*, const char*>> options;
    std::vector<std::pair<size_t, uint16_t>> words;  // offset, little-endian value
  };
  // Height stands at 0 and again at 6, width at 4, already turned for landscape and scaled to the
  // resolution: A5 at 600 dpi is 3496 x 4960. Margins from 92 on stay in millimetres, so 5,3,6,10
  // given as left, top, right, bottom is stored for landscape as 3, 6, 10, 5. A 3x3 poster stores
  // its tile count 9 at 88 and leaves the pages per sheet at 84 as 1.
  const Case cases[] = {
      {{},
       {{0, 3507}, {2, 0}, {4, 2480}, {6, 3507}, {56, 300}, {60, 1}, {62, 0}, {64, 9}, {66, 0}, {84, 1}, {88, 1},
        {92, 5}, {94, 5}, {96, 5}, {98, 10}}},
      {{{"PageSize", "Letter"}, {"Resolution", "600"}, {"landscape", "true"}, {"margins", "5,3,6,10"},
        {"ReverseOrder", "true"}},
       // Landscape margins in the page's order: top, right, bottom, left.
       {{0, 5100}, {4, 6600}, {6, 5100}, {56, 600}, {60, 2}, {62, 1}, {64, 1}, {92, 3}, {94, 6}, {96, 10}, {98, 5}}},
      {{{"PageSize", "A6"}, {"PagesPerSheet", "6"}}, {{0, 1765}, {4, 1281}, {6, 1765}, {64, 70}, {84, 6}, {88, 1}}},
      {{{"PageSize", "B5"}, {"Poster", "3x3"}}, {{4, 2149}, {6, 3035}, {64, 13}, {84, 1}, {88, 9}}},
      {{{"PageSize", "A5"}, {"Resolution", "600"}}, {{0, 4960}, {4, 3496}, {6, 4960}, {64, 11}}},
  };
  for (const Case& c : cases) {
    PrintOptions o;
    for (const auto& [n, v] : c.options) ASSERT_EQ(SetOption(o, n, v), "") << n;
    const SettingsResult r = MakeJobSettings(o);
    ASSERT_TRUE(r.settings) << r.error;
    const auto& b = r.settings->bytes;
    for (const auto& [offset, value] : c.words) {
      // Compares the low byte, then the high one: 3507 is 0x0DB3, so 0xB3 is expected at offset 0
      // and 0x0D at 1.
      EXPECT_EQ(b[offset], value & 0xFF) << "offset " << offset;
      EXPECT_EQ(b[offset + 1], value >> 8) << "offset " << offset;
    }
    // Reads the printer name up to its first zero; the loop after it makes sure the rest of the
    // field, up to offset 55, is zero as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 16)), "Q455");
    for (size_t i = 16 + 4; i < 56; ++i) EXPECT_EQ(b[i], 0) << i;
    for (size_t i = 100; i < 112; ++i) EXPECT_EQ(b[i], 0) << i;
  }
}

// The fields are set directly, past the checks in SetOption, so MakeJobSettings has to refuse bad
// values itself: a missing paper, 1200 dpi, a 40-character printer name, scaling of 101. It also
// refuses pairs that are fine one by one, such as a poster with two pages per sheet.
TEST(MakeJobSettings, RefusesCombinationsTheRecorderCannotPrint) {
  PrintOptions poster;
  poster.posterTiles = 4;
  poster.pagesPerSheet = 2;
  PrintOptions wide;
  // 50 mm is 590 dots at 300 dpi, so 1281 - 590 - 590 leaves 101 dots of width: narrow, but still
  // accepted.
  wide.margins = {50, 0, 50, 0};
  wide.paper = FindPaper("A6");  // 105 mm wide paper less 100 mm margins still prints
  PrintOptions none;
  none.paper = nullptr;
  PrintOptions dpi;
  dpi.resolution = 1200;
  PrintOptions name;
  name.printer = std::string(40, 'p');
  PrintOptions fitAndScaling;
  // The order is fit to page, scaling, ppi. Fit to page with scaling is refused, and so is scaling
  // with ppi, although 50 and 300 are within their own ranges.
  fitAndScaling.picture = {true, 50, 0};
  PrintOptions scalingAndPpi;
  scalingAndPpi.picture = {false, 50, 300};
  PrintOptions scaling;
  scaling.picture.scaling = 101;
  for (const PrintOptions* o : {&poster, &none, &dpi, &name, &fitAndScaling, &scalingAndPpi, &scaling}) {
    const SettingsResult r = MakeJobSettings(*o);
    EXPECT_FALSE(r.settings);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_TRUE(MakeJobSettings(wide).settings);
}

}  // namespace
}  // namespace q455::driver
