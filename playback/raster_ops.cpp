#include "playback/raster_ops.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "recorder/bytes.h"

namespace pelo::playback {
namespace {

// ---------------------------------------------------------------------------
// Raster operations
//
// Each index gets its own kernel, generated from the truth table at compile
// time by Shannon expansion: the result is a choice between the half of the
// table for P = 1 and the half for P = 0, each of those a choice on S, each
// of those one of 0, ~D, D, ~0. A half that equals the other drops the
// choice, so a kernel computes (and loads) only what its index depends on.

constexpr uint64_t Choose(uint64_t select, uint64_t ifSet, uint64_t ifClear) {
  return ifClear ^ ((ifSet ^ ifClear) & select);
}

// Two-entry table on D: bit 0 the result for D = 0, bit 1 for D = 1.
template <unsigned kTable>
constexpr uint64_t EvalD(uint64_t d) {
  if constexpr (kTable == 0) return 0;
  else if constexpr (kTable == 1) return ~d;
  else if constexpr (kTable == 2) return d;
  else return ~uint64_t{0};
}

// Four-entry table on (S, D).
template <unsigned kTable>
constexpr uint64_t EvalSD(uint64_t s, uint64_t d) {
  constexpr unsigned kLow = kTable & 3, kHigh = kTable >> 2;
  if constexpr (kLow == kHigh) return EvalD<kLow>(d);
  else return Choose(s, EvalD<kHigh>(d), EvalD<kLow>(d));
}

// The full table on (P, S, D).
template <unsigned kIndex>
constexpr uint64_t EvalPSD(uint64_t p, uint64_t s, uint64_t d) {
  constexpr unsigned kLow = kIndex & 0xF, kHigh = kIndex >> 4;
  if constexpr (kLow == kHigh) return EvalSD<kLow>(s, d);
  else return Choose(p, EvalSD<kHigh>(s, d), EvalSD<kLow>(s, d));
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// The operands are loaded only when the index uses them, so a kernel never
// touches a pointer it has no use for.
template <unsigned kIndex>
void RopKernel(uint8_t* dst, const uint8_t* src, const uint8_t* pat, size_t bytes) {
  constexpr bool kD = RopUsesDestination(kIndex), kS = RopUsesSource(kIndex), kP = RopUsesPattern(kIndex);
  size_t i = 0;
  for (; bytes - i >= 8; i += 8) {
    uint64_t d = 0, s = 0, p = 0;
    if constexpr (kD) d = Load64(dst + i);
    if constexpr (kS) s = Load64(src + i);
    if constexpr (kP) p = Load64(pat + i);
    Store64(dst + i, EvalPSD<kIndex>(p, s, d));
  }
  if (i == bytes) return;
  // The last 1..7 bytes, through a zero-padded word.
  const size_t rest = bytes - i;
  uint64_t d = 0, s = 0, p = 0;
  if constexpr (kD) std::memcpy(&d, dst + i, rest);
  if constexpr (kS) std::memcpy(&s, src + i, rest);
  if constexpr (kP) std::memcpy(&p, pat + i, rest);
  const uint64_t r = EvalPSD<kIndex>(p, s, d);
  std::memcpy(dst + i, &r, rest);
}

using Kernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*, size_t);

template <size_t... kIndexes>
constexpr std::array<Kernel, 256> MakeKernels(std::index_sequence<kIndexes...>) {
  return {&RopKernel<static_cast<unsigned>(kIndexes)>...};
}

constexpr std::array<Kernel, 256> kKernels = MakeKernels(std::make_index_sequence<256>{});

// The index with S (or P) fixed at zero: every entry for S = 1 takes the
// value of the entry for S = 0 with the same D and P.
constexpr uint8_t WithSourceZero(uint8_t index) {
  return static_cast<uint8_t>((index & 0x33) | ((index & 0x33) << 2));
}
constexpr uint8_t WithPatternZero(uint8_t index) {
  return static_cast<uint8_t>((index & 0x0F) | ((index & 0x0F) << 4));
}

// ---------------------------------------------------------------------------
// Brushes

// Brush block offsets.
constexpr size_t kStyleAt = 2;
constexpr size_t kForeColorAt = 4;
constexpr size_t kHatchAt = 8;
constexpr size_t kBackColorAt = 10;
constexpr size_t kPatternRowsAt = 14;

constexpr int16_t kStyleHollow = 1;
constexpr int16_t kStyleHatched = 2;
constexpr int16_t kStylePattern = 3;
constexpr int16_t kStylePattern8x8 = 7;

// The standard hatches, one byte per row, top row first, most significant
// bit leftmost; a set bit is on the hatch line.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

using Bgr = std::array<uint8_t, 3>;

Bgr ColourOf(uint32_t colorRef) {
  return {static_cast<uint8_t>(colorRef >> 16), static_cast<uint8_t>(colorRef >> 8), static_cast<uint8_t>(colorRef)};
}

void PaintBits(BrushPattern& brush, const uint8_t (&rows)[8], const Bgr& set, const Bgr& clear) {
  for (size_t y = 0; y < BrushPattern::kSize; ++y) {
    for (size_t x = 0; x < BrushPattern::kSize; ++x) {
      const bool on = ((rows[y] >> (7 - x)) & 1) != 0;
      std::memcpy(brush.pixels.data() + y * BrushPattern::kRowBytes + x * 3, (on ? set : clear).data(), 3);
    }
  }
}

void PaintSolid(BrushPattern& brush, const Bgr& colour) {
  for (size_t k = 0; k < brush.pixels.size(); k += 3) std::memcpy(brush.pixels.data() + k, colour.data(), 3);
}

// Pixels of pattern per chunk of ApplyRopRow: a multiple of 8, so that every
// chunk starts at the same pattern column.
constexpr size_t kChunkPixels = 512;

}  // namespace

void ApplyRop3(uint8_t index, uint8_t* dst, const uint8_t* src, const uint8_t* pat, size_t bytes) {
  if (dst == nullptr || bytes == 0) return;
  if (src == nullptr) index = WithSourceZero(index);
  if (pat == nullptr) index = WithPatternZero(index);
  kKernels[index](dst, src, pat, bytes);
}

BrushPattern ReadBrush(const uint8_t* brushBlock) {
  static_assert(kPatternRowsAt + 8 <= kBrushBlockBytes);
  BrushPattern brush;
  if (brushBlock == nullptr) return brush;
  const int16_t style = LoadI16(brushBlock + kStyleAt);
  const Bgr fore = ColourOf(LoadU32(brushBlock + kForeColorAt));
  if (style == kStyleHollow) {
    brush.hollow = true;
  } else if (style == kStyleHatched && LoadU16(brushBlock + kHatchAt) < std::size(kHatches)) {
    PaintBits(brush, kHatches[LoadU16(brushBlock + kHatchAt)], fore, Bgr{0xFF, 0xFF, 0xFF});
  } else if (style == kStylePattern || style == kStylePattern8x8) {
    uint8_t rows[8];
    std::memcpy(rows, brushBlock + kPatternRowsAt, sizeof rows);
    PaintBits(brush, rows, fore, ColourOf(LoadU32(brushBlock + kBackColorAt)));
  } else {
    PaintSolid(brush, fore);
  }
  return brush;
}

BrushPattern SolidBrush(uint32_t colorRef) {
  BrushPattern brush;
  PaintSolid(brush, ColourOf(colorRef));
  return brush;
}

void FillPatternRow(const BrushPattern& brush, int32_t sheetX, int32_t sheetY, size_t pixels, uint8_t* out) {
  if (out == nullptr || pixels == 0) return;
  // Two's complement: the low three bits are the coordinate mod 8 in 0..7,
  // negative coordinates included.
  const size_t column = static_cast<uint32_t>(sheetX) & 7u;
  const size_t row = static_cast<uint32_t>(sheetY) & 7u;
  // The pattern row twice over, so that any 8 pixels from any column are
  // one copy.
  uint8_t twice[2 * BrushPattern::kRowBytes];
  const uint8_t* source = brush.pixels.data() + row * BrushPattern::kRowBytes;
  std::memcpy(twice, source, BrushPattern::kRowBytes);
  std::memcpy(twice + BrushPattern::kRowBytes, source, BrushPattern::kRowBytes);
  const uint8_t* period = twice + column * 3;
  size_t done = 0;
  for (; pixels - done >= BrushPattern::kSize; done += BrushPattern::kSize) {
    std::memcpy(out + done * 3, period, BrushPattern::kRowBytes);
  }
  std::memcpy(out + done * 3, period, (pixels - done) * 3);
}

void ApplyRopRow(uint32_t rop, uint8_t* dstRow, const uint8_t* srcRow, const BrushPattern& brush, int32_t sheetX,
                 int32_t sheetY, size_t pixels) {
  if (dstRow == nullptr || pixels == 0) return;
  const uint8_t index = RopIndex(rop);
  if (!RopUsesPattern(index)) {
    ApplyRop3(index, dstRow, srcRow, nullptr, pixels * 3);
    return;
  }
  // One chunk of the pattern serves every chunk of the row: each starts a
  // multiple of 8 pixels after the first.
  uint8_t pattern[kChunkPixels * 3];
  FillPatternRow(brush, sheetX, sheetY, std::min(pixels, kChunkPixels), pattern);
  for (size_t done = 0; done < pixels; done += kChunkPixels) {
    const size_t count = std::min(pixels - done, kChunkPixels);
    ApplyRop3(index, dstRow + done * 3, srcRow != nullptr ? srcRow + done * 3 : nullptr, pattern, count * 3);
  }
}

}  // namespace pelo::playback
