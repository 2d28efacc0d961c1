/*
 * Turns the text of a state file into a PrinterState and back. One table, kFields, drives both
 * directions: ParseState looks up each key in it, checks the number against the entry's range and
 * calls its setter, while FormatState walks it from top to bottom and calls the getters. A setting
 * is therefore read and written through a single entry, whose place in the table is its place in
 * the written file. Parsing stops at the first fault and then returns no state at all, so a
 * half-filled one does not get out.
 */
#include "outside/pelomon/printer_state.h"

#include <charconv>
#include <limits>

namespace pelomon {

// The wide parameter matters: 259 is compared as it is and not cut down to 3.
bool IsLeftKind(uint32_t kind) { return kind == kKindColour || kind == kKindColourHigh; }
bool IsRightKind(uint32_t kind) { return kind == kKindBlack || kind == kKindBlackHigh || kind == kKindPhoto; }

namespace {

// One key of the file: its range and how it maps onto the state. Values
// travel as uint32_t; `max` keeps each inside its member's type.
struct Field {
  std::string_view key;
  uint32_t max;
  // Plain function pointers, so the table's lambdas cannot capture anything.
  uint32_t (*get)(const PrinterState&);
  void (*set)(PrinterState&, uint32_t);
};

constexpr uint32_t kFlag = 1;
constexpr uint32_t kByte = 0xFF;
// The full range of uint32_t, so for counters it is the overflow check in ParseDecimal that
// refuses 4294967296.
constexpr uint32_t kCount = std::numeric_limits<uint32_t>::max();

// The index is a template parameter because a lambda without captures could not carry it as a
// run-time value.
template <size_t I>
constexpr Field AlignmentField(std::string_view key) {
  return {key, kByte, [](const PrinterState& s) -> uint32_t { return s.alignment[I]; },
          [](PrinterState& s, uint32_t v) { s.alignment[I] = static_cast<uint8_t>(v); }};
}

// The casts to uint8_t lose nothing, since ParseState compares the number with `max` before it
// calls `set`.
constexpr Field kFields[] = {
    {"connected", kFlag, [](const PrinterState& s) -> uint32_t { return s.connected; },
     [](PrinterState& s, uint32_t v) { s.connected = v != 0; }},
    {"alignment_page_prints", kFlag, [](const PrinterState& s) -> uint32_t { return s.alignmentPagePrints; },
     [](PrinterState& s, uint32_t v) { s.alignmentPagePrints = v != 0; }},
    {"cartridge_change_mode", kFlag, [](const PrinterState& s) -> uint32_t { return s.cartridgeChangeMode; },
     [](PrinterState& s, uint32_t v) { s.cartridgeChangeMode = v != 0; }},
    AlignmentField<0>("alignment_a"),
    AlignmentField<1>("alignment_b"),
    AlignmentField<2>("alignment_c"),
    AlignmentField<3>("alignment_d"),
    AlignmentField<4>("alignment_h"),
    {"left_kind", kByte, [](const PrinterState& s) -> uint32_t { return s.leftKind; },
     [](PrinterState& s, uint32_t v) { s.leftKind = static_cast<uint8_t>(v); }},
    {"right_kind", kByte, [](const PrinterState& s) -> uint32_t { return s.rightKind; },
     [](PrinterState& s, uint32_t v) { s.rightKind = static_cast<uint8_t>(v); }},
    {"left_changed", kFlag, [](const PrinterState& s) -> uint32_t { return s.leftChanged; },
     [](PrinterState& s, uint32_t v) { s.leftChanged = v != 0; }},
    {"right_changed", kFlag, [](const PrinterState& s) -> uint32_t { return s.rightChanged; },
     [](PrinterState& s, uint32_t v) { s.rightChanged = v != 0; }},
    {"left_ink_count", kCount, [](const PrinterState& s) -> uint32_t { return s.leftInkCount; },
     [](PrinterState& s, uint32_t v) { s.leftInkCount = v; }},
    {"right_ink_count", kCount, [](const PrinterState& s) -> uint32_t { return s.rightInkCount; },
     [](PrinterState& s, uint32_t v) { s.rightInkCount = v; }},
};
constexpr size_t kFieldCount = std::size(kFields);

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Keys and values are quoted back in messages; control bytes and long texts
// are shown cut and escaped so one log line stays one line.
std::string Quote(std::string_view s) {
  // Counts input bytes, not output: an escaped byte takes four characters, so up to 160 can appear
  // between the quotes.
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (size_t i = 0; i < s.size() && i < kShown; ++i) {
    // A plain char may be negative for bytes from 0x80 up, which would pass the test for control
    // bytes and index kHex below zero.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > kShown) out += "...";
  return out + "\"";
}

std::optional<uint32_t> ParseDecimal(std::string_view s) {
  // A sign or an empty text is refused here; leading zeros are fine, so "007" is 7.
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be used up: "1 # black" stops after the 1 and is refused.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

ParsedState ParseState(std::string_view text) {
  if (text.size() > kStateFileLimit) {
    return {std::nullopt, "larger than " + std::to_string(kStateFileLimit) + " bytes"};
  }
  PrinterState state;
  bool seen[kFieldCount] = {};
  size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The last line may lack a newline. Without this case npos + 1 would wrap to 0, nothing would
    // be removed and the loop would not end.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Must come before Trim, which strips only spaces and tabs and would stop at the carriage
    // return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;

    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // The first "=" splits the line; a later one falls into the value and fails there as a number.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {std::nullopt, where + "no \"=\" in " + Quote(line)};
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    size_t index = 0;
    while (index < kFieldCount && kFields[index].key != key) ++index;
    if (index == kFieldCount) return {std::nullopt, where + "unknown key " + Quote(key)};
    const Field& field = kFields[index];
    // A repeat is refused even when it gives the same value.
    if (seen[index]) return {std::nullopt, where + "key " + Quote(key) + " given twice"};
    seen[index] = true;
    const std::optional<uint32_t> number = ParseDecimal(value);
    if (!number || *number > field.max) {
      return {std::nullopt, where + Quote(key) + " needs a whole number from 0 to " + std::to_string(field.max) +
                                ", not " + Quote(value)};
    }
    field.set(state, *number);
  }
  return {state, {}};
}

std::string FormatState(const PrinterState& state) {
  std::string out =
      "# Simulated printer of the pelomon stand-in: edit freely, one \"key = value\" per line.\n"
      "# Kinds: left 3 colour, 5 colour high capacity; right 1 black, 4 black high capacity, 2 photo; 0 empty.\n";
  for (const Field& field : kFields) {
    out += field.key;
    out += " = ";
    out += std::to_string(field.get(state));
    out += '\n';
  }
  return out;
}

}  // namespace pelomon
