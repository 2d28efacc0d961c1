// The translation table of the maintenance dialogs and messages: pairs of
// English texts and their replacements, read once from the translation
// file when the library is loaded.
//
// The file is 8-bit text split at line feeds; only what comes before the
// last line feed counts. In a line, the text between its first and second
// double quote is a source and the text between its third and fourth the
// target; anything around them (keys, equals signs, section headers,
// carriage returns) is ignored, and a line with fewer than four quotes is
// skipped. Texts keep a line break written as backslash and n.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

// The file is read up to this many bytes.
inline constexpr size_t kTextFileLimit = 15000;
// Pairs are stored in slots 1..299.
inline constexpr int kTextPairLimit = 299;
// A lookup compares only sources of the text's length: one bucket per
// length below 300, 50 slots each.
inline constexpr size_t kTextBuckets = 300;
inline constexpr size_t kTextBucketSlots = 50;

class TextTable {
 public:
  // A table that translates nothing: no file, or no pair in it.
  TextTable() = default;

  // The table of a file whose first bytes (at most kTextFileLimit, the
  // caller's read) are `fileStart`. Without a line feed, or without a
  // pair, the table is unavailable. The first 299 pairs are stored; a pair
  // whose source is 300 bytes or longer, or whose length already has 50
  // pairs, is stored but never found.
  static TextTable FromFileText(std::string_view fileStart);

  bool unavailable() const { return entryCount() == 0; }
  int entryCount() const { return static_cast<int>(sources_.size()); }

  // The text's replacement: the target of the first stored pair whose
  // source equals the text (line breaks written as backslash n, compared
  // case-sensitively and whole), else the text itself. Either way every
  // backslash-n pair of the result comes out as a line break.
  std::string Translate(std::string_view text) const;

 private:
  std::vector<std::string> sources_;  // slot n + 1 at index n
  std::vector<std::string> targets_;
  // Slot numbers (1-based) by source length; 0 is free.
  std::vector<std::array<uint16_t, kTextBucketSlots>> buckets_;
};

// Line breaks as backslash and n, and back.
std::string EscapeLineBreaks(std::string_view text);
std::string UnescapeLineBreaks(std::string_view text);

}  // namespace zeb
