// Little-endian field access and the integer steps of the recorder's formats.
//
// Every byte layout of the recorder (settings block, spool stream, records,
// caller blocks) is read and written through these helpers at named offsets,
// never through packed structs, so alignment and host byte order never matter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelo {

inline uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreI16(uint8_t* p, int16_t v) { StoreU16(p, static_cast<uint16_t>(v)); }
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void StoreI32(uint8_t* p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }

// The formats keep coordinates and sizes in 16 bits: a value computed in 32
// bits is cut to its low half wherever it is stored. These make the cut
// visible at the places that do it.
inline uint16_t TruncU16(int64_t v) { return static_cast<uint16_t>(v); }
inline int16_t TruncI16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Quotient rounded up, for sizes that must cover: (a + d - 1) / d.
constexpr int32_t CeilDiv(int32_t a, int32_t d) { return (a + d - 1) / d; }

// Pixel rows are padded to a multiple of 4 bytes.
constexpr uint32_t RowStride(uint32_t rowBytes) { return (rowBytes + 3u) / 4u * 4u; }

}  // namespace pelo
