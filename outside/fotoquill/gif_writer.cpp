#include <gif_lib.h>

#include <memory>
#include <new>

#include "dib.h"

namespace fotoquill {
namespace {

// Levels per channel of the fixed colour cube for colour images: 6 red,
// 7 green, 6 blue, 252 colours (green, to which the eye is most sensitive,
// gets the extra level). Each sample goes to its nearest level; no dither,
// so the same image always gives the same file.
constexpr int kRed = 6, kGreen = 7, kBlue = 6;

int Level(uint8_t v, int levels) { return (v * (levels - 1) + 127) / 255; }
uint8_t LevelValue(int i, int levels) { return static_cast<uint8_t>((i * 255 + (levels - 1) / 2) / (levels - 1)); }

int Output(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

// GIF87a, one image. 1- and 8-bit images keep their palette (2 or 256
// entries); 16-bit grey becomes 256 greys; 24 and 48 bits are reduced to the
// 6 x 7 x 6 colour cube above. GIF keeps no resolution.
bool EncodeGif(const DibView& dib, std::vector<uint8_t>* out) {
  out->clear();
  const bool cube = dib.bitCount == 24 || dib.bitCount == 48;
  const int colours = dib.bitCount == 1 ? 2 : 256;
  std::vector<GifColorType> table(colours, GifColorType{0, 0, 0});
  for (int i = 0; i < colours; ++i) {
    if (cube) {
      if (i < kRed * kGreen * kBlue) {
        table[i] = {LevelValue(i / (kGreen * kBlue), kRed), LevelValue(i / kBlue % kGreen, kGreen),
                    LevelValue(i % kBlue, kBlue)};
      }
    } else if (dib.bitCount == 16) {
      table[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    } else {
      table[i] = {dib.palette[i].r, dib.palette[i].g, dib.palette[i].b};
    }
  }
  std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(colours, table.data()));
  if (!map) return false;

  const size_t width = static_cast<size_t>(dib.width);
  std::vector<GifPixelType> line(width);
  std::vector<uint8_t> rgb(cube ? 3 * width : 0);
  int error = 0;
  GifFileType* gif = EGifOpen(out, Output, &error);
  if (gif == nullptr) return false;
  bool ok = EGifPutScreenDesc(gif, dib.width, dib.height, 8, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, dib.width, dib.height, false, nullptr) == GIF_OK;
  for (int32_t y = 0; ok && y < dib.height; ++y) {
    const uint8_t* row = dib.Row(y);
    if (cube) {
      dib.RgbRow(y, rgb.data());
      for (size_t x = 0; x < width; ++x) {
        const uint8_t* p = &rgb[3 * x];
        line[x] =
            static_cast<GifPixelType>((Level(p[0], kRed) * kGreen + Level(p[1], kGreen)) * kBlue + Level(p[2], kBlue));
      }
    } else if (dib.bitCount == 16) {
      dib.GreyRow(y, line.data());
    } else {
      for (size_t x = 0; x < width; ++x) line[x] = dib.Index(row, static_cast<int32_t>(x));
    }
    ok = EGifPutLine(gif, line.data(), dib.width) == GIF_OK;
  }
  // Closing frees the writer whatever happened; it also writes the trailer.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) out->clear();
  return ok;
}

}  // namespace fotoquill
