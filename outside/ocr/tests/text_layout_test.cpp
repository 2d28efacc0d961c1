// The plain text and RTF forms of small pages, byte for byte against text
// written out by hand from the RTF rules (control words, escapes, \uN with
// the signed UTF-16 unit, \fs in half-points).
#include "outside/ocr/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using q455::ocr::Block;
using q455::ocr::FormatForPath;
using q455::ocr::Line;
using q455::ocr::OutputFormat;
using q455::ocr::Page;
using q455::ocr::Paragraph;
using q455::ocr::ToPlainText;
using q455::ocr::ToRtf;
using q455::ocr::Word;

const std::string kHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\uc1\n";

// Two blocks: a two-line paragraph at 12 points and a paragraph at 18 points
// with RTF's special characters; then a block without sizes and with
// characters beyond ASCII (U+00E9, U+20AC, U+1F600).
Page SamplePage() {
  // A size of 0 means none is known, so "a\b" is written at the 18 points of the words before it.
  Page page;
  page.blocks.push_back(Block{{
      Paragraph{{Line{{Word{"Hello", 12}, Word{"world", 12}}}, Line{{Word{"again", 12}}}}},
      Paragraph{{Line{{Word{"Big", 18}, Word{"{x}", 18}, Word{"a\\b", 0}}}}},
  }});
  page.blocks.push_back(Block{{
      Paragraph{{Line{{Word{"caf\xC3\xA9", 0}, Word{"\xE2\x82\xAC\x35", 0}, Word{"\xF0\x9F\x98\x80", 0}}}}},
  }});
  return page;
}

TEST(TextLayoutTest, PlainTextKeepsLinesAndSeparatesParagraphsByABlankLine) {
  // The blank line before the last paragraph comes from a block boundary, the other one from
  // within a block; they look the same in the result.
  EXPECT_EQ(ToPlainText(SamplePage()),
            "Hello world\nagain\n\nBig {x} a\\b\n\ncaf\xC3\xA9 \xE2\x82\xAC\x35 \xF0\x9F\x98\x80\n");
}

// The emoji U+1F600 needs two units: 0xD83D, written as 55357 - 65536 = -10179, and 0xDE00,
// written as -8704. The euro sign, 0x20AC, fits in the positive range as 8364.
TEST(TextLayoutTest, RtfHasOneParWithJoinedLinesPerParagraph) {
  // 12 points is RTF's default (\fs24), so the first paragraph needs no \fs;
  // words without a size keep the size in force.
  EXPECT_EQ(ToRtf(SamplePage()), kHeader +
                                     "Hello world again\\par\n"
                                     "\\fs36 Big \\{x\\} a\\\\b\\par\n"
                                     "caf\\u233? \\u8364?5 \\u-10179?\\u-8704?\\par\n"
                                     "}\n");
}

TEST(TextLayoutTest, PagesWithoutWordsGiveEmptyText) {
  Page empty;
  Page hollow;
  // Covers emptiness at each level: a paragraph without lines, a line without words and a word
  // without text. The last has a size, which must not leave an \fs20 behind.
  hollow.blocks.push_back(Block{{Paragraph{}, Paragraph{{Line{}, Line{{Word{"", 10}}}}}}});
  for (const Page* page : {&empty, &hollow}) {
    EXPECT_EQ(ToPlainText(*page), "");
    EXPECT_EQ(ToRtf(*page), kHeader + "}\n");
  }
}

TEST(TextLayoutTest, EmptyWordsLinesAndParagraphsAreLeftOut) {
  Page page;
  // The empty word between "one" and "two" must not add a second space, and the empty line must
  // not add a line break.
  page.blocks.push_back(Block{{
      Paragraph{{Line{{Word{"", 0}}}}},
      Paragraph{{Line{{Word{"one", 0}, Word{"", 0}, Word{"two", 0}}}, Line{}, Line{{Word{"three", 0}}}}},
  }});
  page.blocks.push_back(Block{});
  page.blocks.push_back(Block{{Paragraph{{Line{{Word{"four", 0}}}}}}});
  EXPECT_EQ(ToPlainText(page), "one two\nthree\n\nfour\n");
  EXPECT_EQ(ToRtf(page), kHeader + "one two three\\par\nfour\\par\n}\n");
}

// The size in force starts at 24 half-points and lasts across \par, so "d" needs no \fs20 of its
// own. "e" gets \fs24 although that is the default, because 20 is in force by then.
TEST(TextLayoutTest, RtfWritesSizeOnlyWhenItChanges) {
  Page page;
  page.blocks.push_back(Block{{
      Paragraph{{Line{{Word{"a", 10}, Word{"b", 0}, Word{"c", 10}}}}},
      Paragraph{{Line{{Word{"d", 10}}}, Line{{Word{"e", 12}, Word{"f", 7}}}}},
  }});
  EXPECT_EQ(ToRtf(page), kHeader + "\\fs20 a b c\\par\nd \\fs24 e \\fs14 f\\par\n}\n");
}

TEST(TextLayoutTest, RtfEscapesEveryCharacterOutsidePrintableAscii) {
  struct Case {
    const char* what;
    std::string text;
    std::string rtf;
  };
  // Each byte of a malformed sequence gives its own U+FFFD, written as 65533 - 65536 = -3. That is
  // why the overlong slash gives two and the four bytes beyond U+10FFFF give four, while the "A"
  // after a lone lead byte survives.
  const std::vector<Case> cases = {
      {"printable ASCII as it is", "~A z!", "~A z!"},
      {"tab and DEL", "a\tb\x7F", "a\\u9?b\\u127?"},
      {"last 2-byte character", "\xDF\xBF", "\\u2047?"},
      {"U+7FFF stays positive", "\xE7\xBF\xBF", "\\u32767?"},
      {"U+8000 turns negative", "\xE8\x80\x80", "\\u-32768?"},
      {"U+FFFD", "\xEF\xBF\xBD", "\\u-3?"},
      {"U+10000 as a surrogate pair", "\xF0\x90\x80\x80", "\\u-10240?\\u-9216?"},
      {"U+10FFFF as a surrogate pair", "\xF4\x8F\xBF\xBF", "\\u-9217?\\u-8193?"},
      {"stray continuation byte", "a\x80z", "a\\u-3?z"},
      {"overlong slash", "\xC0\xAF", "\\u-3?\\u-3?"},
      {"encoded surrogate", "\xED\xA0\x80", "\\u-3?\\u-3?\\u-3?"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\u-3?\\u-3?\\u-3?\\u-3?"},
      {"cut short at the end", "x\xE2\x82", "x\\u-3?\\u-3?"},
      {"lead byte then ASCII", "\xC3\x41", "\\u-3?A"},
  };
  for (const Case& c : cases) {
    Page page;
    // One word without a size, so no \fs stands between the header and the escaped text.
    page.blocks.push_back(Block{{Paragraph{{Line{{Word{c.text, 0}}}}}}});
    EXPECT_EQ(ToRtf(page), kHeader + c.rtf + "\\par\n}\n") << c.what;
  }
}

TEST(TextLayoutTest, FormatFollowsTheExtensionOfTheFileName) {
  struct Case {
    const char* path;
    OutputFormat format;
  };
  // Only the last extension of the last path component counts: "a.rtf.txt" is plain text, and the
  // dot in "dir.rtf/out" belongs to a folder.
  const std::vector<Case> cases = {
      {"out.rtf", OutputFormat::kRtf},
      {"/tmp/OUT.RTF", OutputFormat::kRtf},
      {"a.Rtf", OutputFormat::kRtf},
      {"a.txt.rtf", OutputFormat::kRtf},
      {"out.txt", OutputFormat::kPlainText},
      {"out.TXT", OutputFormat::kPlainText},
      {"a.rtf.txt", OutputFormat::kPlainText},
      {"out.doc", OutputFormat::kPlainText},
      {"out.rtfx", OutputFormat::kPlainText},
      {"out", OutputFormat::kPlainText},
      {"dir.rtf/out", OutputFormat::kPlainText},
      {"", OutputFormat::kPlainText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatForPath(c.path), c.format) << c.path;
  }
}

}  // namespace
