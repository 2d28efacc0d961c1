// Device-independent bitmaps built field by field for the writer tests, and
// the temporary files they write.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fotoquill_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 1064-byte information block: BITMAPINFOHEADER and a zero colour table.
inline Bytes Info(int32_t width, int32_t height, uint16_t bits, uint32_t colors, int32_t ppm) {
  Bytes info(1064, 0);
  Put32(info, 0, 40);
  Put32(info, 4, static_cast<uint32_t>(width));
  Put32(info, 8, static_cast<uint32_t>(height));
  info[12] = 1;
  Put16(info, 14, bits);
  Put32(info, 24, static_cast<uint32_t>(ppm));
  Put32(info, 28, static_cast<uint32_t>(ppm));
  Put32(info, 32, colors);
  return info;
}

// Colour table entry `i` (stored blue, green, red, 0).
inline void SetColour(Bytes& info, size_t i, uint8_t r, uint8_t g, uint8_t b) {
  info[40 + 4 * i] = b;
  info[41 + 4 * i] = g;
  info[42 + 4 * i] = r;
}

inline Bytes GreyRamp(Bytes info) {
  for (size_t i = 0; i < 256; ++i) SetColour(info, i, uint8_t(i), uint8_t(i), uint8_t(i));
  return info;
}

inline std::string TempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/fotoquill-" + std::to_string(::getpid()) + "-" + name;
}

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace fotoquill_test
