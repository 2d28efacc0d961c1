/*
 * Pins down how CMessageTable parses a message file, orders its entries, looks texts up and copies
 * them into a caller's buffer. Most tests build a Loaded, which parses a text held in memory, and
 * then compare the sections, entries or translations it yields with a table of cases.
 * FakeFileReader stands in for the disk, FakeStringTable supplies strings of awkward lengths, and
 * DoubleByteCodePage makes some bytes swallow the one after them. The string table and the system
 * code page are tested first, because the later expectations rest on them.
 */
#include "scanner/message_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scanner/string_ids.h"
#include "scanner/string_table.h"

namespace q455::scanner {
namespace {

using q455::CodePage;

// Files by path; a path without bytes cannot be read.
class FakeFileReader final : public q455::FileReader {
 public:
  std::map<std::string, std::optional<std::string>> files;

  // Cuts the file at limit as a bounded read does. Load can therefore tell a file of
  // kMessageFileLimit bytes from a longer one only by asking for more than kMessageFileLimit.
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    const auto file = files.find(path);
    if (file == files.end() || !file->second) return std::nullopt;
    return file->second->substr(0, limit);
  }
  std::optional<std::string> ReadLibraryFile(const std::string&, size_t) override { return std::nullopt; }
};

class FakeStringTable final : public StringTable {
 public:
  // Tests choose their own ids here, which gives them strings longer than those the program ships.
  std::map<int, std::string> strings;
  std::optional<std::string> LoadString(int id) const override {
    const auto s = strings.find(id);
    if (s == strings.end()) return std::nullopt;
    return s->second;
  }
};

// Lead bytes as in the Japanese code page; ASCII letters fold.
class DoubleByteCodePage final : public CodePage {
 public:
  bool IsLeadByte(uint8_t byte) const override {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  }
  bool EqualIgnoringCase(std::string_view a, std::string_view b) const override {
    return q455::SystemCodePage().EqualIgnoringCase(a, b);
  }
};

// A table filled from text. strings stands before table because members are constructed in the
// order of declaration, and the table's constructor is handed the string table. A text that fails
// to load is reported, but the test goes on.
struct Loaded {
  EmbeddedStringTable strings;
  CMessageTable table;
  explicit Loaded(std::string file, const CodePage& codePage = q455::SystemCodePage()) : table(codePage, strings) {
    EXPECT_TRUE(table.LoadText(std::move(file)));
  }
};

std::vector<std::string> SectionNames(const CMessageTable& table) {
  std::vector<std::string> names;
  for (size_t s = 0; s < table.sectionCount(); ++s) names.emplace_back(table.sectionName(s));
  return names;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the table's own order, so comparing with a Pairs checks the sorting as well as the
// contents.
Pairs EntriesOf(const CMessageTable& table, size_t section) {
  Pairs pairs;
  for (const MessageEntry& e : table.SectionEntries(section)) pairs.emplace_back(e.key, e.value);
  return pairs;
}

TEST(ProgramStrings, TextsByIdAsTheProgramShipsThem) {
  const EmbeddedStringTable strings;
  const std::pair<int, const char*> expected[] = {
      {kStringRegistryKey, "Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03"},
      {kStringCaption, "ZorvexMFP.exe"},
      {3, "ApID"},
      {kMsgAcceptDataError, "Accept Data Error"},
      {kMsgNotEnoughMemory, "Not enough memory"},
      {kMsgNoPrinter, "No Printer"},
      {kMsgPrinterError, "Printer Error"},
      {kMsgTempFileError, "Temp file error"},
      {kMsgWriteFileError, "Write file error"},
      {kMsgOpenApplicationError, "Open Application Error!"},
      {kMsgInvalidDirectory, "Invalid Directory"},
      {kStringDefaultPath, "Zvx45_00"},
      {kMsgNotFound, "Error! %s is not found!"},
  };
  for (const auto& [id, text] : expected) EXPECT_EQ(strings.LoadString(id), std::string(text)) << "id " << id;
  // The gaps between the ids, and numbers outside the range, must give no value rather than an
  // empty string.
  for (int id : {0, 4, 5, 6, 9, 18, -1}) EXPECT_EQ(strings.LoadString(id), std::nullopt) << "id " << id;
}

TEST(SystemCodePage, FoldsLettersOnly) {
  const CodePage& codePage = q455::SystemCodePage();
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Write File Error", "wRITE fILE eRROR", true},
      {"abc", "abd", false},
      {"ab", "abc", false},
      {"", "", true},
      // Differ by the same bit as letter case but are no letters.
      {"[", "{", false},
      {"@", "`", false},
      {"^", "~", false},
  };
  for (const Case& c : cases) EXPECT_EQ(codePage.EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  // These characters steer the parser or serve as plain text in the files below; as lead bytes
  // they would swallow the character that follows.
  for (char c : std::string("\"[]\\\nA")) EXPECT_FALSE(codePage.IsLeadByte(static_cast<uint8_t>(c)));
}

// The default segment comes into being with the first entry that has no section above it, so a
// file of comments ends with no sections at all.
TEST(MessageTableLoad, EntriesBeforeAnySectionGoToTheFirstDefaultSegment) {
  Loaded onlyEntries("\"No Printer\" \"Pas d'imprimante\"\n\"Printer Error\" \"Erreur\"\n");
  EXPECT_EQ(SectionNames(onlyEntries.table), std::vector<std::string>{"First Default Segment"});
  EXPECT_EQ(EntriesOf(onlyEntries.table, 0), (Pairs{{"No Printer", "Pas d'imprimante"}, {"Printer Error", "Erreur"}}));

  // The default segment takes index 0 and moves "One" to 1. "Two" has no entries but still keeps
  // its place, which leaves "Three" at 3.
  Loaded mixed("\"a\" \"1\"\n[One]\n\"b\" \"2\"\n[Two]\n[Three]\n\"c\" \"3\"\n");
  EXPECT_EQ(SectionNames(mixed.table), (std::vector<std::string>{"First Default Segment", "One", "Two", "Three"}));
  EXPECT_EQ(EntriesOf(mixed.table, 0), (Pairs{{"a", "1"}}));
  EXPECT_EQ(EntriesOf(mixed.table, 1), (Pairs{{"b", "2"}}));
  EXPECT_TRUE(EntriesOf(mixed.table, 2).empty());
  EXPECT_EQ(EntriesOf(mixed.table, 3), (Pairs{{"c", "3"}}));

  Loaded empty("; nothing but a comment\n\n");
  EXPECT_EQ(empty.table.sectionCount(), 0u);
}

// In these cases a line opens a section when it holds exactly two brackets, of either kind and in
// either order, and no quote, not even one after a backslash. The name is whatever lies between
// the brackets, so it may be empty or contain a carriage return, while text outside them is
// dropped. A refused line leaves no section behind.
TEST(MessageTableLoad, SectionLines) {
  struct Case {
    const char* line;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"[French]", "French"},
      {"  [French]  ; comment", "French"},
      {"]Odd[", "Odd"},
      {"[]", ""},
      {"[French]\r", "French"},
      {"[French\r]", "French\r"},
      {"[One][Two]", std::nullopt},
      {"[Open", std::nullopt},
      {"[Fr]e]", std::nullopt},
      {"[\"French\"]", std::nullopt},
      {"[Fr\\\"ench]", std::nullopt},
  };
  for (const Case& c : cases) {
    Loaded loaded(std::string(c.line) + "\n");
    if (c.name) {
      EXPECT_EQ(SectionNames(loaded.table), std::vector<std::string>{*c.name}) << c.line;
    } else {
      EXPECT_EQ(loaded.table.sectionCount(), 0u) << c.line;
    }
  }
}

// An entry needs exactly four quotes that do not follow a backslash: the first two enclose the
// key, the last two the value, and text outside them is ignored. In the case of a, backslash,
// quote, the second quote belongs to the text, which leaves three, and the line is dropped.
TEST(MessageTableLoad, EntryLines) {
  struct Case {
    const char* line;
    std::optional<std::pair<std::string, std::string>> entry;
  };
  const Case cases[] = {
      {"\"No Printer\" \"Keine Drucker\"", std::pair{"No Printer", "Keine Drucker"}},
      {"key=\"No Printer\",\"Keine Drucker\" ; note", std::pair{"No Printer", "Keine Drucker"}},
      {"\"\"\"\"", std::pair{"", ""}},
      // A carriage return is part of its line, not a line end.
      {"\"No Printer\"\r\"Keine Drucker\"\r", std::pair{"No Printer", "Keine Drucker"}},
      {"\"No Printer\" \"Keine Drucker", std::nullopt},
      {"\"No Printer\" \"Keine\" \"Drucker\"", std::nullopt},
      {"\"a\" \"b\" \"c\" \"d\"", std::nullopt},
      // Quotes after a backslash belong to the text, and in the key the pair
      // becomes a single backslash; the value keeps it until it is shown.
      {"\"say \\\"hi\\\"\" \"sag \\\"hallo\\\"\"", std::pair{"say \\hi\\", "sag \\\"hallo\\\""}},
      {"\"a\\\" \"b\"", std::nullopt},
      // Brackets do not matter on an entry line.
      {"[Sec] \"a\" \"b\"", std::pair{"a", "b"}},
      {"\"a\\tb\\nc\" \"v\"", std::pair{"a\tb\nc", "v"}},
  };
  for (const Case& c : cases) {
    Loaded loaded(std::string(c.line) + "\n");
    if (c.entry) {
      // Asserted rather than expected, since the next line asks for section 0 and must not run on
      // a table without one.
      ASSERT_EQ(loaded.table.sectionCount(), 1u) << c.line;
      EXPECT_EQ(EntriesOf(loaded.table, 0), Pairs{*c.entry}) << c.line;
    } else {
      EXPECT_EQ(loaded.table.sectionCount(), 0u) << c.line;
    }
  }
}

// The end of the text closes a line just as a line feed does, so the final entry is not lost.
TEST(MessageTableLoad, LastLineNeedsNoLineFeed) {
  Loaded loaded("[S]\n\"No Printer\" \"Aucune\"");
  ASSERT_EQ(loaded.table.sectionCount(), 1u);
  EXPECT_EQ(EntriesOf(loaded.table, 0), (Pairs{{"No Printer", "Aucune"}}));
}

TEST(MessageTableLoad, EntriesOrderedByKeyLengthNewestFirstAmongEquals) {
  // Key lengths 5, 2, 8, 2, 5 (the last one 5 after its escape is replaced).
  Loaded loaded("\"fiveA\" \"1\"\n\"AA\" \"2\"\n\"eight888\" \"3\"\n\"BB\" \"4\"\n\"fiv\\nB\" \"5\"\n");
  // In the file the last key is 6 characters long, with its backslash and n, and would sort after
  // "fiveA". Replaced, it has 5, ties with "fiveA" and goes before it because it was loaded later.
  // "BB" precedes "AA" for the same reason.
  EXPECT_EQ(EntriesOf(loaded.table, 0),
            (Pairs{{"BB", "4"}, {"AA", "2"}, {"fiv\nB", "5"}, {"fiveA", "1"}, {"eight888", "3"}}));
}

// A lookup must match a whole key without regard to case, so one character more or less is a miss.
// A miss returns the text itself, but with its escapes replaced.
TEST(MessageTableTranslate, Lookups) {
  const std::string file =
      "[First]\n"
      "\"Write file error\" \"Schreibfehler\"\n"
      "\"No Printer\" \"Kein Drucker\"\n"
      "\"Line\\nbreak\" \"Zeilen\\numbruch\"\n"
      "\"Tabbed\" \"a\\tb and\\nc\"\n"
      "\"Twice\" \"older\"\n"
      "\"twice\" \"newer\"\n"
      "[Second]\n"
      "\"No Printer\" \"Pas d'imprimante\"\n"
      "\"Printer Error\" \"Erreur d'imprimante\"\n";
  Loaded loaded(file);
  struct Case {
    const char* text;
    const char* expected;
  };
  // Keys are stored with their escapes replaced, so a text holding a backslash and an n misses
  // "Line\nbreak" and comes back with a real line feed. The order of replacement shows in two
  // cases: backslash, quote, n ends as backslash and n, because line feeds were dealt with before
  // the quote pair; backslash, quote, v ends as a vertical tab, because that kind comes after it.
  const Case cases[] = {
      {"Write file error", "Schreibfehler"},
      {"WRITE FILE ERROR", "Schreibfehler"},
      {"Write file error.", "Write file error."},
      {"Write file erro", "Write file erro"},
      // A key's escapes match the real characters of the text.
      {"Line\nbreak", "Zeilen\numbruch"},
      {"Line\\nbreak", "Line\nbreak"},
      {"Tabbed", "a\tb and\nc"},
      // The first section that has the key wins; within a section the
      // entry loaded last.
      {"No Printer", "Kein Drucker"},
      {"Printer Error", "Erreur d'imprimante"},
      {"TWICE", "newer"},
      // Without a translation the text itself, escapes replaced kind by
      // kind in their order.
      {"Unknown", "Unknown"},
      {"a\\tb\\vc\\ad\\ne", "a\tb\vc\ad\ne"},
      {"say \\\"hi\\\"", "say \\hi\\"},
      {"\\\"n", "\\n"},
      {"\\\"v", "\v"},
      {"\\x", "\\x"},
      {"ends with \\", "ends with \\"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(loaded.table.Translate(c.text), c.expected) << c.text;
}

TEST(MessageTableDoubleByte, TrailBytesAreNeverQuotesBracketsOrBackslashes) {
  const DoubleByteCodePage doubleByte;
  // 0x83 0x22 and 0x83 0x5D end in a quote and a bracket; 0x95 0x5C ends
  // in a backslash.
  const std::string file =
      "[\x83\x5D]\n"
      "\"\x83\x22\" \"quote\"\n"
      "\"\x95\x5C\" \"backslash\"\n"
      "\"\x95\x5Cn\" \"not a line feed\"\n";
  Loaded loaded(file, doubleByte);
  EXPECT_EQ(SectionNames(loaded.table), std::vector<std::string>{"\x83\x5D"});
  // The first two keys are both 2 bytes long, so the one loaded later leads; the third has 3 bytes
  // and comes last.
  EXPECT_EQ(EntriesOf(loaded.table, 0),
            (Pairs{{"\x95\x5C", "backslash"}, {"\x83\x22", "quote"}, {"\x95\x5Cn", "not a line feed"}}));
  EXPECT_EQ(loaded.table.Translate("\x83\x22"), "quote");
  EXPECT_EQ(loaded.table.Translate("\x95\x5C"), "backslash");
  EXPECT_EQ(loaded.table.Translate("\x95\x5Cn"), "not a line feed");
  // This is no key, so it goes through the replacement of escapes. Both 0x5C bytes are trail
  // bytes, so neither the t nor the quote after them forms an escape, and the text comes back
  // unchanged.
  EXPECT_EQ(loaded.table.Translate("\x95\x5Ct\x95\x5C\""), "\x95\x5Ct\x95\x5C\"");

  // Read byte by byte, the same file has a bracket and a quote too many,
  // a quote after a backslash, and a line feed escape in the last key.
  Loaded singleByte(file);
  // The first line now has three brackets and opens no section, the second has five quotes, and
  // the third is left with three because one follows a backslash. The fourth line alone survives,
  // and with no section above it the entry lands in the default segment.
  ASSERT_EQ(SectionNames(singleByte.table), std::vector<std::string>{"First Default Segment"});
  EXPECT_EQ(EntriesOf(singleByte.table, 0), (Pairs{{"\x95\n", "not a line feed"}}));

  // A lead byte takes whatever follows it, even a quote; at the very end
  // it stands alone.
  Loaded swallowed("\"a\" \"b\x83\"\n\"c\" \"d\"\x83", doubleByte);
  EXPECT_EQ(EntriesOf(swallowed.table, 0), (Pairs{{"c", "d"}}));
}

TEST(MessageTableFile, LoadsThroughTheFileReader) {
  const std::string path = "C:\\WINDOWS\\TWain_32\\Zvx45_00\\message.msg";
  FakeFileReader files;
  const EmbeddedStringTable strings;
  CMessageTable table(q455::SystemCodePage(), strings);

  files.files[path] = "\"No Printer\" \"Kein Drucker\"\n";
  EXPECT_TRUE(table.Load(files, path));
  EXPECT_EQ(table.Translate("No Printer"), "Kein Drucker");

  // Missing, unreadable (the reader's answer to a read that comes short)
  // and too large: an empty table, whatever was loaded before.
  std::string atLimit = "\"No Printer\" \"Kein Drucker\"\n";
  // The padding is spaces outside the quotes, so the entry still parses while the file reaches
  // exactly the largest size accepted.
  atLimit.resize(kMessageFileLimit, ' ');
  std::string aboveLimit = atLimit + " ";
  struct Case {
    std::optional<std::string> bytes;
    bool loads;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {std::string(), true},
      {atLimit, true},
      {aboveLimit, false},
  };
  for (const Case& c : cases) {
    // A different entry is loaded before each case, so that anything a later load fails to clear
    // would show up in the "Printer Error" lookup.
    files.files[path] = "\"Printer Error\" \"Druckerfehler\"\n";
    ASSERT_TRUE(table.Load(files, path));
    files.files[path] = c.bytes;
    EXPECT_EQ(table.Load(files, path), c.loads) << (c.bytes ? c.bytes->size() : 0);
    EXPECT_EQ(table.Translate("Printer Error"), "Printer Error");
    // c.loads is tested first, which keeps the case without bytes from being dereferenced. The
    // empty file loads but holds no translation, so the text comes back as it was.
    EXPECT_EQ(table.Translate("No Printer"), c.loads && !c.bytes->empty() ? "Kein Drucker" : "No Printer");
    if (!c.loads) {
      EXPECT_EQ(table.sectionCount(), 0u);
    }
  }

  files.files.erase(path);
  EXPECT_FALSE(table.Load(files, path));
  EXPECT_EQ(table.sectionCount(), 0u);

  // LoadText applies the size limit itself, so a text that did not come through a reader is
  // refused too.
  EXPECT_FALSE(table.LoadText(aboveLimit));
  EXPECT_EQ(table.sectionCount(), 0u);
}

// The result counts the closing zero: "Fehler! %s fehlt!" has 17 characters and gives 18. An empty
// translation is still a translation and gives 1, while a message without one is copied in
// English. The %s is left for the caller to fill in.
TEST(MessageTableLoadMessage, CopiesTheTranslationWithItsZero) {
  // The c is written as \x63 because a plain c straight after \xE9 would be read as one more hex
  // digit.
  Loaded loaded(
      "\"Write file error\" \"Erreur d'\\n\\t\xE9\x63riture\"\n"
      "\"Error! %s is not found!\" \"Fehler! %s fehlt!\"\n"
      "\"No printer\" \"\"\n");
  char buffer[128];
  EXPECT_EQ(loaded.table.LoadMessage(kMsgWriteFileError, buffer, sizeof buffer), 20u);
  EXPECT_EQ(std::memcmp(buffer, "Erreur d'\n\t\xE9\x63riture", 20), 0);
  EXPECT_EQ(loaded.table.LoadMessage(kMsgNotFound, buffer, sizeof buffer), 18u);
  EXPECT_STREQ(buffer, "Fehler! %s fehlt!");
  EXPECT_EQ(loaded.table.LoadMessage(kMsgNoPrinter, buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(loaded.table.LoadMessage(kMsgAcceptDataError, buffer, sizeof buffer), 18u);
  EXPECT_STREQ(buffer, "Accept Data Error");
}

TEST(MessageTableLoadMessage, TranslationsThatDoNotFitFallBackToEnglish) {
  struct Case {
    std::string value;  // as written in the file
    std::string shown;
  };
  // The buffer of 128 holds 127 characters and the zero. 126 x and an escaped tab take 128
  // characters in the file but 127 once replaced, so they fit; 127 x and a tab come to 128 and do
  // not, so the English text is copied instead.
  const Case cases[] = {
      {std::string(127, 'x'), std::string(127, 'x')},
      {std::string(128, 'x'), "Temp file error"},
      // Fitting is decided on the text as shown.
      {std::string(126, 'x') + "\\t", std::string(126, 'x') + "\t"},
      {std::string(127, 'x') + "\\t", "Temp file error"},
  };
  for (const Case& c : cases) {
    Loaded loaded("\"Temp file error\" \"" + c.value + "\"\n");
    char buffer[128];
    ASSERT_EQ(loaded.table.LoadMessage(kMsgTempFileError, buffer, sizeof buffer), c.shown.size() + 1) << c.value;
    EXPECT_EQ(std::string(buffer), c.shown);
  }
}

TEST(MessageTableLoadMessage, NothingCopiedWhenNothingFitsOrTheIdIsUnknown) {
  FakeStringTable strings;
  strings.strings[40] = std::string(130, 'e');
  strings.strings[41] = "Short";
  CMessageTable table(q455::SystemCodePage(), strings);
  ASSERT_TRUE(table.LoadText("\"Short\" \"" + std::string(200, 't') + "\"\n"));

  struct Case {
    int id;
    size_t size;
  };
  // In order: 130 characters with no translation; "Short" with one byte too few for its zero, its
  // translation being longer still; two ids the table lacks; and a buffer of size zero.
  const Case cases[] = {{40, 128}, {41, 5}, {9, 128}, {99, 128}, {41, 0}};
  for (const Case& c : cases) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(table.LoadMessage(c.id, buffer, c.size), 0u) << c.id;
    // Compares the whole buffer, since a failed call must not write even a closing zero.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(128, '#')) << c.id;
  }
  char buffer[6];
  // Six bytes are just enough for "Short" and its zero; the translation of 200 characters is
  // passed over.
  EXPECT_EQ(table.LoadMessage(41, buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "Short");
}

// The string has 258 characters. Cut to 255 it matches the key of 255 capitals without regard to
// case; with "bcd" still attached it would miss. The cut applies to the string that is looked up,
// not to the buffer, so 128 bytes are plenty for "found" and its zero.
TEST(MessageTableLoadMessage, ReadsAtMost255CharactersOfTheString) {
  FakeStringTable strings;
  strings.strings[50] = std::string(255, 'a') + "bcd";
  CMessageTable table(q455::SystemCodePage(), strings);
  ASSERT_TRUE(table.LoadText("\"" + std::string(255, 'A') + "\" \"found\"\n"));
  char buffer[128];
  EXPECT_EQ(table.LoadMessage(50, buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "found");
}

}  // namespace
}  // namespace q455::scanner
