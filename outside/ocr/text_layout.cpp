/*
 * Writes a page's words out as plain text or RTF, and picks the format from a file name. Both
 * writers walk blocks, paragraphs and lines in order and take their words from NonEmptyLines, so
 * they agree on what counts as empty. For RTF, each word also passes through a UTF-8 decoder whose
 * code points are escaped one by one.
 */
#include "outside/ocr/text_layout.h"

#include <cstdint>

namespace q455::ocr {
namespace {

// The lines of a paragraph as lists of the words that have text.
std::vector<std::vector<const Word*>> NonEmptyLines(const Paragraph& paragraph) {
  // The result points into the paragraph's own words, so it is valid only while the paragraph
  // lives unchanged.
  std::vector<std::vector<const Word*>> lines;
  for (const Line& line : paragraph.lines) {
    std::vector<const Word*> words;
    for (const Word& word : line.words) {
      if (!word.text.empty()) {
        words.push_back(&word);
      }
    }
    if (!words.empty()) {
      lines.push_back(std::move(words));
    }
  }
  return lines;
}

// Decodes one character at `pos` and moves past it. A malformed sequence
// (bad lead or continuation byte, overlong form, surrogate, beyond U+10FFFF,
// cut short) counts as U+FFFD and consumes one byte.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Stays 0 when the lead is a continuation byte or 0xF8 and above, neither of which can start a
  // character.
  size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  }
  // Checked before the loop, which would otherwise read past the end of the text.
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      // Only the lead is consumed, so the byte that broke the sequence is looked at again: C3 41
      // gives U+FFFD and then "A".
      ++pos;
      return 0xFFFD;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach, and is refused as overlong.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return value;
}

void AppendUnicodeUnit(std::string& out, uint16_t unit) {
  // RTF reads N as a signed 16-bit number; '?' is the fallback for readers
  // without Unicode (\uc1).
  out += "\\u";
  out += std::to_string(static_cast<int16_t>(unit));
  out += '?';
}

void AppendRtfText(std::string& out, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextCodePoint(text, pos);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c < 0x10000) {
      AppendUnicodeUnit(out, static_cast<uint16_t>(c));
    } else {
      // For U+10FFFF, v is 0xFFFFF; both halves are 0x3FF, giving 0xDBFF and 0xDFFF, written as
      // -9217 and -8193.
      const char32_t v = c - 0x10000;
      AppendUnicodeUnit(out, static_cast<uint16_t>(0xD800 + (v >> 10)));
      AppendUnicodeUnit(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
}

}  // namespace

std::string ToPlainText(const Page& page) {
  std::string out;
  for (const Block& block : page.blocks) {
    for (const Paragraph& paragraph : block.paragraphs) {
      const auto lines = NonEmptyLines(paragraph);
      if (lines.empty()) {
        continue;
      }
      // Written before each paragraph but the first, so no blank line is left at the end.
      if (!out.empty()) {
        out += '\n';
      }
      for (const auto& line : lines) {
        for (size_t i = 0; i < line.size(); ++i) {
          if (i > 0) {
            out += ' ';
          }
          out += line[i]->text;
        }
        out += '\n';
      }
    }
  }
  return out;
}

std::string ToRtf(const Page& page) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\uc1\n";
  // RTF's default size is 12 points.
  int halfPoints = 24;
  // The size in force is kept outside the loops because \par does not reset it.
  for (const Block& block : page.blocks) {
    for (const Paragraph& paragraph : block.paragraphs) {
      const auto lines = NonEmptyLines(paragraph);
      if (lines.empty()) {
        continue;
      }
      bool first = true;
      for (const auto& line : lines) {
        for (const Word* word : line) {
          if (!first) {
            out += ' ';
          }
          first = false;
          if (word->pointSize > 0 && word->pointSize * 2 != halfPoints) {
            halfPoints = word->pointSize * 2;
            // The space ends the control word and is not text; the space between words has already
            // been written.
            out += "\\fs" + std::to_string(halfPoints) + ' ';
          }
          AppendRtfText(out, word->text);
        }
      }
      out += "\\par\n";
    }
  }
  out += "}\n";
  return out;
}

OutputFormat FormatForPath(std::string_view path) {
  // The folder part is cut off first, so a dot in a folder name is not taken for an extension.
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) {
    return OutputFormat::kPlainText;
  }
  std::string ext(name.substr(dot + 1));
  // Changes only A to Z, so the result does not depend on the locale.
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return ext == "rtf" ? OutputFormat::kRtf : OutputFormat::kPlainText;
}

}  // namespace q455::ocr
