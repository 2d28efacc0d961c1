/*
 * Converts scanner frames to a bitmap in a fixed order: validate, size, copy, describe. BuildDib
 * first decides whether the page is one frame or three colour planes and has CheckFrame verify
 * each, because the copy loops later index the frame data with no bounds checks of their own. It
 * then works out the padded stride, writes the rows in reverse order with samples rearranged to
 * blue, green, red, and finally fills the header and palette from the finished image. Every
 * refusal goes through Fail, which leaves the reason for the caller.
 */
#include "outside/scanbridge/dib_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "outside/scanbridge/twain_driver.h"

namespace scanbridge {
namespace {

// Stores the low 16 bits with the low byte first, whatever the host's order: 0x1234 becomes 34 12.
// The buffer must already reach past `at`, as nothing grows it.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Pixels per metre for a resolution in dots per inch, rounded.
uint32_t PelsPerMeter(double dpi) {
  // Written as !(dpi > 0) so that NaN is caught along with zero and negatives. The upper limit
  // keeps the rounded result within 32 bits. Zero stands for an unknown resolution.
  if (!(dpi > 0) || dpi > 1e6) return 0;
  // An inch is 0.0254 m, so 300 dpi gives 11811.
  return static_cast<uint32_t>(std::lround(dpi / 0.0254));
}

// A 16-bit sample as the backend wrote it (host order).
uint16_t Sample16(const uint8_t* at) {
  uint16_t value;
  // Copied rather than read through a uint16_t pointer, since a line may start at an odd address.
  std::memcpy(&value, at, 2);
  return value;
}

// Always returns false, so CheckFrame can return the call directly; BuildDib ignores the result
// and returns nullopt itself. A null `error` is allowed.
bool Fail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

// The frame's own consistency: known format and depth, lines long enough
// for their pixels, data for every row.
bool CheckFrame(const ScanFrame& frame, int channels, std::string* error) {
  if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) return Fail(error, "unsupported sample depth");
  if (frame.pixelsPerLine == 0 || frame.rows == 0) return Fail(error, "empty page");
  // Keeps both sizes within the signed 32-bit header fields, and the bit count below far from
  // overflowing 64 bits.
  if (frame.pixelsPerLine > 0x7fffffff || frame.rows > 0x7fffffff) return Fail(error, "page too large");
  const uint64_t lineBits = frame.pixelsPerLine * channels * static_cast<uint64_t>(frame.depth);
  // Rounds up to whole bytes: 10 one-bit pixels need 2. Longer lines are accepted, and their extra
  // bytes are skipped when copying.
  if (frame.bytesPerLine < (lineBits + 7) / 8) return Fail(error, "lines shorter than their pixels");
  // Dividing avoids an overflowing product. The divisor cannot be zero here, because a line with
  // at least one pixel has just been shown to have at least one byte.
  if (frame.bytesPerLine > kMaxImageBytes || frame.rows > kMaxImageBytes / frame.bytesPerLine) {
    return Fail(error, "page too large");
  }
  if (frame.data.size() < frame.rows * frame.bytesPerLine) return Fail(error, "frame data shorter than its rows");
  return true;
}

}  // namespace

std::optional<DibImage> BuildDib(std::span<const ScanFrame> frames, double xDpi, double yDpi, std::string* error) {
  // The frame that holds each colour (or the one grey/RGB frame).
  const ScanFrame* colour[3] = {nullptr, nullptr, nullptr};
  // Non-null exactly when the page is one frame; the code below uses this to choose between
  // `single` and the three `colour` planes.
  const ScanFrame* single = nullptr;
  if (frames.size() == 1) {
    const ScanFrame& frame = frames[0];
    if (frame.format != static_cast<int>(FrameFormat::kGray) && frame.format != static_cast<int>(FrameFormat::kRgb)) {
      Fail(error, "a single frame must be grey or colour");
      return std::nullopt;
    }
    single = &frame;
    const int channels = frame.format == static_cast<int>(FrameFormat::kRgb) ? 3 : 1;
    if (!CheckFrame(frame, channels, error)) return std::nullopt;
    if (channels == 3 && frame.depth == 1) {
      Fail(error, "1-bit colour is not supported");
      return std::nullopt;
    }
  } else if (frames.size() == 3) {
    for (const ScanFrame& frame : frames) {
      // Red, green and blue map to 0, 1 and 2. Refusing repeats means three accepted frames fill
      // all three slots, so the loop after this one can dereference each.
      const int index = frame.format - static_cast<int>(FrameFormat::kRed);
      if (index < 0 || index > 2 || colour[index] != nullptr) {
        Fail(error, "three frames must be red, green and blue");
        return std::nullopt;
      }
      if (!CheckFrame(frame, 1, error)) return std::nullopt;
      if (frame.depth == 1) {
        Fail(error, "1-bit colour is not supported");
        return std::nullopt;
      }
      colour[index] = &frame;
    }
    for (const ScanFrame* frame : colour) {
      // Row counts are left out of this comparison because differing lengths are settled below by
      // taking the shortest.
      if (frame->depth != colour[0]->depth || frame->pixelsPerLine != colour[0]->pixelsPerLine) {
        Fail(error, "the colour frames differ in size or depth");
        return std::nullopt;
      }
    }
  } else {
    Fail(error, "a page has one frame or three");
    return std::nullopt;
  }

  const ScanFrame& first = single != nullptr ? *single : *colour[0];
  uint64_t rows = first.rows;
  if (single == nullptr) {
    // Frames of unknown length may end on different rows: the page is as
    // long as all three.
    for (const ScanFrame* frame : colour) rows = std::min(rows, frame->rows);
  }
  const bool isColour = single == nullptr || single->format == static_cast<int>(FrameFormat::kRgb);
  const int depth = first.depth;
  const int bitCount = isColour ? depth * 3 : depth;
  const uint64_t width = first.pixelsPerLine;
  // Rounds each row up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words or 32
  // bytes.
  const uint64_t stride = (width * bitCount + 31) / 32 * 4;
  // Checked again for the output, which can exceed the limit even when each frame is within it:
  // three planes merge into one image and rows gain padding.
  if (stride > kMaxImageBytes || rows > kMaxImageBytes / stride) {
    Fail(error, "page too large");
    return std::nullopt;
  }

  DibImage image;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(rows);
  image.stride = static_cast<uint32_t>(stride);
  image.bitCount = bitCount;
  // Zero filling matters because the copy loops write only pixels, leaving the row padding as it
  // is here.
  image.bits.assign(stride * rows, 0);

  for (uint64_t y = 0; y < rows; ++y) {
    // Scanned top row first; the bitmap keeps its bottom row first.
    uint8_t* out = image.bits.data() + (rows - 1 - y) * stride;
    if (single != nullptr) {
      const uint8_t* in = single->data.data() + y * single->bytesPerLine;
      if (!isColour && depth == 1) {
        // SANE's 1 is black, the palette's index 1 is white.
        const uint64_t fullBytes = width / 8;
        for (uint64_t i = 0; i < fullBytes; ++i) out[i] = static_cast<uint8_t>(~in[i]);
        if (width % 8 != 0) {
          // Masks off the bits past the last pixel, which inversion could otherwise set. For width
          // 10, two pixels remain and the mask is 0xc0.
          const uint8_t used = static_cast<uint8_t>(0xff << (8 - width % 8));
          out[fullBytes] = static_cast<uint8_t>(~in[fullBytes] & used);
        }
      } else if (!isColour && depth == 8) {
        std::memcpy(out, in, width);
      } else if (!isColour) {
        for (uint64_t x = 0; x < width; ++x) {
          const uint16_t value = Sample16(in + 2 * x);
          // Low byte first regardless of the host's order, as the bitmap requires.
          out[2 * x] = static_cast<uint8_t>(value);
          out[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        }
      } else if (depth == 8) {
        for (uint64_t x = 0; x < width; ++x) {
          // RGB input becomes BGR output, so the outer two bytes trade places.
          out[3 * x] = in[3 * x + 2];
          out[3 * x + 1] = in[3 * x + 1];
          out[3 * x + 2] = in[3 * x];
        }
      } else {
        for (uint64_t x = 0; x < width; ++x) {
          for (int c = 0; c < 3; ++c) {
            // c counts output channels from blue: c = 0 reads the sample at offset 4 of the pixel,
            // c = 2 the red one at offset 0.
            const uint16_t value = Sample16(in + 6 * x + 2 * (2 - c));
            out[6 * x + 2 * c] = static_cast<uint8_t>(value);
            out[6 * x + 2 * c + 1] = static_cast<uint8_t>(value >> 8);
          }
        }
      }
    } else {
      // Blue, green, red in the bitmap: colour[2], colour[1], colour[0].
      for (int c = 0; c < 3; ++c) {
        // Each pass fills one channel of the whole row, stepping over the other two. Line lengths
        // may differ between planes, so each uses its own bytesPerLine.
        const ScanFrame& frame = *colour[2 - c];
        const uint8_t* in = frame.data.data() + y * frame.bytesPerLine;
        if (depth == 8) {
          for (uint64_t x = 0; x < width; ++x) out[3 * x + c] = in[x];
        } else {
          for (uint64_t x = 0; x < width; ++x) {
            const uint16_t value = Sample16(in + 2 * x);
            out[6 * x + 2 * c] = static_cast<uint8_t>(value);
            out[6 * x + 2 * c + 1] = static_cast<uint8_t>(value >> 8);
          }
        }
      }
    }
  }

  // Stays 0 for 16, 24 and 48 bits, which carry no palette; the information block keeps its full
  // size anyway, with the unused part zero.
  uint32_t colours = 0;
  if (bitCount == 1) colours = 2;
  if (bitCount == 8) colours = 256;
  image.info.assign(kBitmapInfoSize, 0);
  // The fields of a BITMAPINFOHEADER, starting with its own size of 40 bytes; offset 12 is the
  // plane count, which must be 1.
  Put32(image.info, 0, 40);
  Put32(image.info, 4, image.width);
  Put32(image.info, 8, image.height);  // positive: bottom-up
  Put16(image.info, 12, 1);
  Put16(image.info, 14, static_cast<uint32_t>(bitCount));
  Put32(image.info, 16, 0);  // BI_RGB
  Put32(image.info, 20, static_cast<uint32_t>(image.bits.size()));
  Put32(image.info, 24, PelsPerMeter(xDpi));
  Put32(image.info, 28, PelsPerMeter(yDpi));
  Put32(image.info, 32, colours);
  Put32(image.info, 36, colours);
  for (uint32_t i = 0; i < colours; ++i) {
    // Grey ramp; for two colours index 0 black and index 1 white.
    const uint8_t level = colours == 2 ? static_cast<uint8_t>(i * 255) : static_cast<uint8_t>(i);
    // Palette entries follow the header, 4 bytes each: blue, green, red and a reserved byte that
    // stays zero. The last of 256 starts at 1060 and ends the 1064-byte block.
    const size_t at = 40 + 4 * i;
    image.info[at] = level;
    image.info[at + 1] = level;
    image.info[at + 2] = level;
  }
  return image;
}

}  // namespace scanbridge
