// Helpers the payload decoders share: hexadecimal values and problems.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "spool/spool_reader.h"

namespace pelo::dump {

inline std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

inline PayloadProblem Problem(size_t offset, std::string message) { return {offset, std::move(message)}; }

}  // namespace pelo::dump
