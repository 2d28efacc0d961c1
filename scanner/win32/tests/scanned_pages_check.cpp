// Checks the pictures ZorvexMFP saved from the test Scanbridge source:
//
//   zorvex_scanned_pages_check FOLDER KIND PAGES
//
// FOLDER\Image1.bmp .. ImagePAGES.bmp must each be, byte for byte, the BMP
// file of that page of the source's pattern (described in
// outside/scanbridge/windows/test_twain_driver_win32.cpp), worked out here
// on its own from that description. Prints one line per wrong file; the
// exit status is the number of wrong files (at most 100).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 45;
constexpr int kHeight = 31;

// The file layout of each kind, worked out by hand from the BMP format: a
// 14-byte file header, the 40-byte information header, the colour table
// (4 bytes an entry), then rows padded to 4 bytes.
struct Layout {
  const char* kind;
  uint16_t bitCount;
  uint32_t stride;      // 45 x 3 = 135 -> 136; 45 -> 48; 45 bits -> 8
  uint32_t colours;     // colour table entries
  uint32_t pixelStart;  // 54 + 4 x colours
  uint32_t imageBytes;  // stride x 31
  uint32_t fileBytes;   // pixelStart + imageBytes
};

constexpr Layout kLayouts[] = {
    {"colour", 24, 136, 0, 54, 4216, 4270},
    {"grey", 8, 48, 256, 1078, 1488, 2566},
    {"lineart", 1, 8, 2, 62, 248, 310},
};

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

std::vector<uint8_t> ExpectedFile(const Layout& layout, int page) {
  std::vector<uint8_t> file = {'B', 'M'};
  Put32(file, layout.fileBytes);
  Put32(file, 0);
  Put32(file, layout.pixelStart);
  Put32(file, 40);
  Put32(file, kWidth);
  Put32(file, kHeight);
  Put16(file, 1);
  Put16(file, layout.bitCount);
  Put32(file, 0);
  Put32(file, layout.imageBytes);
  Put32(file, 7874);  // 200 dots per inch
  Put32(file, 7874);
  Put32(file, layout.colours);
  Put32(file, 0);
  for (uint32_t i = 0; i < layout.colours; ++i) {
    // Grey levels 0..255; for line art black then white.
    const uint8_t level = layout.colours == 2 ? (i == 0 ? 0x00 : 0xFF) : static_cast<uint8_t>(i);
    file.insert(file.end(), {level, level, level, 0});
  }
  const std::string kind = layout.kind;
  for (int r = 0; r < kHeight; ++r) {
    std::vector<uint8_t> row(layout.stride, 0);
    for (int x = 0; x < kWidth; ++x) {
      if (kind == "colour") {
        row[3 * x] = static_cast<uint8_t>((5 * x + 40 * page) % 256);
        row[3 * x + 1] = static_cast<uint8_t>((7 * r + 20 * page) % 256);
        row[3 * x + 2] = static_cast<uint8_t>((x + r + 60 * page) % 256);
      } else if (kind == "grey") {
        row[x] = static_cast<uint8_t>((3 * x + 11 * r + 50 * page) % 256);
      } else if ((x / 3 + r / 2 + page) % 2 == 1) {
        row[x / 8] = static_cast<uint8_t>(row[x / 8] | 1 << (7 - x % 8));
      }
    }
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zorvex_scanned_pages_check FOLDER colour|grey|lineart PAGES\n");
    return 100;
  }
  const std::string folder = argv[1];
  const Layout* layout = nullptr;
  for (const Layout& l : kLayouts) {
    if (std::strcmp(l.kind, argv[2]) == 0) layout = &l;
  }
  const int pages = std::atoi(argv[3]);
  if (layout == nullptr || pages < 1 || pages > 99) {
    std::fprintf(stderr, "zorvex_scanned_pages_check: unknown kind \"%s\" or bad page count \"%s\"\n", argv[2],
                 argv[3]);
    return 100;
  }
  int wrong = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string path = folder + "\\Image" + std::to_string(page) + ".bmp";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::printf("%s: missing\n", path.c_str());
      ++wrong;
      continue;
    }
    const std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<uint8_t> expected = ExpectedFile(*layout, page);
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    if (at != got.size() || at != expected.size()) {
      std::printf("%s: %zu bytes, expected %zu; first difference at byte %zu\n", path.c_str(), got.size(),
                  expected.size(), at);
      ++wrong;
    }
  }
  return wrong;
}
