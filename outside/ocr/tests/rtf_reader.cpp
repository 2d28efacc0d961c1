/*
 * Turns RTF text into paragraphs and font sizes in one left-to-right pass, with a stack holding
 * one state per open group. Each turn of the loop handles one piece of input (a brace, an escape,
 * a control word or a plain character) and moves the index past it. Text collects in a paragraph
 * buffer that \par moves into the document. Reading succeeds only if the stack empties at a
 * closing brace and nothing but line breaks follows.
 */
#include "outside/ocr/tests/rtf_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace ocr_test {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Copied when a group opens and dropped when it closes, so a nested group inherits both settings
// and its changes end with it.
struct State {
  bool skip = false;  // inside a destination whose text is not document text
  int fallbackChars = 1;
};

}  // namespace

bool ReadRtf(const std::string& rtf, RtfDocument& document, std::string& error) {
  document = RtfDocument{};
  if (rtf.rfind("{\\rtf1", 0) != 0) {
    error = "no {\\rtf1 at the start";
    return false;
  }
  std::vector<State> stack;
  std::string paragraph;
  char16_t highSurrogate = 0;
  size_t skipFallback = 0;
  bool closed = false;
  const auto emit = [&](char32_t c) {
    if (!stack.back().skip) {
      AppendUtf8(paragraph, c);
    }
  };
  size_t i = 0;
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (closed) {
      if (c != '\n' && c != '\r') {
        error = "text after the document's group";
        return false;
      }
      ++i;
      continue;
    }
    // Raw line breaks are not text in RTF; only \par ends a paragraph.
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (skipFallback > 0 && c != '{' && c != '}') {
      // The ANSI stand-in after \uN: one character or one escape.
      --skipFallback;
      if (c == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\'') {
        i += 4;
      } else if (c == '\\') {
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    skipFallback = 0;
    if (c == '{') {
      // The outermost group has no parent to copy and starts from the defaults.
      stack.push_back(stack.empty() ? State{} : stack.back());
      ++i;
      continue;
    }
    if (c == '}') {
      if (stack.empty()) {
        error = "unbalanced }";
        return false;
      }
      stack.pop_back();
      closed = stack.empty();
      ++i;
      continue;
    }
    if (stack.empty()) {
      error = "text outside the document's group";
      return false;
    }
    if (c != '\\') {
      emit(static_cast<unsigned char>(c));
      ++i;
      continue;
    }
    if (i + 1 >= rtf.size()) {
      error = "backslash at the end";
      return false;
    }
    const char next = rtf[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      emit(static_cast<unsigned char>(next));
      i += 2;
      continue;
    }
    if (next == '*') {
      // Marks the rest of this group, and groups opened inside it, as not document text.
      stack.back().skip = true;
      i += 2;
      continue;
    }
    if (next == '\'') {
      if (i + 3 >= rtf.size() || !std::isxdigit(static_cast<unsigned char>(rtf[i + 2])) ||
          !std::isxdigit(static_cast<unsigned char>(rtf[i + 3]))) {
        error = "broken \\' escape";
        return false;
      }
      // Code page 1252 agrees with Latin-1 on the letters the tests use.
      emit(static_cast<char32_t>(std::strtol(rtf.substr(i + 2, 2).c_str(), nullptr, 16)));
      i += 4;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      // Other control symbols (\~, \-, ...) carry no text the tests need.
      i += 2;
      continue;
    }
    size_t j = i + 1;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) {
      ++j;
    }
    const std::string word = rtf.substr(i + 1, j - i - 1);
    bool hasNumber = false;
    long number = 0;
    const size_t numberStart = j;
    if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
      ++j;
      while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) {
        ++j;
      }
      number = std::strtol(rtf.substr(numberStart, j - numberStart).c_str(), nullptr, 10);
      hasNumber = true;
    }
    // One space after a control word only ends the word. In "\fs36 Big" it is dropped and the text
    // starts at "B"; a second space would be text.
    if (j < rtf.size() && rtf[j] == ' ') {
      ++j;
    }
    i = j;
    if (word == "par") {
      if (!stack.back().skip) {
        document.paragraphs.push_back(paragraph);
        paragraph.clear();
      }
    } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") {
      stack.back().skip = true;
    } else if (word == "uc" && hasNumber) {
      stack.back().fallbackChars = static_cast<int>(number);
    } else if (word == "fs" && hasNumber) {
      document.halfPointSizes.push_back(static_cast<int>(number));
    } else if (word == "tab") {
      emit('\t');
    } else if (word == "u" && hasNumber) {
      // The number is a signed 16-bit unit: -10179 becomes 55357, which is 0xD83D.
      const auto unit = static_cast<char16_t>(static_cast<uint16_t>(number < 0 ? number + 65536 : number));
      if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate = unit;
      } else if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate != 0) {
        // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        emit(0x10000 + ((static_cast<char32_t>(highSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
        highSurrogate = 0;
      } else {
        emit(unit);
      }
      skipFallback = static_cast<size_t>(stack.back().fallbackChars);
    }
  }
  if (!closed) {
    error = "the document's group is not closed";
    return false;
  }
  // Text after the last \par still counts as a paragraph; after a final \par the buffer is empty
  // and adds none.
  if (!paragraph.empty()) {
    document.paragraphs.push_back(paragraph);
  }
  return true;
}

}  // namespace ocr_test
