/*
 * Prints the fixed fields of a bitmap or stretched-image payload, then tests whether the bytes
 * after them form a plausible pixel area. Both decoders take the same path: make sure the fixed
 * part is present, load and print its fields, then hand the size of the remainder to one shared
 * row check, with the field names and row layouts of that record kind. The row check gives back
 * either a problem with its payload offset or a text that the decoder prints on its last line. No
 * state outlives a call, and pixel values are not examined.
 */
#include "spool/image_decoder.h"

#include <span>
#include <sstream>
#include <string>
#include <utility>

#include "recorder/bytes.h"
#include "recorder/image_record.h"
#include "spool/decoder_support.h"

namespace pelo::dump {
namespace {

// Bytes per row of `width` 24-bit pixels, padded to a multiple of 4. In 64
// bits, so that no width a record can hold wraps it.
uint64_t Stride(uint64_t width) { return (3 * width + 3) / 4 * 4; }

// A row count the recorders write: `base` (height or srcHeight) + extra.
struct RowLayout {
  // Added to the base in 64 bits, so a height of 65535 + 2 does not wrap. The first fitting layout
  // wins, so extras within one table must differ.
  uint64_t extra;
  const char* meaning;  // shown after the row count
};

constexpr RowLayout kImageLayouts[] = {
    {0, "height: scaled into a cell"},
    {1, "height + 1: turned, the last row is the neighbour column"},
    {2, "height + 2: neighbour rows below and above"},
};

// There is no entry with extra 0: exactly srcHeight rows is a problem here, while exactly `height`
// rows is accepted for a bitmap.
constexpr RowLayout kStretchedImageLayouts[] = {
    {1, "srcHeight + 1: the neighbour row below, or the turned neighbour column last"},
    {2, "srcHeight + 2: neighbour rows below and above"},
};

// "4, 5 or 6" for base 4 and extras 0, 1, 2.
std::string AllowedRows(uint64_t base, std::span<const RowLayout> layouts) {
  std::string s;
  // The last separator is " or " and earlier ones are commas, so two layouts on base 4 give "5 or
  // 6".
  for (size_t i = 0; i < layouts.size(); ++i) {
    if (i > 0) s += i + 1 == layouts.size() ? " or " : ", ";
    s += std::to_string(base + layouts[i].extra);
  }
  return s;
}

// Lets one check serve both record kinds. The names go into the messages, so a problem is reported
// in terms of the record's own fields.
struct RowCheck {
  const char* widthName;  // the field that gives the pixels per row
  uint64_t width;
  const char* heightName;  // the field the row layouts count from
  uint64_t height;
  std::span<const RowLayout> layouts;
};

// Splits the pixel area, `area` bytes from payload offset `at`, into rows
// and matches their count with the layouts. On success `listing` gets the
// stride, the rows and their layout.
std::optional<PayloadProblem> CheckRows(size_t at, uint64_t area, const RowCheck& c,
                                        std::string& listing) {
  // A width of 5 takes 15 bytes and is padded to 16; a width of 4 takes 12 and needs no padding.
  const uint64_t stride = Stride(c.width);
  // Must come before the division below, which would divide by zero. With no pixel bytes the
  // record passes whatever its height, because rows of 0 bytes cannot be counted.
  if (stride == 0) {
    if (area != 0) {
      return Problem(
          at, Cat(c.widthName, " 0 gives rows of 0 bytes, but ", area, " pixel bytes follow"));
    }
    listing = Cat("stride 0, no rows (", c.widthName, " 0)");
    return std::nullopt;
  }
  const uint64_t rows = area / stride;
  const uint64_t rest = area % stride;
  if (rest != 0) {
    // For width 5 and an area of 35 bytes, two rows fill 32 bytes and 3 are left, so the problem
    // is placed at `at` + 32. That is inside the payload, since the whole rows take less than the
    // area.
    return Problem(at + static_cast<size_t>(rows * stride),
                   Cat("pixel area of ", area, " bytes is not a whole number of ", stride,
                       "-byte rows (", c.widthName, " ", c.width, "): ", rest, " bytes follow ",
                       rows, rows == 1 ? " row" : " rows"));
  }
  // For a bitmap of width 5 and height 4, 80 bytes make 5 rows; that misses extra 0 and matches
  // extra 1, the turned layout.
  for (const RowLayout& layout : c.layouts) {
    if (rows == c.height + layout.extra) {
      listing = Cat("stride ", stride, ", rows ", rows, " (", layout.meaning, ")");
      return std::nullopt;
    }
  }
  return Problem(at,
                 Cat(rows, rows == 1 ? " pixel row" : " pixel rows", " of ", stride, " bytes, but ",
                     c.heightName, " ", c.height, " allows ", AllowedRows(c.height, c.layouts)));
}

}  // namespace

std::optional<PayloadProblem> DecodeImage(std::span<const uint8_t> payload, std::ostream& out,
                                          std::string_view indent) {
  namespace off = image_offset;
  const uint8_t* p = payload.data();
  // Guards the loads below. The problem is placed at the payload's end, where the first missing
  // byte would be.
  if (payload.size() < off::kPixels) {
    return Problem(payload.size(),
                   Cat("image payload of ", payload.size(), " bytes is shorter than its ",
                       off::kPixels, "-byte header"));
  }
  const uint16_t width = LoadU16(p + off::kWidth);
  const uint16_t height = LoadU16(p + off::kHeight);
  out << indent << "destination: left " << LoadI16(p + off::kLeft) << ", top "
      << LoadI16(p + off::kTop) << ", width " << width << ", height " << height << '\n';

  // Cannot wrap, because the size check above guarantees at least kPixels bytes.
  const uint64_t area = payload.size() - off::kPixels;
  std::string rows;
  if (auto problem =
          CheckRows(off::kPixels, area, {"width", width, "height", height, kImageLayouts}, rows)) {
    return problem;
  }
  out << indent << "pixels: " << area << " bytes, " << rows << '\n';
  return std::nullopt;
}

std::optional<PayloadProblem> DecodeStretchedImage(std::span<const uint8_t> payload,
                                                   std::ostream& out, std::string_view indent) {
  namespace off = stretch_image_offset;
  const uint8_t* p = payload.data();
  if (payload.size() < off::kPixels) {
    return Problem(payload.size(),
                   Cat("stretched-image payload of ", payload.size(), " bytes is shorter than its ",
                       off::kPixels, "-byte header"));
  }
  const int16_t srcX = LoadI16(p + off::kSrcX);
  const int16_t srcY = LoadI16(p + off::kSrcY);
  const int16_t srcWidth = LoadI16(p + off::kSrcWidth);
  const int16_t srcHeight = LoadI16(p + off::kSrcHeight);
  const uint32_t pixelBytes = LoadU32(p + off::kPixelBytes);
  // The fields are printed before they are checked, so the listing shows the values of a record
  // that is then rejected.
  out << indent << "destination: left " << LoadI16(p + off::kLeft) << ", top "
      << LoadI16(p + off::kTop) << ", width " << LoadI16(p + off::kWidth) << ", height "
      << LoadI16(p + off::kHeight) << '\n';
  out << indent << "source: x " << srcX << ", y " << srcY << ", width " << srcWidth << ", height "
      << srcHeight << '\n';
  out << indent << "rop: " << Hex32(LoadU32(p + off::kRop)) << '\n';
  out << indent << "pixelBytes: " << pixelBytes << '\n';

  if (srcX != 0) return Problem(off::kSrcX, Cat("srcX is ", srcX, ", not 0"));
  if (srcY != 0) return Problem(off::kSrcY, Cat("srcY is ", srcY, ", not 0"));
  // The sign tests must come before the casts to uint64_t below: a srcWidth of -1 would become
  // 2^64 - 1 and give a meaningless stride.
  if (srcWidth < 0) return Problem(off::kSrcWidth, Cat("srcWidth ", srcWidth, " is negative"));
  if (srcHeight < 0) return Problem(off::kSrcHeight, Cat("srcHeight ", srcHeight, " is negative"));
  const uint64_t area = payload.size() - off::kPixels;
  // Tested before the rows, so a wrong count is reported at its own field rather than as a bad row
  // count. The rows are then computed from the bytes present.
  if (pixelBytes != area) {
    return Problem(off::kPixelBytes, Cat("pixelBytes ", pixelBytes, " differs from the ", area,
                                         " bytes that follow the ", off::kPixels, "-byte header"));
  }
  std::string rows;
  if (auto problem = CheckRows(off::kPixels, area,
                               {"srcWidth", static_cast<uint64_t>(srcWidth), "srcHeight",
                                static_cast<uint64_t>(srcHeight), kStretchedImageLayouts},
                               rows)) {
    return problem;
  }
  out << indent << "pixels: " << rows << '\n';
  return std::nullopt;
}

}  // namespace pelo::dump
