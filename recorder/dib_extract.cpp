#include "recorder/dib_extract.h"

#include <cstdlib>
#include <cstring>

#include "recorder/bytes.h"

namespace pelo {
namespace {

constexpr size_t kBytesPerPixel = 3;
// BITMAPINFOHEADER.biClrUsed: how many colour-table entries follow.
constexpr size_t kClrUsedOffset = 32;
// A 1-bit DIB's two colours are read here, whatever biSize says.
constexpr size_t kMonoEntry0 = 40;
constexpr size_t kMonoEntry1 = 44;

// Converts rows of a DIB to 3-byte pixels through a colour table copied once.
class DibReader {
 public:
  explicit DibReader(const Dib& dib) : dib_(dib), rowBytes_(dib.info.RowBytes()) {
    const uint16_t depth = dib.info.biBitCount;
    if (depth == 24) return;
    const uint32_t full = 1u << depth;
    const uint32_t used = LoadU32(dib.info.header + kClrUsedOffset);
    const uint32_t entries = used > 0 && used < full ? used : full;
    std::memset(palette_, 0, sizeof palette_);
    if (depth == 1) {
      const uint8_t* e0 = dib.info.header + kMonoEntry0;
      if (e0[0] == 0xFF && e0[1] == 0xFF && e0[2] == 0xFF) {
        std::memset(palette_[0], 0xFF, kBytesPerPixel);  // white entry 0: bit 0 white, bit 1 black
      } else {
        std::memcpy(palette_[0], e0, kBytesPerPixel);
        if (entries > 1) std::memcpy(palette_[1], dib.info.header + kMonoEntry1, kBytesPerPixel);
      }
      return;
    }
    for (uint32_t i = 0; i < entries; ++i) std::memcpy(palette_[i], dib.info.ColourEntry(i), kBytesPerPixel);
  }

  // Pixels x0 .. x0 + w - 1 of memory row r, 3 bytes each, into `out`.
  void Row(int32_t r, int32_t x0, int32_t w, uint8_t* out) const {
    const uint8_t* row = dib_.bits + static_cast<size_t>(r) * rowBytes_;
    switch (dib_.info.biBitCount) {
      case 24:
        std::memcpy(out, row + static_cast<size_t>(x0) * kBytesPerPixel, static_cast<size_t>(w) * kBytesPerPixel);
        return;
      case 8:
        for (int32_t i = 0; i < w; ++i) Put(out, i, row[x0 + i]);
        return;
      case 4:
        for (int32_t i = 0; i < w; ++i) {
          const int32_t x = x0 + i;
          const uint8_t pair = row[x >> 1];
          Put(out, i, (x & 1) ? pair & 0x0F : pair >> 4);
        }
        return;
      case 1:
        for (int32_t i = 0; i < w; ++i) {
          const int32_t x = x0 + i;
          Put(out, i, (row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        return;
    }
  }

 private:
  void Put(uint8_t* out, int32_t i, uint32_t index) const {
    std::memcpy(out + static_cast<size_t>(i) * kBytesPerPixel, palette_[index], kBytesPerPixel);
  }

  const Dib& dib_;
  size_t rowBytes_;
  uint8_t palette_[256][kBytesPerPixel];
};

// Where output row k comes from: memory row first + step * k, written to
// output row k (upward) or h - 1 - k (downward).
struct RowMap {
  int64_t first = 0;
  int64_t step = 1;
  bool downward = false;
};

// True when every memory row the map reads for h rows lies in the bitmap.
bool RowsInside(const RowMap& m, int32_t h, int64_t rows) {
  if (h == 0) return true;
  const int64_t last = m.first + m.step * (h - 1);
  return m.first >= 0 && m.first < rows && last >= 0 && last < rows;
}

// True when h output rows of `rowBytes` fit in the output.
bool Fits(const DibOutput& o, int32_t h, size_t rowBytes) {
  if (h == 0) return true;
  return o.stride >= rowBytes && static_cast<size_t>(h - 1) * o.stride + rowBytes <= o.outSize;
}

bool ColumnsInside(const Dib& dib, int32_t x0, int32_t w) {
  return x0 >= 0 && w >= 0 && x0 < dib.info.biWidth && int64_t{x0} + w <= dib.info.biWidth;
}

// Writes h rows of w region pixels, each with `lead` pixels before it: the
// neighbour column (x0 - 1, or x0 itself at the left edge) when lead is 1.
void WriteRows(const Dib& dib, const RowMap& m, int32_t x0, int32_t w, int32_t h, int32_t lead, const DibOutput& o) {
  const DibReader reader(dib);
  for (int32_t k = 0; k < h; ++k) {
    const auto r = static_cast<int32_t>(m.first + m.step * k);
    uint8_t* to = o.out + static_cast<size_t>(m.downward ? h - 1 - k : k) * o.stride;
    if (lead == 1) reader.Row(r, x0 > 0 ? x0 - 1 : x0, 1, to);
    reader.Row(r, x0, w, to + static_cast<size_t>(lead) * kBytesPerPixel);
  }
}

// The extraction shared by the column operations, once the rows are mapped.
ExtractResult ExtractColumns(const Dib& dib, const RowMap& m, int32_t x0, int32_t w, int32_t h, const DibOutput& o) {
  if (!RowsInside(m, h, std::abs(int64_t{dib.info.biHeight}))) return ExtractResult::kOutside;
  if (o.out == nullptr || h == 0) return ExtractResult::kOk;
  if (dib.bits == nullptr || !Fits(o, h, (static_cast<size_t>(w) + 1) * kBytesPerPixel)) {
    return ExtractResult::kNoRoom;
  }
  WriteRows(dib, m, x0, w, h, 1, o);
  return ExtractResult::kOk;
}

}  // namespace

bool SupportedDibDepth(uint16_t bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

ExtractResult ExtractDibRegion(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h, const DibOutput& o,
                               int32_t s) {
  const int32_t height = dib.info.biHeight;
  if (!ColumnsInside(dib, x0, w) || y0 < 0 || h < 0 || y0 >= height || int64_t{y0} + h > height) {
    return ExtractResult::kOutside;
  }
  if (!SupportedDibDepth(dib.info.biBitCount)) return ExtractResult::kBadDepth;
  const RowMap m = dib.info.biBitCount == 24 && s < 0 ? RowMap{-int64_t{s} - 1 - y0, -1} : RowMap{y0, 1};
  // Mirrored rows are read from s downward, which must stay in the bitmap.
  if (!RowsInside(m, h, height)) return ExtractResult::kOutside;
  if (o.out == nullptr || w == 0 || h == 0) return ExtractResult::kOk;
  if (dib.bits == nullptr || !Fits(o, h, static_cast<size_t>(w) * kBytesPerPixel)) return ExtractResult::kNoRoom;
  WriteRows(dib, m, x0, w, h, 0, o);
  return ExtractResult::kOk;
}

namespace {

// The neighbour-row extraction, writing the row above (row h + 1) only
// when `writeAbove`; it is checked either way.
ExtractResult NeighbourRows(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h, const DibOutput& o,
                            int32_t s, bool mirror, bool writeAbove) {
  if (mirror) s = -s;
  const ExtractResult region = ExtractDibRegion(dib, x0, y0, w, h, {}, s);
  if (region != ExtractResult::kOk || o.out == nullptr || w == 0) return region;
  const size_t rowBytes = static_cast<size_t>(w) * kBytesPerPixel;
  const size_t lastRow = writeAbove ? static_cast<size_t>(h) + 1 : static_cast<size_t>(h);
  if (o.stride < rowBytes || lastRow * o.stride + rowBytes > o.outSize) return ExtractResult::kNoRoom;
  const int32_t below = y0 > 0 ? y0 - 1 : 0;
  const int32_t above = int64_t{y0} + h == dib.info.biHeight ? y0 + h - 1 : y0 + h;
  const auto at = [&](int32_t row) {
    const size_t offset = static_cast<size_t>(row) * o.stride;
    return DibOutput{o.stride, o.out + offset, o.outSize - offset};
  };
  // The row above, when not written, is checked as its extraction would
  // check it: its only other refusal, missing bits, the row below has
  // already met.
  for (const ExtractResult r : {ExtractDibRegion(dib, x0, below, w, 1, at(0), s),
                                ExtractDibRegion(dib, x0, y0, w, h, at(1), s),
                                ExtractDibRegion(dib, x0, above, w, 1, writeAbove ? at(h + 1) : DibOutput{}, s)}) {
    if (r != ExtractResult::kOk) return r;
  }
  return ExtractResult::kOk;
}

}  // namespace

ExtractResult ExtractDibRegionWithNeighbourRows(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                                const DibOutput& o, int32_t s, bool mirror) {
  return NeighbourRows(dib, x0, y0, w, h, o, s, mirror, true);
}

ExtractResult ExtractDibRegionWithRowBelow(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                           const DibOutput& o, int32_t s, bool mirror) {
  return NeighbourRows(dib, x0, y0, w, h, o, s, mirror, false);
}

ExtractResult ExtractDibColumnsWithNeighbour(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                             const DibOutput& o, uint8_t* drawMode, int32_t s) {
  const int32_t height = dib.info.biHeight;
  const int64_t rows = std::abs(int64_t{height});
  if (!ColumnsInside(dib, x0, w) || y0 < 0 || h < 0 || y0 >= rows || int64_t{y0} + h > rows) {
    return ExtractResult::kOutside;
  }
  if (!SupportedDibDepth(dib.info.biBitCount)) return ExtractResult::kBadDepth;
  if (dib.info.biBitCount == 1 && drawMode != nullptr) {
    const uint8_t* e0 = dib.info.header + kMonoEntry0;
    if (!(e0[0] == 0xFF && e0[1] == 0xFF && e0[2] == 0xFF)) {
      StoreU32(drawMode + draw_mode_offset::kTextColor, uint32_t{e0[2]} | uint32_t{e0[1]} << 8 | uint32_t{e0[0]} << 16);
    }
  }
  if (s == 0) s = height;
  RowMap m{y0, 1};
  if (s > 0 && height > 0) {
    // y0 counts from the image's top row, whatever the depth.
    m = {int64_t{s} - 1 - y0, -1, true};
  } else if (dib.info.biBitCount == 24) {
    m = s < 0 ? RowMap{-int64_t{s} - 1 - y0, -1} : RowMap{int64_t{s} - 1 - y0, -1};
  }
  return ExtractColumns(dib, m, x0, w, h, o);
}

ExtractResult ExtractDibColumnsTopDown(const Dib& dib, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                       const DibOutput& o, int32_t s) {
  const int32_t height = dib.info.biHeight;
  if (!ColumnsInside(dib, x0, w) || h < 0 || y0 >= height || int64_t{y0} + h > height) {
    return ExtractResult::kOutside;
  }
  if (!SupportedDibDepth(dib.info.biBitCount)) return ExtractResult::kBadDepth;
  if (s == 0) s = height;
  const RowMap m = dib.info.biBitCount == 24 && s < 0 ? RowMap{-int64_t{s} - 1 - y0, -1}
                                                      : RowMap{int64_t{s} - 1 - y0, -1, true};
  return ExtractColumns(dib, m, x0, w, h, o);
}

}  // namespace pelo
