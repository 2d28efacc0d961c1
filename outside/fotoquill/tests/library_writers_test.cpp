// PNG, TIFF, JPEG and GIF files read back with the libraries' own readers:
// form, depth, pixels and resolution.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "outside/fotoquill/image_rw.h"
#include "outside/fotoquill/tests/test_images.h"

namespace {

using namespace fotoquill_test;
using Samples = std::vector<uint16_t>;

// What a reader found: the stored form and every sample, rows top first,
// palette indices turned into red, green, blue.
struct Decoded {
  int kind = 0;  // the library's colour type or photometric value
  int bits = 0;  // per sample as stored
  int channels = 0;
  Samples samples;
  // In the unit each reader reports: pixels per metre for PNG, dots per inch for TIFF and JPEG.
  // Stays 0 when the file gives no resolution in that unit, and for GIF.
  double xRes = 0, yRes = 0;
};

// A test image in four depths. 3 x 2 pixels, 11811 pixels per metre (300
// dots per inch).
struct Image {
  // Names the case in failure messages and also forms the file name, so it must suit a path.
  const char* what;
  Bytes info;
  Bytes bits;
};

// The same bits show opposite pictures under the two orders, which is how the tests tell whether a
// writer honours the palette.
Bytes BlackWhite(bool whiteFirst) {
  Bytes info = Info(3, 2, 1, 2, 11811);
  SetColour(info, whiteFirst ? 0 : 1, 255, 255, 255);
  return info;
}

// An 8-bit image with just two table entries and no grey, so writers must keep it as a palette
// image. Index 1 reads back as (30, 40, 250).
Bytes TwoColours() {
  Bytes info = Info(3, 2, 8, 2, 11811);
  SetColour(info, 0, 200, 10, 20);
  SetColour(info, 1, 30, 40, 250);
  return info;
}

// Bottom row first in the bitmap. 1 bit: bottom 0 1 0, top 1 1 0.
const Bytes kBits1 = {0x40, 0, 0, 0, 0xC0, 0, 0, 0};
// 8 bits: bottom 0 1 1, top 1 0 0.
const Bytes kBits8 = {0, 1, 1, 0, 1, 0, 0, 0};
// 16-bit grey: bottom 0x0102 0x8081 0xFFFE, top 0x1234 0x5678 0x9ABC.
const Bytes kBits16 = {0x02, 0x01, 0x81, 0x80, 0xFE, 0xFF, 0, 0, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0, 0};
// 24 bits (blue, green, red): bottom (1,2,3) (4,5,6) (7,8,9) as r,g,b; top
// (10,20,30) (40,50,60) (70,80,90).
const Bytes kBits24 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0};
// 48 bits: red 0x1001 * k, green 0x2002 * k, blue 0x3003 * k for pixel k = 1..6
// (bottom row k = 1..3, top row k = 4..6).
Bytes Bits48() {
  Bytes b;
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 3; ++x) {
      const int k = row * 3 + x + 1;
      for (const int base : {0x3003, 0x2002, 0x1001}) {
        // For k = 6 the blue value 0x3003 * 6 = 0x12012 exceeds 16 bits. The two bytes pushed keep
        // 0x2012, and Rgb48 cuts it the same way, so both sides agree.
        const int v = base * k;
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    b.insert(b.end(), 2, 0);  // 18 bytes padded to 20
  }
  return b;
}
Samples Rgb48() {
  Samples s;
  // Top row first, as readers deliver it, while Bits48 stores the bottom row first; hence pixels 4
  // to 6 come before 1 to 3.
  for (const int k : {4, 5, 6, 1, 2, 3}) {
    for (const int base : {0x1001, 0x2002, 0x3003}) s.push_back(static_cast<uint16_t>(base * k));
  }
  return s;
}

std::string Write(const Image& image, const std::string& ext) {
  const std::string path = TempFile(std::string(image.what) + "." + ext);
  CImageRW rw;
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed write
  // the caller goes on and its own comparisons fail too.
  EXPECT_EQ(rw.WriteImage(path.c_str(), image.info.data(), image.info.size(), image.bits.data(), image.bits.size()), 1)
      << image.what << " " << ext;
  return path;
}

// The meaning of `kind` follows the format: colour type for PNG, photometric value for TIFF,
// colour space for JPEG, colour map size for GIF. For JPEG `samples` holds a single pixel that
// stands for the whole flat image.
struct Expected {
  Image image;
  int kind;
  int bits;
  int channels;
  Samples samples;
};

// The reader's result for the file at `path`, or nothing when it does not open.
Decoded ReadFile(const std::string& path, Decoded (*read)(std::FILE*)) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  const Decoded d = read(f);
  std::fclose(f);
  return d;
}

// ---------------------------------------------------------------- PNG

Decoded ReadPng(std::FILE* f) {
  Decoded d;
  // With null handlers libpng uses its own, which print the message and jump to the setjmp below.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    // An empty result and not the partly filled one, so a damaged file fails the comparisons.
    return Decoded{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Taken before the transformations below, so that they describe the file as stored; the channels
  // and row depth are read after them. That is why a palette image reports 8 bits yet 3 channels.
  d.kind = png_get_color_type(png, info);
  d.bits = png_get_bit_depth(png, info);
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) d.xRes = xppm, d.yRes = yppm;
  png_set_palette_to_rgb(png);
  // Spreads 1-bit grey to 0 and 255, so black-and-white samples compare as brightness and not as
  // bits.
  png_set_expand_gray_1_2_4_to_8(png);
  // Must follow the transformations and precede the queries below, which otherwise would still
  // give the stored row size and channels.
  png_read_update_info(png, info);
  d.channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (png_uint_32 i = 0; i < w * d.channels; ++i) {
      // PNG stores 16-bit samples high byte first: bytes 0x12, 0x34 give 0x1234.
      d.samples.push_back(depth == 16 ? static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]) : row[i]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return d;
}

// The top row of kBits1 is 1 1 0. With white at index 1 it reads 255 255 0, and with white at
// index 0 it reads 0 0 255, though both files are plain 1-bit grey.
TEST(FotoquillPng, FormsDepthsPixelsAndResolution) {
  const std::vector<Expected> cases = {
      // Black and white: 1-bit grey in either palette order (pixels as seen).
      {{"bw", BlackWhite(false), kBits1}, PNG_COLOR_TYPE_GRAY, 1, 1, {255, 255, 0, 0, 255, 0}},
      {{"wb", BlackWhite(true), kBits1}, PNG_COLOR_TYPE_GRAY, 1, 1, {0, 0, 255, 255, 0, 255}},
      {{"grey8", GreyRamp(Info(3, 2, 8, 0, 11811)), kBits8}, PNG_COLOR_TYPE_GRAY, 8, 1, {1, 0, 0, 0, 1, 1}},
      {{"pal8", TwoColours(), kBits8},
       PNG_COLOR_TYPE_PALETTE,
       8,
       3,
       {30, 40, 250, 200, 10, 20, 200, 10, 20, 200, 10, 20, 30, 40, 250, 30, 40, 250}},
      {{"grey16", Info(3, 2, 16, 0, 11811), kBits16},
       PNG_COLOR_TYPE_GRAY,
       16,
       1,
       {0x1234, 0x5678, 0x9ABC, 0x0102, 0x8081, 0xFFFE}},
      {{"rgb24", Info(3, 2, 24, 0, 11811), kBits24},
       PNG_COLOR_TYPE_RGB,
       8,
       3,
       {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{"rgb48", Info(3, 2, 48, 0, 11811), Bits48()}, PNG_COLOR_TYPE_RGB, 16, 3, Rgb48()},
  };
  for (const Expected& c : cases) {
    const std::string path = Write(c.image, "png");
    const Decoded d = ReadFile(path, ReadPng);
    EXPECT_EQ(d.kind, c.kind) << c.image.what;
    EXPECT_EQ(d.bits, c.bits) << c.image.what;
    EXPECT_EQ(d.channels, c.channels) << c.image.what;
    EXPECT_EQ(d.samples, c.samples) << c.image.what;
    // PNG counts per metre as the bitmap does, so the value must come back exact, with no trip
    // through inches.
    EXPECT_EQ(d.xRes, 11811) << c.image.what;
    EXPECT_EQ(d.yRes, 11811) << c.image.what;
    std::remove(path.c_str());
  }
}

// ---------------------------------------------------------------- TIFF

Decoded ReadTiff(const std::string& path, std::vector<uint16_t>* colourMap) {
  // Takes a path instead of going through ReadFile, because TIFFOpen opens the file itself.
  Decoded d;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return d;
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, spp = 0, photometric = 0, unit = 0, compression = 0;
  float xres = 0, yres = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  // Checked here so that every TIFF the tests read is held to LZW compression.
  EXPECT_EQ(compression, COMPRESSION_LZW);
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) &&
      TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) && unit == RESUNIT_INCH) {
    d.xRes = xres, d.yRes = yres;
  }
  if (photometric == PHOTOMETRIC_PALETTE && colourMap) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
      // A TIFF colour map has 2 to the power of the bit depth entries, 256 for 8 bits, in three
      // separate arrays; they are interleaved here as red, green, blue.
      for (int i = 0; i < (1 << bits); ++i) colourMap->insert(colourMap->end(), {r[i], g[i], b[i]});
    }
  }
  d.kind = photometric, d.bits = bits, d.channels = spp;
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  for (uint32_t y = 0; y < h; ++y) {
    // A failed row leaves the samples short, which the comparison with the expected ones then
    // shows.
    if (TIFFReadScanline(tif, row.data(), y, 0) < 0) break;
    for (uint32_t i = 0; i < w * spp; ++i) {
      if (bits == 1) {
        // The leftmost pixel is the highest bit: pixel 0 is shifted by 7, pixel 7 by 0.
        d.samples.push_back(row[i / 8] >> (7 - i % 8) & 1);
      } else if (bits == 8) {
        d.samples.push_back(row[i]);
      } else {
        // libtiff has already put 16-bit samples into the host's byte order, so no swap is needed
        // here.
        d.samples.push_back(reinterpret_cast<const uint16_t*>(row.data())[i]);
      }
    }
  }
  TIFFClose(tif);
  return d;
}

// Unlike PNG, both palette orders keep the same raw bits 1 1 0 on the top row, and only the
// photometric value differs. Palette images are read as indices, with the colours checked through
// the map.
TEST(FotoquillTiff, FormsDepthsPixelsColourMapAndResolution) {
  const std::vector<Expected> cases = {
      // 1 bit keeps its bits; the photometric value says which is white.
      {{"bw", BlackWhite(false), kBits1}, PHOTOMETRIC_MINISBLACK, 1, 1, {1, 1, 0, 0, 1, 0}},
      {{"wb", BlackWhite(true), kBits1}, PHOTOMETRIC_MINISWHITE, 1, 1, {1, 1, 0, 0, 1, 0}},
      {{"grey8", GreyRamp(Info(3, 2, 8, 0, 11811)), kBits8}, PHOTOMETRIC_MINISBLACK, 8, 1, {1, 0, 0, 0, 1, 1}},
      {{"pal8", TwoColours(), kBits8}, PHOTOMETRIC_PALETTE, 8, 1, {1, 0, 0, 0, 1, 1}},
      {{"grey16", Info(3, 2, 16, 0, 11811), kBits16},
       PHOTOMETRIC_MINISBLACK,
       16,
       1,
       {0x1234, 0x5678, 0x9ABC, 0x0102, 0x8081, 0xFFFE}},
      {{"rgb24", Info(3, 2, 24, 0, 11811), kBits24},
       PHOTOMETRIC_RGB,
       8,
       3,
       {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{"rgb48", Info(3, 2, 48, 0, 11811), Bits48()}, PHOTOMETRIC_RGB, 16, 3, Rgb48()},
  };
  for (const Expected& c : cases) {
    const std::string path = Write(c.image, "tif");
    std::vector<uint16_t> map;
    const Decoded d = ReadTiff(path, &map);
    EXPECT_EQ(d.kind, c.kind) << c.image.what;
    EXPECT_EQ(d.bits, c.bits) << c.image.what;
    EXPECT_EQ(d.channels, c.channels) << c.image.what;
    EXPECT_EQ(d.samples, c.samples) << c.image.what;
    // 11811 * 0.0254 is 299.9994, too far from 300 for this comparison, so the writer has to store
    // the rounded figure.
    EXPECT_FLOAT_EQ(d.xRes, 300) << c.image.what;
    EXPECT_FLOAT_EQ(d.yRes, 300) << c.image.what;
    if (c.kind == PHOTOMETRIC_PALETTE) {
      // The map is full size although the bitmap supplies two colours.
      ASSERT_EQ(map.size(), 3u * 256) << c.image.what;
      // TIFF colour values have 16 bits; multiplying by 257 spreads 0 to 255 over 0 to 65535, so
      // 200 becomes 51400.
      EXPECT_EQ(std::vector<uint16_t>(map.begin(), map.begin() + 6),
                (std::vector<uint16_t>{200 * 257, 10 * 257, 20 * 257, 30 * 257, 40 * 257, 250 * 257}));
    }
    std::remove(path.c_str());
  }
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  // Must stay the first member: the error handler gets a pointer to it and casts that to the whole
  // JpegError to reach `jump`.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

Decoded ReadJpeg(std::FILE* f) {
  Decoded d;
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  // libjpeg's default handler ends the process; this one jumps back so that a bad file merely
  // fails the test.
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  // Set before any libjpeg call that can fail, since the handler jumps here from all of them.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Decoded{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The colour space stored in the file, YCbCr for colour images, while the samples read below
  // come out as red, green, blue.
  d.kind = cinfo.jpeg_color_space;
  d.bits = 8;
  d.channels = cinfo.output_components;
  // Unit 1 is dots per inch; any other leaves the resolution at 0.
  if (cinfo.density_unit == 1) d.xRes = cinfo.X_density, d.yRes = cinfo.Y_density;
  std::vector<JSAMPLE> row(cinfo.output_width * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Reads a single row per call; output_scanline advances with it and ends the loop.
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    d.samples.insert(d.samples.end(), row.begin(), row.end());
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

TEST(FotoquillJpeg, GreyStaysGreyColourBecomesEightBitsNearTheOriginal) {
  // Flat 16 x 16 images, so that quality 90 keeps each sample within a few
  // steps: 1 bit white (index 1), grey 8 at 77, 16-bit grey 0xC8xx, 24 bits
  // (r 200, g 100, b 50), 48 bits with the same high bytes.
  const auto flat = [](uint16_t bitsPerPixel, uint32_t colours, std::vector<uint8_t> pixel) {
    Bytes info = Info(16, 16, bitsPerPixel, colours, 11811);
    // Rows are rounded up to 4 bytes: 16 pixels of 24 bits are 384 bits, so 48 bytes, and 16
    // pixels of 1 bit need 2 bytes but take 4.
    const size_t stride = (16 * bitsPerPixel + 31) / 32 * 4;
    Bytes bits;
    // The pixel pattern runs on across row ends. This works because the stride is a whole number
    // of patterns at each depth used, for example 48 / 3 or 96 / 6, so each row starts with a
    // fresh pixel.
    for (size_t i = 0; bits.size() < 16 * stride; ++i) bits.push_back(pixel[i % pixel.size()]);
    return std::pair(info, bits);
  };
  auto [bwInfo, bwBits] = flat(1, 2, {0xFF});
  SetColour(bwInfo, 1, 255, 255, 255);
  auto [greyInfo, greyBits] = flat(8, 0, {77});
  greyInfo = GreyRamp(greyInfo);
  // Low byte first, so each sample is 0xC899 and its high byte 0xC8 is what the JPEG should show.
  auto [g16Info, g16Bits] = flat(16, 0, {0x99, 0xC8});
  auto [rgbInfo, rgbBits] = flat(24, 0, {50, 100, 200});
  auto [deepInfo, deepBits] = flat(48, 0, {0x11, 50, 0x22, 100, 0x33, 200});
  const std::vector<Expected> cases = {
      {{"bw", bwInfo, bwBits}, JCS_GRAYSCALE, 8, 1, {255}},
      {{"grey8", greyInfo, greyBits}, JCS_GRAYSCALE, 8, 1, {77}},
      {{"grey16", g16Info, g16Bits}, JCS_GRAYSCALE, 8, 1, {0xC8}},
      {{"rgb24", rgbInfo, rgbBits}, JCS_YCbCr, 8, 3, {200, 100, 50}},
      {{"rgb48", deepInfo, deepBits}, JCS_YCbCr, 8, 3, {200, 100, 50}},
  };
  for (const Expected& c : cases) {
    const std::string path = Write(c.image, "jpg");
    const Decoded d = ReadFile(path, ReadJpeg);
    EXPECT_EQ(d.kind, c.kind) << c.image.what;
    EXPECT_EQ(d.channels, c.channels) << c.image.what;
    ASSERT_EQ(d.samples.size(), 256u * c.channels) << c.image.what;
    for (size_t i = 0; i < d.samples.size(); ++i) {
      // The one expected pixel is repeated over the image; the remainder picks the channel. JPEG
      // is lossy, hence the margin of 3.
      ASSERT_NEAR(d.samples[i], c.samples[i % c.channels], 3) << c.image.what << " sample " << i;
    }
    // JPEG densities are whole numbers, so cutting 299.9994 instead of rounding it would give 299
    // here.
    EXPECT_EQ(d.xRes, 300) << c.image.what;
    EXPECT_EQ(d.yRes, 300) << c.image.what;
    std::remove(path.c_str());
  }
}

// ---------------------------------------------------------------- GIF

// The colours of every pixel, top row first, and the colour map's size.
Decoded ReadGif(const std::string& path) {
  Decoded d;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return d;
  // Anything but one image with a global colour map leaves the result empty, so the comparisons
  // fail.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap) {
    const SavedImage& image = gif->SavedImages[0];
    d.kind = gif->SColorMap->ColorCount;
    d.bits = gif->SColorMap->BitsPerPixel;
    d.channels = 3;
    for (int i = 0; i < image.ImageDesc.Width * image.ImageDesc.Height; ++i) {
      // The raster holds indices; looking them up makes the test independent of the order of the
      // colours in the map.
      const GifColorType& c = gif->SColorMap->Colors[image.RasterBits[i]];
      d.samples.insert(d.samples.end(), {c.Red, c.Green, c.Blue});
    }
  }
  DGifCloseFile(gif, &error);
  return d;
}

// For the pixel (10, 20, 30), red 10 goes to 0, green 20 to 0 (20 away against 23 from 43) and
// blue 30 to 51. The 16-bit grey case keeps the high byte without rounding: 0x8081 gives 0x80.
// Palettes of 8 bits fill a map of 256 even with two colours given.
TEST(FotoquillGif, PalettesKeptGreyRampedColourOnTheCube) {
  // The cube's levels: red and blue 0 51 102 153 204 255, green 0 43 85 128
  // 170 213 255; each sample goes to the nearest.
  const std::vector<Expected> cases = {
      {{"bw", BlackWhite(false), kBits1},
       2,
       1,
       3,
       {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
      {{"pal8", TwoColours(), kBits8},
       256,
       8,
       3,
       {30, 40, 250, 200, 10, 20, 200, 10, 20, 200, 10, 20, 30, 40, 250, 30, 40, 250}},
      {{"grey16", Info(3, 2, 16, 0, 11811), kBits16},
       256,
       8,
       3,
       {0x12, 0x12, 0x12, 0x56, 0x56, 0x56, 0x9A, 0x9A, 0x9A, 1, 1, 1, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}},
      // Top (10,20,30) (40,50,60) (70,80,90), bottom (1,2,3) (4,5,6) (7,8,9).
      {{"rgb24", Info(3, 2, 24, 0, 11811), kBits24},
       256,
       8,
       3,
       {0, 0, 51, 51, 43, 51, 51, 85, 102, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Expected& c : cases) {
    const std::string path = Write(c.image, "gif");
    const Decoded d = ReadGif(path);
    EXPECT_EQ(d.kind, c.kind) << c.image.what;
    EXPECT_EQ(d.bits, c.bits) << c.image.what;
    // No resolution is compared, since ReadGif does not fill it in.
    EXPECT_EQ(d.samples, c.samples) << c.image.what;
    std::remove(path.c_str());
  }
}

}  // namespace
