// A small RTF reader for the tests: the text of each paragraph and the font
// sizes a document sets, independent of the writer.
#pragma once

#include <string>
#include <vector>

namespace ocr_test {

struct RtfDocument {
  std::vector<std::string> paragraphs;  // UTF-8, one per \par (and trailing text)
  std::vector<int> halfPointSizes;      // every \fsN, in order
};

// False with a reason when the text is not a complete RTF document: no
// "{\rtf1" at the start, unbalanced groups, text after the last group,
// a broken escape.
bool ReadRtf(const std::string& rtf, RtfDocument& document, std::string& error);

}  // namespace ocr_test
