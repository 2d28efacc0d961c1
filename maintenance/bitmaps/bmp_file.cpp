/*
 * Builds complete .bmp files in memory and returns the bytes, leaving disk access to the caller.
 * Each encoder allocates a zero-filled buffer of the final size, has StoreHeaders fill the front,
 * then places the pixels behind it. The 24-bit path copies its rows unchanged, while the 4-bit
 * path validates first, then writes a palette, flips the rows and packs two pixels into each byte.
 */
#include "maintenance/bitmaps/bmp_file.h"

#include <algorithm>

#include "recorder/bytes.h"

namespace zeb::art {

namespace {

// p must have room for all 54 header bytes; palette and pixels are left to the caller.
void StoreHeaders(uint8_t* p, int32_t width, int32_t height, uint16_t bitCount, uint32_t paletteEntries,
                  uint32_t imageSize) {
  namespace off = bmp_offset;
  // Each palette entry takes four bytes, so with no palette the pixels start at 54.
  const uint32_t bitsOffset = static_cast<uint32_t>(kBmpHeadersSize) + paletteEntries * 4;
  p[off::kMagic] = 'B';
  p[off::kMagic + 1] = 'M';
  pelo::StoreU32(p + off::kFileSize, bitsOffset + imageSize);
  pelo::StoreU32(p + off::kReserved, 0);
  pelo::StoreU32(p + off::kBitsOffset, bitsOffset);
  pelo::StoreU32(p + off::kInfoSize, 40);
  pelo::StoreI32(p + off::kWidth, width);
  pelo::StoreI32(p + off::kHeight, height);
  pelo::StoreU16(p + off::kPlanes, 1);
  pelo::StoreU16(p + off::kBitCount, bitCount);
  pelo::StoreU32(p + off::kCompression, 0);
  pelo::StoreU32(p + off::kImageSize, imageSize);
  pelo::StoreI32(p + off::kXPelsPerMeter, kBmpPelsPerMeter);
  pelo::StoreI32(p + off::kYPelsPerMeter, kBmpPelsPerMeter);
  pelo::StoreU32(p + off::kColorsUsed, paletteEntries);
  pelo::StoreU32(p + off::kColorsImportant, 0);
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const Bgr24Image& image) {
  const auto bits = image.Bits();
  std::vector<uint8_t> file(kBmpHeadersSize + bits.size());
  // The cast cannot cut the size, since Create caps the pixel bytes at 2^28.
  StoreHeaders(file.data(), image.Width(), image.Height(), 24, 0, static_cast<uint32_t>(bits.size()));
  std::copy(bits.begin(), bits.end(), file.begin() + kBmpHeadersSize);
  return file;
}

std::vector<uint8_t> EncodeBmp4(const IndexedImage& image) {
  if (image.width < 0 || image.height < 0 || image.width > 65535 || image.height > 65535) return {};
  const size_t width = static_cast<size_t>(image.width), height = static_cast<size_t>(image.height);
  if (image.indices.size() != width * height) return {};
  // A larger index would not fit its half byte and would corrupt the neighbouring pixel or lose
  // bits.
  if (std::any_of(image.indices.begin(), image.indices.end(), [](uint8_t i) { return i > 15; })) return {};

  // An odd width rounds up: 5 pixels need 3 bytes before padding.
  const size_t stride = pelo::RowStride(static_cast<uint32_t>((width + 1) / 2));
  const size_t bitsOffset = kBmpHeadersSize + kStandardPalette16.size() * 4;
  std::vector<uint8_t> file(bitsOffset + stride * height, 0);
  StoreHeaders(file.data(), image.width, image.height, 4, static_cast<uint32_t>(kStandardPalette16.size()),
               static_cast<uint32_t>(stride * height));
  for (size_t i = 0; i < kStandardPalette16.size(); ++i) {
    // The entry's fourth byte keeps the buffer's initial 0.
    uint8_t* entry = file.data() + bmp_offset::kPalette + 4 * i;
    entry[0] = kStandardPalette16[i].blue;
    entry[1] = kStandardPalette16[i].green;
    entry[2] = kStandardPalette16[i].red;
  }
  for (size_t y = 0; y < height; ++y) {
    // The indices run top-down but the file bottom-up: at height 3, file row 0 takes source row 2.
    const uint8_t* source = image.indices.data() + (height - 1 - y) * width;
    uint8_t* row = file.data() + bitsOffset + y * stride;
    // The OR relies on the zeroed buffer; indices 3 and 10 pack to 0x3A.
    for (size_t x = 0; x < width; ++x) row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? source[x] << 4 : source[x]);
  }
  return file;
}

}  // namespace zeb::art
