// The translation table: what a file stores and what a lookup returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/text_table.h"

namespace zeb {
namespace {

TEST(TextTable, ReadsTheQuotedPairsOfEveryLineBeforeTheLastLineFeed) {
  const TextTable table = TextTable::FromFileText(
      "[Texts]\r\n"
      "Cancel = \"Cancel\"  =  \"Abbrechen\"\r\n"
      "\"OK\"=\"Gut\" \"ignored\" \"too\"\n"
      "\"three\" \"quotes\n"
      "\"Help\"=\"Hilfe\"");  // no line feed after it: not read
  EXPECT_EQ(table.entryCount(), 2);
  struct Case {
    const char* text;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"Cancel", "Abbrechen"}, {"OK", "Gut"},         {"cancel", "cancel"}, {"Cancel ", "Cancel "},
      {"Help", "Help"},        {"three", "three"},     {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Translate(c.text), c.result) << c.text;
}

TEST(TextTable, LineBreaksAreWrittenAsBackslashN) {
  const TextTable table = TextTable::FromFileText("\"Line one\\nline two\"=\"Zeile eins\\nZeile zwei\"\n");
  EXPECT_EQ(table.Translate("Line one\nline two"), "Zeile eins\nZeile zwei");
  // Without a table a backslash-n still comes out as a line break.
  EXPECT_EQ(TextTable().Translate("a\\nb"), "a\nb");
  EXPECT_EQ(TextTable::FromFileText("no line feed").Translate("a\\nb"), "a\nb");
}

TEST(TextTable, TheFirstPairOfASourceWins) {
  const TextTable table = TextTable::FromFileText("\"Yes\"=\"Ja\"\n\"Yes\"=\"Oui\"\n");
  EXPECT_EQ(table.entryCount(), 2);
  EXPECT_EQ(table.Translate("Yes"), "Ja");
}

TEST(TextTable, WithoutALineFeedOrAPairNothingIsTranslated) {
  for (const char* file : {"", "\"A\"=\"B\"", "just text\n", "[Section]\n\"A\"=\"B\n"}) {
    const TextTable table = TextTable::FromFileText(file);
    EXPECT_TRUE(table.unavailable()) << file;
    EXPECT_EQ(table.Translate("A"), "A") << file;
  }
}

// A source of length 299 or more, "x" repeated.
std::string Source(size_t length) { return std::string(length, 'x'); }

TEST(TextTable, KeepsTheFirst299Pairs) {
  // Sources of 3 to 45 bytes, at most 8 of a length, 10 kB in all.
  const auto key = [](int n) { return std::to_string(n) + std::string(static_cast<size_t>(n % 40), '-'); };
  std::string file;
  for (int n = 1; n <= 305; ++n) file += "\"" + key(n) + "\"=\"" + std::to_string(n) + "\"\n";
  ASSERT_LT(file.size(), 15000u);
  const TextTable table = TextTable::FromFileText(file);
  EXPECT_EQ(table.entryCount(), 299);
  EXPECT_EQ(table.Translate(key(1)), "1");
  EXPECT_EQ(table.Translate(key(299)), "299");
  EXPECT_EQ(table.Translate(key(300)), key(300));
}

TEST(TextTable, PairsBeyondABucketOrTooLongAreStoredButNeverFound) {
  // 51 sources of 3 bytes: the 51st finds no free slot in its bucket.
  std::string file;
  for (int n = 100; n <= 150; ++n) file += "\"" + std::to_string(n) + "\"=\"t" + std::to_string(n) + "\"\n";
  file += "\"" + Source(300) + "\"=\"long\"\n";
  file += "\"" + Source(299) + "\"=\"longest found\"\n";
  const TextTable table = TextTable::FromFileText(file);
  EXPECT_EQ(table.entryCount(), 53);
  EXPECT_EQ(table.Translate("149"), "t149");
  EXPECT_EQ(table.Translate("150"), "150");
  EXPECT_EQ(table.Translate(Source(300)), Source(300));
  EXPECT_EQ(table.Translate(Source(299)), "longest found");
}

TEST(TextTable, ReadsOnlyTheFirst15000Bytes) {
  // A comment line fills the first 14,995 bytes; the pair after it ends
  // past byte 15,000, so its line feed is not read.
  std::string file = "\"A\"=\"1\"\n";
  file += std::string(14995 - file.size() - 1, ';') + "\n";
  file += "\"B\"=\"2\"\n";
  ASSERT_GT(file.size(), 15000u);
  const TextTable table = TextTable::FromFileText(file);
  EXPECT_EQ(table.entryCount(), 1);
  EXPECT_EQ(table.Translate("A"), "1");
  EXPECT_EQ(table.Translate("B"), "B");
}

TEST(TextTable, AnyBytesAreTextToo) {
  const std::string file("\"\0\xFF\"=\"\x80\r\"\n", 10);
  const TextTable table = TextTable::FromFileText(file);
  EXPECT_EQ(table.Translate(std::string("\0\xFF", 2)), "\x80\r");
}

}  // namespace
}  // namespace zeb
