// BMP files from device-independent bitmaps, byte for byte, and the choice
// of format by extension with its failures.
#include "outside/fotoquill/image_rw.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "outside/fotoquill/tests/test_images.h"

namespace {

using namespace fotoquill_test;

// The 14-byte file header and 40-byte information header as a BMP holds
// them, worked out field by field.
Bytes Headers(uint32_t fileSize, uint32_t offset, int32_t w, int32_t h, uint16_t bits, uint32_t imageSize, int32_t ppm,
              uint32_t colors) {
  // 14 + 40 bytes. Fields not set below stay 0, among them the compression at 30 and the count of
  // important colours at 50.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, fileSize);
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bits);
  Put32(b, 34, imageSize);
  Put32(b, 38, static_cast<uint32_t>(ppm));
  Put32(b, 42, static_cast<uint32_t>(ppm));
  Put32(b, 46, colors);
  return b;
}

// The pixel bytes must reach the file untouched, padding included. The size 1064 passed for the
// header block is 40 + 256 * 4, room for a full colour table, though 24 bits use none.
TEST(FotoquillBmp, ColourImageKeepsRowsPaddingAndResolution) {
  // 2 x 2, 24 bits: rows of 6 bytes padded to 8, bottom row first.
  const Bytes bits = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  const std::string path = TempFile("colour.bmp");
  CImageRW rw;
  ASSERT_EQ(rw.WriteImage(path.c_str(), Info(2, 2, 24, 0, 11811).data(), 1064, bits.data(), bits.size()), 1);
  // Two rows of 8 bytes make 16; with no colour table the pixels start right after the headers, at
  // 54.
  Bytes expected = Headers(54 + 16, 54, 2, 2, 24, 16, 11811, 0);
  expected.insert(expected.end(), bits.begin(), bits.end());
  EXPECT_EQ(ReadAll(path), expected);
  std::remove(path.c_str());
}

TEST(FotoquillBmp, LineartKeepsItsPaletteAndGrey16BecomesEightBits) {
  // 1 bit, 3 x 1, palette black/white.
  Bytes info = Info(3, 1, 1, 2, 3937);
  // Entry 1 of the colour table starts at 40 + 4 = 44; its blue, green and red bytes make it
  // white.
  info[40 + 4] = 0xFF, info[41 + 4] = 0xFF, info[42 + 4] = 0xFF;
  const Bytes bits = {0xA0, 0, 0, 0};
  const std::string path = TempFile("lineart.bmp");
  CImageRW rw;
  ASSERT_EQ(rw.WriteImage(path.c_str(), info.data(), 1064, bits.data(), bits.size()), 1);
  // Two colour entries take 8 bytes, so the pixels start at 54 + 8 = 62. Three 1-bit pixels fill
  // one row of 4 bytes, which gives 66 in all.
  Bytes expected = Headers(54 + 8 + 4, 62, 3, 1, 1, 4, 3937, 2);
  const Bytes palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  expected.insert(expected.end(), palette.begin(), palette.end());
  expected.insert(expected.end(), bits.begin(), bits.end());
  EXPECT_EQ(ReadAll(path), expected);

  // 16-bit grey, 2 x 1: little-endian samples 0x1234, 0xABCD -> 0x12, 0xAB.
  const Bytes grey = {0x34, 0x12, 0xCD, 0xAB};
  ASSERT_EQ(rw.WriteImage(path.c_str(), Info(2, 1, 16, 0, 3937).data(), 1064, grey.data(), grey.size()), 1);
  const Bytes written = ReadAll(path);
  // 256 grey entries of 4 bytes make 1024, and two 8-bit pixels are padded to a 4-byte row.
  ASSERT_EQ(written.size(), 54u + 1024 + 4);
  EXPECT_EQ(written[28], 8);
  // Entry 200 starts at 54 + 800 and must be grey 200, which samples the ramp at one point.
  EXPECT_EQ(Bytes(written.begin() + 54 + 4 * 200, written.begin() + 54 + 4 * 201), (Bytes{200, 200, 200, 0}));
  EXPECT_EQ(Bytes(written.end() - 4, written.end()), (Bytes{0x12, 0xAB, 0, 0}));
  std::remove(path.c_str());
}

// The formats this build writes; the Windows builds have only the own writers.
const std::vector<std::string> kWritten = {"bmp",
                                           "tga",
                                           "pcx"
#if FOTOQUILL_HAVE_LIBRARIES
                                           ,
                                           "tif",
                                           "png",
                                           "gif",
                                           "jpg"
#endif
};

// Only the opening bytes are compared, enough to tell which writer ran. The name "dir.v2.jpg"
// shows that the text after the last dot decides.
TEST(FotoquillDispatch, ExtensionChoosesTheFormatRegardlessOfCase) {
  // The first bytes of each format as its description fixes them.
  struct Case {
    const char* name;
    Bytes magic;
  };
  const std::vector<Case> cases = {
    {"a.bmp", {'B', 'M'}},
    {"b.BMP", {'B', 'M'}},
    {"c.Pcx", {0x0A, 5, 1}},
    {"d.tga", {0, 0, 10}},  // no ID, no colour map, RLE true colour
#if FOTOQUILL_HAVE_LIBRARIES
    {"e.TIF", {'I', 'I', 42, 0}},
    {"f.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
    {"g.Gif", {'G', 'I', 'F', '8', '7', 'a'}},
    {"h.JPG", {0xFF, 0xD8, 0xFF}},
    {"dir.v2.jpg", {0xFF, 0xD8, 0xFF}},
#endif
  };
  // Two 24-bit pixels take 6 bytes, padded to 8.
  const Bytes bits(8, 0x40);
  CImageRW rw;
  for (const Case& c : cases) {
    const std::string path = TempFile(c.name);
    ASSERT_EQ(rw.WriteImage(path.c_str(), Info(2, 1, 24, 0, 0).data(), 1064, bits.data(), bits.size()), 1) << c.name;
    const Bytes written = ReadAll(path);
    // Checked first, since the comparison below reads that many bytes from the file.
    ASSERT_GE(written.size(), c.magic.size()) << c.name;
    EXPECT_EQ(Bytes(written.begin(), written.begin() + c.magic.size()), c.magic) << c.name;
    std::remove(path.c_str());
  }
}

// Runs every bad image through each extension, so that a refusal does not depend on the format. A
// refusal means a result of 0 and no file left at the path.
TEST(FotoquillDispatch, BadImagesAndPathsWriteNothingInAnyFormat) {
  const Bytes bits(64, 0);
  struct Case {
    const char* what;
    Bytes info;
    size_t infoSize;
    size_t bitsSize;
  };
  // Several cases sit just past a limit. A 4 x 4 image of 24 bits needs 4 * 12 = 48 bytes and gets
  // 47; the header needs 40 bytes and gets 39; 8 bits with a colour count of 0 means 256 entries,
  // and the block holds 255.
  const std::vector<Case> cases = {
      {"truncated bits", Info(4, 4, 24, 0, 0), 1064, 47},
      {"zero width", Info(0, 4, 24, 0, 0), 1064, 64},
      {"zero height", Info(4, 0, 24, 0, 0), 1064, 64},
      {"negative width", Info(-4, 4, 24, 0, 0), 1064, 64},
      {"4 bits per pixel", Info(4, 4, 4, 0, 0), 1064, 64},
      {"32 bits per pixel", Info(4, 4, 32, 0, 0), 1064, 64},
      {"too many colours", Info(4, 4, 8, 300, 0), 1064, 64},
      {"colour table beyond the block", Info(4, 4, 8, 0, 0), 40 + 255 * 4, 64},
      {"short header", Info(4, 4, 24, 0, 0), 39, 64},
  };
  std::vector<std::string> extensions = kWritten;
  extensions.push_back("xyz");
  extensions.push_back("jpeg");  // only the seven the program offers
  CImageRW rw;
  for (const std::string& ext : extensions) {
    for (const Case& c : cases) {
      const std::string path = TempFile(std::string("bad.") + ext);
      EXPECT_EQ(rw.WriteImage(path.c_str(), c.info.data(), c.infoSize, bits.data(), c.bitsSize), 0)
          << c.what << " ." << ext;
      EXPECT_NE(::access(path.c_str(), F_OK), 0) << c.what << " ." << ext;
    }
    const std::string missingFolder = TempFile("no/such/folder/x." + ext);
    // The image is valid here, with 3 bytes padded to 4, so only the folder can cause the failure.
    EXPECT_EQ(rw.WriteImage(missingFolder.c_str(), Info(1, 1, 24, 0, 0).data(), 1064, bits.data(), 4), 0) << ext;
  }
  const Bytes one = Info(1, 1, 24, 0, 0);
  // A name without an extension selects no format, even with a good image.
  EXPECT_EQ(rw.WriteImage(TempFile("noext").c_str(), one.data(), 1064, bits.data(), 4), 0);
  EXPECT_EQ(rw.WriteImage(nullptr, one.data(), 1064, bits.data(), 4), 0);
  EXPECT_EQ(rw.WriteImage(TempFile("nullbits.bmp").c_str(), one.data(), 1064, nullptr, 0), 0);
}

#if FOTOQUILL_HAVE_LIBRARIES
TEST(FotoquillDispatch, LibraryRefusalLeavesNoFile) {
  // JPEG holds at most 65500 pixels a side; the bitmap allows 65535.
  const Bytes info = GreyRamp(Info(65535, 1, 8, 0, 0));
  // One 8-bit row of 65535 pixels is padded to 65536 bytes, so the bitmap itself is complete and
  // the refusal has to come from the JPEG side.
  const Bytes bits(65536, 0);
  const std::string path = TempFile("wide.jpg");
  CImageRW rw;
  EXPECT_EQ(rw.WriteImage(path.c_str(), info.data(), info.size(), bits.data(), bits.size()), 0);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}
#endif

}  // namespace
