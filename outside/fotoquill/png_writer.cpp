/*
 * Encodes a bitmap as a PNG in memory through libpng. EncodePng picks the stored form once with
 * ChooseForm, and Write then feeds libpng one row at a time, each reshaped by FillRow into a
 * shared row buffer. libpng passes its output to WriteData, which appends it to the caller's
 * vector through the Sink. Errors travel the other way: OnError jumps to the setjmp in Write,
 * which returns false.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <new>

#include "dib.h"

namespace fotoquill {
namespace {

struct PngForm {
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  size_t rowBytes = 0;
};

PngForm ChooseForm(const DibView& dib) {
  const size_t w = static_cast<size_t>(dib.width);
  switch (dib.bitCount) {
    case 1:
      // Either palette order becomes 1-bit grey; FillRow inverts the bits where needed. Width 3
      // takes (3 + 7) / 8 = 1 byte, without the bitmap's row padding.
      if (dib.BlackWhiteInversion() >= 0) return {PNG_COLOR_TYPE_GRAY, 1, (w + 7) / 8};
      return {PNG_COLOR_TYPE_PALETTE, 1, (w + 7) / 8};
    case 8:
      if (dib.Grey()) return {PNG_COLOR_TYPE_GRAY, 8, w};
      return {PNG_COLOR_TYPE_PALETTE, 8, w};
    case 16:
      return {PNG_COLOR_TYPE_GRAY, 16, 2 * w};
    case 24:
      return {PNG_COLOR_TYPE_RGB, 8, 3 * w};
    default:
      return {PNG_COLOR_TYPE_RGB, 16, 6 * w};
  }
}

// Row `y` in the PNG form: packed bits with 0 black, grey bytes, palette
// indices, or big-endian samples in red, green, blue order.
void FillRow(const DibView& dib, const PngForm& form, int32_t y, png_byte* out) {
  const uint8_t* row = dib.Row(y);
  if (dib.bitCount == 1) {
    const bool invert = form.colorType == PNG_COLOR_TYPE_GRAY && dib.BlackWhiteInversion() == 1;
    for (size_t i = 0; i < form.rowBytes; ++i) out[i] = invert ? static_cast<png_byte>(~row[i]) : row[i];
  } else if (dib.bitCount == 8) {
    if (form.colorType == PNG_COLOR_TYPE_GRAY) {
      dib.GreyRow(y, out);
    } else {
      std::copy(row, row + dib.width, out);
    }
  } else if (dib.bitCount == 16) {
    for (int32_t x = 0; x < dib.width; ++x) out[2 * x] = row[2 * x + 1], out[2 * x + 1] = row[2 * x];
  } else if (dib.bitCount == 24) {
    dib.RgbRow(y, out);
  } else {
    for (int32_t x = 0; x < dib.width; ++x) {
      const uint8_t* in = row + 6 * x;
      png_byte* to = out + 6 * x;
      for (int c = 0; c < 3; ++c) {
        // Blue, green, red with the low byte first becomes red, green, blue with the high byte
        // first: for c = 0, bytes 5 and 4 of the pixel go to 0 and 1.
        to[2 * c] = in[2 * (2 - c) + 1];
        to[2 * c + 1] = in[2 * (2 - c)];
      }
    }
  }
}

struct Sink {
  std::vector<uint8_t>* out;
};

void WriteData(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    // An exception must not unwind through libpng's C frames, so running out of memory is reported
    // as a libpng error.
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void FlushData(png_structp) {}

// libpng requires that its error handler does not return.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Only objects without destructors live in this frame, since libpng leaves
// it by longjmp on an error.
bool Write(png_structp png, png_infop info, const DibView& dib, const PngForm& form, png_colorp palette,
           int paletteSize, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(dib.width), static_cast<png_uint_32>(dib.height), form.bitDepth,
               form.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (form.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, paletteSize);
  // A zero or negative resolution leaves pHYs out; cast to unsigned, a negative one would become a
  // huge value.
  if (dib.xPelsPerMeter > 0 && dib.yPelsPerMeter > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(dib.xPelsPerMeter), static_cast<png_uint_32>(dib.yPelsPerMeter),
                 PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int32_t y = 0; y < dib.height; ++y) {
    FillRow(dib, form, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

// PNG with zlib's default level and libpng's adaptive filters; pHYs keeps
// the resolution in pixels per metre.
bool EncodePng(const DibView& dib, std::vector<uint8_t>* out) {
  const PngForm form = ChooseForm(dib);
  // Allocated here and not in Write, so that a jump out of libpng does not skip the vector's
  // destructor.
  std::vector<png_byte> row(form.rowBytes);
  std::vector<png_color> palette;
  for (const Rgb& c : dib.palette) palette.push_back({c.r, c.g, c.b});
  out->clear();
  Sink sink{out};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_set_write_fn(png, &sink, WriteData, FlushData);
  const bool ok = Write(png, info, dib, form, palette.data(), static_cast<int>(palette.size()), row.data());
  png_destroy_write_struct(&png, &info);
  // Drops the bytes libpng had already delivered before the error.
  if (!ok) out->clear();
  return ok;
}

}  // namespace fotoquill
