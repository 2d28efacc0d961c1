/*
 * Checks how BuildDib turns scanned frames into a bottom-up Windows bitmap. The helpers make
 * frames and spell out the expected 40-byte header by hand, so results are compared with literal
 * bytes and not with a second run of the same arithmetic. The first three tests cover the accepted
 * layouts: inverted lineart, a grey ramp, and colour or deep samples from one or three frames. The
 * last one goes through frame sets that must give no image and an error text.
 */
#include "outside/scanbridge/dib_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "outside/scanbridge/twain_driver.h"

namespace scanbridge {
namespace {

using Bytes = std::vector<uint8_t>;

// Nothing is reconciled here. The data may be shorter than bytesPerLine times rows, and the format
// may be a cast number outside the enum; the refusal cases below depend on both.
ScanFrame Frame(FrameFormat format, int depth, uint64_t pixels, uint64_t bytesPerLine, uint64_t rows, Bytes data) {
  ScanFrame frame;
  frame.format = static_cast<int>(format);
  frame.depth = depth;
  frame.pixelsPerLine = pixels;
  frame.bytesPerLine = bytesPerLine;
  frame.rows = rows;
  frame.data = std::move(data);
  return frame;
}

// 16-bit samples in the host's byte order, as a backend writes them.
Bytes Samples16(std::initializer_list<uint16_t> values) {
  Bytes out(values.size() * 2);
  size_t at = 0;
  for (uint16_t value : values) {
    // Copying the object's own bytes keeps the host's order, so the input matches a native 16-bit
    // sample on whatever machine runs the test.
    std::memcpy(out.data() + at, &value, 2);
    at += 2;
  }
  return out;
}

// The 40-byte header, written out field by field.
Bytes Header(uint32_t width, uint32_t height, uint16_t bitCount, uint32_t imageSize, uint32_t xPels, uint32_t yPels,
             uint32_t colours) {
  Bytes out;
  // Low byte first whatever the host's order, as bitmap headers are stored: put(300, 4) appends 2c
  // 01 00 00.
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(40, 4);
  put(width, 4);
  // The height stays positive, which in a bitmap header means the bottom row is stored first.
  put(height, 4);
  put(1, 2);
  put(bitCount, 2);
  put(0, 4);
  put(imageSize, 4);
  put(xPels, 4);
  put(yPels, 4);
  put(colours, 4);
  // The header ends with two colour counts, those used and those important; the same number is
  // expected in both.
  put(colours, 4);
  return out;
}

Bytes HeaderOf(const DibImage& image) { return Bytes(image.info.begin(), image.info.begin() + 40); }

TEST(DibImageTest, LineartIsInvertedIntoThePaletteOrderBottomRowFirst) {
  // 10 pixels a row: SANE 1 = black. Row 0 1010 0101 11, row 1 0000 1111 01.
  const ScanFrame frame = Frame(FrameFormat::kGray, 1, 10, 2, 2, {0xa5, 0xc0, 0x0f, 0x40});
  std::string error;
  const auto image = BuildDib({&frame, 1}, 300, 600, &error);
  ASSERT_TRUE(image) << error;
  // Rows of 4 bytes; unused bits of the last byte and the padding are 0.
  EXPECT_EQ(image->bits, (Bytes{0xf0, 0x80, 0, 0, 0x5a, 0x00, 0, 0}));
  // 300 dpi = 11811.02 and 600 dpi = 23622.05 pixels per metre.
  EXPECT_EQ(HeaderOf(*image), Header(10, 2, 1, 8, 11811, 23622, 2));
  // Palette entry 0 is black and entry 1 white, the reverse of SANE's lineart. That is why row 0,
  // a5 c0, has to come out as 5a 00.
  EXPECT_EQ(Bytes(image->info.begin() + 40, image->info.begin() + 48), (Bytes{0, 0, 0, 0, 0xff, 0xff, 0xff, 0}));
  EXPECT_EQ(image->info.size(), kBitmapInfoSize);
  // 10 pixels need 2 bytes, and bitmap rows are rounded up to a multiple of 4.
  EXPECT_EQ(image->stride, 4u);
}

TEST(DibImageTest, GreyGetsA256EntryRampAndDropsTheDevicesLinePadding) {
  // 3 pixels in lines of 4 bytes: the device's fourth byte is not a pixel.
  const ScanFrame frame = Frame(FrameFormat::kGray, 8, 3, 4, 2, {1, 2, 3, 0xee, 4, 5, 6, 0xee});
  std::string error;
  const auto image = BuildDib({&frame, 1}, 0, 0, &error);
  ASSERT_TRUE(image) << error;
  // Device line and bitmap row are both 4 bytes here, so copying whole lines would give the right
  // size but leave 0xee where the padding must be 0.
  EXPECT_EQ(image->bits, (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
  // A resolution of 0 is accepted and gives 0 pixels per metre.
  EXPECT_EQ(HeaderOf(*image), Header(3, 2, 8, 8, 0, 0, 256));
  for (int i : {0, 1, 128, 255}) {
    SCOPED_TRACE(i);
    const uint8_t v = static_cast<uint8_t>(i);
    // Entry i starts at byte 40 + 4 * i, so 128 is at 552 and must read 80 80 80 00.
    EXPECT_EQ(Bytes(image->info.begin() + 40 + 4 * i, image->info.begin() + 44 + 4 * i), (Bytes{v, v, v, 0}));
  }
}

TEST(DibImageTest, ColourAndDeepLayouts) {
  const struct {
    const char* name;
    std::vector<ScanFrame> frames;
    Bytes bits;
    Bytes header;
  } cases[] = {
      {"24-bit: BGR, rows of 9 bytes padded to 12",
       {Frame(FrameFormat::kRgb, 8, 3, 9, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})},
       {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0},
       Header(3, 2, 24, 24, 2953, 2953, 0)},
      {"16-bit grey: little-endian samples",
       {Frame(FrameFormat::kGray, 16, 3, 6, 1, Samples16({0x1234, 0xabcd, 0x00ff}))},
       {0x34, 0x12, 0xcd, 0xab, 0xff, 0x00, 0, 0},
       Header(3, 1, 16, 8, 2953, 2953, 0)},
      {"48-bit colour: blue, green, red, each little-endian",
       {Frame(FrameFormat::kRgb, 16, 1, 6, 2, Samples16({0x0102, 0x0304, 0x0506, 0x1112, 0x1314, 0x1516}))},
       {0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0, 0, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0},
       Header(1, 2, 48, 16, 2953, 2953, 0)},
      {"three frames, green, blue, red",
       {Frame(FrameFormat::kGreen, 8, 2, 2, 1, {3, 4}), Frame(FrameFormat::kBlue, 8, 2, 2, 1, {5, 6}),
        Frame(FrameFormat::kRed, 8, 2, 2, 1, {1, 2})},
       {5, 3, 1, 6, 4, 2, 0, 0},
       Header(2, 1, 24, 8, 2953, 2953, 0)},
      {"three 16-bit frames of unknown length: as long as the shortest",
       {Frame(FrameFormat::kRed, 16, 1, 2, 2, Samples16({0x0102, 0x0a0b})),
        Frame(FrameFormat::kGreen, 16, 1, 2, 1, Samples16({0x0304})),
        Frame(FrameFormat::kBlue, 16, 1, 2, 2, Samples16({0x0506, 0x0c0d}))},
       {0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0},
       Header(1, 1, 48, 8, 2953, 2953, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // 75 dpi = 2952.76 pixels per metre.
    const auto image = BuildDib(c.frames, 75, 75, &error);
    ASSERT_TRUE(image) << error;
    // Separate colour frames are matched by their format, not their position: green {3, 4}, blue
    // {5, 6}, red {1, 2} give 5 3 1, 6 4 2 and two padding bytes. With 2, 1 and 2 rows only the
    // first row is complete in all three colours, so the second red and blue samples are dropped.
    EXPECT_EQ(image->bits, c.bits);
    EXPECT_EQ(HeaderOf(*image), c.header);
    // These layouts have no palette, but the info block keeps its full size and the palette area
    // must be zero.
    EXPECT_EQ(Bytes(image->info.begin() + 40, image->info.end()), Bytes(kBitmapInfoSize - 40, 0));
  }
}

// Each case must be refused with a reason. The sets of three colours start from frames that fit
// together and spoil one property, so a refusal points at that property.
TEST(DibImageTest, RefusesFramesThatMakeNoPage) {
  const ScanFrame grey = Frame(FrameFormat::kGray, 8, 2, 2, 1, {1, 2});
  const ScanFrame red = Frame(FrameFormat::kRed, 8, 2, 2, 1, {1, 2});
  const ScanFrame green = Frame(FrameFormat::kGreen, 8, 2, 2, 1, {1, 2});
  const ScanFrame blue = Frame(FrameFormat::kBlue, 8, 2, 2, 1, {1, 2});
  // Consistent in itself, with 3 pixels in 3 bytes, so only the mismatch with red and green is
  // left to refuse. deepBlue does the same for depth, with 2 pixels in 4 bytes.
  ScanFrame wideBlue = Frame(FrameFormat::kBlue, 8, 3, 3, 1, {1, 2, 3});
  ScanFrame deepBlue = Frame(FrameFormat::kBlue, 16, 2, 4, 1, {1, 2, 3, 4});
  const struct {
    const char* name;
    std::vector<ScanFrame> frames;
  } cases[] = {
      {"no frame", {}},
      {"two frames", {grey, grey}},
      {"a lone colour frame", {red}},
      {"a colour twice", {red, green, green}},
      {"grey among colours", {red, green, grey}},
      {"colour frames of different widths", {red, green, wideBlue}},
      {"colour frames of different depths", {red, green, deepBlue}},
      {"1-bit colour frames",
       {Frame(FrameFormat::kRed, 1, 8, 1, 1, {1}), Frame(FrameFormat::kGreen, 1, 8, 1, 1, {1}),
        Frame(FrameFormat::kBlue, 1, 8, 1, 1, {1})}},
      {"1-bit RGB", {Frame(FrameFormat::kRgb, 1, 8, 3, 1, {1, 2, 3})}},
      {"depth 4", {Frame(FrameFormat::kGray, 4, 2, 1, 1, {1})}},
      {"unknown format", {Frame(static_cast<FrameFormat>(5), 8, 2, 2, 1, {1, 2})}},
      {"no pixels", {Frame(FrameFormat::kGray, 8, 0, 2, 1, {1, 2})}},
      {"no rows", {Frame(FrameFormat::kGray, 8, 2, 2, 0, {})}},
      {"lines shorter than their pixels", {Frame(FrameFormat::kRgb, 8, 2, 5, 1, {1, 2, 3, 4, 5})}},
      {"less data than rows", {Frame(FrameFormat::kGray, 8, 2, 2, 2, {1, 2, 3})}},
      {"over a gigabyte", {Frame(FrameFormat::kGray, 8, 2048, 2048, (uint64_t{1} << 19) + 1, {})}},
      {"width beyond 32 bits", {Frame(FrameFormat::kGray, 8, uint64_t{1} << 32, uint64_t{1} << 32, 1, {})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so a text left by an earlier case cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(BuildDib(c.frames, 300, 300, &error));
    EXPECT_FALSE(error.empty());
  }
  // The three colours on their own do make a page.
  std::string error;
  // The order differs from the red, green, blue of the cases above, which shows again that
  // position does not matter.
  EXPECT_TRUE(BuildDib(std::vector<ScanFrame>{blue, red, green}, 300, 300, &error)) << error;
}

}  // namespace
}  // namespace scanbridge
