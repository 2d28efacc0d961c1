/*
 * Finds one value in INI text in a single pass from top to bottom. A header line switches the
 * state between inside and outside the wanted section, and key lines are compared only while
 * inside. The work is done on views into the caller's bytes; just the result is copied, so it may
 * outlive them.
 */
#include "platform/profile_file.h"

namespace q455 {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadProfileString(std::string_view fileBytes, std::string_view section,
                                             std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  // Before the first header no section is open; once the wanted section
  // has been searched, a later one of the same name is not.
  enum { kBefore, kInside, kOther } state = kBefore;
  std::string_view rest = fileBytes;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      if (close != std::string_view::npos) {
        if (state == kInside) return std::nullopt;
        // For "[ Fonts ] x" close is 8, so the name is the 7 characters " Fonts " before trimming.
        state = EqualsIgnoringCase(Trim(line.substr(1, close - 1)), section) ? kInside : kOther;
        continue;
      }
      // A "[" without "]" is an ordinary line.
    }
    if (state != kInside) continue;
    // The first = splits the line, so "a=b=c" gives the key a the value b=c.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualsIgnoringCase(Trim(line.substr(0, equals)), key)) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // The length test keeps a lone quote from counting as its own partner. Spaces inside the
    // quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace q455
