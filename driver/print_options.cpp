/*
 * Turns named text options into PrintOptions, works out the page's size and margins in dots, and
 * builds the settings block a job starts with. SetOption parses and range-checks one value at a
 * time, so it does not see conflicts between options. MakeJobSettings checks the set as a whole,
 * including options filled in some other way, before it writes the block. It uses GeometryOf for
 * the printable area, the same calculation the device context reports its size from. A chosen
 * paper is a pointer into one constant table, so papers can be compared by address.
 */
#include "driver/print_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

namespace q455::driver {
namespace {

// The paper table's five columns: sizes in dots at 300 dpi; the point sizes
// are the ones CUPS and the PPD use for these papers.
constexpr std::array<Paper, 5> kPapers{{
    {"Letter", 1, 2550, 3300, 612, 792},
    {"B5", 13, 2149, 3035, 516, 729},
    {"A4", 9, 2480, 3507, 595, 842},
    {"A5", 11, 1748, 2480, 420, 595},
    {"A6", 70, 1281, 1765, 297, 420},
}};

// The casts are needed because tolower is undefined for negative values, which a signed char above
// 127 would give.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return SameText(name, n); });
}

// The whole text must be a number: "12mm", " 12", "+12", an empty text and a value too large for
// int give none. "-3" does parse, so callers check the range themselves.
std::optional<int> WholeNumber(std::string_view text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

std::optional<bool> Flag(std::string_view v) {
  // An option given without a value counts as switched on.
  if (v.empty() || IsOneOf(v, {"true", "yes", "on", "1"})) return true;
  if (IsOneOf(v, {"false", "no", "off", "0"})) return false;
  return std::nullopt;
}

// 300, 600, 300dpi, 600x600dpi.
std::optional<int> Dpi(std::string_view v) {
  // "600x600dpi" becomes "600x600" and then 600. A bare "dpi" is not stripped and fails as a
  // number. Unequal pairs such as 300x600 are refused because the options hold a single
  // resolution.
  if (v.size() > 3 && SameText(v.substr(v.size() - 3), "dpi")) v.remove_suffix(3);
  const size_t x = v.find_first_of("xX");
  if (x != std::string_view::npos) {
    const auto a = WholeNumber(v.substr(0, x)), b = WholeNumber(v.substr(x + 1));
    if (!a || !b || *a != *b) return std::nullopt;
    return a;
  }
  return WholeNumber(v);
}

// The result is the number of sheets, not the tiles along a side: "2x2" gives 4, and "2" alone is
// refused.
std::optional<uint16_t> Tiles(std::string_view v) {
  if (IsOneOf(v, {"none", "1", "1x1"})) return 1;
  if (IsOneOf(v, {"4", "2x2"})) return 4;
  if (IsOneOf(v, {"9", "3x3"})) return 9;
  return std::nullopt;
}

// The first three values must each end at a comma and the fourth takes all that is left. In
// "5,6,7,8,9" the fourth is "8,9", which is not a number, so a fifth value is refused.
std::optional<MarginsMm> MarginList(std::string_view v) {
  uint16_t m[4];
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? v.find(',') : v.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const auto n = WholeNumber(v.substr(0, comma));
    if (!n || *n < 0 || *n > 50) return std::nullopt;
    m[i] = static_cast<uint16_t>(*n);
    // There is no comma after the last value to skip; removing one character more would run past
    // the end of the text.
    v.remove_prefix(i < 3 ? comma + 1 : comma);
  }
  return MarginsMm{m[0], m[1], m[2], m[3]};
}

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// Millimetres to dots as the recorder converts them: 32-bit, truncated.
int32_t Dots(uint16_t mm, uint16_t resolution) { return static_cast<int32_t>(mm) * resolution * 10 / 254; }

}  // namespace

// The table is constant and lasts as long as the program, so pointers into it may be kept in
// PrintOptions.
std::span<const Paper> Papers() { return kPapers; }

const Paper* FindPaper(std::string_view name) {
  for (const Paper& p : kPapers) {
    if (SameText(name, p.name)) return &p;
  }
  return nullptr;
}

// Returns an empty text on success, else the message. A value is checked before it is stored, so a
// failed call leaves the options as they were.
std::string SetOption(PrintOptions& o, std::string_view name, std::string_view value) {
  if (IsOneOf(name, {"PageSize", "paper"})) {
    const Paper* p = FindPaper(value);
    if (p == nullptr) return "unknown paper " + Quoted(value) + " (Letter, B5, A4, A5 or A6)";
    o.paper = p;
  } else if (IsOneOf(name, {"Resolution"})) {
    const auto dpi = Dpi(value);
    if (!dpi || (*dpi != 300 && *dpi != 600)) return "resolution " + Quoted(value) + " is not 300 or 600 dpi";
    o.resolution = static_cast<uint16_t>(*dpi);
  } else if (IsOneOf(name, {"orientation", "orientation-requested"})) {
    // 3 and 4 are the numbers IPP gives portrait and landscape in orientation-requested.
    if (IsOneOf(value, {"portrait", "3"})) {
      o.landscape = false;
    } else if (IsOneOf(value, {"landscape", "4"})) {
      o.landscape = true;
    } else {
      return "orientation " + Quoted(value) + " is not portrait or landscape";
    }
  } else if (IsOneOf(name, {"landscape"})) {
    const auto f = Flag(value);
    if (!f) return "landscape " + Quoted(value) + " is not true or false";
    o.landscape = *f;
  } else if (IsOneOf(name, {"PagesPerSheet", "per-sheet"})) {
    const auto n = WholeNumber(value);
    if (!n || (*n != 1 && *n != 2 && *n != 4 && *n != 6)) {
      return "pages per sheet " + Quoted(value) + " is not 1, 2, 4 or 6";
    }
    o.pagesPerSheet = static_cast<uint16_t>(*n);
  } else if (IsOneOf(name, {"Poster"})) {
    const auto t = Tiles(value);
    if (!t) return "poster " + Quoted(value) + " is not 1, 2x2 or 3x3";
    o.posterTiles = *t;
  } else if (IsOneOf(name, {"ReverseOrder", "reverse"})) {
    const auto f = Flag(value);
    if (!f) return "reverse order " + Quoted(value) + " is not true or false";
    o.reverseOrder = *f;
  } else if (IsOneOf(name, {"margins"})) {
    const auto m = MarginList(value);
    if (!m) return "margins " + Quoted(value) + " are not four millimetre values 0..50 as L,T,R,B";
    o.margins = *m;
  } else if (IsOneOf(name, {"fit-to-page"})) {
    const auto f = Flag(value);
    if (!f) return "fit-to-page " + Quoted(value) + " is not true or false";
    o.picture.fitToPage = *f;
  } else if (IsOneOf(name, {"scaling"})) {
    const auto n = WholeNumber(value);
    // 0 is refused here because in PrintOptions it means that no scaling was given; the same holds
    // for ppi below.
    if (!n || *n < 1 || *n > 100) {
      return "scaling " + Quoted(value) + " is not a percentage of the page from 1 to 100 (a poster prints larger)";
    }
    o.picture.scaling = static_cast<uint16_t>(*n);
  } else if (IsOneOf(name, {"ppi"})) {
    const auto n = WholeNumber(value);
    if (!n || *n < 1 || *n > 10000) return "ppi " + Quoted(value) + " is not a resolution from 1 to 10000";
    o.picture.ppi = static_cast<uint16_t>(*n);
  } else if (IsOneOf(name, {"document"})) {
    o.documentName = std::string(value);
  } else if (IsOneOf(name, {"printer"})) {
    // The length limit leaves room for a closing zero in the settings block's name field, and a
    // zero inside the name would end it early.
    if (value.empty() || value.size() >= pelo::settings_offset::kPrinterNameSize ||
        value.find('\0') != std::string_view::npos) {
      return "printer name " + Quoted(value) + " must have 1 to 39 characters";
    }
    o.printer = std::string(value);
  } else {
    return "unknown option " + Quoted(name);
  }
  return {};
}

// Without a paper the geometry keeps its defaults. Sizes are those of the page as it is read, so
// landscape exchanges the paper's sides.
PageGeometry GeometryOf(const PrintOptions& o) {
  PageGeometry g;
  if (o.paper == nullptr) return g;
  // The table is in dots at 300 dpi, so 600 dpi doubles it: A4 becomes 4960 x 7014.
  const int32_t f = o.resolution == 600 ? 2 : 1;
  const int32_t w = o.paper->width300 * f, l = o.paper->length300 * f;
  // Margins are converted at the job's own resolution rather than doubled, since truncation
  // differs: 6 mm is 70 dots at 300 dpi but 141 at 600.
  const int32_t left = Dots(o.margins.left, o.resolution), top = Dots(o.margins.top, o.resolution);
  const int32_t right = Dots(o.margins.right, o.resolution), bottom = Dots(o.margins.bottom, o.resolution);
  if (o.landscape) {
    // The page's top edge lies along the paper's right edge.
    g.paperWidth = l, g.paperHeight = w;
    // Margins of 1, 2, 3, 4 mm for the paper's left, top, right and bottom become 2, 3, 4, 1 for
    // the page. MakeJobSettings turns its millimetre values in the same order, and the two must
    // agree.
    g.marginLeft = top, g.marginTop = right, g.marginRight = bottom, g.marginBottom = left;
  } else {
    g.paperWidth = w, g.paperHeight = l;
    g.marginLeft = left, g.marginTop = top, g.marginRight = right, g.marginBottom = bottom;
  }
  // Margins larger than the paper give 0 rather than a negative size, which MakeJobSettings then
  // refuses. The limit of 50 mm in SetOption still leaves A6 at 300 dpi 1281 - 590 - 590 = 101
  // dots across.
  g.printableWidth = std::max(0, g.paperWidth - g.marginLeft - g.marginRight);
  g.printableHeight = std::max(0, g.paperHeight - g.marginTop - g.marginBottom);
  // With several pages per sheet MakeJobSettings writes zero margins, so the offset is carried in
  // the page's origin instead. Changing one of these without the other would shift the pages.
  if (o.pagesPerSheet != 1) g.pageX = g.marginLeft, g.pageY = g.marginTop;
  return g;
}

// Repeats SetOption's limits because options may also be set directly or come from a DEVMODEA
// block. The first problem found is the one reported.
SettingsResult MakeJobSettings(const PrintOptions& o) {
  SettingsResult r;
  if (o.paper == nullptr) {
    r.error = "no paper chosen";
    return r;
  }
  if (o.resolution != 300 && o.resolution != 600) {
    r.error = "resolution " + std::to_string(o.resolution) + " is not 300 or 600 dpi";
    return r;
  }
  if (o.pagesPerSheet != 1 && o.pagesPerSheet != 2 && o.pagesPerSheet != 4 && o.pagesPerSheet != 6) {
    r.error = "pages per sheet " + std::to_string(o.pagesPerSheet) + " is not 1, 2, 4 or 6";
    return r;
  }
  if (o.posterTiles != 1 && o.posterTiles != 4 && o.posterTiles != 9) {
    r.error = "poster of " + std::to_string(o.posterTiles) + " sheets is not 1, 4 or 9";
    return r;
  }
  if (o.posterTiles != 1 && o.pagesPerSheet != 1) {
    r.error = "a poster prints one page over several sheets, not several pages per sheet";
    return r;
  }
  // This check also bounds the memcpy of the name further down.
  if (o.printer.empty() || o.printer.size() >= pelo::settings_offset::kPrinterNameSize ||
      o.printer.find('\0') != std::string::npos) {
    r.error = "printer name '" + o.printer + "' must have 1 to 39 characters";
    return r;
  }
  // Zero passes for both, meaning not given.
  if (o.picture.scaling > 100 || o.picture.ppi > 10000) {
    r.error = "picture scaling " + std::to_string(o.picture.scaling) + " or ppi " + std::to_string(o.picture.ppi) +
              " is out of range";
    return r;
  }
  // Counts the ways in use: scaling 50 together with ppi 300 makes 2 and is refused, while none at
  // all is allowed.
  if (int{o.picture.fitToPage} + int{o.picture.scaling != 0} + int{o.picture.ppi != 0} > 1) {
    r.error = "fit-to-page, scaling and ppi each size a picture their own way: give one of them";
    return r;
  }
  // Must follow the paper and resolution checks, because GeometryOf takes any resolution other
  // than 600 as 300 when it sizes the paper.
  const PageGeometry g = GeometryOf(o);
  if (g.printableWidth <= 0 || g.printableHeight <= 0) {
    r.error = "the margins leave nothing of the paper to print on";
    return r;
  }

  namespace off = pelo::settings_offset;
  pelo::JobSettings s;
  // The casts lose nothing: the longest side in the table is A4's, 7014 dots at 600 dpi. The full
  // paper height is used here, not the printable one.
  s.SetU16(off::kClipExtentY, static_cast<uint16_t>(g.paperHeight));
  s.setPageWidth(static_cast<uint16_t>(g.paperWidth));
  s.setPageHeight(static_cast<uint16_t>(g.paperHeight));
  std::memcpy(s.bytes.data() + off::kPrinterName, o.printer.data(), o.printer.size());
  s.SetU16(off::kResolution, o.resolution);
  s.setOrientation(o.landscape ? 2 : 1);
  s.SetU16(off::kReverseOrder, o.reverseOrder ? 1 : 0);
  s.SetU16(off::kPaperSize, o.paper->code);
  s.SetU16(off::kPagesPerSheet, o.pagesPerSheet);
  s.SetU16(off::kTileCount, o.posterTiles);
  // Millimetres, in the order of the page's orientation. Several pages per
  // sheet: none, the sheet is laid out by the printer's cell table from the
  // paper's corner (see PageGeometry).
  const MarginsMm m = o.pagesPerSheet == 1 ? o.margins : MarginsMm{0, 0, 0, 0};
  // Margins stay in millimetres in the block; only their order changes with the orientation.
  if (o.landscape) {
    pelo::SetMargins(s, {m.top, m.right, m.bottom, m.left});
  } else {
    pelo::SetMargins(s, {m.left, m.top, m.right, m.bottom});
  }
  // Settings are filled in only here; the earlier returns set just the error.
  r.settings = s;
  return r;
}

}  // namespace q455::driver
