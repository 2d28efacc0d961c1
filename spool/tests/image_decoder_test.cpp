/*
 * Tests the decoders of two pixel records: type 80, drawn at its own size, and type 81, which
 * carries a source size, a raster operation and its own pixel byte count. Image and StretchedImage
 * assemble the payloads, and DecodeType80 and DecodeType81 return problem and text in one shape,
 * so ExpectProblems can run a malformed table against either decoder. The expected results turn on
 * one calculation: the pixel area divided by the padded row length gives the row count, which must
 * fit the height in the header. The last two tests go through DumpSpool, where payload offsets
 * become file offsets.
 */
#include "spool/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"

namespace pelo::dump {
namespace {

using test_streams::PutU16;
using test_streams::PutU32;

// Offsets written out by hand, so a wrong constant in recorder/image_record.h
// cannot hide a wrong decoder.
constexpr size_t kImageHeader = 8;
// Eight 16-bit fields take 16 bytes, then rop at 16 and pixelBytes at 20 take 4 each.
constexpr size_t kStretchedHeader = 24;

// Pixel bytes that are not all zero, so no check can lean on zero padding.
void FillPixels(std::vector<uint8_t>& p, size_t from) {
  // The cast keeps the low byte, so the pattern repeats after 256 bytes: index 8 gives 0x48 and
  // index 192 gives 0.
  for (size_t i = from; i < p.size(); ++i) p[i] = static_cast<uint8_t>(0x40 + i);
}

// A type-80 payload: the 8-byte header and `pixelBytes` pixel bytes.
std::vector<uint8_t> Image(int16_t left, int16_t top, uint16_t width, uint16_t height,
                           size_t pixelBytes) {
  // pixelBytes is taken as given and not checked against width and height, so the same builder
  // also makes partial rows and wrong row counts.
  std::vector<uint8_t> p(kImageHeader + pixelBytes, 0);
  PutU16(p, 0, static_cast<uint16_t>(left));
  PutU16(p, 2, static_cast<uint16_t>(top));
  PutU16(p, 4, width);
  PutU16(p, 6, height);
  FillPixels(p, kImageHeader);
  return p;
}

// The defaults describe a record the decoder accepts: 10 x 4 source pixels in 6 rows of 32 bytes,
// 192 in all. A test changes just the fields it is about, so a reported problem can be traced to
// that change.
struct Stretched {
  int16_t left = 100;
  int16_t top = -20;
  int16_t width = 50;
  int16_t height = 30;
  int16_t srcX = 0;
  int16_t srcY = 0;
  int16_t srcWidth = 10;  // stride 32
  int16_t srcHeight = 4;
  uint32_t rop = 0x00CC0020;
  // Kept apart from srcHeight, so that a case can carry a row count the height does not allow.
  size_t rows = 6;
  size_t extraBytes = 0;  // after the rows
};

// A type-81 payload whose pixelBytes matches the pixels it carries.
std::vector<uint8_t> StretchedImage(const Stretched& s) {
  // Rounds up to a multiple of 4: 10 pixels give (30 + 3) / 4 * 4 = 32. A srcWidth of -1 becomes
  // the largest size_t; three times that plus 3 wraps to 0, so the negative-width case gets a
  // stride of 0 and no huge allocation.
  const size_t stride = (3 * static_cast<size_t>(s.srcWidth) + 3) / 4 * 4;
  // The extra bytes are counted in as well, so a partial row still agrees with the header's
  // pixelBytes and gets as far as the row check.
  const size_t pixelBytes = s.rows * stride + s.extraBytes;
  std::vector<uint8_t> p(kStretchedHeader + pixelBytes, 0);
  PutU16(p, 0, static_cast<uint16_t>(s.left));
  PutU16(p, 2, static_cast<uint16_t>(s.top));
  PutU16(p, 4, static_cast<uint16_t>(s.width));
  PutU16(p, 6, static_cast<uint16_t>(s.height));
  PutU16(p, 8, static_cast<uint16_t>(s.srcX));
  PutU16(p, 10, static_cast<uint16_t>(s.srcY));
  PutU16(p, 12, static_cast<uint16_t>(s.srcWidth));
  PutU16(p, 14, static_cast<uint16_t>(s.srcHeight));
  PutU32(p, 16, s.rop);
  PutU32(p, 20, static_cast<uint32_t>(pixelBytes));
  // Starts behind the header, so the fields written above are left alone.
  FillPixels(p, kStretchedHeader);
  return p;
}

struct Decoded {
  std::optional<PayloadProblem> problem;
  std::string text;
};

Decoded DecodeType80(const std::vector<uint8_t>& p) {
  std::ostringstream out;
  auto problem = DecodeImage(p, out, "  ");
  return {problem, out.str()};
}

Decoded DecodeType81(const std::vector<uint8_t>& p) {
  std::ostringstream out;
  auto problem = DecodeStretchedImage(p, out, "  ");
  return {problem, out.str()};
}

// Type 80: 10 pixels are 30 bytes, padded to rows of 32.
TEST(ImageDecoder, ListsEachRowLayout) {
  struct Case {
    size_t rows;
    const char* pixels;
  };
  // Height is 4 in each case and only the area grows, by one row of 32 bytes. The row count alone
  // therefore selects the layout named in the listing.
  const Case cases[] = {
      {4, "  pixels: 128 bytes, stride 32, rows 4 (height: scaled into a cell)\n"},
      {5, "  pixels: 160 bytes, stride 32, rows 5 (height + 1: turned, the last row is the "
          "neighbour column)\n"},
      {6, "  pixels: 192 bytes, stride 32, rows 6 (height + 2: neighbour rows below and above)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const Decoded d = DecodeType80(Image(-3, 40, 10, 4, c.rows * 32));
    ASSERT_FALSE(d.problem) << d.problem->message;
    EXPECT_EQ(d.text,
              std::string("  destination: left -3, top 40, width 10, height 4\n") + c.pixels);
  }
}

TEST(ImageDecoder, StrideRoundsThreeBytesPerPixelUpToFour) {
  struct Case {
    uint16_t width;
    size_t stride;
  };
  // 3 -> 4, 6 -> 8, 9 -> 12, 12 -> 12, 15 -> 16.
  const Case cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // Three rows for height 2 is the height + 1 layout. Width 3 shows why both numbers are
    // searched for: without padding its rows would be 9 bytes, and the 36 bytes would pass as 4
    // rows, which is height + 2.
    const Decoded d = DecodeType80(Image(0, 0, c.width, 2, 3 * c.stride));
    ASSERT_FALSE(d.problem) << d.problem->message;
    EXPECT_NE(d.text.find("stride " + std::to_string(c.stride) + ", rows 3 (height + 1"),
              std::string::npos)
        << d.text;
  }
}

TEST(ImageDecoder, WidthZeroHasNoPixels) {
  // With width 0 a row has no bytes, so rows cannot be counted by division. The record is accepted
  // in spite of height 5, provided no pixel bytes follow.
  const Decoded d = DecodeType80(Image(7, 8, 0, 5, 0));
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_EQ(d.text,
            "  destination: left 7, top 8, width 0, height 5\n"
            "  pixels: 0 bytes, stride 0, no rows (width 0)\n");
}

TEST(ImageDecoder, HeightZeroWithoutRows) {
  // An empty area is 0 rows, which equals height 0 and so counts as the plain layout. The same
  // empty area with height 4 is a problem in the malformed table.
  const Decoded d = DecodeType80(Image(0, 0, 10, 0, 0));
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_NE(d.text.find("pixels: 0 bytes, stride 32, rows 0 (height: scaled"), std::string::npos)
      << d.text;
}

TEST(ImageDecoder, LargestSizes) {
  // 65535 pixels are 196605 bytes, in rows of 196608; one row with height 0
  // is height + 1.
  const Decoded d = DecodeType80(Image(-32768, 32767, 65535, 0, 196608));
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_EQ(d.text,
            "  destination: left -32768, top 32767, width 65535, height 0\n"
            "  pixels: 196608 bytes, stride 196608, rows 1 (height + 1: turned, the last row is "
            "the neighbour column)\n");
}

struct Malformed {
  const char* what;
  std::vector<uint8_t> payload;
  size_t offset;
  std::string message;  // must occur in the problem's message
};

// Takes the decoder as a plain function pointer, so the tables for both record types share these
// checks.
void ExpectProblems(const std::vector<Malformed>& cases,
                    Decoded (*decode)(const std::vector<uint8_t>&)) {
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = decode(c.payload);
    // Stops at the first case without a problem, because the lines below dereference the optional.
    ASSERT_TRUE(d.problem) << d.text;
    EXPECT_EQ(d.problem->offset, c.offset) << d.problem->message;
    // A payload cut inside its header is reported at its own size, so the offset may equal the
    // size but not pass it.
    EXPECT_LE(d.problem->offset, c.payload.size());
    // Searches for a part of the message, so a case can quote just the numbers it is about.
    EXPECT_NE(d.problem->message.find(c.message), std::string::npos) << d.problem->message;
  }
}

TEST(ImageDecoder, MalformedPayloadsNameTheirOffset) {
  // For a partial row the offset is the first byte behind the last whole row: 164 bytes are 5 rows
  // of 32 and 4 over, reported at 8 + 160 = 168. Unpadded rows fail the same way, since 6 * 30 =
  // 180 leaves 20 over. When the area divides evenly but the count does not suit the height, the
  // problem is put at 8, where the pixels start.
  std::vector<Malformed> cases = {
      {"empty", {}, 0, "image payload of 0 bytes is shorter than its 8-byte header"},
      {"cut inside the header", std::vector<uint8_t>(7, 0), 7, "of 7 bytes is shorter"},
      {"a partial row", Image(0, 0, 10, 4, 5 * 32 + 4), 8 + 5 * 32,
       "pixel area of 164 bytes is not a whole number of 32-byte rows (width 10): 4 bytes follow "
       "5 rows"},
      {"one byte short of a row", Image(0, 0, 10, 4, 6 * 32 - 1), 8 + 5 * 32,
       "31 bytes follow 5 rows"},
      {"padding missing", Image(0, 0, 10, 4, 6 * 30), 8 + 5 * 32, "20 bytes follow 5 rows"},
      {"rows below height", Image(0, 0, 10, 4, 3 * 32), 8,
       "3 pixel rows of 32 bytes, but height 4 allows 4, 5 or 6"},
      {"rows above height + 2", Image(0, 0, 10, 4, 7 * 32), 8, "7 pixel rows"},
      {"height without rows", Image(0, 0, 10, 4, 0), 8, "0 pixel rows"},
      {"pixels with width 0", Image(0, 0, 0, 4, 12), 8,
       "width 0 gives rows of 0 bytes, but 12 pixel bytes follow"},
      // In 16 bits, height + 1 and height + 2 would wrap to 0 and 1.
      {"height 65535, one row", Image(0, 0, 1, 65535, 4), 8,
       "1 pixel row of 4 bytes, but height 65535 allows 65535, 65536 or 65537"},
      {"height 65535, no row", Image(0, 0, 1, 65535, 0), 8, "0 pixel rows"},
      {"widest rows, short area", Image(0, 0, 65535, 1, 4), 8,
       "not a whole number of 196608-byte rows (width 65535): 4 bytes follow 0 rows"},
  };
  ExpectProblems(cases, DecodeType80);
}

// The header lines come before any check, so a bad record still shows them.
TEST(ImageDecoder, DestinationIsListedBeforeAProblem) {
  // 3 bytes cannot fill a row of 32, so the row check fails after the destination has been
  // written.
  const Decoded d = DecodeType80(Image(1, 2, 10, 4, 3));
  ASSERT_TRUE(d.problem);
  EXPECT_EQ(d.text, "  destination: left 1, top 2, width 10, height 4\n");
}

TEST(StretchedImageDecoder, ListsEachRowLayout) {
  // Both blocks below keep the default header fields, so these three lines are shared; the row
  // count changes just the pixelBytes and pixels lines.
  const std::string header =
      "  destination: left 100, top -20, width 50, height 30\n"
      "  source: x 0, y 0, width 10, height 4\n"
      "  rop: 0x00CC0020\n";
  {
    Stretched s;
    s.rows = 6;
    const Decoded d = DecodeType81(StretchedImage(s));
    ASSERT_FALSE(d.problem) << d.problem->message;
    EXPECT_EQ(d.text, header +
                          "  pixelBytes: 192\n"
                          "  pixels: stride 32, rows 6 (srcHeight + 2: neighbour rows below and "
                          "above)\n");
  }
  {
    Stretched s;
    // One row more than srcHeight. The listing names two possible meanings for that extra row, as
    // the record does not tell them apart. Unlike type 80, a count equal to srcHeight is a problem
    // here.
    s.rows = 5;
    const Decoded d = DecodeType81(StretchedImage(s));
    ASSERT_FALSE(d.problem) << d.problem->message;
    EXPECT_EQ(d.text, header +
                          "  pixelBytes: 160\n"
                          "  pixels: stride 32, rows 5 (srcHeight + 1: the neighbour row below, or "
                          "the turned neighbour column last)\n");
  }
}

// A turned piece: srcWidth is the source height and srcHeight the source
// width, 7 x 3 pixels give 3 + 1 rows of 24 bytes.
TEST(StretchedImageDecoder, TurnedPiece) {
  // 7 pixels take 21 bytes, padded to 24; 4 such rows give the pixelBytes of 96. Destination and
  // source sizes differ, so a decoder that mixed them up would print other numbers.
  Stretched s;
  s.left = -5;
  s.top = 800;
  s.width = 30;
  s.height = 70;
  s.srcWidth = 7;
  s.srcHeight = 3;
  s.rop = 0x00EE0086;
  s.rows = 4;
  const Decoded d = DecodeType81(StretchedImage(s));
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_EQ(d.text,
            "  destination: left -5, top 800, width 30, height 70\n"
            "  source: x 0, y 0, width 7, height 3\n"
            "  rop: 0x00EE0086\n"
            "  pixelBytes: 96\n"
            "  pixels: stride 24, rows 4 (srcHeight + 1: the neighbour row below, or the turned "
            "neighbour column last)\n");
}

TEST(StretchedImageDecoder, SourceWidthZeroHasNoPixels) {
  Stretched s;
  // The stride becomes 3 / 4 * 4 = 0, so the payload ends right behind its 24-byte header and
  // pixelBytes is 0.
  s.srcWidth = 0;
  s.rows = 0;
  const Decoded d = DecodeType81(StretchedImage(s));
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_NE(d.text.find("  pixelBytes: 0\n  pixels: stride 0, no rows (srcWidth 0)\n"),
            std::string::npos)
      << d.text;
}

TEST(StretchedImageDecoder, MalformedPayloadsNameTheirOffset) {
  // Gives each case a fresh default record to change, so no change carries over into the next
  // case.
  auto with = [](auto change) {
    Stretched s;
    change(s);
    return StretchedImage(s);
  };
  // Overwrites the count at offset 20 after the payload is built. StretchedImage itself writes a
  // matching count, so this is how header and data are made to disagree.
  auto pixelBytes = [](std::vector<uint8_t> p, uint32_t v) {
    PutU32(p, 20, v);
    return p;
  };
  // Each case has to reach the check it names. A negative srcWidth is paired with no rows, so that
  // pixelBytes is 0 and matches. The 12 extra bytes are counted in pixelBytes, giving 204, and the
  // problem comes from the row check at 24 + 192 = 216. The widest rows are 3 * 32767 = 98301
  // bytes, padded to 98304, of which 96 are there.
  std::vector<Malformed> cases = {
      {"empty", {}, 0, "stretched-image payload of 0 bytes is shorter than its 24-byte header"},
      {"cut inside the header", std::vector<uint8_t>(23, 0), 23, "of 23 bytes is shorter"},
      {"huge pixelBytes", pixelBytes(StretchedImage({}), 0xFFFFFFFFu), 20,
       "pixelBytes 4294967295 differs from the 192 bytes that follow the 24-byte header"},
      {"pixelBytes one short", pixelBytes(StretchedImage({}), 191), 20, "pixelBytes 191 differs"},
      {"pixelBytes one over", pixelBytes(StretchedImage({}), 193), 20, "pixelBytes 193 differs"},
      {"pixelBytes without pixels", pixelBytes(with([](Stretched& s) { s.rows = 0; }), 192), 20,
       "pixelBytes 192 differs from the 0 bytes"},
      {"srcX 1", with([](Stretched& s) { s.srcX = 1; }), 8, "srcX is 1, not 0"},
      {"srcY -1", with([](Stretched& s) { s.srcY = -1; }), 10, "srcY is -1, not 0"},
      {"negative srcWidth", with([](Stretched& s) { s.srcWidth = -1; s.rows = 0; }), 12,
       "srcWidth -1 is negative"},
      {"negative srcHeight", with([](Stretched& s) { s.srcHeight = -32768; }), 14,
       "srcHeight -32768 is negative"},
      {"a partial row", with([](Stretched& s) { s.extraBytes = 12; }), 24 + 6 * 32,
       "pixel area of 204 bytes is not a whole number of 32-byte rows (srcWidth 10): 12 bytes "
       "follow 6 rows"},
      {"rows = srcHeight", with([](Stretched& s) { s.rows = 4; }), 24,
       "4 pixel rows of 32 bytes, but srcHeight 4 allows 5 or 6"},
      {"rows = srcHeight + 3", with([](Stretched& s) { s.rows = 7; }), 24, "7 pixel rows"},
      {"pixels with srcWidth 0",
       with([](Stretched& s) { s.srcWidth = 0; s.extraBytes = 8; }), 24,
       "srcWidth 0 gives rows of 0 bytes, but 8 pixel bytes follow"},
      // In 16 bits, srcHeight + 1 and + 2 would wrap to negative values.
      {"srcHeight 32767, one row",
       with([](Stretched& s) { s.srcWidth = 1; s.srcHeight = 32767; s.rows = 1; }), 24,
       "1 pixel row of 4 bytes, but srcHeight 32767 allows 32768 or 32769"},
      {"widest rows, short area",
       with([](Stretched& s) { s.srcWidth = 32767; s.rows = 0; s.extraBytes = 96; }), 24,
       "not a whole number of 98304-byte rows (srcWidth 32767): 96 bytes follow 0 rows"},
  };
  ExpectProblems(cases, DecodeType81);
}

TEST(StretchedImageDecoder, HeaderIsListedBeforeAProblem) {
  Stretched s;
  // The problem lies at offset 8, yet the fields behind it up to pixelBytes must be listed too:
  // the whole header is written before its values are checked.
  s.srcX = 3;
  const Decoded d = DecodeType81(StretchedImage(s));
  ASSERT_TRUE(d.problem);
  EXPECT_EQ(d.text,
            "  destination: left 100, top -20, width 50, height 30\n"
            "  source: x 3, y 0, width 10, height 4\n"
            "  rop: 0x00CC0020\n"
            "  pixelBytes: 192\n");
}

// Both decoders are registered and list their records inside a stream.
TEST(ImageDecoders, ListedThroughDumpSpool) {
  using test_streams::SampleHeader;
  using test_streams::StreamBuilder;
  // Record 1 @128: 6 + 8 + 6 x 32 = 206 bytes; record 2 @334: 6 + 24 + 5 x 32
  // = 190 bytes; the stream ends at 524.
  const std::vector<uint8_t> image = Image(-3, 40, 10, 4, 6 * 32);
  Stretched s;
  s.rows = 5;
  const std::vector<uint8_t> stretched = StretchedImage(s);
  StreamBuilder b;
  // The band's byte count includes the 6-byte record headers, whereas the lengths in the listing
  // leave them out: 206 against 200, and 190 against 184.
  b.Raw(SampleHeader(1)).U16(1).Band(0, 64, 2400, 64, 206 + 190);
  b.Record(80, image).Record(81, stretched);
  std::ostringstream out;
  const DumpResult r = DumpSpool(b.bytes(), out);
  ASSERT_TRUE(r.ok) << r.offset << ": " << r.message;
  const std::string text = out.str();
  EXPECT_NE(text.find("    record 1 @128: type 80, device-independent bitmap, length 200\n"
                      "      destination: left -3, top 40, width 10, height 4\n"
                      "      pixels: 192 bytes, stride 32, rows 6 (height + 2: neighbour rows "
                      "below and above)\n"
                      "    record 2 @334: type 81, stretched image, length 184\n"
                      "      destination: left 100, top -20, width 50, height 30\n"
                      "      source: x 0, y 0, width 10, height 4\n"
                      "      rop: 0x00CC0020\n"
                      "      pixelBytes: 160\n"
                      "      pixels: stride 32, rows 5 (srcHeight + 1: the neighbour row below, "
                      "or the turned neighbour column last)\n"
                      "end of stream @524: 1 sheet, 1 band, 2 records\n"),
            std::string::npos)
      << text;
}

// A decoder's problem is reported at its offset in the file, in both modes.
TEST(ImageDecoders, ProblemsReachTheirFileOffset) {
  using test_streams::SampleHeader;
  using test_streams::StreamBuilder;
  std::vector<uint8_t> stretched = StretchedImage({});
  // Changes the count inside the payload and not the record's own length, so the stream can still
  // be walked and the decoder is what reports the mismatch with the 192 bytes present.
  PutU32(stretched, 20, 0x7FFFFFFFu);
  StreamBuilder b;
  // Record 1 takes 6 + 8 + 32 = 46 bytes and record 2 takes 6 + 216, where 216 is the 24-byte
  // header and 192 pixel bytes.
  b.Raw(SampleHeader(1)).U16(1).Band(0, 64, 2400, 64, 6 + 8 + 32 + 6 + 216);
  // The first record is well formed: one row of 32 bytes with height 0 is the height + 1 layout.
  // Decoding gets past it, and the problem must name record 2.
  b.Record(80, Image(0, 0, 10, 0, 32)).Record(81, stretched);
  // The same bytes are read in both modes; the summary must not skip the decoder's checks or
  // change the reported place.
  for (bool summary : {false, true}) {
    SCOPED_TRACE(summary);
    DumpOptions options;
    options.summary = summary;
    std::ostringstream out;
    const DumpResult r = DumpSpool(b.bytes(), out, options);
    ASSERT_FALSE(r.ok);
    // Record 2 starts at 128 + 46 = 174, its payload at 180.
    EXPECT_EQ(r.offset, 180u + 20u);
    EXPECT_EQ(r.message,
              "record 2 (type 81, stretched image) in band 1 of 1 on sheet 1: pixelBytes "
              "2147483647 differs from the 192 bytes that follow the 24-byte header");
  }
}

}  // namespace
}  // namespace pelo::dump
