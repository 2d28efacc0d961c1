// Text records played back from hand-built streams: each layout's glyphs at
// places and in colours worked out by hand, the opaque background under
// them, grey values blended, and nothing drawn outside the record's band.
#include "playback/text_drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "spool/tests/stream_builder.h"

namespace pelo::playback {
namespace {

using dump::test_streams::PutU16;
using dump::test_streams::StreamBuilder;
using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 3>;  // blue, green, red

// A page (the paper) of 70 x 104 dots with margins left 2, top 3, right 4,
// bottom 5: a printable area of 64 x 96 from picture (2, 3), sheet (0, 0).
// Bands of 48 rows.
Bytes Header(uint16_t orientation, uint16_t pagesPerSheet) {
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
  PutU16(h, 112, 1);
  return h;
}

// One sheet of two bands (rows 0..48 and 48..96), each with the type-84
// payloads given for it.
Bytes Stream(uint16_t orientation, uint16_t pagesPerSheet, const std::vector<Bytes>& band0,
             const std::vector<Bytes>& band1 = {}) {
  StreamBuilder s;
  s.Raw(Header(orientation, pagesPerSheet));
  s.U16(2);
  uint16_t top = 0;
  for (const std::vector<Bytes>* records : {&band0, &band1}) {
    uint32_t length = 0;
    for (const Bytes& r : *records) length += 6 + static_cast<uint32_t>(r.size());
    s.Band(top, static_cast<uint16_t>(top + 48), 64, 48, length);
    for (const Bytes& r : *records) s.Record(84, r);
    top = static_cast<uint16_t>(top + 48);
  }
  return s.bytes();
}

// Little-endian fields; independent of the reader's helpers.
struct Payload {
  Bytes b;
  Payload& I16(int16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    return *this;
  }
  Payload& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Payload& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Payload& Raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

struct Rendered {
  RenderResult result;
  Raster sheet;
  // Sheet coordinates, not picture coordinates.
  Pixel at(int32_t x, int32_t y) const {
    const uint8_t* p = sheet.Row(3 + y) + 3 * static_cast<size_t>(2 + x);
    return {p[0], p[1], p[2]};
  }
};

Rendered Render(const Bytes& stream) {
  Rendered r;
  r.result = RenderSpool(stream, [&](const RenderedSheet& s) {
    r.sheet = s.picture;
    return true;
  });
  return r;
}

constexpr Pixel kWhite{0xFF, 0xFF, 0xFF};
constexpr Pixel kBlack{0x00, 0x00, 0x00};
constexpr Pixel kRed{0x00, 0x00, 0xFF}, kGreen{0x00, 0xFF, 0x00}, kBlue{0xFF, 0x00, 0x00};
constexpr Pixel kYellow{0x00, 0xFF, 0xFF};

struct Expected {
  int32_t x, y;
  Pixel colour;
  const char* why;
};

void ExpectPixels(const Rendered& r, const std::vector<Expected>& expected) {
  ASSERT_TRUE(r.result.check.ok) << r.result.check.offset << ": " << r.result.check.message;
  EXPECT_EQ(r.result.stats.drawn, 1u);
  EXPECT_TRUE(r.result.stats.skipped.empty());
  for (const Expected& e : expected) {
    const Pixel got = r.at(e.x, e.y);
    EXPECT_EQ(got, e.colour) << "(" << e.x << ", " << e.y << "): " << e.why << "; got " << int{got[0]} << ' '
                             << int{got[1]} << ' ' << int{got[2]};
  }
}

TEST(TextDrawing, BandRunDrawsItsGlyphsFromXByTheirAdvancesOverItsRectangle) {
  // Red text (0x000000FF) over a green rectangle (0x0000FF00) from (8, 19)
  // to (20, 23). Glyph 1, width 2, advance 3: top row 255 0, bottom row
  // 0 255. Glyph 2, width 1, at 10 + 3: top row 51, bottom row 255. Rows
  // are stored bottom first.
  const Bytes run = Payload{}
                        .I32(10).I32(20).I32(2).I32(2).U32(0x000000FF).U32(0x0000FF00).I16(2).I16(2)
                        .I16(8).I16(19).I16(20).I16(23)
                        .U32(2).I16(3).U32(2).Raw({0, 255, 0, 0, 255, 0, 0, 0})
                        .U32(1).I16(1).U32(2).Raw({255, 0, 0, 0, 51, 0, 0, 0})
                        .U32(0)
                        .b;
  ExpectPixels(Render(Stream(1, 1, {run})),
               {
                   {10, 20, kRed, "glyph 1, top left"},
                   {11, 20, kGreen, "glyph 1 has no ink here: the background shows"},
                   {10, 21, kGreen, "glyph 1, bottom left"},
                   {11, 21, kRed, "glyph 1, bottom right"},
                   {12, 20, kGreen, "between the glyphs"},
                   // 51 / 255 = 1 / 5 of red over green: green 255 x 4 / 5,
                   // red 255 / 5.
                   {13, 20, {0, 204, 51}, "glyph 2's grey value blends"},
                   {13, 21, kRed, "glyph 2, bottom"},
                   {8, 19, kGreen, "the rectangle's top left"},
                   {19, 22, kGreen, "the rectangle's bottom right"},
                   {7, 19, kWhite, "left of the rectangle"},
                   {20, 22, kWhite, "right of the rectangle (ends exclusive)"},
                   {8, 23, kWhite, "below the rectangle"},
                   {8, 18, kWhite, "above the rectangle"},
               });

  // Options 6 is not 2: no rectangle, the glyphs straight on the paper.
  Bytes plain = Payload{}
                    .I32(10).I32(20).I32(1).I32(1).U32(0x000000FF).U32(0x0000FF00).I16(2).I16(6)
                    .U32(1).I16(1).U32(1).Raw({255, 0, 0, 0})
                    .U32(0)
                    .b;
  ExpectPixels(Render(Stream(1, 1, {plain})), {{10, 20, kRed, "the glyph"}, {11, 20, kWhite, "no background"}});
}

TEST(TextDrawing, GlyphPieceLiesTurnedAtItsSheetPlaceOverItsCell) {
  // Blue text over a yellow cell; the piece at sheetX 30, column 10 is 3
  // wide (visibleRows) and 2 high (pieceColumns): top row (row 10)
  // 255 128 0, bottom row (row 11) 0 0 255. The cell words 36, 8, 28, 14
  // fill columns 28 to 36 and rows 8 to 14.
  const Bytes piece = Payload{}
                          .I32(30).I32(10).I32(1).I32(2).U32(0x00FF0000).U32(0x0000FFFF).I16(1).I16(2)
                          .I16(36).I16(8).I16(28).I16(14)
                          .I32(3).I16(3).I32(2)
                          .Raw({0, 0, 255, 0, 255, 128, 0, 0})
                          .b;
  ExpectPixels(Render(Stream(2, 1, {piece})),
               {
                   {30, 10, kBlue, "top left of the piece"},
                   // 128 / 255 of blue over yellow: blue 128, green and red
                   // 255 x 127 / 255.
                   {31, 10, {128, 127, 127}, "grey value over the cell"},
                   {32, 10, kYellow, "no ink: the cell shows"},
                   {32, 11, kBlue, "bottom right of the piece"},
                   {30, 11, kYellow, "no ink in the bottom row's first column"},
                   {33, 10, kYellow, "right of the piece, inside the cell"},
                   {28, 8, kYellow, "the cell's top left"},
                   {35, 13, kYellow, "the cell's bottom right"},
                   {36, 13, kWhite, "right of the cell"},
                   {27, 8, kWhite, "left of the cell"},
                   {28, 14, kWhite, "below the cell"},
                   {28, 7, kWhite, "above the cell"},
               });
}

TEST(TextDrawing, ScaledRunPlacesItsGlyphsWithoutBackground) {
  // Four pages per sheet, band 2 (rows 48 to 96), black text: glyph 1
  // 255 102 at (5, 50), advance 4; glyph 2 255 at (9, 50).
  const Bytes run = Payload{}
                        .I32(5).I32(50).I32(2).I32(1).U32(0x00000000)
                        .I32(2).I16(4).Raw({255, 102, 0, 0})
                        .I32(1).I16(1).Raw({255, 0, 0, 0})
                        .b;
  ExpectPixels(Render(Stream(1, 4, {}, {run})),
               {
                   {5, 50, kBlack, "glyph 1"},
                   {6, 50, {153, 153, 153}, "102 / 255 of black over white: 255 x 153 / 255"},
                   {7, 50, kWhite, "beyond glyph 1"},
                   {8, 50, kWhite, "the advance leaves a gap"},
                   {9, 50, kBlack, "glyph 2 at 5 + 4"},
                   {5, 49, kWhite, "above the run"},
                   {5, 51, kWhite, "below the run"},
               });
}

TEST(TextDrawing, NothingIsDrawnOutsideTheRecordsBand) {
  // A band run in band 1 (rows 0 to 48) whose 4 x 4 glyph of ink starts at
  // (62, 46) and whose rectangle covers rows 40 to 60: only rows 46, 47 and
  // columns 62, 63 of the glyph, rows 40 to 47 of the rectangle are drawn.
  const Bytes ink(16, 255);
  const Bytes run = Payload{}
                        .I32(62).I32(46).I32(1).I32(4).U32(0x000000FF).U32(0x0000FF00).I16(2).I16(2)
                        .I16(50).I16(40).I16(60).I16(60)
                        .U32(4).I16(4).U32(4).Raw(ink)
                        .U32(0)
                        .b;
  ExpectPixels(Render(Stream(1, 1, {run})), {
                                                {62, 46, kRed, "the glyph in its band"},
                                                {63, 47, kRed, "the glyph's last dot in its band"},
                                                {62, 48, kWhite, "the glyph below its band"},
                                                {64, 46, kWhite, "the glyph right of the sheet's width"},
                                                {50, 40, kGreen, "the rectangle in its band"},
                                                {50, 47, kGreen, "the rectangle's last row in its band"},
                                                {50, 48, kWhite, "the rectangle below its band"},
                                            });

  // A glyph piece in band 2 (rows 48 to 96) from row 46: rows 46 and 47 stay
  // white.
  const Bytes piece =
      Payload{}.I32(20).I32(46).I32(1).I32(4).U32(0x00FF0000).U32(0).I16(1).I16(0).I32(1).I16(1).I32(4).Raw(ink).b;
  ExpectPixels(Render(Stream(2, 1, {}, {piece})), {
                                                      {20, 46, kWhite, "above its band"},
                                                      {20, 47, kWhite, "above its band"},
                                                      {20, 48, kBlue, "in its band"},
                                                      {20, 49, kBlue, "in its band"},
                                                  });
}

// The renderer reads text in the header's layout: a payload the reader
// refuses is not drawn.
TEST(TextDrawing, DrawRecordRefusesTextItCannotRead) {
  Raster picture(70, 104);
  SheetFrame frame;
  frame.originX = 2, frame.originY = 3, frame.orientation = 1, frame.pagesPerSheet = 1;
  const dump::BandHeader band{0, 48, 64, 48};
  const Bytes good = Payload{}.I32(0).I32(0).I32(1).I32(1).U32(0).U32(0).I16(0).I16(0).U32(1).I16(1).U32(1)
                         .Raw({255, 0, 0, 0}).U32(0).b;
  EXPECT_TRUE(DrawRecord(picture, frame, band, 84, good));
  EXPECT_EQ(picture.Row(3)[6], 0) << "the glyph is drawn";
  const Bytes cut(good.begin(), good.end() - 1);
  EXPECT_FALSE(DrawRecord(picture, frame, band, 84, cut));
  frame.pagesPerSheet = 4;
  EXPECT_FALSE(DrawRecord(picture, frame, band, 84, good)) << "not a scaled run";
}

}  // namespace
}  // namespace pelo::playback
