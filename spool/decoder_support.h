// Helpers the payload decoders share: messages, hexadecimal values and
// problems.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "recorder/attribute_blocks.h"
#include "spool/spool_reader.h"

namespace pelo::dump {

// The parts written one after another, as a stream writes them.
template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::ostringstream s;
  (s << ... << parts);
  return s.str();
}

// "1 scan", "2 scans".
inline std::string Count(uint64_t n, const char* noun) { return Cat(n, ' ', noun, n == 1 ? "" : "s"); }

inline std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

inline PayloadProblem Problem(size_t offset, std::string message) { return {offset, std::move(message)}; }

// One "brush:" line for a 270-byte brush block; a block of zeros is no brush.
inline void ListBrush(std::ostream& out, std::string_view indent, const uint8_t* brush) {
  if (std::all_of(brush, brush + kPhysBrushSize, [](uint8_t b) { return b == 0; })) {
    out << indent << "brush: none\n";
    return;
  }
  const int16_t style = LoadI16(brush + brush_offset::kStyle);
  out << indent << "brush: style " << style << ", foreColor " << Hex32(LoadU32(brush + brush_offset::kForeColor));
  if (style == brush_style::kHatched) out << ", hatch " << LoadU16(brush + brush_offset::kHatch);
  if (style == brush_style::kPattern || style == brush_style::kPattern8x8) {
    out << ", backColor " << Hex32(LoadU32(brush + brush_offset::kPattern));
  }
  out << '\n';
}

}  // namespace pelo::dump
