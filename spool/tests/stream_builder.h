// Hand assembly of spool streams for the tests. Deliberately independent of
// the recorder's byte helpers, so a wrong helper cannot hide a wrong reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pelo::dump::test_streams {

inline void PutU16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v.at(at) = static_cast<uint8_t>(x & 0xff);
  v.at(at + 1) = static_cast<uint8_t>(x >> 8);
}
inline void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  PutU16(v, at, static_cast<uint16_t>(x & 0xffff));
  PutU16(v, at + 2, static_cast<uint16_t>(x >> 16));
}

class StreamBuilder {
 public:
  StreamBuilder& U16(uint16_t x) {
    bytes_.push_back(static_cast<uint8_t>(x & 0xff));
    bytes_.push_back(static_cast<uint8_t>(x >> 8));
    return *this;
  }
  StreamBuilder& U32(uint32_t x) {
    U16(static_cast<uint16_t>(x & 0xffff));
    return U16(static_cast<uint16_t>(x >> 16));
  }
  StreamBuilder& Raw(const std::vector<uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  StreamBuilder& Fill(size_t n, uint8_t value = 0) {
    bytes_.insert(bytes_.end(), n, value);
    return *this;
  }
  StreamBuilder& Band(uint16_t top, uint16_t bottom, uint16_t width, uint16_t height,
                      uint32_t byteLength) {
    return U16(top).U16(bottom).U16(width).U16(height).U32(byteLength);
  }
  // A record whose length field matches its payload.
  StreamBuilder& Record(uint16_t type, const std::vector<uint8_t>& payload) {
    return U16(type).U32(static_cast<uint32_t>(payload.size())).Raw(payload);
  }
  size_t size() const { return bytes_.size(); }
  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A 114-byte header with every field distinct, so a field read from the
// wrong offset shows in the listing.
inline std::vector<uint8_t> SampleHeader(uint16_t sheetTotal) {
  std::vector<uint8_t> h(114, 0);
  PutU16(h, 0, 3300);  // clipExtentY
  h[2] = 0xaa;
  h[3] = 0xbb;
  PutU16(h, 4, 2400);  // pageWidth
  PutU16(h, 6, 3300);  // pageHeight
  for (int i = 0; i < 8; ++i) h[8 + i] = static_cast<uint8_t>(1 + i);
  const char name[] = "Q455 Laser";
  for (size_t i = 0; i + 1 < sizeof name; ++i) h[16 + i] = static_cast<uint8_t>(name[i]);
  PutU16(h, 56, 300);  // resolution
  h[58] = 0xcc;
  h[59] = 0xdd;
  PutU16(h, 60, 2);  // orientation
  PutU16(h, 62, 1);  // reverseOrder
  PutU16(h, 64, 9);  // paperSize
  PutU16(h, 66, 7);  // endDocValue
  for (int i = 0; i < 16; ++i) h[68 + i] = static_cast<uint8_t>(0x10 + i);
  PutU16(h, 84, 4);  // pagesPerSheet
  h[86] = 0xee;
  h[87] = 0xff;
  PutU16(h, 88, 3);  // tileCount
  h[90] = 0x12;
  h[91] = 0x34;
  PutU16(h, 92, 50);    // marginLeft
  PutU16(h, 94, 60);    // marginTop
  PutU16(h, 96, 70);    // marginRight
  PutU16(h, 98, 1000);  // marginBottom
  for (int i = 0; i < 12; ++i) h[100 + i] = static_cast<uint8_t>(0x20 + i);
  PutU16(h, 112, sheetTotal);
  return h;
}

inline std::vector<uint8_t> Iota(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

// Offsets in SampleStream(), worked out by hand.
namespace sample {
inline constexpr size_t kSheetTotal = 112;
inline constexpr size_t kSheet1 = 114;   // bandCount 2
inline constexpr size_t kBand1 = 116;    // top 0, bottom 64, byteLength 32
inline constexpr size_t kRecord1 = 128;  // type 76, 20 bytes
inline constexpr size_t kRecord2 = 154;  // type 4, 0 bytes
inline constexpr size_t kBand2 = 160;    // top 128, bottom 192, byteLength 10
inline constexpr size_t kRecord3 = 172;  // type 81, 4 bytes
inline constexpr size_t kSheet2 = 182;   // bandCount 1
inline constexpr size_t kBand3 = 184;    // top 0, bottom 64, byteLength 32
inline constexpr size_t kFiller = 196;   // type 84, 26 zero bytes
inline constexpr size_t kEnd = 228;
}  // namespace sample

// Two sheets: the first with two bands and three records, the second empty
// (its filler only).
inline std::vector<uint8_t> SampleStream() {
  StreamBuilder s;
  s.Raw(SampleHeader(2));
  s.U16(2);
  s.Band(0, 64, 2400, 64, 32);
  s.Record(76, Iota(20));
  s.Record(4, {});
  s.Band(128, 192, 2400, 64, 10);
  s.Record(81, {0xde, 0xad, 0xbe, 0xef});
  s.U16(1);
  s.Band(0, 64, 2400, 64, 32);
  s.Record(84, std::vector<uint8_t>(26, 0));
  return s.bytes();
}

}  // namespace pelo::dump::test_streams
