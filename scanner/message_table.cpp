/*
 * Parses a message file into sections of keys and values and translates English texts through
 * them. Load and LoadText empty the table and keep the whole file in text_; Parse then turns each
 * line into an entry, a section or nothing. Entries hold only offsets into text_, so views handed
 * out last until the next load. Keys lose their escapes at load, values when Translate returns
 * them.
 */
#include "scanner/message_table.h"

#include <cstring>
#include <optional>
#include <utility>

namespace q455::scanner {
namespace {

struct Escape {
  char letter;
  char replacement;
};

// In the order they are replaced: a sequence that a later kind leaves
// behind is not looked at again by an earlier one.
constexpr Escape kEscapes[] = {{'n', '\n'}, {'t', '\t'}, {'"', '\\'}, {'v', '\v'}, {'a', '\a'}};

// Replaces the escapes of `s[0, n)` in place; returns the new length.
size_t ReplaceEscapes(char* s, size_t n, const q455::CodePage& codePage) {
  // Each pass compacts the text into itself, which works because out never gets ahead of in.
  // Backslash, quote, n becomes backslash, n in the third pass and stays so, as the line feed pass
  // is over; backslash, quote, v still becomes a vertical tab in the fourth.
  for (const Escape& escape : kEscapes) {
    size_t out = 0;
    for (size_t in = 0; in < n;) {
      if (codePage.IsLeadByte(static_cast<uint8_t>(s[in])) && in + 1 < n) {
        s[out++] = s[in++];
        s[out++] = s[in++];
      } else if (s[in] == '\\' && in + 1 < n && s[in + 1] == escape.letter) {
        s[out++] = escape.replacement;
        in += 2;
      } else {
        s[out++] = s[in++];
      }
    }
    n = out;
  }
  return n;
}

void ReplaceEscapes(std::string& text, const q455::CodePage& codePage) {
  text.resize(ReplaceEscapes(text.data(), text.size(), codePage));
}

}  // namespace

CMessageTable::CMessageTable(const q455::CodePage& codePage, const StringTable& strings)
    : codePage_(codePage), strings_(strings) {}

void CMessageTable::Clear() {
  text_.clear();
  sections_.clear();
}

bool CMessageTable::Load(q455::FileReader& files, const std::string& path) {
  Clear();
  // One byte more than allowed tells a file at the limit from a larger one.
  std::optional<std::string> bytes = files.ReadFileStart(path, kMessageFileLimit + 1);
  if (!bytes || bytes->size() > kMessageFileLimit) return false;
  return LoadText(std::move(*bytes));
}

bool CMessageTable::LoadText(std::string bytes) {
  Clear();
  // The limit of 16,777,216 bytes also keeps every offset and length within the 32 bits of a Span.
  if (bytes.size() > kMessageFileLimit) return false;
  text_ = std::move(bytes);
  Parse();
  return true;
}

void CMessageTable::Parse() {
  // What the current line holds so far: its bracket characters and its
  // double quotes (all, and those not after a backslash), with where the
  // first two and first four of them are.
  size_t brackets = 0, quotes = 0, unescapedQuotes = 0;
  size_t bracketAt[2] = {};
  size_t quoteAt[4] = {};
  bool afterBackslash = false;

  // For a line "Yes" "Ja" at offset 0 the quotes are at 0, 4, 6 and 9, so the key is [1, 4) and
  // the value [7, 9). A quote after a backslash does not delimit, but it does keep a line from
  // being a section.
  auto decideLine = [&] {
    if (unescapedQuotes == 4) {
      AddEntry(quoteAt[0] + 1, quoteAt[1], quoteAt[2] + 1, quoteAt[3]);
    } else if (brackets == 2 && quotes == 0) {
      AddSection(bracketAt[0] + 1, bracketAt[1]);
    }
    brackets = quotes = unescapedQuotes = 0;
    afterBackslash = false;
  };

  const size_t n = text_.size();
  for (size_t i = 0; i < n;) {
    const char c = text_[i];
    if (codePage_.IsLeadByte(static_cast<uint8_t>(c)) && i + 1 < n) {
      afterBackslash = false;
      i += 2;
      continue;
    }
    if (c == '\n') {
      decideLine();
    } else if (c == '[' || c == ']') {
      // Counting goes on past the stored positions, so a third bracket or a fifth quote
      // disqualifies the line.
      if (brackets < 2) bracketAt[brackets] = i;
      ++brackets;
    } else if (c == '"') {
      ++quotes;
      if (!afterBackslash) {
        if (unescapedQuotes < 4) quoteAt[unescapedQuotes] = i;
        ++unescapedQuotes;
      }
    }
    afterBackslash = c == '\\';
    ++i;
  }
  // The last line may end without a line feed.
  decideLine();
}

void CMessageTable::AddEntry(size_t keyBegin, size_t keyEnd, size_t valueBegin, size_t valueEnd) {
  if (sections_.empty()) {
    Section first;
    first.firstDefault = true;
    sections_.push_back(std::move(first));
  }
  // Rewriting text_ during the scan is harmless to Parse: the key lies behind its position and can
  // only shrink, so the value's offsets stay valid. The entry is filed under the shortened length,
  // since Translate searches by the length of the real text.
  const size_t keyLength = ReplaceEscapes(text_.data() + keyBegin, keyEnd - keyBegin, codePage_);
  StoredEntry entry;
  entry.key = {static_cast<uint32_t>(keyBegin), static_cast<uint32_t>(keyLength)};
  entry.value = {static_cast<uint32_t>(valueBegin), static_cast<uint32_t>(valueEnd - valueBegin)};
  sections_.back().byKeyLength[entry.key.length].push_back(entry);
}

void CMessageTable::AddSection(size_t nameBegin, size_t nameEnd) {
  Section section;
  section.name = {static_cast<uint32_t>(nameBegin), static_cast<uint32_t>(nameEnd - nameBegin)};
  sections_.push_back(std::move(section));
}

std::string_view CMessageTable::sectionName(size_t section) const {
  const Section& s = sections_.at(section);
  return s.firstDefault ? kFirstDefaultSection : View(s.name);
}

std::vector<MessageEntry> CMessageTable::SectionEntries(size_t section) const {
  std::vector<MessageEntry> entries;
  for (const auto& [length, list] : sections_.at(section).byKeyLength) {
    for (auto e = list.rbegin(); e != list.rend(); ++e) entries.push_back({View(e->key), View(e->value)});
  }
  return entries;
}

std::string CMessageTable::Translate(std::string_view english) const {
  std::string result(english);
  bool found = false;
  // A longer text can match no key, and the check keeps the cast to 32 bits from wrapping.
  if (english.size() <= kMessageFileLimit) {
    const uint32_t length = static_cast<uint32_t>(english.size());
    for (const Section& section : sections_) {
      const auto list = section.byKeyLength.find(length);
      if (list == section.byKeyLength.end()) continue;
      // Walking from the end lets the entry loaded last win within a section, while the earliest
      // section with a match wins overall.
      for (auto e = list->second.rbegin(); e != list->second.rend() && !found; ++e) {
        if (codePage_.EqualIgnoringCase(View(e->key), english)) {
          result = View(e->value);
          found = true;
        }
      }
      if (found) break;
    }
  }
  ReplaceEscapes(result, codePage_);
  return result;
}

size_t CMessageTable::LoadMessage(int id, char* buffer, size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::optional<std::string> english = strings_.LoadString(id);
  if (!english) return 0;
  if (english->size() > kMessageStringLimit) english->resize(kMessageStringLimit);
  std::string text = Translate(*english);
  // The terminating zero needs a byte too: with a size of 128, a text of 127 bytes fits and
  // returns 128, while one of 128 bytes falls back to English.
  if (text.size() >= size) {
    text = std::move(*english);
    ReplaceEscapes(text, codePage_);
    if (text.size() >= size) return 0;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return text.size() + 1;
}

}  // namespace q455::scanner
