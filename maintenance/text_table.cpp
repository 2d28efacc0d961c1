/*
 * Parses quoted source and target pairs from the translation file's text and looks up replacements
 * by whole-text match. FromFileText fills two parallel vectors and an index by source length;
 * Translate escapes the text's line breaks, searches only the bucket of that length, and unescapes
 * whatever it returns.
 */
#include "maintenance/text_table.h"

#include <algorithm>

namespace zeb {
namespace {

// Source and target of one line: the texts between its first and second,
// and its third and fourth double quotes; false with fewer than four.
bool PairOfLine(std::string_view line, std::string_view& source, std::string_view& target) {
  // For "Yes"="Ja" the quotes lie at 0, 4, 6 and 9, so source is 3 bytes from 1 and target 2 bytes
  // from 7.
  size_t quote[4];
  size_t from = 0;
  for (size_t& q : quote) {
    q = line.find('"', from);
    if (q == std::string_view::npos) return false;
    from = q + 1;
  }
  source = line.substr(quote[0] + 1, quote[1] - quote[0] - 1);
  target = line.substr(quote[2] + 1, quote[3] - quote[2] - 1);
  return true;
}

}  // namespace

std::string EscapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TextTable TextTable::FromFileText(std::string_view fileStart) {
  TextTable table;
  const std::string_view text = fileStart.substr(0, std::min(fileStart.size(), kTextFileLimit));
  const size_t lastLineFeed = text.rfind('\n');
  if (lastLineFeed == std::string_view::npos) return table;
  table.buckets_.assign(kTextBuckets, {});
  // Keeping the last line feed lets every find in the loop succeed; on npos, end + 1 would wrap to
  // 0 and rest would stop shrinking.
  std::string_view rest = text.substr(0, lastLineFeed + 1);
  while (!rest.empty() && table.entryCount() < kTextPairLimit) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    std::string_view source, target;
    if (!PairOfLine(line, source, target)) continue;
    table.sources_.emplace_back(source);
    table.targets_.emplace_back(target);
    if (source.size() >= kTextBuckets) continue;
    auto& bucket = table.buckets_[source.size()];
    // Slots fill front to back in file order, so the first of duplicate sources wins and a lookup
    // can stop at the first 0.
    const auto free = std::find(bucket.begin(), bucket.end(), uint16_t{0});
    // The count already includes this pair, so the first one gets slot 1, read back as index 0.
    if (free != bucket.end()) *free = static_cast<uint16_t>(table.entryCount());
  }
  if (table.unavailable()) table.buckets_.clear();
  return table;
}

std::string TextTable::Translate(std::string_view text) const {
  // This test must precede any bucket access, because an unavailable table has no buckets.
  if (unavailable() || text.empty()) return UnescapeLineBreaks(text);
  const std::string escaped = EscapeLineBreaks(text);
  // Length is taken after escaping: a, line feed, b is 3 bytes but is sought in bucket 4.
  if (escaped.size() < kTextBuckets) {
    for (uint16_t slot : buckets_[escaped.size()]) {
      if (slot == 0) break;
      if (sources_[slot - 1] == escaped) return UnescapeLineBreaks(targets_[slot - 1]);
    }
  }
  return UnescapeLineBreaks(text);
}

}  // namespace zeb
