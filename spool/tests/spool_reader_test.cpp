/*
 * Runs DumpSpool over byte streams held in memory and checks two things: the listing it writes and
 * the DumpResult it returns. The streams are SampleStream, whose offsets are worked out by hand, a
 * copy of it cut or patched to break a rule, or a fresh StreamBuilder assembly. Dump captures text
 * and result together, and Structural empties the decoder table so that made-up payloads are not
 * interpreted. Tests about decoders put their own lambda into that table before they dump. The
 * last test sends the seed files through the same path, which holds them to the structural checks.
 */
#include "spool/spool_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"

namespace pelo::dump {
namespace {

using test_streams::Iota;
using test_streams::PutU16;
using test_streams::PutU32;
using test_streams::SampleHeader;
using test_streams::SampleStream;
using test_streams::StreamBuilder;
namespace sample = test_streams::sample;

// Outcome of one dump. The text is kept on failure too, because some tests check what was listed
// before the problem.
struct Dumped {
  DumpResult result;
  std::string text;
};

// The structure tests use payloads that mean nothing to the record decoders,
// so they list with no decoder unless a test installs its own.
DumpOptions Structural() {
  // Just the decoder table is changed. The preview length keeps its default, and the full listing
  // below relies on that: it expects 16 bytes of a 20-byte payload and then "(4 more)".
  DumpOptions options;
  options.decoders.clear();
  return options;
}

// Collects the listing in a string stream and pairs it with the result. It asserts nothing itself,
// so a test can expect success or failure; a test that needs decoders or a summary passes its own
// options.
Dumped Dump(const std::vector<uint8_t>& stream, const DumpOptions& options = Structural()) {
  std::ostringstream out;
  DumpResult r = DumpSpool(stream, out, options);
  return {r, out.str()};
}

// Must agree with SampleHeader(2) byte for byte. The last line fixes sheetTotal at 2, so the text
// fits SampleStream but not a header built with another total.
const char kSampleHeaderListing[] =
    "spool header @0, 114 bytes\n"
    "  clipExtentY:   3300\n"
    "  reserved@2:    aa bb\n"
    "  pageWidth:     2400\n"
    "  pageHeight:    3300\n"
    "  reserved@8:    01 02 03 04 05 06 07 08\n"
    "  printerName:   \"Q455 Laser\"\n"
    "  resolution:    300\n"
    "  reserved@58:   cc dd\n"
    "  orientation:   2 (landscape)\n"
    "  reverseOrder:  1\n"
    "  paperSize:     9\n"
    "  endDocValue:   7\n"
    "  reserved@68:   10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f\n"
    "  pagesPerSheet: 4\n"
    "  reserved@86:   ee ff\n"
    "  tileCount:     3\n"
    "  reserved@90:   12 34\n"
    "  marginLeft:    50\n"
    "  marginTop:     60\n"
    "  marginRight:   70\n"
    "  marginBottom:  1000\n"
    "  reserved@100:  20 21 22 23 24 25 26 27 28 29 2a 2b\n"
    "  sheetTotal:    2\n";

TEST(PeloDumpListing, FullListingOfSampleStream) {
  const std::vector<uint8_t> stream = SampleStream();
  // Guards the hand-worked offsets before they are relied on: 114 header + 2 + 12 + 32 for band 1,
  // + 12 + 10 for band 2, + 2 + 12 + 32 for sheet 2 gives 228. If the builder and the constants
  // drift apart, this fails first and not some unrelated check.
  ASSERT_EQ(stream.size(), sample::kEnd);
  const Dumped d = Dump(stream);
  ASSERT_TRUE(d.result.ok) << d.result.offset << ": " << d.result.message;
  // The whole text is compared, so a changed space fails. Band 1's byteLength 32 is two records
  // with their 6-byte headers: (6 + 20) + (6 + 0). Its records therefore start at 128 and 154, and
  // the next band header at 160.
  EXPECT_EQ(d.text,
            std::string(kSampleHeaderListing) +
                "sheet 1 of 2 @114: 2 bands\n"
                "  band 1 of 2 @116: top 0, bottom 64, width 2400, height 64, byteLength 32\n"
                "    record 1 @128: type 76, block transfer, length 20: "
                "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ... (4 more)\n"
                "    record 2 @154: type 4, figure (pen), length 0\n"
                "  band 2 of 2 @160: top 128, bottom 192, width 2400, height 64, byteLength 10\n"
                "    record 1 @172: type 81, stretched image, length 4: de ad be ef\n"
                "sheet 2 of 2 @182: 1 band\n"
                "  band 1 of 1 @184: top 0, bottom 64, width 2400, height 64, byteLength 32\n"
                "    record 1 @196: type 84, text, length 26: filler (empty sheet)\n"
                "end of stream @228: 2 sheets, 3 bands, 4 records\n");
}

TEST(PeloDumpListing, SummaryListsHeaderAndOneLinePerSheet) {
  DumpOptions options = Structural();
  options.summary = true;
  const Dumped d = Dump(SampleStream(), options);
  ASSERT_TRUE(d.result.ok) << d.result.message;
  // A sheet's byte count runs from its band count to the start of the next sheet, headers
  // included: 182 - 114 = 68 and 228 - 182 = 46. Band and record lines are absent, but the closing
  // totals are the same as in the full listing.
  EXPECT_EQ(d.text, std::string(kSampleHeaderListing) +
                        "sheet 1 of 2 @114: 2 bands, 3 records, 68 bytes\n"
                        "sheet 2 of 2 @182: 1 band, 1 record, 46 bytes\n"
                        "end of stream @228: 2 sheets, 3 bands, 4 records\n");
}

// Uses the 4-byte payload of record 3 to test both sides of the limit.
TEST(PeloDumpListing, PreviewLengthFollowsOption) {
  struct Case {
    size_t previewBytes;
    std::string record3Line;
  };
  // With 0 no byte is shown and the note counts all 4; with 2 the note counts the other 2. A limit
  // equal to the length or above it shows the payload whole and without a note.
  const std::vector<Case> cases = {
      {0, "record 1 @172: type 81, stretched image, length 4: ... (4 more)\n"},
      {2, "record 1 @172: type 81, stretched image, length 4: de ad ... (2 more)\n"},
      {4, "record 1 @172: type 81, stretched image, length 4: de ad be ef\n"},
      {5, "record 1 @172: type 81, stretched image, length 4: de ad be ef\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previewBytes);
    DumpOptions options = Structural();
    options.previewBytes = c.previewBytes;
    const Dumped d = Dump(SampleStream(), options);
    EXPECT_NE(d.text.find(c.record3Line), std::string::npos) << d.text;
  }
}

// A header with no sheets is a complete stream.
TEST(PeloDumpListing, StreamWithoutSheets) {
  // The stream is the bare 114-byte header, so the end is reported at offset 114.
  const Dumped d = Dump(SampleHeader(0));
  ASSERT_TRUE(d.result.ok) << d.result.message;
  // The two lines are searched as one string, which also proves that nothing is listed between the
  // header and the end line.
  EXPECT_NE(d.text.find("  sheetTotal:    0\nend of stream @114: 0 sheets, 0 bands, 0 records\n"),
            std::string::npos)
      << d.text;
}

// Covers the two header fields that are turned into text: the quoted printer name and the
// orientation with its word.
TEST(PeloDumpListing, HeaderTextFields) {
  struct Case {
    const char* name;
    std::vector<uint8_t> nameBytes;  // written at offset 16, the rest zero
    uint16_t orientation;
    std::string expectedName;
    std::string expectedOrientation;
  };
  // A quote and a backslash get a backslash in front, and bytes outside printable ASCII become \x
  // and two hex digits. The name stops at its first zero, so the B after it is not listed. Forty
  // bytes fill offsets 16 to 55 completely, which leaves no terminator and adds the note.
  // Orientations 0 and 3 lie on either side of the two known values.
  const std::vector<Case> cases = {
      {"plain", {'A', 'b', ' ', '1'}, 1, "\"Ab 1\"", "1 (portrait)"},
      {"escapes", {'"', '\\', 0x01, 0xe9, 0x7f}, 2, R"("\"\\\x01\xe9\x7f")", "2 (landscape)"},
      {"stops at zero", {'A', 0, 'B'}, 0, "\"A\"", "0 (unknown)"},
      {"empty", {}, 3, "\"\"", "3 (unknown)"},
      {"no terminator", std::vector<uint8_t>(40, 'x'), 1,
       "\"" + std::string(40, 'x') + "\" (no terminating zero)", "1 (portrait)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream = SampleHeader(0);
    // Clears the whole 40-byte field first. Without this, the tail of the sample's own name would
    // follow a shorter one: after "Ab 1" the bytes of " Laser" would still be there.
    std::fill(stream.begin() + 16, stream.begin() + 56, 0);
    std::copy(c.nameBytes.begin(), c.nameBytes.end(), stream.begin() + 16);
    PutU16(stream, 60, c.orientation);
    const Dumped d = Dump(stream);
    ASSERT_TRUE(d.result.ok) << d.result.message;
    // The line breaks at both ends of the search text pin the complete line, so an unexpected
    // addition after the name fails the test.
    EXPECT_NE(d.text.find("\n  printerName:   " + c.expectedName + "\n"), std::string::npos)
        << d.text;
    EXPECT_NE(d.text.find("\n  orientation:   " + c.expectedOrientation + "\n"),
              std::string::npos)
        << d.text;
  }
}

// Only an all-zero type-84 payload of exactly 26 bytes is the filler.
TEST(PeloDumpListing, FillerRecognition) {
  // The byte that differs is the last one, so a check that looks at just the start of the payload
  // is caught.
  std::vector<uint8_t> notZero(26, 0);
  notZero[25] = 1;
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<uint8_t> payload;
    bool filler;
  };
  const std::vector<Case> cases = {
      {"filler", 84, std::vector<uint8_t>(26, 0), true},
      {"one byte set", 84, notZero, false},
      {"25 zero bytes", 84, std::vector<uint8_t>(25, 0), false},
      {"27 zero bytes", 84, std::vector<uint8_t>(27, 0), false},
      {"other type", 76, std::vector<uint8_t>(26, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamBuilder s;
    s.Raw(SampleHeader(1)).U16(1);
    // The byteLength follows the payload, 6 + 26 = 32 or 6 + 25 = 31. Otherwise the dump would
    // fail on the band's size before it showed anything about the filler.
    s.Band(0, 64, 2400, 64, static_cast<uint32_t>(6 + c.payload.size()));
    s.Record(c.type, c.payload);
    const Dumped d = Dump(s.bytes());
    ASSERT_TRUE(d.result.ok) << d.result.message;
    EXPECT_EQ(d.text.find("filler") != std::string::npos, c.filler) << d.text;
  }
}

// Bands may touch: the next top equal to the previous bottom is fine.
TEST(PeloDumpListing, AdjacentBandsAreAccepted) {
  StreamBuilder s;
  s.Raw(SampleHeader(1)).U16(2);
  // A byteLength of 6 is exactly one record header with an empty payload. Band 2 starts at 64,
  // where band 1 ends, and 64 + 1 = 65 keeps its own geometry valid.
  s.Band(0, 64, 100, 64, 6).Record(5, {});
  s.Band(64, 65, 100, 1, 6).Record(80, {});
  const Dumped d = Dump(s.bytes());
  EXPECT_TRUE(d.result.ok) << d.result.offset << ": " << d.result.message;
}

// Tries the full 16-bit range of type values and checks that DumpSpool and RecordTypeName agree on
// which are known.
TEST(PeloDumpChecks, OnlyTheKnownRecordTypesAreAccepted) {
  const std::vector<unsigned> known = {4, 5, 76, 80, 81, 84};
  // The counter is wider than the type field on purpose. A uint16_t would wrap from 0xffff to 0
  // and the loop would not end.
  for (unsigned type = 0; type <= 0xffff; ++type) {
    StreamBuilder s;
    // The smallest valid surroundings: one band of height 1 and one record with a single payload
    // byte, so byteLength is 6 + 1 = 7. The type is then the one thing that can be refused.
    s.Raw(SampleHeader(1)).U16(1).Band(0, 1, 1, 1, 7).Record(static_cast<uint16_t>(type), {9});
    std::ostringstream out;
    const DumpResult r = DumpSpool(s.bytes(), out, Structural());
    const bool isKnown = std::find(known.begin(), known.end(), type) != known.end();
    // ASSERT and not EXPECT, so that a broken check stops at the first type and does not print
    // thousands of failures.
    ASSERT_EQ(r.ok, isKnown) << "type " << type << ": " << r.message;
    ASSERT_EQ(RecordTypeName(static_cast<uint16_t>(type)) != nullptr, isKnown) << type;
    if (!isKnown) {
      // The offset is that of the record header: 114 + 2 for the band count + 12 for the band
      // header.
      ASSERT_EQ(r.offset, 128u);
      ASSERT_EQ(r.message,
                "record 1 in band 1 of 1 on sheet 1 has unknown type " + std::to_string(type));
    }
  }
}

// A stream that must be refused, with the place and reason to report. The offset is compared
// exactly, the message as a substring, so a case may leave out a tail it does not care about.
struct Malformed {
  const char* name;
  std::vector<uint8_t> stream;
  uint64_t offset;
  std::string message;  // must occur in the reported message
};

// Keeps the first size bytes of the sample. Stay at or below 228: resize would pad a larger size
// with zeros and make a stream with trailing bytes.
std::vector<uint8_t> Truncated(size_t size) {
  std::vector<uint8_t> s = SampleStream();
  s.resize(size);
  return s;
}
// Overwrites a field without changing the stream's length, so everything after it stays at its
// known offset. PutU16 writes through at(), so an offset past the end throws and does not corrupt
// memory.
std::vector<uint8_t> WithU16(size_t at, uint16_t v) {
  std::vector<uint8_t> s = SampleStream();
  PutU16(s, at, v);
  return s;
}
std::vector<uint8_t> WithU32(size_t at, uint32_t v) {
  std::vector<uint8_t> s = SampleStream();
  PutU32(s, at, v);
  return s;
}
// Changes three of the band header's fields: top at +0, bottom at +2 and height at +6. Width at +4
// and byteLength at +8 keep their sample values.
std::vector<uint8_t> WithBand1(uint16_t top, uint16_t bottom, uint16_t height) {
  std::vector<uint8_t> s = SampleStream();
  PutU16(s, sample::kBand1, top);
  PutU16(s, sample::kBand1 + 2, bottom);
  PutU16(s, sample::kBand1 + 6, height);
  return s;
}
// The height stays 64, so a caller must pass bottom = top + 64. Otherwise the geometry check
// answers and the order check under test is not reached.
std::vector<uint8_t> WithBand2(uint16_t top, uint16_t bottom) {
  std::vector<uint8_t> s = SampleStream();
  PutU16(s, sample::kBand2, top);
  PutU16(s, sample::kBand2 + 2, bottom);
  return s;
}

// Builds the table of refused streams. The sample constants are used both to place the damage and
// to state the expected offset.
std::vector<Malformed> MalformedStreams() {
  using namespace sample;
  std::vector<uint8_t> trailing = SampleStream();
  trailing.push_back(0);
  std::vector<uint8_t> trailing3 = SampleStream();
  trailing3.insert(trailing3.end(), 3, 0);
  std::vector<uint8_t> hugeLength = SampleStream();
  // The length field sits 2 bytes into the record header, after the type. The value is the largest
  // possible: added to the payload's offset 134 in 32 bits it would wrap to 133 and seem to fit.
  PutU32(hugeLength, kRecord1 + 2, 0xffffffffu);

  // In a truncation case the offset is where the unreadable piece starts, not where the file ends:
  // a cut at 140 is reported at record 1's 128, with 140 - 134 = 6 payload bytes left. "Before"
  // means that no byte of the piece is there, "inside" that some are. With bandCount 1 on sheet 1,
  // the next sheet starts at 160, takes 128 as its band count and reads a band header at 162. In
  // the wrap case 65500 + 100 = 65600, whose low 16 bits are 64, so the sum must be wider than 16
  // bits.
  return {
      // Truncated at each level.
      {"empty file", Truncated(0), 0, "file ends before the spool header (114 bytes)"},
      {"inside header", Truncated(50), 0,
       "file ends inside the spool header: 114 bytes needed, only 50 remain"},
      {"before first sheet", Truncated(kSheet1), kSheet1,
       "file ends before the band count of sheet 1 of 2 (2 bytes)"},
      {"inside band count", Truncated(kSheet1 + 1), kSheet1,
       "file ends inside the band count of sheet 1 of 2: 2 bytes needed, only 1 remain"},
      {"before band header", Truncated(kBand1), kBand1,
       "file ends before the header of band 1 of 2 on sheet 1 (12 bytes)"},
      {"inside band header", Truncated(kBand1 + 4), kBand1,
       "file ends inside the header of band 1 of 2 on sheet 1: 12 bytes needed, only 4 remain"},
      {"before record header", Truncated(kRecord1), kRecord1,
       "file ends before the header of record 1 in band 1 of 2 on sheet 1 (6 bytes); "
       "the band's byteLength 32 runs to offset 160"},
      {"inside record header", Truncated(kRecord1 + 3), kRecord1,
       "file ends inside the header of record 1 in band 1 of 2 on sheet 1: "
       "6 bytes needed, only 3 remain; the band's byteLength 32 runs to offset 160"},
      {"inside payload", Truncated(kRecord1 + 12), kRecord1,
       "record of type 76 claims 20 payload bytes, but only 6 remain in the file; "
       "the band's byteLength 32 runs to offset 160"},
      {"before second record", Truncated(kRecord2), kRecord2,
       "file ends before the header of record 2 in band 1 of 2 on sheet 1 (6 bytes)"},
      {"before second sheet", Truncated(kSheet2), kSheet2,
       "file ends before the band count of sheet 2 of 2 (2 bytes)"},
      {"last byte missing", Truncated(kEnd - 1), kFiller,
       "record of type 84 claims 26 payload bytes, but only 25 remain in the file"},

      // Counts that disagree with what follows.
      {"sheetTotal too large", WithU16(kSheetTotal, 3), kEnd,
       "file ends before the band count of sheet 3 of 3 (2 bytes)"},
      {"sheetTotal too small", WithU16(kSheetTotal, 1), kSheet2,
       "46 bytes follow the last sheet (sheetTotal 1)"},
      {"one trailing byte", trailing, kEnd, "1 byte follows the last sheet (sheetTotal 2)"},
      {"three trailing bytes", trailing3, kEnd, "3 bytes follow the last sheet (sheetTotal 2)"},
      {"bandCount too large", WithU16(kSheet2, 2), kEnd,
       "file ends before the header of band 2 of 2 on sheet 2 (12 bytes)"},
      // Sheet 2 then starts inside band 2 and reads its band count from band 2's top.
      {"bandCount too small", WithU16(kSheet1, 1), kBand2 + 2,
       "band 1 of 128 on sheet 2: bottom 2400 is not top + height (192 + 10 = 202)"},

      // byteLength against the records.
      {"byteLength cuts a payload", WithU32(kBand1 + 8, 20), kRecord1,
       "record of type 76 claims 20 payload bytes, but only 14 remain in band 1 of 2 on "
       "sheet 1 (byteLength 20)"},
      {"byteLength cuts a record header", WithU32(kBand1 + 8, 30), kRecord2,
       "band 1 of 2 on sheet 1: byteLength 30 leaves 4 bytes after record 1, too few for a "
       "record header (6 bytes)"},
      {"byteLength too small for any record", WithU32(kBand1 + 8, 5), kRecord1,
       "band 1 of 2 on sheet 1: byteLength 5 leaves 5 bytes for its records, too few for a "
       "record header (6 bytes)"},
      {"byteLength a little too large", WithU32(kBand1 + 8, 36), kBand2,
       "band 1 of 2 on sheet 1: byteLength 36 leaves 4 bytes after record 2, too few for a "
       "record header (6 bytes)"},
      // The extra 6 bytes are sheet 2's band count and the start of its band header.
      {"byteLength too large by a record header", WithU32(kBand2 + 8, 16), kSheet2,
       "record 2 in band 2 of 2 on sheet 1 has unknown type 1"},
      {"byteLength beyond the file", WithU32(kBand3 + 8, 1000), kEnd,
       "file ends before the header of record 2 in band 1 of 1 on sheet 2 (6 bytes); "
       "the band's byteLength 1000 runs to offset 1196"},
      {"record length beyond band and file", hugeLength, kRecord1,
       "record of type 76 claims 4294967295 payload bytes, but only 26 remain in band 1 of 2 "
       "on sheet 1 (byteLength 32)"},

      {"unknown type", WithU16(kRecord2, 99), kRecord2,
       "record 2 in band 1 of 2 on sheet 1 has unknown type 99"},

      // Band geometry and order.
      {"bottom off by one", WithBand1(0, 65, 64), kBand1,
       "band 1 of 2 on sheet 1: bottom 65 is not top + height (0 + 64 = 64)"},
      {"top + height wraps in 16 bits", WithBand1(65500, 64, 100), kBand1,
       "band 1 of 2 on sheet 1: bottom 64 is not top + height (65500 + 100 = 65600)"},
      {"band above the previous", WithBand2(0, 64), kBand2,
       "band 2 of 2 on sheet 1: top 0 is not below the previous band's top 0"},
      {"bands overlap", WithBand2(32, 96), kBand2,
       "band 2 of 2 on sheet 1: top 32 overlaps the previous band, which reaches bottom 64"},
  };
}

TEST(PeloDumpChecks, MalformedStreamsReportOffsetAndReason) {
  for (const Malformed& c : MalformedStreams()) {
    SCOPED_TRACE(c.name);
    // Both modes must refuse the same stream with the same offset and reason, so a check may not
    // live in the listing code alone.
    for (bool summary : {false, true}) {
      DumpOptions options = Structural();
      options.summary = summary;
      const Dumped d = Dump(c.stream, options);
      EXPECT_FALSE(d.result.ok);
      EXPECT_EQ(d.result.offset, c.offset) << d.result.message;
      EXPECT_NE(d.result.message.find(c.message), std::string::npos)
          << "got: " << d.result.message << "\nwant: " << c.message;
    }
  }
}

// Listing stops at the problem but keeps what came before it.
TEST(PeloDumpChecks, ListingUpToTheProblemIsKept) {
  // Record 2 at 154 gets the unknown type 99. Record 1 before it is sound and has to remain in the
  // text.
  const Dumped d = Dump(WithU16(sample::kRecord2, 99));
  ASSERT_FALSE(d.result.ok);
  EXPECT_NE(d.text.find("    record 1 @128: type 76"), std::string::npos) << d.text;
  // The refused record leaves no line of its own, and without an end line a partial listing can't
  // be mistaken for a complete one.
  EXPECT_EQ(d.text.find("@154"), std::string::npos) << d.text;
  EXPECT_EQ(d.text.find("end of stream"), std::string::npos) << d.text;
}

// Decoders are the extension point for per-type payload layouts.
TEST(PeloDumpDecoders, DecoderReplacesPreviewAndSeesExactPayload) {
  std::vector<uint8_t> seen;
  DumpOptions options = Structural();
  // The decoder is handed the payload without its 6-byte record header; the comparison with
  // Iota(20) below proves both ends of the range.
  options.decoders[76] = [&](std::span<const uint8_t> payload, std::ostream& out,
                             std::string_view indent,
                             const RecordContext&) -> std::optional<PayloadProblem> {
    // A span owns nothing, and the stream is a temporary that is gone once Dump has returned. The
    // bytes are therefore copied for the later comparison.
    seen.assign(payload.begin(), payload.end());
    // The conversion to int makes the stream print a number; a uint8_t would come out as a
    // character.
    out << indent << "first: " << int{payload[0]} << '\n';
    return std::nullopt;
  };
  const Dumped d = Dump(SampleStream(), options);
  ASSERT_TRUE(d.result.ok) << d.result.message;
  EXPECT_EQ(seen, Iota(20));
  // The type line ends after the length, with no preview. The decoder's line follows at the indent
  // it was given, six spaces, and then comes the next record.
  EXPECT_NE(d.text.find("    record 1 @128: type 76, block transfer, length 20\n"
                        "      first: 0\n"
                        "    record 2 @154:"),
            std::string::npos)
      << d.text;
}

TEST(PeloDumpDecoders, DecoderProblemIsReportedAtItsFileOffset) {
  // Runs in both modes, which shows that a summary also calls the decoders and fails on what they
  // report.
  for (bool summary : {false, true}) {
    SCOPED_TRACE(summary ? "summary" : "full");
    DumpOptions options = Structural();
    options.summary = summary;
    options.decoders[81] = [](std::span<const uint8_t>, std::ostream&,
                              std::string_view, const RecordContext&) -> std::optional<PayloadProblem> {
      // The offset counts from the start of the payload; 3 is the last of record 3's 4 bytes.
      return PayloadProblem{3, "bad pixel count"};
    };
    const Dumped d = Dump(SampleStream(), options);
    ASSERT_FALSE(d.result.ok);
    // The reader adds the record's position and its header: 172 + 6 + 3 = 181. A decoder does not
    // need to know where in the file it is.
    EXPECT_EQ(d.result.offset, sample::kRecord3 + 6 + 3);
    // The decoder supplies just the reason; the reader puts the record, type, band and sheet in
    // front.
    EXPECT_EQ(d.result.message,
              "record 1 (type 81, stretched image) in band 2 of 2 on sheet 1: bad pixel count");
  }
}

// SampleHeader's pagesPerSheet 4, orientation 2 and tileCount 3 are
// distinct, so a field read from the wrong offset shows.
TEST(PeloDumpDecoders, DecodersSeeTheHeaderFieldsLayoutsDependOn) {
  std::vector<RecordContext> seen;
  DumpOptions options = Structural();
  options.decoders[81] = [&](std::span<const uint8_t>, std::ostream&, std::string_view,
                             const RecordContext& context) -> std::optional<PayloadProblem> {
    seen.push_back(context);
    return std::nullopt;
  };
  ASSERT_TRUE(Dump(SampleStream(), options).result.ok);
  // The sample has a single type-81 record, so one call is expected. The check must be fatal
  // because seen[0] is read next.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].pagesPerSheet, 4);
  EXPECT_EQ(seen[0].orientation, 2);
  EXPECT_EQ(seen[0].tileCount, 3);
}

TEST(PeloDumpDecoders, FillerNeverReachesTheTextDecoder) {
  int calls = 0;
  DumpOptions options = Structural();
  // This decoder refuses whatever it is given, so a call for the filler would show twice: in the
  // counter and as a failed dump.
  options.decoders[84] = [&](std::span<const uint8_t>, std::ostream&,
                             std::string_view, const RecordContext&) -> std::optional<PayloadProblem> {
    ++calls;
    return PayloadProblem{0, "not text"};
  };
  EXPECT_TRUE(Dump(SampleStream(), options).result.ok);
  EXPECT_EQ(calls, 0);

  std::vector<uint8_t> notFiller = SampleStream();
  // Skips the 6-byte record header and sets the first payload byte. Type and length still match
  // the filler, but the payload is no longer all zero, so the decoder gets it.
  notFiller[sample::kFiller + 6] = 1;
  EXPECT_FALSE(Dump(notFiller, options).result.ok);
  EXPECT_EQ(calls, 1);
}

// The fuzz seeds must stay valid streams, or the fuzzer starts from noise.
TEST(PeloDumpCorpus, SeedFilesAreWellFormed) {
  int files = 0;
  // The build must define PELO_DUMP_SEEDS_DIR as the seed directory. If the directory can't be
  // opened the iterator throws, which fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(PELO_DUMP_SEEDS_DIR)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first argument are needed; without them the line would
    // declare a function and not a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // Structural options apply here too: a seed has to be sound in its sheets, bands and records,
    // while its payload layouts are not checked.
    const Dumped d = Dump(bytes);
    EXPECT_TRUE(d.result.ok) << d.result.offset << ": " << d.result.message;
    ++files;
  }
  // Without a minimum count an empty directory would pass, since the loop body would not run.
  EXPECT_GE(files, 2);
}

}  // namespace
}  // namespace pelo::dump
