// Text records (type 84) against payloads assembled by hand: the layout the
// header chooses, each layout byte for byte, glyph places and images, the
// text art, and every malformed case at its offset.
#include "spool/text_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"

namespace pelo::dump {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends little-endian values; independent of the reader's helpers.
struct Payload {
  // Public so that a chain of calls can end in .b and hand over the bytes.
  Bytes b;
  Payload& U16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // The cast keeps the bit pattern, so a negative value is stored in two's complement: -3 becomes
  // FD FF.
  Payload& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  Payload& U32(uint32_t v) {
    // Lowest byte first: 0x00112233 is stored as 33 22 11 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Payload& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Payload& Raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Payload& Zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// The first two values, pages per sheet and orientation, choose the layout. These three contexts
// reach one layout each: band run, glyph piece and scaled run.
constexpr RecordContext kPortrait{1, 1, 1};
constexpr RecordContext kLandscape{1, 2, 1};
constexpr RecordContext kFourUp{4, 2, 1};

// The 28 bytes a band run and a glyph piece start with.
Payload Head(int32_t x, int32_t top, int32_t count, int32_t rows, uint32_t text, uint32_t back, int16_t bkMode,
             int16_t options) {
  // Six 4-byte fields and two 2-byte fields make the 28 bytes. The parameters carry the band run's
  // names; in a glyph piece the same places hold sheetX, column, count and pieceColumns. Returning
  // a Payload lets the caller append the rest of the record.
  Payload p;
  p.I32(x).I32(top).I32(count).I32(rows).U32(text).U32(back).I16(bkMode).I16(options);
  return p;
}

// What one DecodeText call gave back. An empty problem means that the payload was read completely;
// the text may hold lines even when there is a problem.
struct Decoded {
  std::optional<PayloadProblem> problem;
  std::string text;
};

// Passes an indent of two spaces, which is why the expected listings start with two. Text art is
// off unless a test asks for it.
Decoded Decode(const Bytes& payload, const RecordContext& context, bool art = false) {
  std::ostringstream out;
  auto problem = DecodeText(payload, out, "  ", context, {art});
  return {problem, out.str()};
}

TEST(TextDecoder, TheHeaderChoosesTheLayout) {
  struct Case {
    uint16_t pagesPerSheet;
    uint16_t orientation;
    TextLayout layout;
  };
  // With 2, 4 or 6 pages per sheet the orientation does not matter. Other counts, including 0, 3
  // and 9, are treated like one page: orientation 1 gives a band run and another value, even 0 or
  // 7, a glyph piece.
  const Case cases[] = {
      {1, 1, TextLayout::kBandRun},    {1, 2, TextLayout::kGlyphPiece}, {2, 1, TextLayout::kScaledRun},
      {2, 2, TextLayout::kScaledRun},  {4, 1, TextLayout::kScaledRun},  {4, 2, TextLayout::kScaledRun},
      {6, 1, TextLayout::kScaledRun},  {6, 2, TextLayout::kScaledRun},  {0, 1, TextLayout::kBandRun},
      {3, 1, TextLayout::kBandRun},    {9, 2, TextLayout::kGlyphPiece}, {1, 0, TextLayout::kGlyphPiece},
      {1, 7, TextLayout::kGlyphPiece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pagesPerSheet << " pages per sheet, orientation " << c.orientation);
    EXPECT_EQ(TextLayoutOf({c.pagesPerSheet, c.orientation, 1}), c.layout);
  }
}

// Compares the complete listing of sound payloads in the three layouts.
TEST(TextDecoder, ListsEachLayout) {
  struct Case {
    const char* name;
    RecordContext context;
    Bytes payload;
    size_t length;  // worked out by hand from the layout
    std::string listing;
  };
  // The stride is the width rounded up to a multiple of 4: 1 and 3 give 4, 5 gives 8, 0 gives 0.
  // Left edges add up the advances, so in the scaled run 10 - 3 = 7 and 7 + 5 = 12. A glyph piece
  // lies turned: its 3 visible rows cover sheet columns 1000 to 1003 and its 2 piece columns cover
  // rows 40 to 42.
  const std::vector<Case> cases = {
      // x -2, top 7, one glyph of width 1 and rows 1, text 0x00112233,
      // background 0x00445566, bkMode 2, options 2, rectangle (-5, 6) to
      // (20, 9); 28 + 8 + 10 + 4 + 4.
      {"band run with its opaque rectangle, byte for byte", kPortrait,
       {0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x33, 0x22, 0x11, 0x00, 0x66, 0x55, 0x44, 0x00, 0x02, 0x00, 0x02, 0x00, 0xFB, 0xFF, 0x06, 0x00,
        0x14, 0x00, 0x09, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       54,
       "  text: band run (one page per sheet, portrait), 1 glyph from x -2, top 7, rows 1\n"
       "  colours: text 0x00112233, background 0x00445566, bkMode 2, options 2\n"
       "  opaque rectangle: left -5, top 6, right 20, bottom 9\n"
       "  glyph 1 at 36: width 1, advance 1, rows 1, stride 4; left edge -2\n"},
      // Options 6 is not 2: no rectangle. Glyphs of width 3 (stride 4) and
      // 5 (stride 8), 2 rows each: 28 + (10 + 8) + (10 + 16) + 4.
      {"band run of two glyphs without rectangle", kPortrait,
       Head(100, 40, 2, 2, 0x000000FF, 0x00FFFFFF, 1, 6)
           .U32(3).U16(4).U32(2).Raw({0, 255, 0, 0, 255, 128, 255, 0})
           .U32(5).U16(6).U32(2).Zeros(16)
           .Zeros(4)
           .b,
       76,
       "  text: band run (one page per sheet, portrait), 2 glyphs from x 100, top 40, rows 2\n"
       "  colours: text 0x000000FF, background 0x00FFFFFF, bkMode 1, options 6\n"
       "  glyph 1 at 28: width 3, advance 4, rows 2, stride 4; left edge 100\n"
       "  glyph 2 at 46: width 5, advance 6, rows 2, stride 8; left edge 104\n"},
      {"band run of no glyphs", kPortrait, Head(0, 0, 0, 0, 0, 0, 0, 0).Zeros(4).b, 32,
       "  text: band run (one page per sheet, portrait), 0 glyphs from x 0, top 0, rows 0\n"
       "  colours: text 0x00000000, background 0x00000000, bkMode 0, options 0\n"},
      // sheetX 1000, column 40, 2 piece columns of 3 visible rows (stride 4):
      // 38 + 2 x 4.
      {"glyph piece without cell", kLandscape,
       Head(1000, 40, 1, 2, 0x00ABCDEF, 0x00010203, 1, 0).I32(3).I16(3).I32(2).Raw({1, 2, 3, 0, 4, 5, 6, 0}).b, 46,
       "  text: glyph piece (one page per sheet, landscape), sheetX 1000, column 40, count 1, pieceColumns 2\n"
       "  colours: text 0x00ABCDEF, background 0x00010203, bkMode 1, options 0\n"
       "  visibleRows: 3 (again 3), advance 2\n"
       "  piece at 38: 3 x 2 pixels, stride 4; sheet columns 1000 to 1003, rows 40 to 42\n"},
      // sheetX 1000 (0x3E8), column 40, 1 piece column of 5 visible rows
      // (stride 8), options 2, cell 1100 (0x44C), 30, 1080 (0x438), 52,
      // advance 9: 46 + 8.
      {"glyph piece with its opaque cell, byte for byte", kLandscape,
       {0xE8, 0x03, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x02, 0x00, 0x4C, 0x04, 0x1E, 0x00,
        0x38, 0x04, 0x34, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00},
       54,
       "  text: glyph piece (one page per sheet, landscape), sheetX 1000, column 40, count 1, pieceColumns 1\n"
       "  colours: text 0x00000000, background 0x00FFFFFF, bkMode 2, options 2\n"
       "  opaque cell: 1100, 30, 1080, 52 (sheet columns 1080 to 1100, rows 30 to 52)\n"
       "  visibleRows: 5 (again 5), advance 9\n"
       "  piece at 46: 5 x 1 pixels, stride 8; sheet columns 1000 to 1005, rows 40 to 41\n"},
      // Glyphs of width 2 (stride 4), 0 and 1 (stride 4), one row:
      // 20 + (6 + 4) + 6 + (6 + 4). A negative advance moves the next glyph
      // left.
      {"scaled run", kFourUp,
       Payload{}.I32(10).I32(20).I32(3).I32(1).U32(0x00334455)
           .I32(2).I16(-3).Raw({255, 255, 0, 0})
           .I32(0).I16(5)
           .I32(1).I16(1).Raw({9, 0, 0, 0})
           .b,
       46,
       "  text: scaled run (several pages per sheet), 3 glyphs from x 10, top 20, rows 1\n"
       "  colour: text 0x00334455\n"
       "  glyph 1 at 20: width 2, advance -3, rows 1, stride 4; left edge 10\n"
       "  glyph 2 at 30: width 0, advance 5, rows 1, stride 0; left edge 7\n"
       "  glyph 3 at 36: width 1, advance 1, rows 1, stride 4; left edge 12\n"},
      // One turned piece as the rotating recorders write it: count 1,
      // advance = width, 26 + rows x stride.
      {"scaled run of one turned piece", RecordContext{2, 1, 1},
       Payload{}.I32(300).I32(0).I32(1).I32(2).U32(0).I32(6).I16(6).Zeros(16).b, 42,
       "  text: scaled run (several pages per sheet), 1 glyph from x 300, top 0, rows 2\n"
       "  colour: text 0x00000000\n"
       "  glyph 1 at 20: width 6, advance 6, rows 2, stride 8; left edge 300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the test data itself. A slip in the hand-made bytes shows here as a wrong length and
    // not as a puzzling decoder problem.
    EXPECT_EQ(c.payload.size(), c.length);
    const Decoded d = Decode(c.payload, c.context);
    // Fatal, because the listing of a refused payload would be partial. The message reads through
    // d.problem, which is fine since it is evaluated only when a problem exists.
    ASSERT_FALSE(d.problem) << d.problem->offset << ": " << d.problem->message;
    EXPECT_EQ(d.text, c.listing);
  }
}

// Checks ReadText directly, without the listing: positions, pixel access and the background area.
TEST(TextDecoder, ReadsGlyphPlacesAndImagesFromThePayload) {
  // Glyph 1: width 3, two rows, stored bottom row first: bottom 0 255 0,
  // top 255 128 255. Glyph 2: width 2, advance 65535 (unsigned).
  const Bytes run = Head(-7, 40, 2, 2, 0, 0, 0, 2)
                        .I16(-1).I16(2).I16(300).I16(-4)
                        .U32(3).U16(4).U32(2).Raw({0, 255, 0, 0, 255, 128, 255, 0})
                        .U32(2).U16(65535).U32(2).Raw({1, 2, 0, 0, 3, 4, 0, 0})
                        .Zeros(4)
                        .b;
  // The same record is reused for the three reads below, so ReadText has to replace what an
  // earlier one left. The second read, for instance, must end with 1 glyph and not 3.
  TextRecord t;
  ASSERT_FALSE(ReadText(run, kPortrait, t));
  EXPECT_EQ(t.layout, TextLayout::kBandRun);
  // 28 bytes plus the 8 of the rectangle, which is present because options is 2.
  EXPECT_EQ(t.headerSize, 36u);
  ASSERT_EQ(t.glyphs.size(), 2u);
  EXPECT_EQ(t.glyphs[0].left, -7);
  // The first glyph's left edge plus its advance: -7 + 4 = -3.
  EXPECT_EQ(t.glyphs[1].left, -3);
  // The advance of a band run is unsigned. Read as a signed 16-bit value it would be -1.
  EXPECT_EQ(t.glyphs[1].advance, 65535);
  EXPECT_EQ(t.glyphs[0].top, 40);
  // The image is a view into the payload and not a copy, so run must outlive t. It starts after
  // the header and the 10-byte glyph entry, 36 + 10 = 46; the second follows 8 image bytes and
  // another entry later, 46 + 8 + 10 = 64.
  EXPECT_EQ(t.glyphs[0].image.data(), run.data() + 46);
  EXPECT_EQ(t.glyphs[1].image.data(), run.data() + 64);
  // At takes the column and then the row counted from the top, while the rows are stored from the
  // bottom up. With 2 rows, row 0 is therefore found one stride of 4 bytes into the image.
  EXPECT_EQ(t.glyphs[0].At(0, 0), 255) << "the top row is the second stored";
  EXPECT_EQ(t.glyphs[0].At(1, 0), 128);
  EXPECT_EQ(t.glyphs[0].At(1, 1), 255);
  EXPECT_EQ(t.glyphs[0].At(2, 1), 0);
  EXPECT_EQ(t.glyphs[1].At(0, 0), 3);
  // The corners are not put in order: bottom -4 stays below top 2 in value, as stored.
  EXPECT_EQ(t.Background(), (TextArea{-1, 2, 300, -4})) << "left, top, right, bottom as stored";

  // A glyph piece's cell gives the right x edge first, the left third.
  const Bytes piece = Head(1000, 40, 1, 1, 0, 0, 0, 2).I16(1100).I16(30).I16(1080).I16(52)
                          .I32(5).I16(5).I32(9).Zeros(8).b;
  ASSERT_FALSE(ReadText(piece, kLandscape, t));
  // Stored as 1100, 30, 1080, 52. The first and third values change places so that left is the
  // smaller one.
  EXPECT_EQ(t.Background(), (TextArea{1080, 30, 1100, 52}));
  ASSERT_EQ(t.glyphs.size(), 1u);
  EXPECT_EQ(t.glyphs[0].left, 1000);
  EXPECT_EQ(t.glyphs[0].top, 40);
  // Visible rows become the glyph's width and piece columns its rows, so the same pixel access
  // works for a turned piece.
  EXPECT_EQ(t.glyphs[0].width, 5u);
  EXPECT_EQ(t.glyphs[0].rows, 1u);
  // The piece header is 38 bytes, or 46 with the 8-byte cell, and the image follows it directly.
  EXPECT_EQ(t.glyphs[0].image.data(), piece.data() + 46);

  // Options 6 contains the bit of 2, so this also shows that the value is compared as a whole. A
  // bit test would expect 8 more header bytes and a rectangle.
  const Bytes noOpaque = Head(0, 0, 1, 0, 0, 0, 2, 6).U32(0).U16(0).U32(0).Zeros(4).b;
  ASSERT_FALSE(ReadText(noOpaque, kPortrait, t));
  EXPECT_FALSE(t.Background()) << "bkMode 2 alone fills nothing";
}

TEST(TextDecoder, GlyphImagesAsTextArt) {
  // Width 5, two rows; stored bottom first: 0 40 128 200 255, then the top
  // row 255 0 0 0 86.
  const Bytes run = Head(0, 0, 1, 2, 0, 0, 0, 0)
                        .U32(5).U16(5).U32(2).Raw({0, 40, 128, 200, 255, 0, 0, 0, 255, 0, 0, 0, 86, 7, 7, 7})
                        .Zeros(4)
                        .b;
  // The top row is printed first although it is stored second. The three bytes of 7 are padding up
  // to the stride of 8; printed, they would show as extra colons.
  const Decoded d = Decode(run, kPortrait, true);
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_NE(d.text.find("  glyph 1 at 28: width 5, advance 5, rows 2, stride 8; left edge 0\n"
                        "    #...+\n"
                        "    .:+*#\n"),
            std::string::npos)
      << d.text;
  EXPECT_EQ(Decode(run, kPortrait, false).text.find('#'), std::string::npos);
  // Both ends of each step: 0 and 255 have a character to themselves, 1 to 85, 86 to 170 and 171
  // to 254 share one.
  const std::pair<uint8_t, char> levels[] = {{0, '.'},   {1, ':'},   {85, ':'},  {86, '+'},
                                             {170, '+'}, {171, '*'}, {254, '*'}, {255, '#'}};
  for (auto [value, art] : levels) EXPECT_EQ(GlyphArtChar(value), art) << int{value};

  // Rows of no columns take no bytes, so their count can be anything: they
  // get no art lines at all.
  const Bytes empty = Head(0, 0, 1, 0x7FFFFFFF, 0, 0, 0, 0).U32(0).U16(0).U32(0x7FFFFFFF).Zeros(4).b;
  // A line per row would mean 2147483647 lines here, from a payload of just 42 bytes. The art has
  // to be skipped when the width is 0.
  const Decoded none = Decode(empty, kPortrait, true);
  ASSERT_FALSE(none.problem) << none.problem->message;
  EXPECT_EQ(none.text,
            "  text: band run (one page per sheet, portrait), 1 glyph from x 0, top 0, rows 2147483647\n"
            "  colours: text 0x00000000, background 0x00000000, bkMode 0, options 0\n"
            "  glyph 1 at 28: width 0, advance 0, rows 2147483647, stride 0; left edge 0\n");
}

// Each case breaks one rule and expects the exact message, so the order of the checks matters as
// well: an earlier check must not answer for a later one.
TEST(TextDecoder, RefusesMalformedPayloadsAtTheirOffset) {
  struct Case {
    const char* name;
    RecordContext context;
    Bytes payload;
    // Counted from the start of the payload, as PayloadProblem has it.
    size_t offset;
    std::string message;
  };
  // Fits two rows of a glyph of width 3, whose stride is 4, or one row of width 8.
  const Bytes image8 = Bytes(8, 0);
  // A payload that ends inside its header is reported at its own length, a bad field at the field:
  // count at 8, rows or pieceColumns at 12, and a glyph's rows 6 bytes into its entry, 28 + 6 =
  // 34. An image that does not fit is reported at its glyph entry in a run, but at the image
  // itself in a glyph piece. The count is tested against the least space it needs before glyphs
  // are read: 2147483647 x 10 + 4 = 21474836474 bytes, a product that needs 64 bits.
  const std::vector<Case> cases = {
      // Band runs.
      {"band run shorter than its header", kPortrait, Bytes(27, 0), 27,
       "band-run text payload of 27 bytes ends before its 28-byte header"},
      {"band run cut inside its opaque rectangle", kPortrait, Head(0, 0, 0, 0, 0, 0, 0, 2).Zeros(2).b, 30,
       "band-run text payload of 30 bytes with options 2 ends before its 36-byte header (8 bytes of opaque "
       "rectangle at 28)"},
      {"band run with a negative count", kPortrait, Head(0, 0, -1, 0, 0, 0, 0, 0).Zeros(4).b, 8,
       "count -1 is negative"},
      {"band run with negative rows", kPortrait, Head(0, 0, 0, -1, 0, 0, 0, 0).Zeros(4).b, 12,
       "rows -1 is negative"},
      {"band run whose count the payload cannot hold", kPortrait,
       Head(0, 0, 0x7FFFFFFF, 1, 0, 0, 0, 0).Zeros(4).b, 8,
       "count 2147483647 needs at least 21474836474 bytes after the 28-byte header (10 per glyph entry and 4 "
       "terminating zero bytes), but only 4 remain"},
      {"band-run glyph whose rows differ from the record's", kPortrait,
       Head(0, 0, 1, 2, 0, 0, 0, 0).U32(3).U16(3).U32(3).Raw(image8).Zeros(8).b, 34,
       "glyph 1 of 1 has rows 3, but the record's rows is 2"},
      {"band-run glyph image cut short", kPortrait,
       Head(0, 0, 1, 2, 0, 0, 0, 0).U32(3).U16(3).U32(2).Zeros(5).b, 28,
       "glyph 1 of 1 (width 3, rows 2) needs 8 image bytes at 38, but only 5 remain in the record"},
      // A 32-bit stride would wrap to 0 and let the glyph pass.
      {"band-run glyph of the largest width", kPortrait,
       Head(0, 0, 1, 1, 0, 0, 0, 0).U32(0xFFFFFFFF).U16(0).U32(1).Zeros(4).b, 28,
       "glyph 1 of 1 (width 4294967295, rows 1) needs 4294967296 image bytes at 38, but only 4 remain in the "
       "record"},
      {"band run whose next entry header is cut", kPortrait,
       Head(0, 0, 2, 1, 0, 0, 0, 0).U32(8).U16(8).U32(1).Raw(image8).Zeros(6).b, 46,
       "only 6 bytes remain for glyph 2 of 2, whose entry header takes 10"},
      {"band run without its terminating bytes", kPortrait,
       Head(0, 0, 1, 2, 0, 0, 0, 0).U32(3).U16(3).U32(2).Raw(image8).Zeros(2).b, 46,
       "the glyphs end at 46, so with its 4 terminating zero bytes the payload would hold 50 bytes, but it holds "
       "48"},
      {"band run whose terminating bytes are not zero", kPortrait,
       Head(0, 0, 1, 2, 0, 0, 0, 0).U32(3).U16(3).U32(2).Raw(image8).Raw({0, 0, 7, 0}).b, 48,
       "terminating byte 3 of 4 is 7, not 0"},
      {"band run with bytes after its terminating bytes", kPortrait,
       Head(0, 0, 1, 2, 0, 0, 0, 0).U32(3).U16(3).U32(2).Raw(image8).Zeros(6).b, 50,
       "2 bytes follow the terminating zero bytes, which end the payload at 50"},
      // Glyph pieces.
      {"glyph piece shorter than its header", kLandscape, Bytes(37, 1), 37,
       "glyph-piece text payload of 37 bytes ends before its 38-byte header"},
      {"glyph piece cut inside its opaque cell", kLandscape, Head(0, 0, 1, 0, 0, 0, 0, 2).Zeros(12).b, 40,
       "glyph-piece text payload of 40 bytes with options 2 ends before its 46-byte header (8 bytes of opaque cell "
       "at 28)"},
      {"glyph piece of two glyphs", kLandscape, Head(0, 0, 2, 0, 0, 0, 0, 0).I32(0).I16(0).I32(0).b, 8,
       "a glyph piece holds 1 glyph, but count is 2"},
      {"glyph piece of negative columns", kLandscape, Head(0, 0, 1, -1, 0, 0, 0, 0).I32(0).I16(0).I32(0).b, 12,
       "pieceColumns -1 is negative"},
      {"glyph piece of negative visible rows", kLandscape, Head(0, 0, 1, 0, 0, 0, 0, 0).I32(-4).I16(-4).I32(0).b,
       28, "visibleRows -4 is negative"},
      {"glyph piece whose visible rows disagree", kLandscape,
       Head(0, 0, 1, 0, 0, 0, 0, 0).I32(3).I16(4).I32(0).b, 32, "visibleRows is 3 at 28 but 4 at 32"},
      {"glyph piece with cell whose visible rows disagree", kLandscape,
       Head(0, 0, 1, 0, 0, 0, 0, 2).Zeros(8).I32(3).I16(-3).I32(0).b, 40, "visibleRows is 3 at 36 but -3 at 40"},
      {"glyph piece image cut short", kLandscape,
       Head(0, 0, 1, 2, 0, 0, 0, 0).I32(3).I16(3).I32(2).Zeros(7).b, 38,
       "the piece of 2 rows of 4 bytes (visibleRows 3, pieceColumns 2) needs 8 image bytes, but the record holds 7"},
      {"glyph piece with a byte after its image", kLandscape,
       Head(0, 0, 1, 2, 0, 0, 0, 0).I32(3).I16(3).I32(2).Zeros(9).b, 46, "1 byte follows the piece's 8 image bytes"},
      // The again field holds the low 16 bits, -1 here.
      {"glyph piece of the largest size", kLandscape,
       Head(0, 0, 1, 0x7FFFFFFF, 0, 0, 0, 0).I32(0x7FFFFFFF).I16(-1).I32(0).Zeros(4).b, 38,
       "the piece of 2147483647 rows of 2147483648 bytes (visibleRows 2147483647, pieceColumns 2147483647) needs "
       "4611686016279904256 image bytes, but the record holds 4"},
      // Scaled runs.
      {"scaled run shorter than its header", kFourUp, Bytes(19, 0), 19,
       "scaled-run text payload of 19 bytes ends before its 20-byte header"},
      {"scaled run with a negative count", kFourUp, Payload{}.I32(0).I32(0).I32(-2).I32(0).U32(0).b, 8,
       "count -2 is negative"},
      {"scaled run with negative rows", kFourUp, Payload{}.I32(0).I32(0).I32(0).I32(-1).U32(0).b, 12,
       "rows -1 is negative"},
      {"scaled run whose count the payload cannot hold", kFourUp,
       Payload{}.I32(0).I32(0).I32(1000).I32(0).U32(0).I32(0).I16(0).b, 8,
       "count 1000 needs at least 6000 bytes after the 20-byte header (6 per glyph entry), but only 6 remain"},
      {"scaled-run glyph of negative width", kFourUp,
       Payload{}.I32(0).I32(0).I32(1).I32(1).U32(0).I32(-4).I16(0).Zeros(4).b, 20,
       "glyph 1 of 1 has width -4, a negative number"},
      {"scaled-run glyph image cut short", kFourUp,
       Payload{}.I32(0).I32(0).I32(1).I32(2).U32(0).I32(5).I16(5).Zeros(15).b, 20,
       "glyph 1 of 1 (width 5, rows 2) needs 16 image bytes at 26, but only 15 remain in the record"},
      {"scaled run whose next entry header is cut", kFourUp,
       Payload{}.I32(0).I32(0).I32(2).I32(1).U32(0).I32(4).I16(4).Zeros(4).Zeros(5).b, 30,
       "only 5 bytes remain for glyph 2 of 2, whose entry header takes 6"},
      {"scaled run with bytes after its glyphs", kFourUp,
       Payload{}.I32(0).I32(0).I32(1).I32(1).U32(0).I32(1).I16(1).Zeros(4).Raw({1, 2, 3}).b, 30,
       "3 bytes follow the last of 1 glyph"},
      {"scaled run of no glyphs with bytes after its header", kFourUp,
       Payload{}.I32(0).I32(0).I32(0).I32(0).U32(0).Raw({5, 6}).b, 20,
       "2 bytes follow the header of a run of no glyphs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.payload, c.context);
    ASSERT_TRUE(d.problem) << d.text;
    EXPECT_EQ(d.problem->offset, c.offset);
    EXPECT_EQ(d.problem->message, c.message);
    // The offset may equal the payload's length, as with the 27-byte header, but may not lie
    // beyond it. Otherwise the position reported in the file would fall outside the record.
    EXPECT_LE(d.problem->offset, c.payload.size());
  }
}

// The same bytes mean different things under different headers: a scaled
// run of one glyph read as a band run has no room for its glyph entry.
TEST(TextDecoder, ThePayloadIsReadInTheHeadersLayout) {
  // The payload is 20 + 6 + 4 = 30 bytes. Read as a band run, the 28-byte header leaves 2 bytes,
  // while one glyph needs 10 + 4 = 14.
  const Bytes scaled = Payload{}.I32(0).I32(0).I32(1).I32(1).U32(0).I32(1).I16(1).Raw({255, 0, 0, 0}).b;
  EXPECT_FALSE(Decode(scaled, kFourUp).problem);
  const Decoded asBandRun = Decode(scaled, kPortrait);
  ASSERT_TRUE(asBandRun.problem);
  // The payload is also too short for the 38-byte header of a glyph piece, so the other one-page
  // layout does not help and the band run's problem is the one reported.
  EXPECT_EQ(asBandRun.problem->offset, 8u);
  EXPECT_EQ(asBandRun.problem->message,
            "count 1 needs at least 14 bytes after the 28-byte header (10 per glyph entry and 4 terminating zero "
            "bytes), but only 2 remain");
}

// A document turned between pages carries both one-page layouts; the
// header names the one it ended with. A record that does not read in that
// layout is read in the other.
TEST(TextDecoder, OnePageRecordsOfTheOtherOrientationAreReadInTheirOwnLayout) {
  // A band run of one glyph 1 x 1 at (5, 6), and a glyph piece of one
  // column, 1 row visible, at sheet (7, 8).
  const Bytes run = Head(5, 6, 1, 1, 0, 0, 0, 0).U32(1).U16(1).U32(1).Raw({255, 0, 0, 0}).Zeros(4).b;
  // The same fields as in run, without the 4 terminating zero bytes. That tail is what tells the
  // two apart here: read as a piece, run has 4 bytes too many, and read as a band run, this
  // payload ends 4 bytes early.
  const Bytes piece = Head(7, 8, 1, 1, 0, 0, 0, 0).I32(1).I16(1).I32(1).Raw({255, 0, 0, 0}).b;
  struct Case {
    // A reference, so the two payloads above must stay alive while the loop runs.
    const Bytes& payload;
    RecordContext context;
    TextLayout layout;
  };
  for (const Case& c : {Case{run, kLandscape, TextLayout::kBandRun}, Case{piece, kPortrait, TextLayout::kGlyphPiece}}) {
    TextRecord text;
    ASSERT_FALSE(ReadText(c.payload, c.context, text));
    // The record names the layout that was actually read, which here is not the one the header
    // asks for.
    EXPECT_EQ(text.layout, c.layout);
    ASSERT_EQ(text.glyphs.size(), 1u);
    EXPECT_EQ(text.glyphs[0].At(0, 0), 255);
  }
  // Neither layout: the problem of the header's layout.
  TextRecord text;
  // Just the 28 common bytes. A band run of 3 glyphs needs 3 x 10 + 4 = 34 more, and a glyph piece
  // needs a header of 38.
  const Bytes neither = Head(5, 6, 3, 1, 0, 0, 0, 0).b;
  const auto problem = ReadText(neither, kLandscape, text);
  ASSERT_TRUE(problem);
  // After both attempts fail, the record is left with the header's layout, not with that of the
  // second attempt.
  EXPECT_EQ(text.layout, TextLayout::kGlyphPiece);
}

// Whatever is read before a problem is still listed, so the listing shows
// how far the record was good.
TEST(TextDecoder, ListsWhatCameBeforeAProblem) {
  // Glyph 1 is sound and ends at 28 + 10 + 4 = 42. Glyph 2 starts there and claims 9 rows where
  // the record has 1.
  const Bytes run = Head(5, 6, 2, 1, 0, 0, 0, 0).U32(1).U16(1).U32(1).Zeros(4).U32(1).U16(1).U32(9).Zeros(8).b;
  const Decoded d = Decode(run, kPortrait);
  ASSERT_TRUE(d.problem);
  // The rows field lies after the 4-byte width and the 2-byte advance of the entry at 42.
  EXPECT_EQ(d.problem->offset, 42u + 6);
  EXPECT_EQ(d.text,
            "  text: band run (one page per sheet, portrait), 2 glyphs from x 5, top 6, rows 1\n"
            "  colours: text 0x00000000, background 0x00000000, bkMode 0, options 0\n"
            "  glyph 1 at 28: width 1, advance 1, rows 1, stride 4; left edge 5\n");
  // Ten bytes do not hold a complete header, so there is nothing to list before the problem.
  EXPECT_EQ(Decode(Bytes(10, 0), kPortrait).text, "");
}

}  // namespace
}  // namespace pelo::dump
