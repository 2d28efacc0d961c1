/*
 * Checks how a sheet is cut into bands, how records gather in them, and which bytes a writer sends
 * to the printer. A sheet is created with a band height, divided for a page size, filled through
 * AppendRecord and written by WriteSheet through a SpoolWriter into a connection that keeps the
 * bytes in memory. Those bytes are compared with a stream spelt out by hand. Dividing comes before
 * appending, which needs the bands, and Flush before comparing.
 */
#include "recorder/display_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "recorder/spool_stream.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;

// The expected width is the page's shorter side, because bands are cut along the longer one: 3300
// x 2550 gives the same bands as 2550 x 3300.
struct BandCase {
  uint16_t resolution, pageWidth, pageHeight;
  size_t bands;
  uint16_t width, lastTop, lastHeight;
};

class BandDivision : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandDivision, CutsAlongTheLongSideWithAShortLastBand) {
  const BandCase c = GetParam();
  Sheet sheet = CreateSheet(*BandHeightFor(c.resolution));
  DivideIntoBands(sheet, c.pageWidth, c.pageHeight);
  ASSERT_EQ(sheet.bands.size(), c.bands);
  const uint16_t h = sheet.bandHeight;
  for (size_t i = 0; i < sheet.bands.size(); ++i) {
    const Band& b = sheet.bands[i];
    EXPECT_EQ(b.top, i * h) << "band " << i;
    EXPECT_EQ(b.width, c.width) << "band " << i;
    EXPECT_EQ(b.bottom, b.top + b.height) << "band " << i;
    // The last band takes what is left of the long side, so its height is checked against the
    // table below instead.
    if (i + 1 < sheet.bands.size()) {
      EXPECT_EQ(b.height, h) << "band " << i;
    }
  }
  EXPECT_EQ(sheet.bands.back().top, c.lastTop);
  EXPECT_EQ(sheet.bands.back().height, c.lastHeight);
}

// A4 at 600 dpi: 7014 = 17 * 400 + 214, so 18 bands with the last at 6800. The exact multiple,
// 3200 = 4 * 800, must not add an empty fifth band. The largest page, 65535 = 163 * 400 + 335,
// ends on the highest value 16 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Extents, BandDivision,
    ::testing::Values(BandCase{300, 2550, 3300, 5, 2550, 3200, 100},   // Letter
                      BandCase{300, 3300, 2550, 5, 2550, 3200, 100},   // the same page in landscape
                      BandCase{600, 4960, 7014, 18, 4960, 6800, 214},  // A4 at 600 dpi
                      BandCase{300, 2480, 3507, 5, 2480, 3200, 307},   // A4 at 300 dpi
                      BandCase{300, 2400, 3200, 4, 2400, 2400, 800},   // length a multiple of the band
                      BandCase{600, 100, 1, 1, 1, 0, 100},             // tiny page: one short band
                      BandCase{600, 65535, 65535, 164, 65535, 65200, 335}));

TEST(BandHeight, OnlyTheTwoResolutionsHaveBands) {
  EXPECT_EQ(BandHeightFor(300), 800);
  EXPECT_EQ(BandHeightFor(600), 400);
  for (uint16_t r : {0, 72, 299, 301, 1200}) EXPECT_FALSE(BandHeightFor(r).has_value()) << r;
}

TEST(AppendRecord, KeepsOrderAndCountsFramePlusPayload) {
  Band band;
  AppendRecord(band, MakeRecord(76, 297));
  AppendRecord(band, MakeRecord(4, 0));
  AppendRecord(band, MakeRecord(84, 26));
  ASSERT_EQ(band.recordCount(), 3u);
  EXPECT_EQ(band.records[0].type, 76);
  EXPECT_EQ(band.records[1].type, 4);
  EXPECT_EQ(band.records[2].type, 84);
  // Each record costs a 6-byte frame, a 16-bit type and a 32-bit length, even without a payload:
  // 303 + 6 + 32 = 341.
  EXPECT_EQ(band.byteLength, (6u + 297) + 6u + (6u + 26));
  for (uint32_t i = 0; i < 297; ++i) ASSERT_EQ(band.records[0].payload[i], 0) << "payload must start zeroed";
}

// Collects what a writer hands to the printer.
class CollectingConnection final : public q455::PrinterConnection {
 public:
  std::vector<uint8_t> bytes;
  int writes = 0;
  // Nonzero, like the job number of a document that started; 0 would mean failure.
  uint32_t StartDocPrinterA(const std::string&, const std::string&) override { return 1; }
  bool StartPagePrinter() override { return true; }
  bool EndPagePrinter() override { return true; }
  bool WritePrinter(const uint8_t* data, uint32_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    ++writes;
    return true;
  }
  bool EndDocPrinter() override { return true; }
  bool AbortPrinter() override { return true; }
  bool ClosePrinter() override { return true; }
};

Sheet LetterSheet() {
  Sheet sheet = CreateSheet(800);
  DivideIntoBands(sheet, 2550, 3300);
  return sheet;
}

// Flush has to come before the bytes are returned: small items wait in the writer's buffer, and
// what is still there would be missing from the result. The sheet is not const because writing
// sets its bandCount.
std::vector<uint8_t> Written(Sheet& sheet) {
  CollectingConnection printer;
  SpoolWriter out(&printer);
  WriteSheet(sheet, out);
  out.Flush();
  return printer.bytes;
}

TEST(WriteSheet, EmptySheetCarriesTheFillerInItsTopBand) {
  Sheet sheet = LetterSheet();
  const auto expected = Bytes().u16(1).band(0, 800, 2550, 800, 32).u16(84).u32(26).zeros(26).v;
  EXPECT_EQ(Written(sheet), expected);
  EXPECT_EQ(sheet.bandCount, 1);
}

TEST(WriteSheet, WritesOnlyBandsThatHoldRecordsInOrder) {
  Sheet sheet = LetterSheet();
  DrawRecord a = MakeRecord(76, 3);
  a.payload[0] = 1, a.payload[1] = 2, a.payload[2] = 3;
  AppendRecord(sheet.bands[3], std::move(a));
  AppendRecord(sheet.bands[3], MakeRecord(5, 0));
  DrawRecord c = MakeRecord(4, 2);
  c.payload[0] = 0xEE, c.payload[1] = 0xFF;
  AppendRecord(sheet.bands[4], std::move(c));

  // Bands 0 to 2 hold no records and leave no trace in the stream, which opens with the count 2.
  // The byte lengths include the frames: 9 + 6 = 15 for band 3 and 8 for band 4.
  const auto expected = Bytes()
                            .u16(2)
                            .band(2400, 3200, 2550, 800, (6 + 3) + 6)
                            .record(76, {1, 2, 3})
                            .record(5, {})
                            .band(3200, 3300, 2550, 100, 6 + 2)
                            .record(4, {0xEE, 0xFF})
                            .v;
  EXPECT_EQ(Written(sheet), expected);
  EXPECT_EQ(sheet.bandCount, 2);
}

TEST(SpoolWriter, GathersSmallItemsAndKeepsLargeOnesWhole) {
  CollectingConnection printer;
  std::vector<uint8_t> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> expected;
  {
    SpoolWriter out(&printer);
    for (int i = 0; i < 1000; ++i) {
      out.WriteU16(static_cast<uint16_t>(i));
      out.WriteU32(0x01020304u + i);
      expected.insert(expected.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
      const uint32_t v = 0x01020304u + i;
      expected.insert(expected.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                       static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
    }
    out.Write(big.data(), big.size());
    expected.insert(expected.end(), big.begin(), big.end());
    out.WriteU16(0xBEEF);
    expected.insert(expected.end(), {0xEF, 0xBE});
    out.Flush();
  }
  EXPECT_EQ(printer.bytes, expected);
  // The 1000 rounds of 2 + 4 bytes may go out as one write, the 200000-byte block as a second and
  // the 2-byte tail as a third.
  EXPECT_LE(printer.writes, 3) << "6000 small bytes, one large block and a tail";
}

TEST(SpoolWriter, WithoutAPrinterWritesNothing) {
  Sheet sheet = LetterSheet();
  SpoolWriter out(nullptr);
  WriteSheet(sheet, out);  // must not crash; the filler is still made
  EXPECT_EQ(sheet.bandCount, 1);
}

TEST(SpoolHeader, IsTheSettingsFollowedByTheSheetTotal) {
  JobSettings settings;
  for (size_t i = 0; i < settings.bytes.size(); ++i) settings.bytes[i] = static_cast<uint8_t>(i);
  // The total follows the 112 settings bytes with its low byte first, so 0x0203 becomes 03 02 and
  // the header is 114 bytes long.
  const auto header = BuildSpoolHeader(settings, 0x0203);
  ASSERT_EQ(header.size(), 114u);
  for (size_t i = 0; i < 112; ++i) ASSERT_EQ(header[i], i) << i;
  EXPECT_EQ(header[112], 0x03);
  EXPECT_EQ(header[113], 0x02);
}

}  // namespace
}  // namespace pelo
