// Building blocks for recorder tests: expected bytes written out field by
// field, and settings blocks with recognisable filler in every field the
// recorder only carries.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pelo::testing {

struct Bytes {
  std::vector<uint8_t> v;
  Bytes& u16(uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
    return *this;
  }
  Bytes& u32(uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  // One band header: top, bottom, width, height, byteLength.
  Bytes& band(uint16_t top, uint16_t bottom, uint16_t width, uint16_t height, uint32_t byteLength) {
    return u16(top).u16(bottom).u16(width).u16(height).u32(byteLength);
  }
  Bytes& record(uint16_t type, const std::vector<uint8_t>& payload) {
    return u16(type).u32(static_cast<uint32_t>(payload.size())).raw(payload);
  }
  // A sheet with nothing drawn: the filler record in the top band.
  Bytes& fillerSheet(uint16_t topBandBottom, uint16_t width) {
    return u16(1).band(0, topBandBottom, width, topBandBottom, 32).u16(84).u32(26).zeros(26);
  }
};

struct SettingsFields {
  uint16_t clipExtentY = 3300;
  uint16_t pageWidth = 2550;
  uint16_t pageHeight = 3300;
  std::string printerName = "Q455";
  uint16_t resolution = 300;
  uint16_t orientation = 1;
  uint16_t reverseOrder = 0;
  uint16_t paperSize = 1;
  uint16_t endDocValue = 0x1234;
  uint16_t pagesPerSheet = 1;
  uint16_t tileCount = 1;
  uint16_t marginLeft = 5, marginTop = 3, marginRight = 5, marginBottom = 10;
};

inline void Put16(std::array<uint8_t, 112>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The fields the recorder only carries get the bytes 0xA0 + offset, so a
// test sees at once when one of them is lost or moved.
inline std::array<uint8_t, 112> MakeSettings(const SettingsFields& f) {
  std::array<uint8_t, 112> b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  Put16(b, 0, f.clipExtentY);
  Put16(b, 4, f.pageWidth);
  Put16(b, 6, f.pageHeight);
  std::memset(b.data() + 16, 0, 40);
  std::memcpy(b.data() + 16, f.printerName.data(), std::min<size_t>(f.printerName.size(), 40));
  Put16(b, 56, f.resolution);
  Put16(b, 60, f.orientation);
  Put16(b, 62, f.reverseOrder);
  Put16(b, 64, f.paperSize);
  Put16(b, 66, f.endDocValue);
  Put16(b, 84, f.pagesPerSheet);
  Put16(b, 88, f.tileCount);
  Put16(b, 92, f.marginLeft);
  Put16(b, 94, f.marginTop);
  Put16(b, 96, f.marginRight);
  Put16(b, 98, f.marginBottom);
  return b;
}

// The spool header the recorder should send for these settings: the block
// with margins in dots (given here already converted, in portrait order),
// the end-of-document value, and the sheet total.
inline std::vector<uint8_t> ExpectedHeader(std::array<uint8_t, 112> block, uint16_t left, uint16_t top,
                                           uint16_t right, uint16_t bottom, uint16_t endDocValue,
                                           uint16_t sheetTotal) {
  Put16(block, 92, left);
  Put16(block, 94, top);
  Put16(block, 96, right);
  Put16(block, 98, bottom);
  Put16(block, 66, endDocValue);
  std::vector<uint8_t> out(block.begin(), block.end());
  out.push_back(static_cast<uint8_t>(sheetTotal));
  out.push_back(static_cast<uint8_t>(sheetTotal >> 8));
  return out;
}

}  // namespace pelo::testing
