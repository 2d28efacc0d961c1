#include "playback/picture_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <numeric>
#include <system_error>

#include "outside/quenpix/scale_core.h"

namespace pelo::playback {
namespace {

namespace fs = std::filesystem;

bool WellFormed(const Raster& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.pixels.size() == static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3;
}

// ---------------------------------------------------------------------------
// PNG

// pHYs holds pixels per metre as a 31-bit value.
constexpr int64_t kMaxDpi = (int64_t{PNG_UINT_31_MAX} * 254 - 127) / 10000;

png_uint_32 PixelsPerMetre(int dpi) { return static_cast<png_uint_32>((int64_t{dpi} * 10000 + 127) / 254); }

// Why a picture or its options cannot be written, or null.
const char* Refusal(const Raster& picture, const PngOptions& options) {
  if (picture.width <= 0 || picture.height <= 0) return "the picture is empty";
  if (!WellFormed(picture)) return "the picture's pixel buffer does not match its size";
  if (options.dpi < 0) return "the resolution is negative";
  if (options.dpi > kMaxDpi) return "the resolution is too large for a PNG file";
  return nullptr;
}

// What libpng's callbacks share. Only plain data: libpng's errors longjmp
// across the callbacks and the encoding function.
struct Sink {
  std::FILE* file = nullptr;             // either a file
  std::vector<uint8_t>* memory = nullptr;  // or memory
  int writeErrno = 0;                    // a failed file write's errno
  char message[200] = {};                // the first error
};

void Remember(Sink& sink, const char* text) {
  if (sink.message[0] == '\0') std::snprintf(sink.message, sizeof sink.message, "%s", text);
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp text) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  Remember(*sink, text != nullptr ? text : "unknown libpng error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Appends or writes; false (reason kept in the sink) when it cannot.
bool Put(Sink& sink, const uint8_t* data, size_t size) noexcept {
  if (sink.memory != nullptr) {
    try {
      sink.memory->insert(sink.memory->end(), data, data + size);
      return true;
    } catch (...) {
      Remember(sink, "out of memory");
      return false;
    }
  }
  errno = 0;
  if (std::fwrite(data, 1, size, sink.file) == size) return true;
  sink.writeErrno = errno != 0 ? errno : EIO;
  Remember(sink, "cannot write the file");
  return false;
}

void OnPngWrite(png_structp png, png_bytep data, size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (!Put(*sink, data, size)) png_error(png, sink->message);
}

// Without it libpng would call fflush on the io pointer (the Sink).
void OnPngFlush(png_structp) {}

// The libpng write structure, destroyed with its owner.
class PngWriter {
 public:
  explicit PngWriter(Sink& sink)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning)),
        info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {
    if (info_ != nullptr) png_set_write_fn(png_, &sink, OnPngWrite, OnPngFlush);
  }
  ~PngWriter() {
    if (png_ != nullptr) png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
  }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  bool ok() const { return info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

// Encodes the whole picture through the writer's sink; false after a libpng
// error, whose message the sink holds. Nothing here needs destroying, as
// libpng's errors longjmp back to the setjmp below.
bool Encode(png_structp png, png_infop info, const Raster& picture, const PngOptions& options) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The default limits (a million pixels a side) are for reading untrusted
  // files; any well-formed picture is written.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (options.dpi > 0) {
    const png_uint_32 ppm = PixelsPerMetre(options.dpi);
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  ApplyPngSettings(png, options);
  png_write_info(png, info);
  // The raster's blue-green-red rows, swapped to RGB by libpng in its own
  // row buffer.
  png_set_bgr(png);
  for (int32_t y = 0; y < picture.height; ++y) png_write_row(png, picture.Row(y));
  png_write_end(png, info);
  return true;
}

std::string ErrnoText(int code) { return std::error_code(code, std::generic_category()).message(); }

// The temporary file beside the target: removed unless it was renamed into
// place.
struct TemporaryFile {
  fs::path path;
  std::FILE* file = nullptr;
  bool kept = false;

  ~TemporaryFile() {
    if (file != nullptr) std::fclose(file);
    if (!path.empty() && !kept) {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  }
};

// Creates `<name>.part` beside `target`, or `<name>.<n>.part` when that
// exists (another writer, or one that never finished). Never opens an
// existing file.
bool CreateTemporary(const fs::path& target, TemporaryFile& temp, std::string& error) {
  const std::string name = target.filename().string();
  for (int n = 0; n < 100; ++n) {
    fs::path candidate = target;
    candidate.replace_filename(n == 0 ? name + ".part" : name + "." + std::to_string(n) + ".part");
    errno = 0;
    std::FILE* file = std::fopen(candidate.string().c_str(), "wbx");
    if (file != nullptr) {
      temp.path = std::move(candidate);
      temp.file = file;
      return true;
    }
    const int code = errno;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) {
      error = "cannot create " + candidate.string() + ": " + (code != 0 ? ErrnoText(code) : "unknown error");
      return false;
    }
  }
  error = "cannot create a temporary file beside " + target.string() + ": too many left over";
  return false;
}

bool WritePngFile(const Raster& picture, const std::string& path, const PngOptions& options, std::string& error) {
  if (const char* refusal = Refusal(picture, options)) {
    error = refusal;
    return false;
  }
  const fs::path target(path);
  if (path.empty() || !target.has_filename()) {
    error = "no file name in \"" + path + "\"";
    return false;
  }
  TemporaryFile temp;
  if (!CreateTemporary(target, temp, error)) return false;

  Sink sink;
  sink.file = temp.file;
  {
    PngWriter writer(sink);
    if (!writer.ok()) {
      error = "out of memory";
      return false;
    }
    if (!Encode(writer.png(), writer.info(), picture, options)) {
      error = sink.writeErrno != 0 ? std::string(sink.message) + ": " + ErrnoText(sink.writeErrno)
                                   : "libpng: " + std::string(sink.message);
      return false;
    }
  }
  errno = 0;
  const bool flushed = std::fflush(temp.file) == 0 && std::ferror(temp.file) == 0;
  const int flushErrno = errno;
  std::FILE* file = temp.file;
  temp.file = nullptr;
  const bool closed = std::fclose(file) == 0;
  const int closeErrno = errno;
  if (!flushed || !closed) {
    const int code = !flushed ? flushErrno : closeErrno;
    error = "cannot write the file: " + (code != 0 ? ErrnoText(code) : std::string("unknown error"));
    return false;
  }
  std::error_code ec;
  fs::rename(temp.path, target, ec);
  if (ec) {
    error = "cannot rename " + temp.path.string() + " to " + target.string() + ": " + ec.message();
    return false;
  }
  temp.kept = true;
  return true;
}

// ---------------------------------------------------------------------------
// Downscaling

// A run of source pixels along one axis and the output pixels made of it.
struct Segment {
  uint32_t src0 = 0;
  uint32_t srcLen = 0;
  uint32_t dst0 = 0;
  uint32_t dstLen = 0;
};

// Splits an axis of srcLen pixels shrunk to dstLen (1 <= dstLen <= srcLen)
// into segments of about `wanted` source pixels, each at most
// quenpix::kMaxSize, that are scaled one at a time. A segment holds whole
// periods of the ratio (srcLen / gcd source pixels make dstLen / gcd
// outputs exactly), so its filter weights are those the whole axis would
// get. Only when one period exceeds kMaxSize do segments start at the
// source pixel nearest to where their first output begins. False when one
// output covers more than kMaxSize source pixels.
bool SplitAxis(uint32_t srcLen, uint32_t dstLen, uint32_t wanted, std::vector<Segment>& out) {
  constexpr uint32_t kMax = quenpix::kMaxSize;
  out.clear();
  const uint32_t g = std::gcd(srcLen, dstLen);
  const uint32_t p = srcLen / g, q = dstLen / g;
  if (p <= kMax) {
    const uint32_t k = std::min(std::max<uint32_t>(1, wanted / p), kMax / p);
    for (uint32_t i = 0; i < g; i += std::min(k, g - i)) {
      const uint32_t n = std::min(k, g - i);
      out.push_back({i * p, n * p, i * q, n * q});
    }
    return true;
  }
  // n outputs span at most n * srcLen / dstLen + 1 source pixels.
  const uint64_t n = (uint64_t{kMax} - 1) * dstLen / srcLen;
  if (n == 0) return false;
  const auto sourceAt = [&](uint64_t d) {
    return static_cast<uint32_t>((2 * d * srcLen + dstLen) / (2 * uint64_t{dstLen}));
  };
  for (uint64_t d0 = 0; d0 < dstLen; d0 += n) {
    const uint64_t d1 = std::min<uint64_t>(d0 + n, dstLen);
    const uint32_t s0 = sourceAt(d0), s1 = sourceAt(d1);
    out.push_back({s0, s1 - s0, static_cast<uint32_t>(d0), static_cast<uint32_t>(d1 - d0)});
  }
  return true;
}

}  // namespace

void ApplyPngSettings(png_structp png, const PngOptions& options) {
  if (options.small) {
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  } else {
    // One filter for every row spares libpng trying each; Sub costs one
    // subtraction a byte and turns flat runs and smooth gradients into
    // zeros and small values, which level 1 compresses well.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
}

bool WritePng(const Raster& picture, const std::string& path, PngOptions options, std::string* error) {
  std::string message;
  bool ok = false;
  try {
    ok = WritePngFile(picture, path, options, message);
  } catch (const std::bad_alloc&) {
    message = "out of memory";
  }
  if (!ok && error != nullptr) *error = message;
  return ok;
}

std::vector<uint8_t> EncodePng(const Raster& picture, PngOptions options) {
  std::vector<uint8_t> out;
  if (Refusal(picture, options) != nullptr) return out;
  Sink sink;
  sink.memory = &out;
  PngWriter writer(sink);
  if (!writer.ok() || !Encode(writer.png(), writer.info(), picture, options)) return {};
  return out;
}

Raster Downscale(const Raster& picture, int32_t width, int32_t height, int32_t bandRows) {
  if (!WellFormed(picture) || width < 1 || height < 1 || width > picture.width || height > picture.height) return {};
  try {
    if (width == picture.width && height == picture.height) return picture;
    std::vector<Segment> rows, columns;
    if (!SplitAxis(static_cast<uint32_t>(picture.height), static_cast<uint32_t>(height),
                   static_cast<uint32_t>(std::max(bandRows, 1)), rows) ||
        !SplitAxis(static_cast<uint32_t>(picture.width), static_cast<uint32_t>(width), quenpix::kMaxSize, columns)) {
      return {};
    }
    Raster out(width, height);
    for (const Segment& r : rows) {
      for (const Segment& c : columns) {
        const quenpix::ConstImage src{picture.Row(static_cast<int32_t>(r.src0)) + size_t{c.src0} * 3,
                                      picture.stride(), c.srcLen, r.srcLen};
        const quenpix::Image dst{out.Row(static_cast<int32_t>(r.dst0)) + size_t{c.dst0} * 3, out.stride(),
                                 c.dstLen, r.dstLen};
        if (quenpix::Scale(src, nullptr, dst, 3) != quenpix::Status::kOk) return {};
      }
    }
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

Raster DownscaleToDpi(const Raster& picture, int32_t fromDpi, int32_t toDpi) {
  if (!WellFormed(picture) || fromDpi <= 0 || toDpi <= 0) return {};
  if (toDpi >= fromDpi) {
    try {
      return picture;
    } catch (const std::bad_alloc&) {
      return {};
    }
  }
  // size * toDpi / fromDpi rounded to nearest; below fromDpi, so it fits.
  const auto scaled = [&](int32_t size) {
    const uint64_t v = (2 * uint64_t(size) * uint64_t(toDpi) + uint64_t(fromDpi)) / (2 * uint64_t(fromDpi));
    return std::max<int32_t>(1, static_cast<int32_t>(v));
  };
  return Downscale(picture, scaled(picture.width), scaled(picture.height));
}

}  // namespace pelo::playback
