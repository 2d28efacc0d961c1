// PNG and JPEG files as page images: the kind of a file told from its first
// bytes, and readers that decode rows only as the driver asks for them.
//
// What a reader hands out is 8 bits a sample: grey files stay grey (kGray8),
// everything else becomes RGB (kRgb24). Palettes are expanded, 16-bit
// samples scaled to 8 bits, transparency composited on white paper, and
// CMYK JPEGs turned into RGB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "driver/document_printer.h"

namespace q455::pelo_print {

enum class FileKind : uint8_t { kEmpty, kUnknown, kPdf, kPng, kJpeg };

// The bytes KindOf needs to tell every kind.
inline constexpr size_t kKindProbeBytes = 8;

// The kind the file's first bytes (up to kKindProbeBytes) announce. A PDF
// may have up to 1024 bytes of junk before its "%PDF-" as readers allow;
// this looks only at the start, as file(1) does.
FileKind KindOf(std::span<const uint8_t> firstBytes);
const char* KindName(FileKind kind);

// Where a reader's encoded bytes come from: an open file (read from its
// current position; the caller keeps it open while the reader lives and
// closes it after), or bytes in memory that outlive the reader.
struct EncodedInput {
  std::FILE* file = nullptr;
  std::span<const uint8_t> bytes;
};

// What a reader may take. A file over these is refused when its header is
// read, before any pixel is decoded.
struct DecodeLimits {
  int32_t maxSide = 32767;             // pixels along either axis (the driver's limit)
  uint64_t maxBufferedBytes = 1u << 30;  // whole decoded images (interlaced PNG) and libjpeg's own arrays
};

class ImageReader : public driver::RowSource {
 public:
  // Reads the header of a PNG or JPEG. Null, with a one-line reason in
  // *error, when the header is malformed, the image is empty or beyond the
  // limits, or `kind` is neither.
  static std::unique_ptr<ImageReader> Open(FileKind kind, EncodedInput input, std::string* error,
                                           DecodeLimits limits = {});
  ~ImageReader() override = default;

  const driver::PageImage& image() const { return image_; }
  // A word for the progress line: "grey", "RGB", "palette", "CMYK", ...
  const std::string& description() const { return description_; }

  // The next rows, top first. False once the file turns out truncated or
  // corrupt (error() says how), or when more rows are asked than the image
  // has; every later call fails too.
  bool ReadRows(uint8_t* rows, int32_t count) override = 0;
  const std::string& error() const { return error_; }

 protected:
  ImageReader() = default;
  bool Fail(std::string message);

  driver::PageImage image_;
  std::string description_;
  std::string error_;
  int32_t nextRow_ = 0;
};

}  // namespace q455::pelo_print
