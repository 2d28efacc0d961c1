/*
 * Turns the one-bit glyphs of a raster font into 8-bit images and cuts, rotates or enlarges those
 * images. FontView finds a glyph's width and bits, ExpandGlyph unpacks them, and CropImage and
 * RotateImage work on the unpacked form; the cut functions and PieceRotate chain these steps
 * through a scratch buffer freed on return. GlyphCache keeps unpacked, optionally enlarged images
 * by table index, so a repeated glyph costs a lookup. Output buffers belong to the caller and must
 * already be large enough, since their size is not checked.
 */
#include "recorder/text_glyphs.h"

#include <array>
#include <cstring>
#include <memory>

namespace pelo {

// The file size is read 64 bytes before fontInfo, so the block must still have its file prefix in
// front of it in memory. First 32 and last 126 give 96 entries.
FontView::FontView(const uint8_t* fontInfo, uint16_t cellHeight)
    : font_(fontInfo),
      cellHeight_(cellHeight),
      wide_(LoadI16(fontInfo + font_offset::kType) != 0),
      firstChar_(fontInfo[font_offset::kFirstChar]),
      entries_(int32_t{fontInfo[font_offset::kLastChar]} - fontInfo[font_offset::kFirstChar] + 2),
      fileSize_(LoadU32(fontInfo - font_offset::kFilePrefix + font_offset::kFileSizeInPrefix)) {}

Glyph FontView::GlyphAt(int32_t index) const {
  if (index < 0 || index >= entries_) return {};
  const uint64_t entryAt = font_offset::kCharTable + kCharEntrySize * static_cast<uint64_t>(index);
  // entryAt counts from the block but the size counts from the file's start, hence the added
  // prefix: entry 0 ends at 66 + 82 + 6 = 154.
  if (fileSize_ != 0 && font_offset::kFilePrefix + entryAt + kCharEntrySize > fileSize_) return {};
  const uint8_t* entry = font_ + entryAt;
  Glyph glyph;
  glyph.width = LoadU16(entry);
  const uint32_t bitsOffset = LoadU32(entry + 2);
  const uint64_t bytes = (uint64_t{glyph.width} + 7) / 8 * cellHeight_;
  // The width survives with null bits, unlike for an index outside the table. The 64-bit sum keeps
  // a large offset from wrapping past the check.
  if (fileSize_ != 0 && uint64_t{bitsOffset} + bytes > fileSize_) return glyph;
  glyph.bits = font_ - font_offset::kFilePrefix + bitsOffset;
  return glyph;
}

namespace {

// The eight pixels of every bit byte, bit 7 first.
struct BitPixels {
  std::array<std::array<uint8_t, 8>, 256> of{};
  constexpr BitPixels() {
    for (int byte = 0; byte < 256; ++byte) {
      for (int b = 0; b < 8; ++b) of[static_cast<size_t>(byte)][static_cast<size_t>(b)] = (byte & (0x80 >> b)) ? 255 : 0;
    }
  }
};
constexpr BitPixels kBitPixels;

}  // namespace

void ExpandGlyph(const uint8_t* bits, uint32_t w, uint32_t h, uint8_t* out) {
  const uint32_t stride = GlyphStride(w);
  if (stride == 0 || h == 0) return;
  // Clearing first zeroes the padding and lets blank bytes be skipped below.
  std::memset(out, 0, size_t{stride} * h);
  const uint32_t columns = (w + 7) / 8;
  for (uint32_t col = 0; col < columns; ++col) {
    const uint8_t* column = bits + size_t{col} * h;
    const uint32_t x0 = col * 8;
    // A 12-pixel glyph takes 8 pixels, then 4; copying 8 again would run into the next stored row.
    const uint32_t span = w - x0 < 8 ? w - x0 : 8;
    for (uint32_t row = 0; row < h; ++row) {
      const uint8_t byte = column[row];
      if (byte == 0) continue;
      std::memcpy(out + size_t{h - 1 - row} * stride + x0, kBitPixels.of[byte].data(), span);
    }
  }
}

void CropImage(const uint8_t* image, uint32_t w, uint32_t h, const ImageBlock& block, uint32_t destStride,
               uint8_t* dest, uint32_t skip) {
  // Widened to 64 bits so that c + n and r + m cannot wrap and pass the bounds test.
  const uint64_t c = block.column, r = block.row, n = block.columns, m = block.rows;
  if (c >= w || r >= h || c + n > w || r + m > h) return;
  if (skip >= n) return;
  const uint32_t stride = GlyphStride(w);
  for (uint64_t k = 0; k < m; ++k) {
    // With h 10, r 2 and m 3, k 0 takes row 4 from the top, which is stored row 5.
    const uint64_t sourceRowFromTop = r + m - 1 - k;
    const uint8_t* from = image + (h - 1 - sourceRowFromTop) * stride + c + skip;
    std::memcpy(dest + k * destStride + skip, from, n - skip);
  }
}

void RotateImage(const uint8_t* image, uint32_t w, uint32_t h, uint8_t* dest) {
  const uint32_t sourceStride = GlyphStride(w);
  const uint32_t destStride = GlyphStride(h);
  for (uint32_t i = 0; i < w; ++i) {
    uint8_t* line = dest + size_t{w - 1 - i} * destStride;
    for (uint32_t k = 0; k < h; ++k) line[k] = image[size_t{k} * sourceStride + i];
    for (uint32_t k = h; k < destStride; ++k) line[k] = 0;
  }
}

void GlyphRowsCut(const uint8_t* bits, uint32_t w, uint32_t h, uint8_t* dest, uint32_t r, uint32_t r2, uint32_t n,
                  uint32_t skip) {
  auto image = std::make_unique<uint8_t[]>(size_t{GlyphStride(w)} * h + 1);
  ExpandGlyph(bits, w, h, image.get());
  if (r2 < r) return;
  CropImage(image.get(), w, h, {0, r, n, r2 - r}, GlyphStride(w), dest, skip);
}

void GlyphBlockCut(const uint8_t* bits, uint32_t w, uint32_t h, uint8_t* dest, uint32_t r, uint32_t r2, uint32_t c,
                   uint32_t c2) {
  auto image = std::make_unique<uint8_t[]>(size_t{GlyphStride(w)} * h + 1);
  ExpandGlyph(bits, w, h, image.get());
  if (r2 < r || c2 < c) return;
  CropImage(image.get(), w, h, {c, r, c2 - c, r2 - r}, GlyphStride(c2 - c), dest, 0);
}

void PieceRotate(const uint8_t* image, uint32_t w, uint32_t h, uint8_t* dest, uint32_t r, uint32_t r2, uint32_t c,
                 uint32_t c2) {
  if (r2 < r || c2 < c) return;
  const uint32_t columns = c2 - c, rows = r2 - r;
  // The scratch starts zeroed, so if CropImage rejects the block, dest receives zeros instead of
  // staying untouched as in GlyphBlockCut.
  auto scratch = std::make_unique<uint8_t[]>(size_t{GlyphStride(columns)} * rows + 1);
  CropImage(image, w, h, {c, r, columns, rows}, GlyphStride(columns), scratch.get(), 0);
  RotateImage(scratch.get(), columns, rows, dest);
}

void EnlargeImage(const uint8_t* image, uint32_t w, uint32_t h, uint32_t scale, uint8_t* out) {
  const uint32_t stride = GlyphStride(w);
  const uint32_t outStride = GlyphStride(w * scale);
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* from = image + size_t{row} * stride;
    uint8_t* line = out + size_t{row} * scale * outStride;
    for (uint32_t x = 0; x < w; ++x) std::memset(line + size_t{x} * scale, from[x], scale);
    // Width 5 at scale 3 fills 15 bytes and leaves one padding byte to clear before the finished
    // line is duplicated twice.
    std::memset(line + size_t{w} * scale, 0, outStride - w * scale);
    for (uint32_t copy = 1; copy < scale; ++copy) std::memcpy(line + size_t{copy} * outStride, line, outStride);
  }
}

// The index alone is the key: once an image is made, later calls ignore the glyph's bits and
// width, so one index must keep meaning one glyph.
const uint8_t* GlyphCache::Image(int32_t index, const Glyph& glyph) {
  if (glyph.bits == nullptr || index < 0 || glyph.width == 0 || font_.cellHeight() == 0) return nullptr;
  const size_t at = static_cast<size_t>(index);
  if (at >= slotOf_.size()) slotOf_.resize(at + 1, -1);
  if (slotOf_[at] < 0) {
    std::vector<uint8_t> image(size_t{GlyphStride(glyph.width)} * font_.cellHeight());
    ExpandGlyph(glyph.bits, glyph.width, font_.cellHeight(), image.data());
    if (scale_ > 1) {
      std::vector<uint8_t> enlarged(size_t{GlyphStride(glyph.width * scale_)} * font_.cellHeight() * scale_);
      EnlargeImage(image.data(), glyph.width, font_.cellHeight(), scale_, enlarged.data());
      image = std::move(enlarged);
    }
    // Growing images_ moves the inner vectors without relocating their pixels, so pointers
    // returned earlier stay valid while the cache lives.
    images_.push_back(std::move(image));
    slotOf_[at] = static_cast<int32_t>(images_.size() - 1);
  }
  return images_[static_cast<size_t>(slotOf_[at])].data();
}

}  // namespace pelo
