// The program's message texts: English strings of the string table,
// translated through the message file "message.msg" of the scanner's data
// source folder.
//
// The message file is text in the system code page, split at line feeds (a
// carriage return is part of its line):
//   [Name]                 a line with exactly two bracket characters ('['
//                          or ']', counted together) and no double quote
//                          starts a section named by the text between them;
//   "English" "Translated" a line with exactly four double quotes that do
//                          not follow a backslash gives an entry of the
//                          current section; entries before any section line
//                          go to a section named "First Default Segment";
//   anything else          is ignored.
// A double-byte character is one character: its trail byte never counts as
// a quote, a bracket or a backslash.
//
// Escapes, replaced in keys when loading and in every returned text, one
// kind after the other in this order: backslash n (line feed), backslash t
// (tab), backslash and double quote (a single backslash), backslash v
// (vertical tab), backslash a (bell).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_reader.h"
#include "scanner/string_table.h"

namespace q455::scanner {

// A message file above this size is not read: no real one comes near it.
inline constexpr size_t kMessageFileLimit = 16u << 20;
// The section that takes the entries before the first section line.
inline constexpr std::string_view kFirstDefaultSection = "First Default Segment";
// LoadMessage reads at most this many characters of a string-table text.
inline constexpr size_t kMessageStringLimit = 255;

// One entry as stored: the key with its escapes replaced, the value as in
// the file.
struct MessageEntry {
  std::string_view key;
  std::string_view value;
};

class CMessageTable {
 public:
  // Both are kept by reference and must outlive the table.
  CMessageTable(const q455::CodePage& codePage, const StringTable& strings);

  // Reads and parses the message file at `path` (a Windows path for
  // `files`). True when the file was read in full; a file that cannot be
  // read, or is larger than kMessageFileLimit, leaves the table empty.
  bool Load(q455::FileReader& files, const std::string& path);
  // Parses a message file's bytes, replacing what the table held. False,
  // with an empty table, above kMessageFileLimit.
  bool LoadText(std::string bytes);

  // The translation of an English text: the value of the first entry, in
  // section order and within a section in entry order, whose key equals the
  // text ignoring letter case (by the code page's rules); without one the
  // text itself. Either way with its escapes replaced.
  std::string Translate(std::string_view english) const;

  // String `id` of the string table (its first kMessageStringLimit bytes),
  // translated, copied with a terminating zero into `buffer` of `size`
  // bytes. Returns the bytes copied, the zero included. A translation that
  // does not fit is replaced by the English text (escapes replaced): the
  // callers' buffers hold 127 characters, and an English message says more
  // than a cut translation or an empty box. Returns 0, leaving the buffer
  // as it was, when the string does not exist or neither text fits.
  size_t LoadMessage(int id, char* buffer, size_t size) const;

  // The sections in file order ("First Default Segment" first when there
  // are entries before any section line), and a section's entries in
  // lookup order: shortest key first, and among keys of one length the
  // one loaded last first.
  size_t sectionCount() const { return sections_.size(); }
  std::string_view sectionName(size_t section) const;
  std::vector<MessageEntry> SectionEntries(size_t section) const;

 private:
  // Offsets into text_: the table holds at most kMessageFileLimit bytes.
  struct Span {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  struct StoredEntry {
    Span key;
    Span value;
  };
  struct Section {
    Span name;
    bool firstDefault = false;
    // Entries by key length; each list in load order, so looked up from
    // its end.
    std::map<uint32_t, std::vector<StoredEntry>> byKeyLength;
  };

  void Clear();
  void Parse();
  void AddEntry(size_t keyBegin, size_t keyEnd, size_t valueBegin, size_t valueEnd);
  void AddSection(size_t nameBegin, size_t nameEnd);
  std::string_view View(Span span) const { return std::string_view(text_).substr(span.offset, span.length); }

  const q455::CodePage& codePage_;
  const StringTable& strings_;
  // The whole file; keys are rewritten in place with their escapes
  // replaced.
  std::string text_;
  std::vector<Section> sections_;
};

}  // namespace q455::scanner
