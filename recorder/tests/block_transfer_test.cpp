// Block transfers recorded through the real scaling library: byte-exact
// records wherever the library's result is fixed (equal sizes copy, and the
// source rectangle it reports), and checks of layout and size elsewhere.
#include "recorder/block_transfer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "platform/recorder_platform.h"
#include "recorder/block_transfer_record.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::ExpectedHeader;
using testing::MakeSettings;
using testing::SettingsFields;

constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kSrcCopy = 0x00CC0020;

// A pattern brush (style 3) inside a brush object whose block starts 10
// bytes in, as the driver passes it.
struct BrushObject {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(10 + 270, 0);
  explicit BrushObject(int16_t style, uint16_t hatch = 0) {
    for (size_t i = 10; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    StoreI16(block() + 2, style);
    StoreU32(block() + 4, 0x00010203);
    StoreU16(block() + 8, hatch);
  }
  uint8_t* block() { return bytes.data() + 10; }
  std::vector<uint8_t> copy() const { return {bytes.begin() + 10, bytes.end()}; }
};

std::vector<uint8_t> DrawModeWithColours() {
  std::vector<uint8_t> d(32, 0);
  StoreU32(d.data() + 24, 0x00112233);  // logical background
  StoreU32(d.data() + 28, 0x00AABBCC);  // logical text
  return d;
}

std::vector<uint8_t> BitmapHeader(int16_t type, int16_t width, int16_t height, uint8_t depth) {
  std::vector<uint8_t> h(10, 0);
  StoreI16(h.data(), type);
  StoreI16(h.data() + 2, width);
  StoreI16(h.data() + 4, height);
  h[9] = depth;
  return h;
}

struct Image {
  uint16_t type, width, height, stride;
  uint8_t bitsPixel;
  std::vector<uint8_t> pixels;
};

// A type-76 payload written out field by field.
std::vector<uint8_t> Payload(int16_t left, int16_t top, uint16_t width, uint16_t height, uint32_t rop,
                             const std::vector<uint8_t>& brush, const std::optional<Image>& image) {
  Bytes b;
  b.u16(static_cast<uint16_t>(left)).u16(static_cast<uint16_t>(top)).u16(width).u16(height).u32(rop);
  if (brush.empty()) {
    b.zeros(270);
  } else {
    b.raw(brush);
  }
  if (!image) {
    b.v.push_back(0);
    return b.v;
  }
  b.v.push_back(1);
  b.u16(image->type).u16(image->width).u16(image->height).u16(image->stride);
  b.v.push_back(1);
  b.v.push_back(image->bitsPixel);
  b.u32(0).raw(image->pixels);
  return b.v;
}

class BlockTransferTest : public ::testing::Test {
 protected:
  PrintJob& Start(SettingsFields f) {
    block = MakeSettings(f);
    started = StartDoc(block.data(), "doc", fake.platform);
    started.job->scaler = ScalerBinding(q455::DefaultRecorderPlatform().loader.LoadLibraryA(Q455_QUENPIX_LIBRARY));
    EXPECT_TRUE(started.job->scaler.loaded());
    return *started.job;
  }
  static SettingsFields Landscape() {
    SettingsFields f;
    f.orientation = 2;
    f.pageWidth = 3300;
    f.pageHeight = 2550;
    f.clipExtentY = 2550;
    return f;
  }
  const Band& BandOf(int tile, size_t band) { return started.job->currentSheet(tile).bands[band]; }
  const DrawRecord& OnlyRecord(int tile, size_t band) {
    const Band& b = BandOf(tile, band);
    EXPECT_EQ(b.recordCount(), 1u) << "tile " << tile << " band " << band;
    return b.records.at(0);
  }
  static std::vector<uint8_t> PayloadOf(const DrawRecord& r) {
    return std::vector<uint8_t>(r.payload.get(), r.payload.get() + r.length);
  }
  size_t RecordsOnSheet(int tile) {
    size_t n = 0;
    for (const Band& b : started.job->currentSheet(tile).bands) n += b.recordCount();
    return n;
  }

  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
  StartedJob started;
  std::vector<uint8_t> drawMode = DrawModeWithColours();
};

// 4 x 2 monochrome source: row 0 = 1011, row 1 = 0100.
const std::vector<uint8_t> kMono4x2 = {0xB0, 0x00, 0x40, 0x00};
// Bottom row first, one byte per pixel, rows of 4 bytes.
const std::vector<uint8_t> kMono4x2Recorded = {0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF};
// The same image turned a quarter (the page's left column on top, its bottom
// row on the sheet's left): 4 rows of 2 pixels, rows of 4 bytes.
const std::vector<uint8_t> kMono4x2Turned = {0x00, 0xFF, 0, 0, 0x00, 0xFF, 0, 0, 0xFF, 0x00, 0, 0, 0x00, 0xFF, 0, 0};

TEST_F(BlockTransferTest, SourcelessPortraitTransferIsOneStreamRecordWithFixedUpBrush) {
  PrintJob& job = Start({});
  BrushObject brush(3);
  BitBltCall c;
  c.x = 100, c.y = 850, c.width = 20, c.height = 10, c.rop = kPatCopy;
  c.brush = brush.block(), c.drawMode = drawMode.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  EXPECT_EQ(LoadU32(brush.block() + 4), 0x00AABBCCu) << "the caller's brush gets the text colour";
  EXPECT_EQ(LoadU32(brush.block() + 10), 0x00112233u) << "and the background colour";
  OnePageDump(job);
  EndDoc(std::move(started.job), nullptr);

  const auto payload = Payload(100, 850, 20, 10, kPatCopy, brush.copy(), std::nullopt);
  ASSERT_EQ(payload.size(), 283u);
  const auto expected = Bytes()
                            .raw(ExpectedHeader(block, 59, 35, 59, 118, 0x1234, 1))
                            .u16(1)
                            .band(800, 1600, 2550, 800, 6 + 283)
                            .record(76, payload)
                            .v;
  EXPECT_EQ(fake.spooler.written, expected);
}

TEST_F(BlockTransferTest, MonochromeSourceAtEqualSizeIsCopiedBottomRowFirst) {
  PrintJob& job = Start({});
  // 10 x 10 source: every row 1100110011 (bits 0xCC 0xC0), except row 0 all set.
  std::vector<uint8_t> bits(20, 0);
  for (int r = 0; r < 10; ++r) bits[2 * r] = 0xCC, bits[2 * r + 1] = 0xC0;
  bits[0] = 0xFF, bits[1] = 0xC0;
  const auto header = BitmapHeader(5, 10, 10, 1);
  BitBltCall c;
  c.x = 30, c.y = 40, c.width = 10, c.height = 10, c.rop = kSrcCopy;
  c.source = header.data(), c.bits = bits.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);

  std::vector<uint8_t> pixels;
  for (int k = 9; k >= 0; --k) {
    const bool full = k == 0;
    for (int i = 0; i < 10; ++i) pixels.push_back(full || ((0xCCC0 >> (15 - i)) & 1) ? 0xFF : 0x00);
    pixels.push_back(0), pixels.push_back(0);
  }
  const auto expected = Payload(30, 40, 10, 10, kSrcCopy, {}, Image{5, 10, 10, 12, 8, pixels});
  ASSERT_EQ(expected.size(), 297u + 12 * 10);
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), expected);
}

TEST_F(BlockTransferTest, ColourSourceKeepsItsBytesWithPaddedRows) {
  PrintJob& job = Start({});
  // 3 x 2 colour source, rows of 9 bytes padded to 12.
  std::vector<uint8_t> bits(24, 0);
  for (int i = 0; i < 9; ++i) bits[i] = static_cast<uint8_t>(1 + i), bits[12 + i] = static_cast<uint8_t>(101 + i);
  const auto header = BitmapHeader(0, 3, 2, 24);
  BitBltCall c;
  c.x = 0, c.y = 0, c.width = 3, c.height = 2, c.rop = kSrcCopy;
  c.source = header.data(), c.bits = bits.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  std::vector<uint8_t> pixels = {101, 102, 103, 104, 105, 106, 107, 108, 109, 0, 0, 0,
                                 1,   2,   3,   4,   5,   6,   7,   8,   9,   0, 0, 0};
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(0, 0, 3, 2, kSrcCopy, {}, Image{0, 3, 2, 12, 24, pixels}));
}

TEST_F(BlockTransferTest, BandWindowDecidesVisibility) {
  PrintJob& job = Start({});
  const std::vector<uint8_t> window = {0x20, 0x03, 0x40, 0x06, 0, 0, 0, 0};  // rows 800 .. 1600
  BitBltCall c;
  c.x = 10, c.width = 10, c.bandWindow = window.data();
  for (auto [y, h] : {std::pair{1600, 5}, std::pair{700, 100}}) {
    c.y = static_cast<int16_t>(y), c.height = static_cast<int16_t>(h);
    EXPECT_EQ(RecordBitBlt(job, c), 1);
  }
  EXPECT_EQ(RecordsOnSheet(0), 0u);
  c.y = 700, c.height = 101;
  EXPECT_EQ(RecordBitBlt(job, c), 1);
  EXPECT_EQ(OnlyRecord(0, 0).length, 283u) << "the whole transfer goes to the band of its top row";
}

// A transfer that starts above the page keeps the rows on it: they start at
// row 0 of the sheet.
TEST_F(BlockTransferTest, TransferStartingAboveThePageKeepsItsRowsOnThePage) {
  PrintJob& job = Start({});
  BitBltCall c;
  c.x = 100, c.y = -10, c.width = 20, c.height = 30, c.rop = kPatCopy;
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(100, 0, 20, 20, kPatCopy, {}, std::nullopt));
}

TEST_F(BlockTransferTest, PosterTransferGoesToEveryTileItTouches) {
  SettingsFields f;
  f.tileCount = 4;
  f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;  // tiles of the page's size
  PrintJob& job = Start(f);
  // Enlarged twice: (2400, 200) .. (2800, 300) straddles tiles 1 and 2.
  const auto header = BitmapHeader(0, 200, 50, 24);
  std::vector<uint8_t> bits(static_cast<size_t>(600) * 50, 0x7F);
  BitBltCall c;
  c.x = 1200, c.y = 100, c.width = 200, c.height = 50, c.rop = kSrcCopy;
  c.source = header.data(), c.bits = bits.data(), c.srcX = 0;
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  // Destination (2400, 200, 2550, 300) on tile 1; the library maps its 150
  // columns back onto 75 source columns, scaled to 150 x 100.
  const DrawRecord& r = OnlyRecord(0, 0);
  ASSERT_EQ(r.length, 297u + 452 * 100);
  const auto p = PayloadOf(r);
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 8), (Bytes().u16(2400).u16(200).u16(150).u16(100).v));
  EXPECT_EQ(LoadRecordBitmap(p.data() + 283).bmWidthBytes, 452);
  for (size_t row = 0; row < 100; ++row) {
    for (size_t i = 0; i < 450; ++i) ASSERT_EQ(p[297 + row * 452 + i], 0x7F) << "a flat source stays flat";
  }
  // The rest, (2550, 200) .. (2800, 300), from its corner on tile 2: source
  // columns 75 .. 200 scaled to 250 x 100.
  const DrawRecord& rest = OnlyRecord(1, 0);
  ASSERT_EQ(rest.length, 297u + 752 * 100);
  const auto q = PayloadOf(rest);
  EXPECT_EQ(std::vector<uint8_t>(q.begin(), q.begin() + 8), (Bytes().u16(0).u16(200).u16(250).u16(100).v));
  for (size_t row = 0; row < 100; ++row) {
    for (size_t i = 0; i < 750; ++i) ASSERT_EQ(q[297 + row * 752 + i], 0x7F);
  }
  for (int tile = 2; tile < 4; ++tile) EXPECT_EQ(RecordsOnSheet(tile), 0u) << tile;

  // Lower in the page, the same transfer lands on tile 3 relative to its corner.
  c.source = nullptr, c.x = 100, c.y = 1700;
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  const auto lower = PayloadOf(OnlyRecord(2, 0));
  EXPECT_EQ(std::vector<uint8_t>(lower.begin(), lower.begin() + 8), (Bytes().u16(200).u16(100).u16(400).u16(100).v));
}

// A poster's tiles are as large as the printable part of the page: with
// margins of 5, 3, 5 and 10 mm, 2550 - 59 - 59 by 3300 - 35 - 118 = 2432 x
// 3147 dots, so that no strip of the enlarged page falls into a margin.
TEST_F(BlockTransferTest, PosterTransferAcrossTheSeamIsSharedByTheTilesAboveAndBelow) {
  SettingsFields f;
  f.tileCount = 4;
  PrintJob& job = Start(f);
  // Rows 1550 .. 1650 enlarged: 3100 .. 3300, across tile 1's bottom at 3147.
  BitBltCall c;
  c.x = 100, c.y = 1550, c.width = 200, c.height = 100, c.rop = kPatCopy;
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  const auto upper = PayloadOf(OnlyRecord(0, 3));
  EXPECT_EQ(std::vector<uint8_t>(upper.begin(), upper.begin() + 8), (Bytes().u16(200).u16(3100).u16(400).u16(47).v));
  const auto lower = PayloadOf(OnlyRecord(2, 0));
  EXPECT_EQ(std::vector<uint8_t>(lower.begin(), lower.begin() + 8), (Bytes().u16(200).u16(0).u16(400).u16(153).v));
  EXPECT_EQ(RecordsOnSheet(1) + RecordsOnSheet(3), 0u);

  // Across the seam between the left and the right tiles at 2432.
  PrintJob& next = Start(f);
  c.x = 1200, c.y = 100, c.width = 40, c.height = 10;
  ASSERT_EQ(RecordBitBlt(next, c), 1);
  const auto left = PayloadOf(OnlyRecord(0, 0)), right = PayloadOf(OnlyRecord(1, 0));
  EXPECT_EQ(std::vector<uint8_t>(left.begin(), left.begin() + 8), (Bytes().u16(2400).u16(200).u16(32).u16(20).v));
  EXPECT_EQ(std::vector<uint8_t>(right.begin(), right.begin() + 8), (Bytes().u16(0).u16(200).u16(48).u16(20).v));
}

TEST_F(BlockTransferTest, LandscapeTransferIsCutAtTheBandsItCrosses) {
  PrintJob& job = Start(Landscape());
  BrushObject brush(2, 0);
  BitBltCall c;
  c.x = 700, c.y = 100, c.width = 200, c.height = 50, c.rop = kPatCopy;
  c.brush = brush.block(), c.drawMode = drawMode.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  EXPECT_EQ(LoadU16(brush.block() + 8), 1) << "horizontal hatch turns vertical, in the caller's block, once";
  // Page columns 700 .. 900 become sheet rows, cut at the band edge at 800;
  // sheet left = 2550 - 35 - 118 - 150.
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(2247, 700, 50, 100, kPatCopy, brush.copy(), std::nullopt));
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 1)), Payload(2247, 800, 50, 100, kPatCopy, brush.copy(), std::nullopt));
  EXPECT_EQ(RecordsOnSheet(0), 2u);

  // With a source, each band's record holds its own columns, turned:
  // columns 0 and 1 of the 4 x 2 image in band 0, columns 2 and 3 in band 1.
  PrintJob& next = Start(Landscape());
  const auto header = BitmapHeader(7, 4, 2, 1);
  BitBltCall d;
  d.x = 798, d.y = 20, d.width = 4, d.height = 2, d.rop = kSrcCopy;
  d.source = header.data(), d.bits = kMono4x2.data();
  ASSERT_EQ(RecordBitBlt(next, d), 1);
  const std::vector<uint8_t> zeros(8, 0);
  std::vector<uint8_t> first = {0xFF, 0x00, 0, 0, 0x00, 0xFF, 0, 0}, second = {0x00, 0xFF, 0, 0, 0x00, 0xFF, 0, 0};
  first.insert(first.end(), zeros.begin(), zeros.end());
  second.insert(second.end(), zeros.begin(), zeros.end());
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(2375, 798, 2, 2, kSrcCopy, {}, Image{7, 2, 2, 4, 8, first}));
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 1)), Payload(2375, 800, 2, 2, kSrcCopy, {}, Image{7, 2, 2, 4, 8, second}));
}

TEST_F(BlockTransferTest, LandscapeSourceIsTurnedIntoALongerRecord) {
  PrintJob& job = Start(Landscape());
  const auto header = BitmapHeader(7, 4, 2, 1);
  BitBltCall c;
  c.x = 10, c.y = 20, c.width = 4, c.height = 2, c.rop = kSrcCopy;
  c.source = header.data(), c.bits = kMono4x2.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  // 2 pixels per turned row (stride 4), room for 4 x ceil(4 / 4) = 4 rows.
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)),
            Payload(2550 - 35 - 118 - 22, 10, 2, 4, kSrcCopy, {}, Image{7, 2, 4, 4, 8, kMono4x2Turned}));
}

TEST_F(BlockTransferTest, TwoUpTransferIsSplitAtTheBandBoundary) {
  SettingsFields f;
  f.pagesPerSheet = 2;
  PrintJob& job = Start(f);
  BrushObject brush(3);
  const auto untouched = brush.copy();
  BitBltCall c;
  // Turned into Letter 2-up cell 1 (66, 0, 2087 x 1621): x' = 3300 - 500,
  // y' = 1240 give (66 + 2087 * 2800 / 3300, 1621 * 1240 / 2550) = (1836,
  // 788), size up(2087 * 200 / 3300) x up(1621 * 100 / 2550) = 127 x 64.
  c.x = 1240, c.y = 300, c.width = 100, c.height = 200, c.rop = kPatCopy;
  c.brush = brush.block(), c.drawMode = drawMode.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  EXPECT_EQ(brush.copy(), untouched) << "several-pages recorders copy the brush as it is";
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(1836, 788, 127, 12, kPatCopy, untouched, std::nullopt));
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 1)), Payload(1836, 800, 127, 52, kPatCopy, untouched, std::nullopt));
}

struct SeveralPagesCase {
  const char* name;
  uint16_t orientation, pagesPerSheet;
};

class SeveralPagesWithSource : public BlockTransferTest,
                               public ::testing::WithParamInterface<SeveralPagesCase> {};

// Every several-pages arrangement, with a source of set bits: whatever the
// turn and the slicing, the recorded image must be all ink, with the
// image's geometry in the bitmap header.
TEST_P(SeveralPagesWithSource, FlatSourceGivesFlatSlicesOfTheRightSize) {
  SettingsFields f = GetParam().orientation == 1 ? SettingsFields{} : Landscape();
  f.pagesPerSheet = GetParam().pagesPerSheet;
  PrintJob& job = Start(f);
  const auto header = BitmapHeader(3, 64, 600, 1);
  std::vector<uint8_t> bits(8 * 600, 0xFF);
  BitBltCall c;
  c.x = 500, c.y = 1000, c.width = 64, c.height = 600, c.rop = kSrcCopy;
  c.source = header.data(), c.bits = bits.data();
  ASSERT_EQ(RecordBitBlt(job, c), 1);
  size_t records = 0;
  int32_t nextTop = -1;
  for (const Band& band : job.currentSheet(0).bands) {
    for (const DrawRecord& r : band.records) {
      ++records;
      const uint8_t* p = r.payload.get();
      const uint16_t width = LoadU16(p + 4), height = LoadU16(p + 6);
      const RecordBitmap bm = LoadRecordBitmap(p + 283);
      EXPECT_EQ(bm.bmType, 3);
      EXPECT_EQ(bm.bmWidth, width);
      EXPECT_EQ(bm.bmHeight, height);
      EXPECT_EQ(bm.bmWidthBytes, RowStride(width));
      EXPECT_EQ(bm.bmBitsPixel, 8);
      ASSERT_EQ(r.length, 297u + bm.bmWidthBytes * height);
      const int16_t top = LoadI16(p + 2);
      EXPECT_GE(top, band.top);
      EXPECT_LE(top + height, band.bottom);
      if (nextTop >= 0) {
        EXPECT_EQ(top, nextTop) << "slices follow each other";
      }
      nextTop = top + height;
      for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t i = 0; i < width; ++i) {
          ASSERT_EQ(p[297 + row * bm.bmWidthBytes + i], 0xFF) << "row " << row << " pixel " << i;
        }
      }
    }
  }
  EXPECT_GE(records, 1u);
}

// The sheet image the records of tile 0 draw, as rows of grey pixels over
// the box they cover together.
struct Composite {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  std::vector<std::vector<int>> pixels;  // -1 where no record draws
  int at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y - top)][static_cast<size_t>(x - left)]; }
};

Composite CompositeOf(const Sheet& sheet) {
  Composite c;
  for (const Band& band : sheet.bands) {
    for (const DrawRecord& r : band.records) {
      const uint8_t* p = r.payload.get();
      c.left = std::min<int32_t>(c.left, LoadI16(p));
      c.top = std::min<int32_t>(c.top, LoadI16(p + 2));
      c.right = std::max<int32_t>(c.right, LoadI16(p) + LoadU16(p + 4));
      c.bottom = std::max<int32_t>(c.bottom, LoadI16(p + 2) + LoadU16(p + 6));
    }
  }
  c.pixels.assign(static_cast<size_t>(c.bottom - c.top), std::vector<int>(static_cast<size_t>(c.right - c.left), -1));
  for (const Band& band : sheet.bands) {
    for (const DrawRecord& r : band.records) {
      const uint8_t* p = r.payload.get();
      const int32_t x0 = LoadI16(p), y0 = LoadI16(p + 2), w = LoadU16(p + 4), h = LoadU16(p + 6);
      const uint16_t stride = LoadRecordBitmap(p + 283).bmWidthBytes;
      for (int32_t row = 0; row < h; ++row) {
        for (int32_t i = 0; i < w; ++i) {
          // Stored bottom row first.
          c.pixels[static_cast<size_t>(y0 + row - c.top)][static_cast<size_t>(x0 + i - c.left)] =
              p[297 + static_cast<size_t>(h - 1 - row) * stride + static_cast<size_t>(i)];
        }
      }
    }
  }
  return c;
}

// Which way the page lands in its cell: ink on the source's half that must
// end up in the top half (then the left half) of the destination; pages
// that lie turned take their left columns to the top and their bottom rows
// to the left.
TEST_P(SeveralPagesWithSource, SourceLandsTheRightWayRound) {
  const bool turned = (GetParam().orientation == 1) != (GetParam().pagesPerSheet == 4);
  for (const bool topHalf : {true, false}) {
    SCOPED_TRACE(topHalf ? "top half" : "left half");
    SettingsFields f = GetParam().orientation == 1 ? SettingsFields{} : Landscape();
    f.pagesPerSheet = GetParam().pagesPerSheet;
    PrintJob& job = Start(f);
    const auto header = BitmapHeader(0, 640, 640, 1);
    std::vector<uint8_t> bits(80 * 640, 0);
    for (int y = 0; y < 640; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool ink = topHalf ? (turned ? x < 320 : y < 320) : (turned ? y >= 320 : x < 320);
        if (ink) bits[static_cast<size_t>(y) * 80 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    BitBltCall c;
    c.x = 500, c.y = 700, c.width = 640, c.height = 640, c.rop = kSrcCopy;
    c.source = header.data(), c.bits = bits.data();
    ASSERT_EQ(RecordBitBlt(job, c), 1);
    const Composite image = CompositeOf(job.currentSheet(0));
    const int32_t midX = (image.left + image.right) / 2, midY = (image.top + image.bottom) / 2;
    for (int32_t y = image.top; y < image.bottom; ++y) {
      for (int32_t x = image.left; x < image.right; ++x) {
        const int32_t towards = topHalf ? midY - y : midX - x;  // > 0 in the inked half
        const int expected = towards > 2 ? 0xFF : towards < -2 ? 0x00 : -2;
        if (expected != -2) {
          ASSERT_EQ(image.at(x, y), expected) << x << "," << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Arrangements, SeveralPagesWithSource,
                         ::testing::Values(SeveralPagesCase{"portrait2", 1, 2}, SeveralPagesCase{"portrait4", 1, 4},
                                           SeveralPagesCase{"portrait6", 1, 6}, SeveralPagesCase{"landscape2", 2, 2},
                                           SeveralPagesCase{"landscape4", 2, 4},
                                           SeveralPagesCase{"landscape6", 2, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockTransferTest, SeveralPagesWithoutALayoutRecordNothing) {
  SettingsFields f;
  f.pagesPerSheet = 2;
  PrintJob& job = Start(f);
  job.settings.SetU16(settings_offset::kPagesPerSheet, 3);
  BitBltCall c;
  c.width = 10, c.height = 10;
  EXPECT_EQ(RecordBitBlt(job, c), 1);
  EXPECT_EQ(RecordsOnSheet(0), 0u);
}

TEST_F(BlockTransferTest, StretchingTransferInPortraitAlwaysCopies) {
  PrintJob& job = Start({});
  const auto header = BitmapHeader(7, 4, 2, 1);
  const std::vector<uint8_t> dst = Bytes().u16(10).u16(820).u16(4).u16(2).v;
  const std::vector<uint8_t> src = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  const std::vector<uint8_t> clip = Bytes().u16(10).u16(820).u16(14).u16(822).v;
  DevStretchBltCall c{dst.data(), src.data(), header.data(), 0x00EE0086, nullptr, nullptr, clip.data(),
                      kMono4x2.data()};
  ASSERT_EQ(RecordDevStretchBlt(job, c), 1);
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 1)),
            Payload(10, 820, 4, 2, kSrcCopy, {}, Image{0, 4, 2, 4, 8, kMono4x2Recorded}));
}

TEST_F(BlockTransferTest, StretchingTransferInLandscapeIsTurnedWithASpareRow) {
  PrintJob& job = Start(Landscape());
  const auto header = BitmapHeader(7, 4, 2, 1);
  const std::vector<uint8_t> dst = Bytes().u16(10).u16(20).u16(4).u16(2).v;
  const std::vector<uint8_t> src = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  const std::vector<uint8_t> clip = Bytes().u16(10).u16(20).u16(14).u16(22).v;
  DevStretchBltCall c{dst.data(), src.data(), header.data(), 0x00EE0086, nullptr, nullptr, clip.data(),
                      kMono4x2.data()};
  ASSERT_EQ(RecordDevStretchBlt(job, c), 1);
  std::vector<uint8_t> pixels = kMono4x2Turned;
  pixels.insert(pixels.end(), 4, 0);
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)),
            Payload(2550 - 118 - 35 - 22, 10, 2, 4, 0x00EE0086, {}, Image{7, 2, 4, 4, 8, pixels}));
}

// A stretching transfer draws in page coordinates, as a block transfer
// does: on a sheet of four pages it lands in the page's cell, the part of
// the destination inside the clip with the source columns under it.
TEST_F(BlockTransferTest, StretchingTransferOnASheetOfSeveralPagesLandsInThePagesCell) {
  SettingsFields f;
  f.pagesPerSheet = 4;
  PrintJob& job = Start(f);
  // Letter 4-up cell 1 is (40, 14, 1195 x 1536) for the 2550 x 3300 page.
  // Destination (255, 330, 1020 x 660), no source: (40 + 255 * 1195 / 2550,
  // 14 + 330 * 1536 / 3300) = (159, 167), up(478.0) x up(307.2) = 478 x 308.
  const std::vector<uint8_t> dst = Bytes().u16(255).u16(330).u16(1020).u16(660).v;
  const std::vector<uint8_t> box = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  const std::vector<uint8_t> page = Bytes().u16(0).u16(0).u16(2550).u16(3300).v;
  ASSERT_EQ(RecordDevStretchBlt(job, {dst.data(), box.data(), nullptr, 0x00EE0086, nullptr, nullptr, page.data(),
                                      nullptr}),
            1);
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(159, 167, 478, 308, kSrcCopy, {}, std::nullopt));

  // A flat colour source stretched from 4 x 2 to (0, 0, 400 x 200) and
  // clipped to columns 100 .. 300: source columns 1 .. 3 into (86, 14), up(93.7)
  // x up(93.09) = 94 x 94.
  PrintJob& next = Start(f);
  const auto header = BitmapHeader(0, 4, 2, 24);
  const std::vector<uint8_t> bits(64, 0x7F);
  const std::vector<uint8_t> wide = Bytes().u16(0).u16(0).u16(400).u16(200).v;
  const std::vector<uint8_t> clip = Bytes().u16(100).u16(0).u16(300).u16(200).v;
  ASSERT_EQ(RecordDevStretchBlt(next, {wide.data(), box.data(), header.data(), kSrcCopy, nullptr, nullptr, clip.data(),
                                       bits.data()}),
            1);
  const auto p = PayloadOf(OnlyRecord(0, 0));
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 8), (Bytes().u16(86).u16(14).u16(94).u16(94).v));
  const RecordBitmap bitmap = LoadRecordBitmap(p.data() + 283);
  EXPECT_EQ(bitmap.bmWidth, 94);
  EXPECT_EQ(bitmap.bmHeight, 94);
  ASSERT_EQ(p.size(), 297u + 284 * 94);
  for (size_t row = 0; row < 94; ++row) {
    for (size_t i = 0; i < 282; ++i) ASSERT_EQ(p[297 + row * 284 + i], 0x7F) << row << " " << i;
  }
}

TEST_F(BlockTransferTest, StretchingTransferOnAPosterGoesToEveryTileItTouches) {
  SettingsFields f;
  f.tileCount = 4;
  f.marginLeft = f.marginTop = f.marginRight = f.marginBottom = 0;  // tiles of the page's size
  PrintJob& job = Start(f);
  // Enlarged twice: (2400, 200) .. (2800, 300), across the seam at 2550.
  const std::vector<uint8_t> dst = Bytes().u16(1200).u16(100).u16(200).u16(50).v;
  const std::vector<uint8_t> box = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  const std::vector<uint8_t> page = Bytes().u16(0).u16(0).u16(2550).u16(3300).v;
  ASSERT_EQ(RecordDevStretchBlt(job, {dst.data(), box.data(), nullptr, 0x00EE0086, nullptr, nullptr, page.data(),
                                      nullptr}),
            1);
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)), Payload(2400, 200, 150, 100, kSrcCopy, {}, std::nullopt));
  EXPECT_EQ(PayloadOf(OnlyRecord(1, 0)), Payload(0, 200, 250, 100, kSrcCopy, {}, std::nullopt));
  EXPECT_EQ(RecordsOnSheet(2) + RecordsOnSheet(3), 0u);
}

// A landscape destination without rows scales to an empty image: the record
// keeps its header and a bitmap of zero size, as the upright ones do, and
// nothing is turned.
TEST_F(BlockTransferTest, LandscapeTransfersWithoutRowsRecordAnEmptyImage) {
  PrintJob& job = Start(Landscape());
  const auto header = BitmapHeader(7, 4, 2, 1);
  BitBltCall blt;
  blt.x = 10, blt.y = 20, blt.width = 4, blt.height = 0, blt.rop = kSrcCopy;
  blt.source = header.data(), blt.bits = kMono4x2.data();
  ASSERT_EQ(RecordBitBlt(job, blt), 1);
  // Turned: 0 pixels per row, 4 rows, stride 0, so nothing after the header.
  EXPECT_EQ(PayloadOf(OnlyRecord(0, 0)),
            Payload(2550 - 35 - 118 - 20, 10, 0, 4, kSrcCopy, {}, Image{7, 0, 4, 0, 8, {}}));

  const std::vector<uint8_t> dst = Bytes().u16(10).u16(20).u16(4).u16(0).v;
  const std::vector<uint8_t> src = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  const std::vector<uint8_t> clip = Bytes().u16(10).u16(20).u16(14).u16(20).v;
  ASSERT_EQ(RecordDevStretchBlt(job, {dst.data(), src.data(), header.data(), kSrcCopy, nullptr, nullptr, clip.data(),
                                      kMono4x2.data()}),
            1);
  ASSERT_EQ(BandOf(0, 0).recordCount(), 2u);
  EXPECT_EQ(PayloadOf(BandOf(0, 0).records.at(1)),
            Payload(2550 - 118 - 35 - 20, 10, 0, 4, kSrcCopy, {}, Image{7, 0, 4, 0, 8, {}}));
}

TEST_F(BlockTransferTest, BadInputRecordsNothing) {
  PrintJob& job = Start({});
  const auto eightBit = BitmapHeader(0, 4, 2, 8);
  const auto mono = BitmapHeader(0, 4, 2, 1);
  struct Case {
    const char* what;
    BitBltCall call;
    int32_t result;
  };
  const Case cases[] = {
      {"8-bit source", {10, 10, eightBit.data(), 0, 0, 4, 2, kSrcCopy, nullptr, nullptr, kMono4x2.data()}, 0},
      {"source region past the bitmap", {10, 10, mono.data(), 2, 0, 4, 2, kSrcCopy, nullptr, nullptr, kMono4x2.data()}, 0},
      {"source row below the bitmap", {10, 10, mono.data(), 0, 1, 4, 2, kSrcCopy, nullptr, nullptr, kMono4x2.data()}, 0},
      {"start row below the sheet", {10, 5000, nullptr, 0, 0, 4, 2, kPatCopy, nullptr, nullptr, nullptr}, 1},
      {"start row above the sheet", {10, -100, nullptr, 0, 0, 4, 50, kPatCopy, nullptr, nullptr, nullptr}, 1},
      {"negative width", {10, 10, nullptr, 0, 0, -4, 2, kPatCopy, nullptr, nullptr, nullptr}, 1},
      {"zero-width source", {10, 10, mono.data(), 0, 0, 0, 2, kSrcCopy, nullptr, nullptr, kMono4x2.data()}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordBitBlt(job, c.call), c.result) << c.what;
    EXPECT_EQ(RecordsOnSheet(0), 0u) << c.what;
  }
  const std::vector<uint8_t> box = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  EXPECT_EQ(RecordDevStretchBlt(job, {box.data(), box.data(), nullptr, 0, nullptr, nullptr, nullptr, nullptr}), 0)
      << "no clip rectangle";
  const std::vector<uint8_t> below = Bytes().u16(0).u16(4000).u16(4).u16(4002).v;
  EXPECT_EQ(RecordDevStretchBlt(job, {box.data(), box.data(), nullptr, 0, nullptr, nullptr, below.data(), nullptr}),
            1);
  // 30000 colour pixels make rows of 90000 bytes, more than the bitmap
  // header's 16-bit stride can say: such an image cannot be recorded.
  const auto colour = BitmapHeader(0, 4, 2, 24);
  const std::vector<uint8_t> colourBits(2 * 12, 0x40);
  const std::vector<uint8_t> wide = Bytes().u16(0).u16(0).u16(30000).u16(2).v;
  EXPECT_EQ(RecordDevStretchBlt(job, {wide.data(), box.data(), colour.data(), 0, nullptr, nullptr, wide.data(),
                                      colourBits.data()}),
            0);
  EXPECT_EQ(RecordsOnSheet(0), 0u);
}

}  // namespace
}  // namespace pelo
