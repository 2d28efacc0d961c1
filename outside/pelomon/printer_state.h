// The simulated printer's state and its text file.
//
// The file is meant to be read and edited by hand: one "key = value" line per
// setting, values in decimal, "#" starting a comment line, blank lines and
// spaces around keys and values ignored, lines ending in LF or CRLF. A key
// that is left out keeps its default; an unknown or repeated key, a line
// without "=", or a value that is not a decimal number in the key's range
// makes the whole file malformed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelomon {

// Files larger than this are refused as malformed without being read whole.
inline constexpr size_t kStateFileLimit = 64 * 1024;

// Cartridge kinds as the callers exchange them.
inline constexpr uint8_t kKindBlack = 1;
inline constexpr uint8_t kKindPhoto = 2;
inline constexpr uint8_t kKindColour = 3;
inline constexpr uint8_t kKindBlackHigh = 4;
inline constexpr uint8_t kKindColourHigh = 5;

bool IsLeftKind(uint32_t kind);   // colour, colour high capacity
bool IsRightKind(uint32_t kind);  // black, black high capacity, photo

struct PrinterState {
  bool connected = true;
  bool alignmentPagePrints = true;  // what printing the alignment page does
  bool cartridgeChangeMode = false;
  std::array<uint8_t, 5> alignment{};  // A, B, C, D, H
  // Kind in each holder; any byte is kept and reported as it is (0: empty),
  // so a caller's handling of odd kinds can be tried.
  uint8_t leftKind = kKindColour;
  uint8_t rightKind = kKindBlack;
  // Set by hand (or a test) when a cartridge was swapped; cleared when
  // cartridge-change mode ends.
  bool leftChanged = false;
  bool rightChanged = false;
  uint32_t leftInkCount = 0;  // dots printed since the counter was cleared
  uint32_t rightInkCount = 0;

  bool operator==(const PrinterState&) const = default;
};

// A parsed file, or what is wrong with it ("line 3: ...").
struct ParsedState {
  std::optional<PrinterState> state;
  std::string error;
};

ParsedState ParseState(std::string_view text);

// The whole state, every key in a fixed order, under a short header comment.
std::string FormatState(const PrinterState& state);

}  // namespace pelomon
