/*
 * Builds PNG and JPEG images as byte vectors in memory, reads PNG files back as RGB and writes
 * byte vectors to disk. MakePng owns the libpng structs and the row pointers and lends them to
 * WritePng, whose output callback appends to the result vector. PngHeaderOnly puts its bytes
 * together by hand and takes only the CRC from zlib. A PNG that cannot be written or read gives an
 * empty result, while a libjpeg error ends the process.
 */
#include "tools/pelo_print/tests/test_images.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace q455::pelo_print::testing {
namespace {

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The bytes go to memory, so there is nothing to flush; given a null callback, libpng may fall
// back to its own, which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// libpng jumps back here on an error; the frame holds no destructors.
bool WritePng(png_structp png, png_infop info, const PngSpec* spec, std::vector<uint8_t>* out,
              png_bytep* rowPointers) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, spec->colorType,
               spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec->palette.empty()) {
    png_color colors[256];
    const int n = static_cast<int>(spec->palette.size() / 3);
    for (int i = 0; i < n; ++i) {
      colors[i] = {spec->palette[3 * i], spec->palette[3 * i + 1], spec->palette[3 * i + 2]};
    }
    png_set_PLTE(png, info, colors, n);
  }
  if (!spec->trns.empty()) {
    png_set_tRNS(png, info, const_cast<png_bytep>(spec->trns.data()), static_cast<int>(spec->trns.size()), nullptr);
  }
  if (spec->xPerUnit != 0 || spec->yPerUnit != 0) {
    png_set_pHYs(png, info, spec->xPerUnit, spec->yPerUnit, spec->physUnit);
  }
  png_write_info(png, info);
  // Handles the Adam7 passes itself, so the rows are whole ones whether or not the image is
  // interlaced.
  png_write_image(png, rowPointers);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<uint8_t> MakePng(const PngSpec& spec) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Derived from the data, so packed and 16-bit rows need no special case: 24 bytes over 2 rows
  // give 12 per row.
  const size_t rowBytes = spec.height > 0 ? spec.rows.size() / spec.height : 0;
  std::vector<png_bytep> pointers;
  for (int y = 0; y < spec.height; ++y) pointers.push_back(const_cast<png_bytep>(spec.rows.data() + rowBytes * y));
  if (!WritePng(png, info, &spec, &out, pointers.data())) out.clear();
  // Reached after an error too, since WritePng returns false instead of jumping past this frame.
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height}) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  }
  b.insert(b.end(), {8, 2, 0, 0, 0});
  // The CRC covers the chunk's type and data but not its length: 4 + 13 = 17 bytes, starting after
  // the 8 signature and 4 length bytes.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(crc >> s));
  return b;
}

std::vector<uint8_t> MakeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);  // the tests' own images: libjpeg's exit on error is fine
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = spec.width;
  c.image_height = spec.height;
  c.input_components = spec.components;
  c.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
  // Chooses defaults from in_color_space, so that must be set before; it also resets the density
  // and other parameters, so the spec's own settings come after.
  jpeg_set_defaults(&c);
  if (spec.components == 4) {
    jpeg_set_colorspace(&c, JCS_CMYK);
    // jpeg_set_colorspace sets this flag itself, so the choice must follow it. The samples are
    // written as given, never inverted here.
    c.write_Adobe_marker = spec.adobeInverted ? TRUE : FALSE;
  }
  c.density_unit = static_cast<UINT8>(spec.densityUnit);
  c.X_density = spec.xDensity;
  c.Y_density = spec.yDensity;
  jpeg_set_quality(&c, 95, TRUE);
  if (spec.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(spec.width) * spec.components);
  while (c.next_scanline < c.image_height) {
    const uint8_t* src = spec.pixels.data() + row.size() * c.next_scanline;
    row.assign(src, src + row.size());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // Buffer and size are final only after jpeg_finish_compress; the buffer is malloc'ed by
  // libjpeg's memory destination and left to the caller to free.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

RgbPicture ReadPngFile(const std::string& path) {
  RgbPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    picture.pixels.clear();
    return picture;
  }
  // The size is set only after a full read, so width 0 marks every failure.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace q455::pelo_print::testing
