// Writes images through CImageRW for outside readers and for timing.
//
//   fotoquill_sample samples DIR   small images of every depth in every format
//                                  (DIR/<depth>.<ext>), each with DIR/<depth>.ppm,
//                                  its pixels as 8-bit RGB for comparison
//   fotoquill_sample page DIR      an A4 page at 300 dpi, 24 bits, as DIR/page.ppm,
//                                  then in every format, printing the seconds
//                                  and bytes of each write
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside/fotoquill/dib.h"
#include "outside/fotoquill/image_rw.h"

namespace {

using Bytes = std::vector<uint8_t>;
// WriteImage gets no other sign of the format than the path.
const char* const kExtensions[] = {"bmp", "tif", "tga", "pcx", "png", "gif", "jpg"};

// One bitmap in memory: `info` is a 40-byte header with room for 256 colour entries of 4 bytes,
// `bits` the rows, bottom first, each padded to 4 bytes.
struct Image {
  std::string name;
  Bytes info;
  Bytes bits;
};

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds a bitmap by asking `pixel` for each value, with y = 0 as the top row. The value is a bit,
// a palette index, a 16-bit grey or, for 24 and 48 bits, blue in the lowest byte, then green and
// red. An 8-bit image needs SetPalette afterwards, as its colour table is all zero.
Image Make(const std::string& name, int32_t w, int32_t h, int bits, uint32_t (*pixel)(int32_t x, int32_t y)) {
  Image image{name, Bytes(1064, 0), {}};
  Put32(image.info, 0, 40);
  Put32(image.info, 4, static_cast<uint32_t>(w));
  Put32(image.info, 8, static_cast<uint32_t>(h));
  image.info[12] = 1;
  image.info[14] = static_cast<uint8_t>(bits);
  // 11811 pixels per metre are 300 dots per inch.
  Put32(image.info, 24, 11811);
  Put32(image.info, 28, 11811);
  // Rounds the row up to whole 32-bit words: 37 pixels take 8 bytes at 1 bit and 112 at 24 bits,
  // where the pixels fill 111.
  const size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
  image.bits.assign(stride * h, 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = image.bits.data() + (h - 1 - y) * stride;  // bottom-up
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = pixel(x, y);
      switch (bits) {
        case 1:
          // The leftmost pixel is the top bit: x = 9 sets 0x40 in byte 1. Zero pixels need no
          // write because the buffer starts cleared.
          if (v) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          break;
        case 8:
          row[x] = static_cast<uint8_t>(v);
          break;
        case 16:
          row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        case 24:
          for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(v >> (8 * c));
          break;
        default:  // 48: the 24-bit value's bytes as high bytes, low bytes 0x5A
          // A writer that took the low byte for the high one would give 0x5A in every sample.
          for (int c = 0; c < 3; ++c)
            row[6 * x + 2 * c] = 0x5A, row[6 * x + 2 * c + 1] = static_cast<uint8_t>(v >> (8 * c));
      }
    }
  }
  return image;
}

// `count` must not exceed 256, or the entries run past the 1064-byte block.
void SetPalette(Image& image, int count, bool grey) {
  Put32(image.info, 32, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    uint8_t* q = image.info.data() + 40 + 4 * i;
    if (grey) {
      // Two entries give black and white (0 and 255); with 256 entries each index is its own grey
      // value.
      q[0] = q[1] = q[2] = static_cast<uint8_t>(count == 2 ? 255 * i : i);
    } else {
      // Blue, green, red, each cut to a byte: entry 39 has blue 273 - 256 = 17, green 216 and red
      // 117.
      q[0] = static_cast<uint8_t>(i * 7), q[1] = static_cast<uint8_t>(255 - i), q[2] = static_cast<uint8_t>(i * 3);
    }
  }
}

bool WritePpm(const std::string& path, const fotoquill::DibView& dib) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", dib.width, dib.height);
  std::vector<uint8_t> row(3 * static_cast<size_t>(dib.width));
  for (int32_t y = 0; y < dib.height; ++y) {
    // P6 wants rows top first, three bytes per pixel and no padding, so the bitmap's stride must
    // not reach the file.
    dib.RgbRow(y, row.data());
    std::fwrite(row.data(), 1, row.size(), f);
  }
  // Buffered data may reach the disk only now, so the close can be what fails.
  return std::fclose(f) == 0;
}

// Returns 1 at the first failure, leaving the files written so far in place.
int Samples(const std::string& dir) {
  std::vector<Image> images;
  const int w = 37, h = 23;  // odd sizes: padded rows, partial bytes
  images.push_back(Make("bw", w, h, 1, [](int32_t x, int32_t y) -> uint32_t { return (x * x + y * 3) % 5 < 2; }));
  SetPalette(images.back(), 2, true);
  images.push_back(Make("grey8", w, h, 8, [](int32_t x, int32_t y) -> uint32_t { return (x * 7 + y * 11) & 255; }));
  SetPalette(images.back(), 256, true);
  // The remainder keeps each index inside the 40 entries set below.
  images.push_back(Make("pal8", w, h, 8, [](int32_t x, int32_t y) -> uint32_t { return (x * 3 + y * 5) % 40; }));
  SetPalette(images.back(), 40, false);
  images.push_back(
      Make("grey16", w, h, 16, [](int32_t x, int32_t y) -> uint32_t { return (x * 1777 + y * 911) & 0xFFFF; }));
  images.push_back(Make("rgb24", w, h, 24, [](int32_t x, int32_t y) -> uint32_t {
    return static_cast<uint32_t>((x * 7) & 255) | static_cast<uint32_t>((y * 11) & 255) << 8 |
           static_cast<uint32_t>((x * y) & 255) << 16;
  }));
  images.push_back(Make("rgb48", w, h, 48, [](int32_t x, int32_t y) -> uint32_t {
    return static_cast<uint32_t>((x * 5) & 255) | static_cast<uint32_t>((y * 9) & 255) << 8 |
           static_cast<uint32_t>((x + y) * 4 & 255) << 16;
  }));
  CImageRW rw;
  for (const Image& image : images) {
    const auto dib =
        fotoquill::ReadDib(image.info.data(), image.info.size(), image.bits.data(), image.bits.size(), nullptr);
    // The reference pixels come straight from the bitmap, not from any of the formats to be
    // compared with it.
    if (!dib || !WritePpm(dir + "/" + image.name + ".ppm", *dib)) return 1;
    for (const char* ext : kExtensions) {
      const std::string path = dir + "/" + image.name + "." + ext;
      if (!rw.WriteImage(path.c_str(), image.info.data(), image.info.size(), image.bits.data(), image.bits.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}

// A scanned page: paper white with a little noise, lines of dark "text",
// and a colour photograph of smooth gradients in the middle.
Image Page() {
  // 210 x 297 mm at 300 dots per inch. A row takes 7440 bytes and needs no padding.
  const int32_t w = 2480, h = 3508;
  Image image{"page", Bytes(1064, 0), {}};
  Put32(image.info, 0, 40);
  Put32(image.info, 4, w);
  Put32(image.info, 8, h);
  image.info[12] = 1;
  image.info[14] = 24;
  Put32(image.info, 24, 11811);
  Put32(image.info, 28, 11811);
  const size_t stride = (static_cast<size_t>(w) * 24 + 31) / 32 * 4;
  image.bits.assign(stride * h, 0);
  // A fixed seed gives the same page on every run, so times and sizes can be compared.
  uint32_t seed = 12345;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = image.bits.data() + (h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      // The top four bits, 0 to 15, become -8 to 7; the low bits of such a generator repeat after
      // short periods.
      const int noise = static_cast<int>(seed >> 28) - 8;
      int r = 245, g = 243, b = 238;
      const bool photo = y > 1200 && y < 2300 && x > 300 && x < 2180;
      if (photo) {
        // Red rises from 40 to 219 across the photograph and green from 60 to 209 down it, while
        // blue falls from 200 to 67 along the diagonal and starts again every 400 pixels.
        r = 40 + (x - 300) * 180 / 1880, g = 60 + (y - 1200) * 150 / 1100, b = 200 - (x + y) % 400 / 3;
      } else if (y > 300 && y < 3200 && (y % 60) < 30 && x > 200 && x < 2280 && ((x / 17 + y / 60) % 7) != 0 &&
                 ((x * 13 + y * 7) % 23) < 9) {
        r = g = b = 25;  // glyph strokes
      }
      // Keeps a sum outside 0 to 255 from wrapping in the cast. The present colours with noise
      // stay within 17 to 252.
      row[3 * x] = static_cast<uint8_t>(std::min(255, std::max(0, b + noise)));
      row[3 * x + 1] = static_cast<uint8_t>(std::min(255, std::max(0, g + noise)));
      row[3 * x + 2] = static_cast<uint8_t>(std::min(255, std::max(0, r + noise)));
    }
  }
  return image;
}

// Prints one line per format: extension, seconds, bytes. The page is built and its PPM written
// before the clock starts, so neither counts in the times.
int PageTimes(const std::string& dir) {
  const Image page = Page();
  const auto dib = fotoquill::ReadDib(page.info.data(), page.info.size(), page.bits.data(), page.bits.size(), nullptr);
  if (!dib || !WritePpm(dir + "/page.ppm", *dib)) return 1;
  CImageRW rw;
  for (const char* ext : kExtensions) {
    const std::string path = dir + "/page." + ext;
    const auto start = std::chrono::steady_clock::now();
    const int ok = rw.WriteImage(path.c_str(), page.info.data(), page.info.size(), page.bits.data(), page.bits.size());
    // Taken before the file is reopened, so measuring the size adds nothing to the time.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return 1;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    long size = 0;
    // The position at the end is the size; it stays 0 if the file cannot be opened.
    if (f) std::fseek(f, 0, SEEK_END), size = std::ftell(f), std::fclose(f);
    std::printf("%s %.3f %ld\n", ext, seconds, size);
  }
  return 0;
}

}  // namespace

// Exit status: 0 done, 1 failed, 2 wrong arguments. DIR has to exist, since opening a file does
// not create its folder.
int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "samples") != 0 && std::strcmp(argv[1], "page") != 0)) {
    std::fprintf(stderr, "usage: fotoquill_sample samples|page DIR\n");
    return 2;
  }
  // The check above leaves "page" as the only other word.
  return std::strcmp(argv[1], "samples") == 0 ? Samples(argv[2]) : PageTimes(argv[2]);
}
