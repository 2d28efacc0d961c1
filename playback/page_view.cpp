/*
 * Copies page pixels, three bytes each, back off a sheet picture. PageView cuts out an upright
 * page or turns a landscape one, and AddTile runs each poster tile through it before placing the
 * result in the shared page picture. Source pixels outside the sheet are skipped.
 */
#include "playback/page_view.h"

#include <algorithm>
#include <cstring>

namespace pelo::playback {
namespace {

// Tiles per row and column: 1, 2 or 3 for 1, 4 or 9 tiles.
int32_t TilesPerSide(uint16_t tileCount) {
  // Starting at 1 keeps the result usable as a divisor even for a count of 0; 4 gives 2, since 2 *
  // 2 fits and 3 * 3 does not.
  int32_t k = 1;
  while ((k + 1) * (k + 1) <= tileCount) ++k;
  return k;
}

}  // namespace

Raster PageView(const Raster& sheet, const SheetFrame& frame) {
  if (frame.orientation == 1) {
    Raster page(frame.printableWidth, frame.printableHeight);
    for (int32_t y = 0; y < page.height; ++y) {
      const int64_t sy = int64_t{frame.originY} + y;
      if (sy < 0 || sy >= sheet.height) continue;
      // With originX = -5, copying starts at page column 5, which is sheet column 0.
      const int32_t x0 = std::max(0, -frame.originX);
      const int32_t x1 = std::min(page.width, sheet.width - frame.originX);
      if (x1 <= x0) continue;
      std::memcpy(page.Row(y) + 3 * static_cast<size_t>(x0),
                  sheet.Row(static_cast<int32_t>(sy)) + 3 * (static_cast<size_t>(frame.originX) + x0),
                  3 * static_cast<size_t>(x1 - x0));
    }
    return page;
  }
  Raster page(frame.printableHeight, frame.printableWidth);
  for (int32_t y = 0; y < page.height; ++y) {
    // With originX 10 and printableWidth 100, page row 0 comes from sheet column 109 and row 99
    // from column 10.
    const int64_t sx = int64_t{frame.originX} + frame.printableWidth - 1 - y;
    if (sx < 0 || sx >= sheet.width) continue;
    uint8_t* out = page.Row(y);
    for (int32_t x = 0; x < page.width; ++x) {
      const int64_t sy = int64_t{frame.originY} + x;
      if (sy < 0 || sy >= sheet.height) continue;
      // A page row is a sheet column, so its pixels are not adjacent and are copied singly.
      std::memcpy(out + 3 * static_cast<size_t>(x), sheet.Row(static_cast<int32_t>(sy)) + 3 * sx, 3);
    }
  }
  return page;
}

void AddTile(PosterPage& page, const Raster& sheet, const SheetFrame& frame, unsigned tile) {
  const Raster view = PageView(sheet, frame);
  const int32_t k = TilesPerSide(frame.tileCount);
  // The first tile to arrive fixes the page size; later tiles are clipped to it.
  if (page.picture.width == 0) page.picture = Raster(view.width * k, view.height * k);
  // With k = 3, tile 5 lands in column 2, row 1.
  const int32_t col = static_cast<int32_t>(tile) % k, row = static_cast<int32_t>(tile) / k;
  if (row >= k) return;
  for (int32_t y = 0; y < view.height; ++y) {
    const int32_t py = row * view.height + y;
    if (py >= page.picture.height) break;
    const int32_t px = col * view.width;
    const int32_t n = std::min(view.width, page.picture.width - px);
    if (n > 0) std::memcpy(page.picture.Row(py) + 3 * static_cast<size_t>(px), view.Row(y), 3 * static_cast<size_t>(n));
  }
}

}  // namespace pelo::playback
