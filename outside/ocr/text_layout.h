// The recognised text of one page as the OCR program writes it out: blocks
// of paragraphs of lines of words, in reading order, and its two output
// forms, plain text and RTF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q455::ocr {

struct Word {
  std::string text;   // UTF-8
  int pointSize = 0;  // printer's points; 0 when the recogniser gave none
};

struct Line {
  std::vector<Word> words;
};

struct Paragraph {
  std::vector<Line> lines;
};

struct Block {
  std::vector<Paragraph> paragraphs;
};

struct Page {
  std::vector<Block> blocks;
};

// UTF-8: the words of a line joined by one space, the lines of a paragraph
// by a line break, paragraphs (also across blocks) by a blank line, and a
// line break at the end. Words with no text, and lines and paragraphs left
// with none, are left out; a page without words gives "".
std::string ToPlainText(const Page& page);

// An RTF document (ANSI, code page 1252, one font): one \par per paragraph,
// the lines of a paragraph joined by spaces. \, { and } are escaped, every
// character outside printable ASCII is written as \uN? (N the signed 16-bit
// UTF-16 unit; two for characters beyond the BMP; malformed UTF-8 as
// U+FFFD). A word's size, where known, becomes \fsN (half-points) when it
// differs from the size in force. A page without words gives a document
// with no paragraphs.
std::string ToRtf(const Page& page);

enum class OutputFormat { kPlainText, kRtf };

// By the extension of the path's last component, without regard to case:
// ".rtf" is RTF; ".txt" and every other name get plain text.
OutputFormat FormatForPath(std::string_view path);

}  // namespace q455::ocr
