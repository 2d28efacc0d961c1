/*
 * Decodes PNG and JPEG data, from an open file or from memory, into rows of 8-bit grey or RGB
 * samples. ImageReader::Open picks the decoder by file kind and reads the header, which settles
 * size, format and density; callers then pull rows in strips through ReadRows, strictly in order,
 * with nextRow_ as the position. Transparency is laid over white and CMYK becomes RGB on the way
 * out. Both libraries report failure by longjmp; small helper functions turn that into false, and
 * the readers turn false into a message in error_, after which ReadRows refuses to go on.
 */
#include "tools/pelo_print/image_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>
// libjpeg's header needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace q455::pelo_print {
namespace {

using driver::PixelFormat;

// The size test comes first, so memcmp never reads past input shorter than the signature.
bool StartsWith(std::span<const uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Reads up to `length` bytes of `input` at `*offset` (memory) or from the
// file's position; returns how many it got.
size_t ReadInput(const EncodedInput& input, size_t* offset, uint8_t* data, size_t length) {
  if (input.file != nullptr) return std::fread(data, 1, length, input.file);
  // *offset grows only by what was copied, so it never passes the end and the subtraction cannot
  // wrap. With 10 bytes, offset 8 and length 4, this gives 2.
  const size_t got = std::min(length, input.bytes.size() - *offset);
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (got > 0) std::memcpy(data, input.bytes.data() + *offset, got);
  *offset += got;
  return got;
}

// One sample of `value` over white paper at coverage `alpha`, rounded.
uint8_t OverWhite(uint8_t value, uint8_t alpha) {
  // Adding 127 before the division rounds to the nearest value. Black at alpha 128 gives (0 + 255
  // * 127 + 127) / 255 = 127; at alpha 0 the result is 255 whatever the value.
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// ---------------------------------------------------------------- PNG

// libpng reports errors by longjmp to the jmp_buf of the call that was
// running. Every call into libpng that can fail sits in one of the Png*
// functions below, whose frames hold no object with a destructor.
struct PngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  EncodedInput input;
  size_t offset = 0;
  char message[160] = {};
  char warning[96] = {};  // libpng often says what is wrong in a warning before its error
};

// Must not return to libpng, so it ends in a jump to the setjmp of the running Png* function. The
// text is stored in the state first, since that is all the caller can still see after the jump;
// snprintf cuts it to fit.
void PngOnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  if (state->warning[0] != '\0') {
    std::snprintf(state->message, sizeof state->message, "%s (%s)", message, state->warning);
  } else {
    std::snprintf(state->message, sizeof state->message, "%s", message);
  }
  png_longjmp(png, 1);
}

// Decoding continues after a warning. Only the latest one is kept, for PngOnError to put in
// brackets behind the error.
void PngOnWarning(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->warning, sizeof state->warning, "%s", message);
}

// libpng expects the full length or an error, so a short read ends in png_error, which does not
// come back here.
void PngOnRead(png_structp png, png_bytep data, size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (ReadInput(state->input, &state->offset, data, length) != length) png_error(png, "the file ends early");
}

// colorType and bitDepth describe the samples as stored in the file, while channels and rowBytes
// describe the rows libpng hands out after the transformations. Buffer sizes must come from the
// second pair.
struct PngHeader {
  uint32_t width = 0, height = 0;
  double xppi = 0, yppi = 0;  // pixels per inch, from pHYs; 0 without
  int colorType = 0, bitDepth = 0, passes = 1;
  int channels = 0;   // after the transformations: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  size_t rowBytes = 0;
};

bool PngReadHeader(PngState* s, int32_t maxSide, PngHeader* h) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  // Set before png_read_info, so an image with too long a side is refused while its header is
  // read, before any row buffer is sized from it.
  png_set_user_limits(s->png, static_cast<uint32_t>(maxSide), static_cast<uint32_t>(maxSide));
  png_read_info(s->png, s->info);
  h->width = png_get_image_width(s->png, s->info);
  h->height = png_get_image_height(s->png, s->info);
  h->colorType = png_get_color_type(s->png, s->info);
  h->bitDepth = png_get_bit_depth(s->png, s->info);
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (png_get_pHYs(s->png, s->info, &xPerMetre, &yPerMetre, &unit) != 0 && unit == PNG_RESOLUTION_METER &&
      xPerMetre > 0 && yPerMetre > 0) {
    // Pixels per metre to pixels per inch: 11811 becomes 11811 * 0.0254 = 299.9994. Both densities
    // stay 0 if either is zero or the unit is not the metre.
    h->xppi = xPerMetre * 0.0254;
    h->yppi = yPerMetre * 0.0254;
  }
  // These requests bring each file layout down to 1 to 4 channels of one byte per sample, which
  // Convert relies on. For example, a palette image with a tRNS chunk comes out as RGBA, and 2-bit
  // grey as 8-bit grey.
  if (h->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
  if (h->colorType == PNG_COLOR_TYPE_GRAY && h->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
  if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s->png);
  if (h->bitDepth == 16) png_set_scale_16(s->png);
  h->passes = png_set_interlace_handling(s->png);
  // Applies the requests above to the info struct. They have to be made before this call, and
  // channels and rowBytes read after it, or the sizes would be those of the stored rows.
  png_read_update_info(s->png, s->info);
  h->channels = png_get_channels(s->png, s->info);
  h->rowBytes = png_get_rowbytes(s->png, s->info);
  return true;
}

bool PngReadRow(PngState* s, uint8_t* row) {
  // Clears the warning from earlier calls, so that an error in this row is not reported with an
  // unrelated cause.
  s->warning[0] = '\0';
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_row(s->png, row, nullptr);
  return true;
}

// png_read_image runs through all interlace passes itself, so rows must hold a pointer for every
// row of the image, each to rowBytes of space.
bool PngReadImage(PngState* s, uint8_t** rows) {
  s->warning[0] = '\0';
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_image(s->png, rows);
  return true;
}

// libpng keeps the address of state_ as its error and read pointer, so a reader must stay where it
// was built once Open has run.
class PngReader final : public ImageReader {
 public:
  ~PngReader() override {
    // Also runs after a failed Open: png is null if nothing was created, and libpng accepts a null
    // info.
    if (state_.png != nullptr) png_destroy_read_struct(&state_.png, &state_.info, nullptr);
  }

  bool Open(EncodedInput input, const DecodeLimits& limits) {
    state_.input = input;
    state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, PngOnError, PngOnWarning);
    if (state_.png == nullptr) return Fail("out of memory");
    state_.info = png_create_info_struct(state_.png);
    if (state_.info == nullptr) return Fail("out of memory");
    png_set_read_fn(state_.png, &state_, PngOnRead);
    if (!PngReadHeader(&state_, limits.maxSide, &header_)) return Fail(std::string("bad PNG: ") + state_.message);
    if (header_.channels < 1 || header_.channels > 4) return Fail("bad PNG: unexpected sample layout");
    image_.width = static_cast<int32_t>(header_.width);
    image_.height = static_cast<int32_t>(header_.height);
    image_.format = header_.channels <= 2 ? PixelFormat::kGray8 : PixelFormat::kRgb24;
    image_.xppi = header_.xppi;
    image_.yppi = header_.yppi;
    if (header_.passes > 1) {
      // Interlaced rows come whole only after the last pass: the image is
      // decoded into memory once, on the first read.
      const uint64_t total = static_cast<uint64_t>(header_.rowBytes) * header_.height;
      // Checked while opening, so the caller learns of it before any row is asked for. A 5000 x
      // 4000 RGBA image needs 20000 * 4000 = 80,000,000 bytes.
      if (total > limits.maxBufferedBytes) return Fail("interlaced PNG too large to decode in memory");
    }
    description_ = Describe();
    return true;
  }

  bool ReadRows(uint8_t* rows, int32_t count) override {
    if (!error_.empty()) return false;
    // Comparing with the rows left avoids the overflow that nextRow_ + count could cause. Asking
    // for too many rows also sets error_, so later calls fail as well.
    if (count < 0 || count > image_.height - nextRow_) return Fail("more rows asked than the image has");
    const size_t outBytes = static_cast<size_t>(image_.width) * (header_.channels <= 2 ? 1 : 3);
    try {
      // An empty whole_ marks the first read. A failed decode leaves it filled, but error_ then
      // keeps its contents from being used.
      if (header_.passes > 1 && whole_.empty() && count > 0) {
        whole_.resize(header_.rowBytes * header_.height);
        std::vector<uint8_t*> pointers(header_.height);
        for (uint32_t y = 0; y < header_.height; ++y) pointers[y] = whole_.data() + header_.rowBytes * y;
        if (!PngReadImage(&state_, pointers.data())) return Fail(std::string("bad PNG: ") + state_.message);
      }
      // Rows go through a buffer of their own because a decoded row can be longer than the output
      // row: 100 RGBA pixels take 400 bytes but leave as 300. After the first call the resize
      // changes nothing.
      if (header_.passes == 1) row_.resize(header_.rowBytes);
    } catch (const std::bad_alloc&) {
      return Fail("out of memory");
    }
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* decoded;
      if (header_.passes > 1) {
        decoded = whole_.data() + header_.rowBytes * static_cast<size_t>(nextRow_);
      } else {
        if (!PngReadRow(&state_, row_.data())) return Fail(std::string("bad PNG: ") + state_.message);
        decoded = row_.data();
      }
      Convert(decoded, rows + outBytes * static_cast<size_t>(i));
      ++nextRow_;
    }
    return true;
  }

 private:
  // Goes by the layout stored in the file, so a palette image is called that although it is
  // decoded to RGB.
  std::string Describe() const {
    std::string text;
    switch (header_.colorType) {
      case PNG_COLOR_TYPE_GRAY: text = "grey"; break;
      case PNG_COLOR_TYPE_GRAY_ALPHA: text = "grey with alpha"; break;
      case PNG_COLOR_TYPE_PALETTE: text = "palette"; break;
      case PNG_COLOR_TYPE_RGB_ALPHA: text = "RGB with alpha"; break;
      default: text = "RGB"; break;
    }
    if (header_.bitDepth == 16) text += ", 16-bit";
    if (header_.passes > 1) text += ", interlaced";
    return text;
  }

  // Writes one byte per pixel for 1 or 2 channels and three for 3 or 4, matching outBytes in
  // ReadRows. Open has refused other channel counts, so the default case is RGBA.
  void Convert(const uint8_t* in, uint8_t* out) const {
    const int32_t w = image_.width;
    switch (header_.channels) {
      case 1:
      case 3:
        std::memcpy(out, in, static_cast<size_t>(w) * header_.channels);
        break;
      case 2:
        for (int32_t x = 0; x < w; ++x) out[x] = OverWhite(in[2 * x], in[2 * x + 1]);
        break;
      default:
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t a = in[4 * x + 3];
          for (int c = 0; c < 3; ++c) out[3 * x + c] = OverWhite(in[4 * x + c], a);
        }
        break;
    }
  }

  PngState state_;
  PngHeader header_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> whole_;
};

// ---------------------------------------------------------------- JPEG

// libjpeg's error_exit must not return: it longjmps back into the Jpeg*
// function that made the call (frames without destructors). Warnings that
// mean the data is cut short or corrupt are errors here, so a truncated
// file is never printed with grey rows made up for the missing data.
struct JpegState {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  // Set once jpeg_create_decompress has returned; the destructor must not destroy a struct that
  // was never set up.
  bool created = false;
};

[[noreturn]] void JpegOnError(j_common_ptr cinfo) {
  auto* state = static_cast<JpegState*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

// Negative levels are warnings, the others trace messages, which are dropped. JpegOnError does not
// return, so the listed codes never run on into the default case, which merely counts the warning.
void JpegOnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
      JpegOnError(cinfo);
    default:
      cinfo->err->num_warnings++;
  }
}

// Replaces libjpeg's default, which prints to standard error; messages reach the caller through
// error_ instead.
void JpegOnOutput(j_common_ptr) {}

// The err and client_data fields must be set before this call: creating the decompressor can
// already fail, and libjpeg keeps both fields when it clears the struct.
bool JpegReadHeader(JpegState* s, const EncodedInput* input, uint64_t maxMemory) {
  if (setjmp(s->jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  // cinfo.mem exists only after jpeg_create_decompress, so the limit cannot be set any earlier.
  s->cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(maxMemory, 1ull << 40));
  if (input->file != nullptr) {
    jpeg_stdio_src(&s->cinfo, input->file);
  } else {
    jpeg_mem_src(&s->cinfo, input->bytes.data(), static_cast<unsigned long>(input->bytes.size()));
  }
  jpeg_read_header(&s->cinfo, TRUE);
  // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB, so both kinds are
  // requested as CMYK and CmykToRgb does the rest.
  switch (s->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: s->cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: s->cinfo.out_color_space = JCS_CMYK; break;
    default: s->cinfo.out_color_space = JCS_RGB; break;
  }
  // Fills in output_width and output_height without starting to decode, so Open can check the size
  // first.
  jpeg_calc_output_dimensions(&s->cinfo);
  return true;
}

// For a progressive file this call reads all the scans, so damage anywhere in the data shows at
// the first ReadRows and not in Open.
bool JpegStart(JpegState* s) {
  if (setjmp(s->jump)) return false;
  jpeg_start_decompress(&s->cinfo);
  return true;
}

bool JpegReadLine(JpegState* s, uint8_t* line) {
  if (setjmp(s->jump)) return false;
  JSAMPROW row = line;
  return jpeg_read_scanlines(&s->cinfo, &row, 1) == 1;
}

class JpegReader final : public ImageReader {
 public:
  ~JpegReader() override {
    if (state_.created) jpeg_destroy_decompress(&state_.cinfo);
  }

  // libjpeg goes on reading from the file or the bytes during ReadRows, so the caller must keep
  // them valid as long as rows are read. The reader never closes the file.
  bool Open(EncodedInput input, const DecodeLimits& limits) {
    input_ = input;
    state_.cinfo.err = jpeg_std_error(&state_.err);
    state_.err.error_exit = JpegOnError;
    state_.err.emit_message = JpegOnMessage;
    state_.err.output_message = JpegOnOutput;
    state_.cinfo.client_data = &state_;
    if (!JpegReadHeader(&state_, &input_, limits.maxBufferedBytes)) {
      return Fail(std::string("bad JPEG: ") + state_.message);
    }
    const jpeg_decompress_struct& c = state_.cinfo;
    if (c.output_width == 0 || c.output_height == 0) return Fail("bad JPEG: the image is empty");
    if (c.output_width > static_cast<JDIMENSION>(limits.maxSide) ||
        c.output_height > static_cast<JDIMENSION>(limits.maxSide)) {
      return Fail("JPEG larger than " + std::to_string(limits.maxSide) + " pixels a side");
    }
    image_.width = static_cast<int32_t>(c.output_width);
    image_.height = static_cast<int32_t>(c.output_height);
    image_.format = c.out_color_space == JCS_GRAYSCALE ? PixelFormat::kGray8 : PixelFormat::kRgb24;
    // A JFIF density in dots per inch (unit 1) or per centimetre (2); unit
    // 0 gives only the pixels' aspect.
    if (c.saw_JFIF_marker && (c.density_unit == 1 || c.density_unit == 2) && c.X_density > 0 && c.Y_density > 0) {
      // Dots per centimetre times 2.54 gives dots per inch: 118 becomes 299.72.
      const double perInch = c.density_unit == 1 ? 1.0 : 2.54;
      image_.xppi = c.X_density * perInch;
      image_.yppi = c.Y_density * perInch;
    }
    cmyk_ = c.out_color_space == JCS_CMYK;
    // Files with an Adobe marker store CMYK inverted (0 is full ink).
    invertedCmyk_ = cmyk_ && c.saw_Adobe_marker;
    description_ = c.out_color_space == JCS_GRAYSCALE ? "grey" : cmyk_ ? "CMYK" : "RGB";
    if (c.progressive_mode) description_ += ", progressive";
    return true;
  }

  bool ReadRows(uint8_t* rows, int32_t count) override {
    if (!error_.empty()) return false;
    if (count < 0 || count > image_.height - nextRow_) return Fail("more rows asked than the image has");
    if (count == 0) return true;
    if (!started_) {
      if (!JpegStart(&state_)) return Fail(std::string("bad JPEG: ") + state_.message);
      started_ = true;
      // Grey and RGB lines are decoded straight into the caller's buffer, so a different component
      // count would write lines of another length than outBytes.
      if (state_.cinfo.output_components != (cmyk_ ? 4 : image_.format == PixelFormat::kGray8 ? 1 : 3)) {
        return Fail("bad JPEG: unexpected number of colour components");
      }
      try {
        line_.resize(static_cast<size_t>(image_.width) * state_.cinfo.output_components);
      } catch (const std::bad_alloc&) {
        return Fail("out of memory");
      }
    }
    const size_t outBytes = static_cast<size_t>(image_.width) * (image_.format == PixelFormat::kGray8 ? 1 : 3);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* out = rows + outBytes * static_cast<size_t>(i);
      if (!JpegReadLine(&state_, cmyk_ ? line_.data() : out)) {
        // The message is empty when libjpeg returned no line without raising an error, hence the
        // fallback text.
        return Fail(std::string("bad JPEG: ") + (state_.message[0] ? state_.message : "rows missing"));
      }
      if (cmyk_) CmykToRgb(line_.data(), out);
      ++nextRow_;
    }
    return true;
  }

 private:
  // Brings both conventions to 255 for no ink, then multiplies each colour by black. In a file
  // that is not inverted, C 55 and K 127 become 200 and 128, so red is (200 * 128 + 127) / 255 =
  // 100.
  void CmykToRgb(const uint8_t* in, uint8_t* out) const {
    for (int32_t x = 0; x < image_.width; ++x) {
      const uint8_t* p = in + 4 * x;
      int k = p[3];
      if (!invertedCmyk_) k = 255 - k;
      for (int c = 0; c < 3; ++c) {
        const int v = invertedCmyk_ ? p[c] : 255 - p[c];
        out[3 * x + c] = static_cast<uint8_t>((v * k + 127) / 255);
      }
    }
  }

  EncodedInput input_;
  JpegState state_;
  bool started_ = false;
  bool cmyk_ = false;
  bool invertedCmyk_ = false;
  std::vector<uint8_t> line_;
};

}  // namespace

// The literals hold no zero byte, so each string_view covers its whole signature. The PNG one
// needs 8 bytes; a shorter piece of a PNG file comes out as kUnknown.
FileKind KindOf(std::span<const uint8_t> b) {
  if (b.empty()) return FileKind::kEmpty;
  if (StartsWith(b, "%PDF-")) return FileKind::kPdf;
  if (StartsWith(b, "\x89PNG\r\n\x1a\n")) return FileKind::kPng;
  if (StartsWith(b, "\xff\xd8\xff")) return FileKind::kJpeg;
  return FileKind::kUnknown;
}

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kEmpty: return "empty";
    case FileKind::kPdf: return "PDF";
    case FileKind::kPng: return "PNG";
    case FileKind::kJpeg: return "JPEG";
    default: return "unknown";
  }
}

// Keeps the first message, which is nearest to the cause, and always returns false so that callers
// can write "return Fail(...)".
bool ImageReader::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

// Returns null on failure and stores the reason if error is not null; on success *error is left as
// it was. The message is copied out before the failed reader is destroyed at the end of its block.
std::unique_ptr<ImageReader> ImageReader::Open(FileKind kind, EncodedInput input, std::string* error,
                                               DecodeLimits limits) {
  std::string why;
  try {
    if (kind == FileKind::kPng) {
      auto reader = std::make_unique<PngReader>();
      if (reader->Open(input, limits)) return reader;
      why = reader->error();
    } else if (kind == FileKind::kJpeg) {
      auto reader = std::make_unique<JpegReader>();
      if (reader->Open(input, limits)) return reader;
      why = reader->error();
    } else {
      why = std::string("not a PNG or JPEG file (") + KindName(kind) + ")";
    }
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  if (error != nullptr) *error = why;
  return nullptr;
}

}  // namespace q455::pelo_print
