// The renderer on hand-built streams with known pixels: where the paper and
// the printable area lie, images at exact places, raster operations against
// colours worked out by hand, brushes, a mirrored stretched image, and what
// it refuses or skips.
#include "playback/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "spool/tests/stream_builder.h"

namespace pelo::playback {
namespace {

using dump::test_streams::PutU16;
using dump::test_streams::StreamBuilder;
using Bytes = std::vector<uint8_t>;

// A portrait page (the paper) of 70 x 104 dots with margins left 2, top 3,
// right 4, bottom 5: the printable area of 64 x 96 from (2, 3), as wide as
// the bands.
Bytes Header(uint16_t sheets, uint16_t orientation = 1, uint16_t pagesPerSheet = 1) {
  Bytes h(114, 0);
  PutU16(h, 0, 104);
  PutU16(h, 4, 70);
  PutU16(h, 6, 104);
  PutU16(h, 56, 300);
  PutU16(h, 60, orientation);
  PutU16(h, 84, pagesPerSheet);
  PutU16(h, 88, 1);
  PutU16(h, 92, 2);
  PutU16(h, 94, 3);
  PutU16(h, 96, 4);
  PutU16(h, 98, 5);
  PutU16(h, 112, sheets);
  return h;
}

struct Record {
  uint16_t type;
  Bytes payload;
};

// One sheet; each band of 48 rows holds the records given for it.
Bytes Stream(const std::vector<std::vector<Record>>& bands, uint16_t orientation = 1, uint16_t pagesPerSheet = 1) {
  StreamBuilder s;
  s.Raw(Header(1, orientation, pagesPerSheet));
  s.U16(static_cast<uint16_t>(bands.size()));
  uint16_t top = 0;
  for (const auto& records : bands) {
    uint32_t length = 0;
    for (const Record& r : records) length += 6 + static_cast<uint32_t>(r.payload.size());
    s.Band(top, static_cast<uint16_t>(top + 48), 64, 48, length);
    for (const Record& r : records) s.Record(r.type, r.payload);
    top = static_cast<uint16_t>(top + 48);
  }
  return s.bytes();
}

void Put16(Bytes& b, int16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// A type-80 payload: rows given top row first, stored bottom first, with
// the neighbour rows (copies of the edge rows) below and above.
Bytes Image(int16_t left, int16_t top, const std::vector<std::vector<Pixel>>& rowsFromTop) {
  Bytes b;
  const auto width = static_cast<int16_t>(rowsFromTop[0].size());
  Put16(b, left), Put16(b, top), Put16(b, width), Put16(b, static_cast<int16_t>(rowsFromTop.size()));
  const size_t stride = (3 * rowsFromTop[0].size() + 3) / 4 * 4;
  auto row = [&](const std::vector<Pixel>& r) {
    Bytes out;
    for (const Pixel& p : r) out.insert(out.end(), p.begin(), p.end());
    out.resize(stride, 0);
    b.insert(b.end(), out.begin(), out.end());
  };
  row(rowsFromTop.back());
  for (auto it = rowsFromTop.rbegin(); it != rowsFromTop.rend(); ++it) row(*it);
  row(rowsFromTop.front());
  return b;
}

// A type-76 payload with a solid brush of `brushColour` (0x00BBGGRR) and,
// when given, a colour source image (rows top first).
Bytes BlockTransfer(int16_t left, int16_t top, int16_t width, int16_t height, uint32_t rop, uint32_t brushColour,
                    const std::vector<std::vector<Pixel>>& source = {}) {
  Bytes b;
  Put16(b, left), Put16(b, top), Put16(b, width), Put16(b, height);
  Put32(b, rop);
  Bytes brush(270, 0);
  for (int i = 0; i < 4; ++i) brush[4 + i] = static_cast<uint8_t>(brushColour >> (8 * i));
  b.insert(b.end(), brush.begin(), brush.end());
  if (source.empty()) {
    b.push_back(0);
    return b;
  }
  b.push_back(1);
  const size_t stride = (3 * source[0].size() + 3) / 4 * 4;
  Put16(b, 0), Put16(b, width), Put16(b, height), Put16(b, static_cast<int16_t>(stride));
  b.push_back(1), b.push_back(24), Put32(b, 0);
  for (auto it = source.rbegin(); it != source.rend(); ++it) {
    Bytes out;
    for (const Pixel& p : *it) out.insert(out.end(), p.begin(), p.end());
    out.resize(stride, 0);
    b.insert(b.end(), out.begin(), out.end());
  }
  return b;
}

struct Rendered {
  RenderResult result;
  std::vector<Raster> sheets;
  Pixel at(int32_t x, int32_t y, size_t sheet = 0) const {
    const uint8_t* p = sheets.at(sheet).Row(y) + 3 * static_cast<size_t>(x);
    return {p[0], p[1], p[2]};
  }
};

Rendered Render(const Bytes& stream, int32_t maxPaperDots = kMaxPaperDots) {
  Rendered r;
  r.result = RenderSpool(
      stream, [&](const RenderedSheet& s) {
        r.sheets.push_back(s.picture);
        return true;
      },
      {}, maxPaperDots);
  return r;
}

constexpr Pixel kWhite{0xFF, 0xFF, 0xFF};
constexpr Pixel kRed{0x00, 0x00, 0xFF}, kGreen{0x00, 0xFF, 0x00}, kBlue{0xFF, 0x00, 0x00};

TEST(Renderer, PaperIsWhiteWithThePrintableAreaAtTheMargins) {
  const Rendered r = Render(Stream({{{80, Image(0, 0, {{kRed}})}}}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  ASSERT_EQ(r.sheets.size(), 1u);
  EXPECT_EQ(r.sheets[0].width, 2 + 64 + 4);
  EXPECT_EQ(r.sheets[0].height, 3 + 96 + 5);
  EXPECT_EQ(r.at(2, 3), kRed) << "sheet (0, 0) lies at the left and top margins";
  EXPECT_EQ(r.at(1, 3), kWhite);
  EXPECT_EQ(r.at(2, 2), kWhite);
  EXPECT_EQ(r.at(69, 103), kWhite);
  EXPECT_EQ(r.result.stats.drawn, 1u);
}

TEST(Renderer, ImagesLandAtTheirPlaceAcrossBands) {
  // Rows 46 and 47 in band 1, rows 48 and 49 in band 2: one picture.
  const Rendered r = Render(Stream({{{80, Image(10, 46, {{kRed, kGreen}, {kGreen, kBlue}})}},
                                    {{80, Image(10, 48, {{kBlue, kRed}, {kRed, kGreen}})}}}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  const Pixel expected[4][2] = {{kRed, kGreen}, {kGreen, kBlue}, {kBlue, kRed}, {kRed, kGreen}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(r.at(2 + 10 + x, 3 + 46 + y), expected[y][x]) << x << ", " << y;
  EXPECT_EQ(r.at(2 + 12, 3 + 46), kWhite) << "nothing beside the image";
  EXPECT_EQ(r.at(2 + 10, 3 + 45), kWhite) << "the neighbour rows are not drawn";
  EXPECT_EQ(r.at(2 + 10, 3 + 50), kWhite);
}

TEST(Renderer, RasterOperationsCombineDestinationSourceAndPattern) {
  const Pixel d{0x0F, 0x33, 0xA5}, s{0x55, 0xF0, 0x3C};
  const uint32_t brush = 0x00C3996A;  // pattern pixel: blue 0xC3, green 0x99, red 0x6A
  const Pixel p{0xC3, 0x99, 0x6A};
  struct Case {
    const char* name;
    uint32_t rop;
    uint8_t (*f)(uint8_t d, uint8_t s, uint8_t p);
  } cases[] = {
      {"SRCCOPY", 0x00CC0020, [](uint8_t, uint8_t s, uint8_t) { return s; }},
      {"PATCOPY", 0x00F00021, [](uint8_t, uint8_t, uint8_t p) { return p; }},
      {"PATINVERT", 0x005A0049, [](uint8_t d, uint8_t, uint8_t p) { return uint8_t(d ^ p); }},
      {"SRCAND", 0x008800C6, [](uint8_t d, uint8_t s, uint8_t) { return uint8_t(d & s); }},
      {"DSTINVERT", 0x00550009, [](uint8_t d, uint8_t, uint8_t) { return uint8_t(~d); }},
      {"PSDPxax", 0x00B8074A, [](uint8_t d, uint8_t s, uint8_t p) { return uint8_t(((d ^ p) & s) ^ p); }},
      {"BLACKNESS", 0x00000042, [](uint8_t, uint8_t, uint8_t) { return uint8_t(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The destination first, then the transfer over it.
    const Rendered r =
        Render(Stream({{{80, Image(5, 5, {{d, d}})}, {76, BlockTransfer(5, 5, 2, 1, c.rop, brush, {{s, s}})}}}));
    ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
    const Pixel expected{c.f(d[0], s[0], p[0]), c.f(d[1], s[1], p[1]), c.f(d[2], s[2], p[2])};
    EXPECT_EQ(r.at(2 + 5, 3 + 5), expected);
    EXPECT_EQ(r.at(2 + 6, 3 + 5), expected);
    EXPECT_EQ(r.at(2 + 7, 3 + 5), kWhite);
  }
}

TEST(Renderer, BrushesFillByTheirKind) {
  // A pattern brush (style 3): 8 x 8 bits after the background colour, a
  // set bit is the foreground colour; anchored to the sheet's origin.
  Bytes pattern = BlockTransfer(0, 0, 8, 2, 0x00F00021, 0x000000FF);  // foreground red
  pattern[12 + 2] = 3;                                                 // style
  pattern[12 + 10] = 0x00, pattern[12 + 11] = 0x00, pattern[12 + 12] = 0xFF;  // background blue (0x00FF0000)
  pattern[12 + 14] = 0xF0;                                             // row 0: four set, four clear
  pattern[12 + 15] = 0x0F;                                             // row 1: the other way
  // A solid green brush over a 3 x 1 area.
  const Bytes solid = BlockTransfer(20, 0, 3, 1, 0x00F00021, 0x0000FF00);
  // A hollow brush (style 1) paints nothing over a red image.
  Bytes hollow = BlockTransfer(30, 0, 2, 1, 0x00F00021, 0x0000FF00);
  hollow[12 + 2] = 1;
  const Rendered r =
      Render(Stream({{{76, pattern}, {76, solid}, {80, Image(30, 0, {{kRed, kRed}})}, {76, hollow}}}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(r.at(2 + x, 3 + 0), x < 4 ? kRed : kBlue) << x;
    EXPECT_EQ(r.at(2 + x, 3 + 1), x < 4 ? kBlue : kRed) << x;
  }
  for (int x = 20; x < 23; ++x) EXPECT_EQ(r.at(2 + x, 3), kGreen);
  EXPECT_EQ(r.at(2 + 23, 3), kWhite);
  EXPECT_EQ(r.at(2 + 30, 3), kRed);
  EXPECT_EQ(r.at(2 + 31, 3), kRed);
}

TEST(Renderer, StretchedImagesFillTheirRectangleMirroredWhenTheHeightIsNegative) {
  // Source 1 x 2 (red over blue) with the neighbour row below first, as an
  // upright one-page record stores it: rows blue (neighbour), blue, red,
  // red (neighbour).
  auto stretched = [](int16_t height) {
    Bytes b;
    Put16(b, 30), Put16(b, height < 0 ? 14 : 10), Put16(b, 2), Put16(b, height);
    Put16(b, 0), Put16(b, 0), Put16(b, 1), Put16(b, 2);
    Put32(b, 0x00CC0020);
    Put32(b, 16);
    for (const Pixel& p : {kBlue, kBlue, kRed, kRed}) {
      b.insert(b.end(), p.begin(), p.end());
      b.push_back(0);
    }
    return b;
  };
  const Rendered upright = Render(Stream({{{81, stretched(4)}}}));
  ASSERT_TRUE(upright.result.check.ok) << upright.result.check.message;
  const Rendered mirrored = Render(Stream({{{81, stretched(-4)}}}));
  ASSERT_TRUE(mirrored.result.check.ok) << mirrored.result.check.message;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(upright.at(2 + 30 + x, 3 + 10 + y), y < 2 ? kRed : kBlue) << x << ", " << y;
      EXPECT_EQ(mirrored.at(2 + 30 + x, 3 + 10 + y), y < 2 ? kBlue : kRed) << x << ", " << y;
    }
  }
  EXPECT_EQ(upright.at(2 + 32, 3 + 10), kWhite);
  EXPECT_EQ(upright.at(2 + 30, 3 + 14), kWhite);
}

TEST(Renderer, EveryRecordTypeIsDrawnAndOthersAreRefused) {
  // Text that is not the empty-sheet filler: a band run of no glyphs, with
  // its 4 terminating zero bytes.
  Bytes noGlyphs(32, 0);
  noGlyphs[0] = 1;
  const Rendered r = Render(Stream({{{84, noGlyphs}, {80, Image(0, 0, {{kRed}})}}}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  EXPECT_EQ(r.result.stats.drawn, 2u);
  EXPECT_TRUE(r.result.stats.skipped.empty());
  EXPECT_EQ(r.at(2, 3), kRed);

  // A type it does not know, and records it cannot read, are not drawn;
  // the playback counts them as skipped.
  Raster picture(70, 104);
  SheetFrame frame;
  frame.orientation = 1, frame.pagesPerSheet = 1;
  const dump::BandHeader band{0, 48, 64, 48};
  EXPECT_FALSE(DrawRecord(picture, frame, band, 99, noGlyphs));
  EXPECT_FALSE(DrawRecord(picture, frame, band, 84, Bytes(12, 0)));
  EXPECT_FALSE(DrawRecord(picture, frame, band, 4, Bytes(3, 1)));
}

TEST(Renderer, RefusesMalformedStreamsAndPaperItDoesNotDraw) {
  Bytes truncated = Stream({{{80, Image(0, 0, {{kRed}})}}});
  truncated.resize(truncated.size() - 3);
  const Rendered bad = Render(truncated);
  EXPECT_FALSE(bad.result.check.ok);
  EXPECT_GT(bad.result.check.offset, 114u);
  EXPECT_TRUE(bad.sheets.empty()) << "a sheet is handed on only when it is complete";

  const Rendered large = Render(Stream({{{80, Image(0, 0, {{kRed}})}}}), 100);
  EXPECT_FALSE(large.result.check.ok);
  EXPECT_EQ(large.result.check.offset, 0u);
  EXPECT_NE(large.result.check.message.find("70 x 104"), std::string::npos) << large.result.check.message;
  EXPECT_TRUE(large.sheets.empty());

  const Rendered nothing = Render({});
  EXPECT_FALSE(nothing.result.check.ok);
}

TEST(Renderer, UnwantedSheetsAreCheckedButNotDrawn) {
  StreamBuilder s;
  s.Raw(Header(2));
  for (int sheet = 0; sheet < 2; ++sheet) {
    const Bytes image = Image(0, 0, {{sheet == 0 ? kRed : kGreen}});
    s.U16(1).Band(0, 48, 64, 48, static_cast<uint32_t>(6 + image.size())).Record(80, image);
  }
  std::vector<unsigned> seen;
  Pixel colour{};
  const RenderResult result = RenderSpool(
      s.bytes(),
      [&](const RenderedSheet& r) {
        seen.push_back(r.sheet);
        const uint8_t* p = r.picture.Row(3) + 6;
        colour = {p[0], p[1], p[2]};
        return true;
      },
      [](unsigned sheet) { return sheet == 2; });
  ASSERT_TRUE(result.check.ok) << result.check.message;
  EXPECT_EQ(seen, std::vector<unsigned>{2});
  EXPECT_EQ(colour, kGreen);
  EXPECT_EQ(result.stats.drawn, 1u);
}

// ---------------------------------------------------------------------------
// Lines and areas (types 4 and 5)

constexpr uint32_t kRedRef = 0x000000FF, kGreenRef = 0x0000FF00, kBlueRef = 0x00FF0000;  // 0x00BBGGRR

// Three words: style, width, colour.
Bytes PenBlock(uint32_t style, int32_t width, uint32_t colour) {
  Bytes b;
  Put32(b, style), Put32(b, static_cast<uint32_t>(width)), Put32(b, colour);
  return b;
}

// 270 bytes: style at 2, foreground at 4, hatch at 8, background at 10, the
// 8 x 8 pattern rows at 14.
Bytes BrushBlock(int16_t style, uint32_t fore, uint16_t hatch = 0, uint32_t back = 0,
                 std::array<uint8_t, 8> rows = {}) {
  Bytes b(270, 0);
  PutU16(b, 2, static_cast<uint16_t>(style));
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(fore >> (8 * i));
  PutU16(b, 8, hatch);
  for (int i = 0; i < 4; ++i) b[10 + i] = static_cast<uint8_t>(back >> (8 * i));
  for (size_t y = 0; y < 8; ++y) b[14 + y] = rows[y];
  return b;
}

// Style, item count, the attribute block, then points (i32 pairs) or scan
// words (u16).
Bytes Figure(uint16_t style, uint16_t itemCount, const Bytes& attributes,
             const std::vector<std::pair<int32_t, int32_t>>& points, const std::vector<uint16_t>& words = {}) {
  Bytes b;
  Put16(b, static_cast<int16_t>(style)), Put16(b, static_cast<int16_t>(itemCount));
  b.insert(b.end(), attributes.begin(), attributes.end());
  for (auto [x, y] : points) Put32(b, static_cast<uint32_t>(x)), Put32(b, static_cast<uint32_t>(y));
  for (uint16_t w : words) Put16(b, static_cast<int16_t>(w));
  return b;
}

Bytes PenLine(const Bytes& pen, const std::vector<std::pair<int32_t, int32_t>>& points) {
  return Figure(18, static_cast<uint16_t>(points.size()), pen, points);
}

// The rop2 word, then the brush: the attribute block of one-page scan lists.
Bytes WithRop2(int32_t rop2, const Bytes& brush) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(rop2));
  b.insert(b.end(), brush.begin(), brush.end());
  return b;
}

// Sheet dot (x, y) of the first sheet: the picture has the margins around it.
Pixel Dot(const Rendered& r, int32_t x, int32_t y) { return r.at(2 + x, 3 + y); }

TEST(RendererFigures, LinesDrawWithThePenColourAndWidth) {
  const Bytes red1 = PenBlock(0, 1, kRedRef);
  const Rendered r = Render(Stream({{
      {4, PenLine(red1, {{5, 10}, {20, 10}})},                  // horizontal
      {4, PenLine(red1, {{40, 10}, {30, 0}})},                  // diagonal, given from its far end
      {4, PenLine(PenBlock(0, 3, kGreenRef), {{5, 20}, {15, 20}})},  // 3 dots wide
      // Two runs with a break marker between them; the marker's own pair
      // would pass through (0, 0).
      {4, PenLine(PenBlock(0, 0, kBlueRef), {{5, 30}, {10, 30}, {-3, 3}, {3, -3}, {20, 30}, {25, 30}})},
      {4, PenLine(PenBlock(5, 1, kRedRef), {{5, 40}, {20, 40}})},  // null pen
      // A steep line: one dot per row, x rounded to the nearer column.
      {4, PenLine(red1, {{50, 20}, {52, 30}})},
  }}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  EXPECT_EQ(r.result.stats.drawn, 6u);
  for (int x = 5; x <= 20; ++x) EXPECT_EQ(Dot(r, x, 10), kRed) << x;
  EXPECT_EQ(Dot(r, 4, 10), kWhite);
  EXPECT_EQ(Dot(r, 21, 10), kWhite);
  EXPECT_EQ(Dot(r, 12, 9), kWhite);
  EXPECT_EQ(Dot(r, 12, 11), kWhite);

  for (int i = 0; i <= 10; ++i) EXPECT_EQ(Dot(r, 30 + i, i), kRed) << i;
  EXPECT_EQ(Dot(r, 31, 0), kWhite);
  EXPECT_EQ(Dot(r, 30, 1), kWhite);

  // A 3 x 3 square on every dot: rows 19 to 21, columns 4 to 16.
  for (int y = 19; y <= 21; ++y) {
    for (int x = 4; x <= 16; ++x) EXPECT_EQ(Dot(r, x, y), kGreen) << x << ", " << y;
  }
  for (int y = 18; y <= 22; y += 4) EXPECT_EQ(Dot(r, 10, y), kWhite) << y;
  EXPECT_EQ(Dot(r, 3, 20), kWhite);
  EXPECT_EQ(Dot(r, 17, 20), kWhite);

  for (int x = 5; x <= 10; ++x) EXPECT_EQ(Dot(r, x, 30), kBlue) << x;
  for (int x = 11; x <= 19; ++x) EXPECT_EQ(Dot(r, x, 30), kWhite) << x << ": the gap of the break marker";
  for (int x = 20; x <= 25; ++x) EXPECT_EQ(Dot(r, x, 30), kBlue) << x;
  EXPECT_EQ(Dot(r, 0, 0), kWhite) << "the break marker is not a segment";

  for (int x = 5; x <= 20; ++x) EXPECT_EQ(Dot(r, x, 40), kWhite) << x << ": the null pen draws nothing";

  // x = 50 + round(2 (y - 20) / 10).
  const int steep[11] = {50, 50, 50, 51, 51, 51, 51, 51, 52, 52, 52};
  for (int i = 0; i <= 10; ++i) {
    for (int x = 49; x <= 53; ++x) EXPECT_EQ(Dot(r, x, 20 + i), x == steep[i] ? kRed : kWhite) << x << ", " << i;
  }
}

TEST(RendererFigures, ScanlinesFillSpansOnTheirRowOrColumn) {
  const Rendered r = Render(Stream({{
      // Row 12 (point 0's y); point 0's x means nothing.
      {4, Figure(4, 3, PenBlock(0, 1, kRedRef), {{99, 12}, {3, 6}, {8, 9}})},
      // Column 50 (point 0's x), rows 4 to 6.
      {4, Figure(152, 2, PenBlock(0, 1, kBlueRef), {{50, 0}, {4, 7}})},
      // No span: point 0 alone.
      {4, Figure(4, 1, PenBlock(0, 1, kRedRef), {{0, 14}})},
  }}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  for (int x = 0; x < 12; ++x) {
    const bool in = (x >= 3 && x < 6) || x == 8;
    EXPECT_EQ(Dot(r, x, 12), in ? kRed : kWhite) << x;
    EXPECT_EQ(Dot(r, x, 11), kWhite) << x;
    EXPECT_EQ(Dot(r, x, 13), kWhite) << x;
    EXPECT_EQ(Dot(r, x, 14), kWhite) << x;
  }
  for (int y = 2; y < 9; ++y) {
    EXPECT_EQ(Dot(r, 50, y), y >= 4 && y < 7 ? kBlue : kWhite) << y;
    EXPECT_EQ(Dot(r, 49, y), kWhite) << y;
    EXPECT_EQ(Dot(r, 51, y), kWhite) << y;
  }
}

TEST(RendererFigures, ScanListsFillWithTheBrushAnchoredToTheSheet) {
  struct Case {
    const char* name;
    uint16_t pagesPerSheet;  // one page per sheet: rop2 before the brush
    Bytes brush;
    bool (*on)(int x, int y);  // the brush's foreground at sheet (x, y)
    Pixel fore, back;
  };
  const Case cases[] = {
      {"horizontal hatch, over white", 1, BrushBlock(2, kRedRef, 0), [](int, int y) { return y % 8 == 3; }, kRed,
       kWhite},
      {"forward diagonal hatch, several pages per sheet", 4, BrushBlock(2, kBlueRef, 2),
       [](int x, int y) { return x % 8 == y % 8; }, kBlue, kWhite},
      {"8 x 8 pattern: columns 0 to 3 foreground", 1,
       BrushBlock(7, kGreenRef, 0, kBlueRef, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}),
       [](int x, int) { return x % 8 < 4; }, kGreen, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows 8 to 23, columns 0 to 15; rows 24 and 25, columns 20 and 21.
    const std::vector<uint16_t> words = {2, 8, 24, 0, 16, 2, 2, 24, 26, 20, 22, 2};
    const Bytes attributes = c.pagesPerSheet == 1 ? WithRop2(13, c.brush) : c.brush;
    const Rendered r = Render(Stream({{{5, Figure(5, 2, attributes, {}, words)}}}, 1, c.pagesPerSheet));
    ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
    for (int y = 6; y < 28; ++y) {
      for (int x = 0; x < 24; ++x) {
        const bool inside = (y >= 8 && y < 24 && x < 16) || (y >= 24 && y < 26 && x >= 20 && x < 22);
        const Pixel expected = !inside ? kWhite : c.on(x, y) ? c.fore : c.back;
        ASSERT_EQ(Dot(r, x, y), expected) << x << ", " << y;
      }
    }
  }
}

// A page row r lands on sheet column W - r - 1, so a scan of page rows
// [t, b) is stored as top W - t - 1 and bottom W - b - 1 and covers the
// columns bottom + 1 to top: one column for a scan one row high.
TEST(RendererFigures, TurnedScanListsCoverColumnsAfterBottomUpToTop) {
  const Rendered r = Render(Stream({{
      {4, Figure(153, 2, PenBlock(0, 1, kRedRef), {}, {2, 10, 7, 20, 22, 2, 2, 30, 29, 5, 6, 2})},
      // top below bottom: no column.
      {4, Figure(153, 1, PenBlock(0, 1, kRedRef), {}, {2, 40, 41, 5, 6, 2})},
  }}));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  for (int x = 5; x < 45; ++x) {
    for (int y = 3; y < 24; ++y) {
      const bool in = (x >= 8 && x <= 10 && y >= 20 && y < 22) || (x == 30 && y == 5);
      ASSERT_EQ(Dot(r, x, y), in ? kRed : kWhite) << x << ", " << y;
    }
  }
}

TEST(RendererFigures, Rop2CombinesTheBrushWithTheSheet) {
  const Pixel d{0x0F, 0x33, 0xA5};
  const uint32_t brush = 0x00C3996A;  // blue 0xC3, green 0x99, red 0x6A
  const Pixel p{0xC3, 0x99, 0x6A};
  struct Case {
    const char* name;
    int32_t rop2;
    uint8_t (*f)(uint8_t d, uint8_t p);
  } cases[] = {
      {"copy pen", 13, [](uint8_t, uint8_t p) { return p; }},
      {"not", 6, [](uint8_t d, uint8_t) { return uint8_t(~d); }},
      {"xor pen", 7, [](uint8_t d, uint8_t p) { return uint8_t(d ^ p); }},
      {"mask pen", 9, [](uint8_t d, uint8_t p) { return uint8_t(d & p); }},
      {"merge pen", 15, [](uint8_t d, uint8_t p) { return uint8_t(d | p); }},
      {"black", 1, [](uint8_t, uint8_t) { return uint8_t(0); }},
      {"white", 16, [](uint8_t, uint8_t) { return uint8_t(0xFF); }},
      {"nop", 11, [](uint8_t d, uint8_t) { return d; }},
      {"no such operation draws nothing", 0, [](uint8_t d, uint8_t) { return d; }},
      {"nor does one sign-extended from -1", -1, [](uint8_t d, uint8_t) { return d; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two dots of d at (5, 5) and (6, 5); the scan covers (5, 5) only.
    const Bytes scans = Figure(5, 1, WithRop2(c.rop2, BrushBlock(0, brush)), {}, {2, 5, 6, 5, 6, 2});
    const Rendered r = Render(Stream({{{80, Image(5, 5, {{d, d}})}, {5, scans}}}));
    ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
    EXPECT_EQ(Dot(r, 5, 5), (Pixel{c.f(d[0], p[0]), c.f(d[1], p[1]), c.f(d[2], p[2])}));
    EXPECT_EQ(Dot(r, 6, 5), d);
  }
  // XOR twice gives the sheet back; a hollow brush draws nothing at all.
  const Bytes xorScan = Figure(5, 1, WithRop2(7, BrushBlock(0, brush)), {}, {2, 5, 6, 5, 6, 2});
  const Bytes hollow = Figure(5, 1, WithRop2(16, BrushBlock(1, brush)), {}, {2, 5, 6, 5, 6, 2});
  const Rendered twice = Render(Stream({{{80, Image(5, 5, {{d}})}, {5, xorScan}, {5, xorScan}, {5, hollow}}}));
  ASSERT_TRUE(twice.result.check.ok) << twice.result.check.message;
  EXPECT_EQ(Dot(twice, 5, 5), d);
}

// Band 1 holds rows 0 to 47, band 2 rows 48 to 95, the sheet is 64 wide.
TEST(RendererFigures, FiguresNeverDrawOutsideTheirBand) {
  const Bytes red = PenBlock(0, 1, kRedRef);
  const Rendered r = Render(Stream({
      {
          {4, Figure(5, 1, red, {}, {2, 40, 60, 0, 4, 2})},            // rows 40 to 59
          {4, PenLine(PenBlock(0, 5, kGreenRef), {{10, 40}, {10, 60}})},  // 5 wide, down into band 2
          {4, Figure(4, 2, red, {{0, 50}, {20, 30}})},                  // a row of band 2
          {4, Figure(5, 1, red, {}, {2, 44, 46, 60, 400, 2})},          // past the sheet's right edge
          {4, Figure(152, 2, red, {{30, 0}, {46, 52}})},                // rows 46 to 51
      },
      {
          {4, PenLine(PenBlock(0, 1, kBlueRef), {{20, 0}, {20, 95}})},  // the whole sheet
      },
  }));
  ASSERT_TRUE(r.result.check.ok) << r.result.check.message;
  for (int y = 40; y < 60; ++y) {
    const Pixel expected = y < 48 ? kRed : kWhite;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Dot(r, x, y), expected) << x << ", " << y;
    for (int x = 8; x <= 12; ++x) EXPECT_EQ(Dot(r, x, y), y < 48 ? kGreen : kWhite) << x << ", " << y;
  }
  for (int x = 20; x < 30; ++x) EXPECT_EQ(Dot(r, x, 50), x == 20 ? kBlue : kWhite) << x;
  for (int x = 60; x < 64; ++x) EXPECT_EQ(Dot(r, x, 44), kRed) << x;
  for (int x = 64; x < 68; ++x) EXPECT_EQ(r.at(2 + x, 3 + 44), kWhite) << x << ": the right margin";
  EXPECT_EQ(Dot(r, 30, 46), kRed);
  EXPECT_EQ(Dot(r, 30, 47), kRed);
  EXPECT_EQ(Dot(r, 30, 48), kWhite);
  for (int y = 0; y < 96; ++y) EXPECT_EQ(Dot(r, 20, y), y >= 48 ? kBlue : kWhite) << y;
  EXPECT_EQ(r.result.stats.drawn, 6u);
}

}  // namespace
}  // namespace pelo::playback
