// Line and area records (types 4 and 5) against payloads assembled by hand:
// each style and attribute form, the type-5 form found from the scans and
// the header, break markers, and every malformed case at its offset.
#include "spool/figure_decoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"

namespace pelo::dump {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends little-endian values; independent of the reader's helpers.
struct Payload {
  Bytes b;
  // Returns *this so that calls chain. A closing .b names a member of the temporary Payload, and
  // the caller copies it out before the full expression ends.
  Payload& U16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Payload& I32(int32_t v) {
    // Shifting an unsigned copy gives the two's complement bytes low first: -3 becomes FD FF FF
    // FF.
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  Payload& Raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Payload& Words(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) U16(w);
    return *this;
  }
  Payload& Points(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    for (auto [x, y] : points) I32(x).I32(y);
    return *this;
  }
};

// Three 32-bit fields make 12 bytes; behind the 4 bytes of style and item count they put the body
// of the pen form at 16.
Bytes Pen(uint32_t style, int32_t width, uint32_t colour) {
  Payload p;
  p.I32(static_cast<int32_t>(style)).I32(width).I32(static_cast<int32_t>(colour));
  return p.b;
}

// 270 bytes: style at 2, foreground at 4, hatch at 8, background at 10.
Bytes Brush(int16_t style, uint32_t fore, uint16_t hatch = 0, uint32_t back = 0) {
  // Bytes not set below stay zero. The zero tail matters to the scan tests, where a body read four
  // bytes too early starts inside the brush.
  Bytes b(270, 0);
  test_streams::PutU16(b, 2, static_cast<uint16_t>(style));
  test_streams::PutU32(b, 4, fore);
  test_streams::PutU16(b, 8, hatch);
  test_streams::PutU32(b, 10, back);
  return b;
}

// Pages per sheet come from the stream's header, not from the payload, so the decoder needs them
// handed in. No case here varies the other two members.
RecordContext PagesPerSheet(uint16_t n) { return {n, 1, 1}; }

struct Decoded {
  std::optional<PayloadProblem> problem;
  std::string text;
};

// Hands back the text even when there is a problem, so a failing assertion can print what was
// listed up to that point.
Decoded Decode(uint16_t type, const Bytes& payload, uint16_t pagesPerSheet) {
  std::ostringstream out;
  auto problem = DecodeFigure(type, payload, out, "  ", PagesPerSheet(pagesPerSheet));
  return {problem, out.str()};
}

TEST(FigureDecoder, ListsEachStyleAndForm) {
  struct Case {
    const char* name;
    uint16_t type;
    uint16_t pagesPerSheet;
    Bytes payload;
    size_t length;  // worked out by hand from the layout
    std::string listing;
  };
  // The lengths follow from the layout: style and count take 4 bytes, then comes a pen of 12, or a
  // brush of 270 with 4 more in front when a rop2 is recorded, giving bodies at 16, 274 or 278. A
  // scan takes 4 + xCount words: xCount, top, bottom, the x values and xCount again. The two scans
  // with xCount 4 and 2 are thus 8 + 6 = 14 words, or 28 bytes after 278. The turned scan list has
  // top 30 above bottom 20, so the decoder must accept that order too.
  const std::vector<Case> cases = {
      {"polyline with a break marker between two runs", 4, 1,
       Payload{}
           .U16(18).U16(6)
           .Raw(Pen(0, 3, 0x000000FF))
           .Points({{100, 100}, {500, 100}, {-3, 3}, {3, -3}, {600, 100}, {600, 200}})
           .b,
       16 + 6 * 8,
       "  figure: style 18 (polyline), 6 points, pen form (body at 16)\n"
       "  pen: style 0 (solid), width 3, colour 0x000000FF\n"
       "  points 1-2: (100, 100) to (500, 100)\n"
       "  points 3-4: break marker\n"
       "  points 5-6: (600, 100) to (600, 200)\n"},
      {"scanline with a hatched brush", 5, 1,
       Payload{}.U16(4).U16(3).Raw(Brush(2, 0x00FF0000, 1)).Points({{7, 850}, {10, 20}, {30, 40}}).b,
       274 + 3 * 8,
       "  figure: style 4 (scanline), 3 points, brush form (body at 274)\n"
       "  brush: style 2, foreColor 0x00FF0000, hatch 1\n"
       "  point 1: (7, 850), the row\n"
       "  span 1: 10 to 20\n"
       "  span 2: 30 to 40\n"},
      // Column 1200 (0x4B0), rows 5 to 800 (0x320), a null pen.
      {"turned scanline, byte for byte", 4, 2,
       {0x98, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xB0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x20, 0x03, 0x00, 0x00},
       32,
       "  figure: style 152 (turned scanline), 2 points, pen form (body at 16)\n"
       "  pen: style 5 (null), width 0, colour 0x00000000\n"
       "  point 1: (1200, 0), the column\n"
       "  span 1: 5 to 800\n"},
      {"scan list with a pattern brush and its raster operation", 5, 1,
       Payload{}
           .U16(5).U16(2)
           .I32(7)
           .Raw(Brush(3, 0x00112233, 0, 0x00445566))
           .Words({4, 10, 20, 5, 9, 12, 30, 4})
           .Words({2, 20, 25, 1, 2, 2})
           .b,
       278 + 14 * 2,
       "  figure: style 5 (scan list), 2 scans, brush form with raster operation (body at 278)\n"
       "  rop2: 7 (xor pen)\n"
       "  brush: style 3, foreColor 0x00112233, backColor 0x00445566\n"
       "  scan 1: top 10, bottom 20, xCount 4: 5 to 9, 12 to 30\n"
       "  scan 2: top 20, bottom 25, xCount 2: 1 to 2\n"},
      {"turned scan list without a brush block's content", 5, 4,
       Payload{}.U16(153).U16(1).Raw(Bytes(270, 0)).Words({2, 30, 20, 5, 9, 2}).b,
       274 + 6 * 2,
       "  figure: style 153 (turned scan list), 1 scan, brush form (body at 274)\n"
       "  brush: none\n"
       "  scan 1: top 30, bottom 20, xCount 2: 5 to 9\n"},
      {"scan list of no scans in pen form", 4, 1, Payload{}.U16(5).U16(0).Raw(Pen(0, 1, 0x00ABCDEF)).b, 16,
       "  figure: style 5 (scan list), 0 scans, pen form (body at 16)\n"
       "  pen: style 0 (solid), width 1, colour 0x00ABCDEF\n"},
      {"scanline of no points, and a pen style of no name", 4, 1, Payload{}.U16(4).U16(0).Raw(Pen(9, -2, 0)).b,
       16,
       "  figure: style 4 (scanline), 0 points, pen form (body at 16)\n"
       "  pen: style 9 (unknown), width -2, colour 0x00000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the test data itself: a word left out of a chained payload shows up here and not as a
    // puzzling decoder failure. EXPECT lets the decoding below run all the same.
    EXPECT_EQ(c.payload.size(), c.length);
    const Decoded d = Decode(c.type, c.payload, c.pagesPerSheet);
    ASSERT_FALSE(d.problem) << d.problem->offset << ": " << d.problem->message;
    EXPECT_EQ(d.text, c.listing);
  }
}

TEST(FigureDecoder, ReadsValuesAtTheirOffsets) {
  // The second x pair starts at 40, below the end of the first at 65535, and must still be
  // accepted: pairs need not ascend. The 65535 also shows that x values are unsigned, as a signed
  // 16-bit read would give -1.
  const Bytes payload = Payload{}
                            .U16(5).U16(1)
                            .I32(-2)  // a rop2 sign-extended from 16 bits
                            .Raw(Brush(0, 0x00010203))
                            .Words({4, 700, 799, 1, 65535, 40, 41, 4})
                            .b;
  Figure f;
  ASSERT_FALSE(ReadFigure(5, payload, PagesPerSheet(1), f));
  EXPECT_EQ(f.form, FigureForm::kBrushWithRop);
  EXPECT_EQ(f.rop2, -2);
  EXPECT_EQ(f.bodyOffset, 278u);
  // The brush is a view into the payload, not a copy: style, count and rop2 take 8 bytes, so it
  // begins at payload + 8. The payload has to outlive the figure for that reason.
  EXPECT_EQ(f.brush.data(), payload.data() + 8);
  EXPECT_EQ(f.brush.size(), 270u);
  ASSERT_EQ(f.scans.size(), 1u);
  EXPECT_EQ(f.scans[0].top, 700);
  EXPECT_EQ(f.scans[0].bottom, 799);
  EXPECT_EQ(f.scans[0].x, (std::vector<uint16_t>{1, 65535, 40, 41}));

  // Neither -70000 nor 2147483647 fits in 16 bits, so a reader that narrowed coordinates would
  // fail here.
  const Bytes polyline = Payload{}.U16(18).U16(2).Raw(Pen(0, 1, 0)).Points({{-70000, 5}, {2147483647, -1}}).b;
  // Fills the same f a second time; the empty scans expected below mean the scan of the first
  // record must not linger.
  ASSERT_FALSE(ReadFigure(4, polyline, PagesPerSheet(1), f));
  EXPECT_EQ(f.pen.data(), polyline.data() + 4);
  EXPECT_EQ(f.points, (std::vector<FigurePoint>{{-70000, 5}, {2147483647, -1}}));
  EXPECT_TRUE(f.scans.empty());
}

// A type-5 scan record does not say whether its rop2 is there; the scans
// that add up exactly to the length decide, the header's pages per sheet
// only choosing the form tried first.
TEST(FigureDecoder, BrushFormOfScansFollowsTheirLength) {
  // One scan of 12 bytes makes withRop 290 bytes and without 286. Each fails in the other form.
  // Reading withRop from 274 takes the brush's last four zero bytes as xCount 0 and top 0, then 2
  // as bottom and 30 as the trailing xCount, which differs from 0. Reading without from 278 finds
  // 20 as its xCount, which needs 48 bytes where 8 remain. So a wrong first try is rejected and
  // the other form is found.
  const Bytes scan = Payload{}.Words({2, 30, 20, 5, 9, 2}).b;
  const Bytes withRop = Payload{}.U16(5).U16(1).I32(13).Raw(Brush(0, 0x00FF0000)).Raw(scan).b;
  const Bytes without = Payload{}.U16(5).U16(1).Raw(Brush(0, 0x00FF0000)).Raw(scan).b;
  struct Case {
    const char* name;
    uint16_t pagesPerSheet;
    // Refers to one of the two payloads above, which outlive the table.
    const Bytes& payload;
    FigureForm form;
    int32_t rop2;
  };
  const Case cases[] = {
      {"one page per sheet, rop2 present", 1, withRop, FigureForm::kBrushWithRop, 13},
      {"one page per sheet, no rop2", 1, without, FigureForm::kBrush, 0},
      {"four pages per sheet, no rop2", 4, without, FigureForm::kBrush, 0},
      {"four pages per sheet, rop2 present", 4, withRop, FigureForm::kBrushWithRop, 13},
      {"header without pages per sheet", 0, withRop, FigureForm::kBrushWithRop, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Figure f;
    const auto problem = ReadFigure(5, c.payload, PagesPerSheet(c.pagesPerSheet), f);
    ASSERT_FALSE(problem) << problem->offset << ": " << problem->message;
    EXPECT_EQ(f.form, c.form);
    EXPECT_EQ(f.rop2, c.rop2);
    ASSERT_EQ(f.scans.size(), 1u);
    EXPECT_EQ(f.scans[0].top, 30);
    EXPECT_EQ(f.scans[0].x, (std::vector<uint16_t>{5, 9}));
    EXPECT_EQ(f.brush[4], 0x00) << "foreground 0x00FF0000 read from the brush's place in this form";
    // The colour is stored as 00 00 FF 00 from brush byte 4, so FF sits at 6. Taken from the other
    // form's place, four bytes off, byte 6 would be the zero low byte of the style or of the
    // background.
    EXPECT_EQ(f.brush[6], 0xFF);
  }
}

TEST(FigureDecoder, MalformedPayloadsNameTheirOffset) {
  struct Case {
    const char* name;
    uint16_t type;
    uint16_t pagesPerSheet;
    Bytes payload;
    // Counted from the start of the payload; DumpSpool adds the record's place in the file.
    size_t offset;
    std::string message;
  };
  const Bytes pen = Pen(0, 1, 0);
  const Bytes brush = Brush(0, 0);
  // A payload that ends inside a fixed part is reported at its end: 3, 10 or 200. A bad field is
  // reported where it stands: itemCount at 2, a scan's first xCount at 16, its trailing one at 16
  // + 5 words = 26. Surplus bytes are reported where they begin. When both brush forms fail, the
  // form expected from the pages per sheet supplies the offset and message, so the same bytes give
  // 278 for one page and 282 for four.
  const std::vector<Case> cases = {
      {"shorter than style and count", 4, 1, {0x12, 0x00, 0x02}, 3,
       "figure payload of 3 bytes ends before its style and item count (4 bytes)"},
      {"unknown style", 4, 1, Payload{}.U16(6).U16(0).Raw(pen).b, 0,
       "unknown figure style 6 (records hold 18, 4, 152, 5 or 153)"},
      {"pen cut short", 4, 1, Payload{}.U16(18).U16(0).Raw(Bytes(6, 0)).b, 10,
       "pen-form figure of 10 bytes ends inside its 12-byte pen, before the body at 16"},
      {"polyline with a brush", 5, 1, Payload{}.U16(18).U16(0).Raw(brush).b, 0,
       "a polyline (style 18) is recorded with the pen (type 4), never with a brush"},
      {"itemCount beyond the points", 4, 1, Payload{}.U16(18).U16(4).Raw(pen).Points({{1, 2}, {3, 4}}).b, 2,
       "itemCount 4 needs 32 body bytes from offset 16, but the record holds 16"},
      {"bytes after the points", 4, 1, Payload{}.U16(4).U16(1).Raw(pen).Points({{0, 9}}).Raw({1, 2, 3}).b, 24,
       "3 bytes follow the 1 point"},
      {"odd polyline", 4, 1, Payload{}.U16(18).U16(3).Raw(pen).Points({{1, 2}, {3, 4}, {5, 6}}).b, 2,
       "polyline itemCount 3 is odd; its points are segment ends, two per segment"},
      {"brush cut short", 5, 1, Payload{}.U16(4).U16(0).Raw(Bytes(196, 0)).b, 200,
       "brush-form figure of 200 bytes ends inside its 270-byte brush, before the body at 274"},
      {"odd xCount", 4, 1, Payload{}.U16(5).U16(1).Raw(pen).Words({3, 0, 1, 1, 2, 3, 3}).b, 16,
       "scan 1 of 1 has xCount 3, an odd number; x values come in (start, end) pairs"},
      {"trailing xCount differs", 4, 1, Payload{}.U16(5).U16(1).Raw(pen).Words({2, 0, 1, 5, 9, 4}).b, 26,
       "scan 1 of 1 ends with xCount 4, but starts with 2"},
      {"fewer scans than itemCount", 4, 1, Payload{}.U16(5).U16(2).Raw(pen).Words({0, 0, 1, 0}).b, 24,
       "only 0 bytes remain for scan 2 of 2; a scan takes at least 8"},
      {"scan cut inside its first words", 4, 1, Payload{}.U16(153).U16(1).Raw(pen).Words({0, 5, 4}).b, 16,
       "only 6 bytes remain for scan 1 of 1; a scan takes at least 8"},
      {"xCount beyond the record", 4, 1, Payload{}.U16(5).U16(1).Raw(pen).Words({8, 0, 1, 5, 9, 8}).b, 16,
       "scan 1 of 1 with xCount 8 needs 24 bytes, but only 12 remain in the record"},
      {"bytes after the scans", 4, 1, Payload{}.U16(5).U16(1).Raw(pen).Words({0, 0, 1, 0, 7}).b, 24,
       "2 bytes follow the last of 1 scan"},
      // At 274 the brush's last zero words read as an empty scan and leave
      // the real one over; at 278 its xCount is odd.
      {"scans fit neither brush form, one page per sheet", 5, 1,
       Payload{}.U16(5).U16(1).I32(13).Raw(brush).Words({3, 0, 1, 1, 2, 3, 3}).b, 278,
       "the scans fit neither brush form; with the body at 278 (brush form with raster operation, expected for "
       "one page per sheet): scan 1 of 1 has xCount 3, an odd number; x values come in (start, end) pairs"},
      {"scans fit neither brush form, four pages per sheet", 5, 4,
       Payload{}.U16(5).U16(1).I32(13).Raw(brush).Words({3, 0, 1, 1, 2, 3, 3}).b, 282,
       "the scans fit neither brush form; with the body at 274 (brush form, expected for several pages per "
       "sheet): 10 bytes follow the last of 1 scan"},
      {"scan record shorter than either brush form", 5, 4, Payload{}.U16(153).U16(0).Raw(Bytes(100, 0)).b, 104,
       "the scans fit neither brush form; with the body at 274 (brush form, expected for several pages per "
       "sheet): the payload of 104 bytes ends before the body at 274"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.type, c.payload, c.pagesPerSheet);
    // Must be an ASSERT: the lines below dereference the optional, which is undefined when no
    // problem came back.
    ASSERT_TRUE(d.problem) << d.text;
    EXPECT_EQ(d.problem->offset, c.offset);
    EXPECT_EQ(d.problem->message, c.message);
    // Equality is allowed, since a payload that ends too soon is reported at its own size. A
    // larger offset would point outside the record.
    EXPECT_LE(d.problem->offset, c.payload.size());
  }
}

// The reader hands the header's pages per sheet to the decoder and reports
// its problems at their place in the file.
TEST(FigureDecoder, ListedAndCheckedThroughDumpSpool) {
  using test_streams::SampleHeader;
  using test_streams::StreamBuilder;
  // SampleHeader says four pages per sheet. Record 1 @128: 6 + 32 bytes;
  // record 2 @166: 6 + 274 + 12 bytes; the stream ends at 458.
  const Bytes polyline = Payload{}.U16(18).U16(2).Raw(Pen(0, 1, 0)).Points({{0, 0}, {10, 5}}).b;
  // 4 bytes of style and count, 270 of empty brush and 12 of one scan make 286. Not const, because
  // a word of it is changed further down for the failing stream.
  Bytes scans = Payload{}.U16(5).U16(1).Raw(Bytes(270, 0)).Words({2, 0, 3, 1, 4, 2}).b;
  // Builds the stream anew around a given second record. The band's last argument is the byte
  // count of both records with their 6-byte headers, 38 + 292 = 330, which leads from 128 to the
  // end at 458. A second payload of another length would no longer agree with that sum.
  auto stream = [&](const Bytes& second) {
    StreamBuilder b;
    b.Raw(SampleHeader(1)).U16(1).Band(0, 64, 2400, 64, 6 + 32 + 6 + 286);
    b.Record(4, polyline).Record(5, second);
    return b.bytes();
  };
  std::ostringstream out;
  const DumpResult r = DumpSpool(stream(scans), out);
  ASSERT_TRUE(r.ok) << r.offset << ": " << r.message;
  EXPECT_NE(out.str().find("    record 1 @128: type 4, figure (pen), length 32\n"
                           "      figure: style 18 (polyline), 2 points, pen form (body at 16)\n"
                           "      pen: style 0 (solid), width 1, colour 0x00000000\n"
                           "      points 1-2: (0, 0) to (10, 5)\n"
                           "    record 2 @166: type 5, figure (brush), length 286\n"
                           "      figure: style 5 (scan list), 1 scan, brush form (body at 274)\n"
                           "      brush: none\n"
                           "      scan 1: top 0, bottom 3, xCount 2: 1 to 4\n"
                           "end of stream @458: 1 sheet, 1 band, 2 records\n"),
            std::string::npos)
      << out.str();

  // The scan starts at 274 and its sixth word is at 274 + 10 = 284. The payload keeps its length,
  // so the stream's framing still holds and the decoder has to find the mismatch. The form with
  // the body at 278 fails as well: it starts with xCount 3, which is odd and needs 14 bytes where
  // 8 remain.
  test_streams::PutU16(scans, 284, 3);  // the trailing xCount
  // The decoder's checks must not depend on how much is listed, so both modes have to give the
  // same offset and message.
  for (bool summary : {false, true}) {
    SCOPED_TRACE(summary);
    DumpOptions options;
    options.summary = summary;
    std::ostringstream text;
    const DumpResult bad = DumpSpool(stream(scans), text, options);
    ASSERT_FALSE(bad.ok);
    // Start of record 2, its 6-byte header, then the offset inside the payload: 456 in the file.
    EXPECT_EQ(bad.offset, 166u + 6u + 284u);
    EXPECT_EQ(bad.message,
              "record 2 (type 5, figure (brush)) in band 1 of 1 on sheet 1: the scans fit neither brush form; with "
              "the body at 274 (brush form, expected for several pages per sheet): scan 1 of 1 ends with xCount 3, "
              "but starts with 2");
  }
}

}  // namespace
}  // namespace pelo::dump
