/*
 * Feeds small texts to ParseSourceTable and checks the entries and problem texts that come back.
 * Good lines are parsed alone, while broken ones are set between two good lines to show that the
 * damage stays on its own line. The remaining tests cover order, numbering, repeated names, lookup
 * through FindSource and text without entries.
 */
#include "outside/scanbridge/source_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scanbridge {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// SourceOption has no comparison of its own; pairs can be compared with == and keep the order,
// which matters because options are set in that order.
Options OptionsOf(const SourceEntry& entry) {
  Options out;
  for (const SourceOption& option : entry.options) out.emplace_back(option.name, option.value);
  return out;
}

struct AcceptedLine {
  const char* name;
  std::string line;
  std::string product;
  std::string device;
  Options options;
};

// In the escapes case a backslash counts as an escape only before a quote or another backslash: in
// C:\dir\\x the first stays as written and the double one becomes a single one. In the comment
// case mode=Color follows the # and must not become an option.
TEST(SourceTableTest, AcceptedLinesGiveProductDeviceAndOptionsInOrder) {
  const AcceptedLine cases[] = {
      {"example",
       R"("ZorvexScan-Q455MF V1.03" = test:0  mode=Color resolution=300 source="Automatic Document Feeder")",
       "ZorvexScan-Q455MF V1.03",
       "test:0",
       {{"mode", "Color"}, {"resolution", "300"}, {"source", "Automatic Document Feeder"}}},
      {"no blanks, quoted device", R"("A"="pnm:0")", "A", "pnm:0", {}},
      {"tabs and a comment", "\t\"A B\"\t=\ttest:1\tdepth=16 # mode=Color", "A B", "test:1", {{"depth", "16"}}},
      {"carriage return before the line feed", "\"A\" = test:0 mode=Gray\r", "A", "test:0", {{"mode", "Gray"}}},
      {"escapes in quotes",
       R"("Q\"uote\\" = test:0 filename="C:\dir\\x \"y\".pnm")",
       "Q\"uote\\",
       "test:0",
       {{"filename", R"(C:\dir\x "y".pnm)"}}},
      {"empty value", R"("A" = test:0 string= mode="")", "A", "test:0", {{"string", ""}, {"mode", ""}}},
      {"negative and fractional numbers",
       R"("A" = test:0 fixed=-42.17 int=+3)",
       "A",
       "test:0",
       {{"fixed", "-42.17"}, {"int", "+3"}}},
      {"33-byte product name", "\"" + std::string(33, 'n') + "\" = test:0", std::string(33, 'n'), "test:0", {}},
  };
  for (const AcceptedLine& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceTable table = ParseSourceTable(c.line);
    EXPECT_TRUE(table.problems.empty()) << (table.problems.empty() ? "" : table.problems[0]);
    // The checks below index the first entry, so the test stops here if there is none.
    ASSERT_EQ(table.sources.size(), 1u);
    EXPECT_EQ(table.sources[0].product, c.product);
    EXPECT_EQ(table.sources[0].device, c.device);
    EXPECT_EQ(OptionsOf(table.sources[0]), c.options);
    EXPECT_EQ(table.sources[0].line, 1);
  }
}

// The zero-byte case passes its length, 14, because a plain literal would end at the zero. The
// 34-byte name is one over kMaxProductNameLength.
TEST(SourceTableTest, BrokenLinesAreRefusedOneByOne) {
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"34-byte product name", "\"" + std::string(34, 'n') + "\" = test:0"},
      {"empty product name", R"("" = test:0)"},
      {"product not quoted", "A = test:0"},
      {"no equals sign", R"("A" test:0)"},
      {"no device", R"("A" =)"},
      {"empty quoted device", R"("A" = "")"},
      {"unclosed product quote", R"("A = test:0)"},
      {"unclosed value quote", R"("A" = test:0 source="Flatbed)"},
      {"option without equals sign", R"("A" = test:0 mode)"},
      {"option without name", R"("A" = test:0 =Color)"},
      {"quote inside a bare word", R"("A" = test:0 mo"de=Color)"},
      {"text glued to a closing quote", R"("A" = test:0 source="Flatbed"x)"},
      {"control character", std::string("\"A\" = test:0 mode=Co\x01lor")},
      {"zero byte in the name", std::string("\"A\0B\" = test:0", 14)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The broken line between two good ones: only it is refused, by number.
    const SourceTable table = ParseSourceTable("\"First\" = test:0\n" + c.line + "\n\"Last\" = test:1\n");
    ASSERT_EQ(table.problems.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // rest of the wording open.
    EXPECT_EQ(table.problems[0].rfind("line 2: ", 0), 0u) << table.problems[0];
    ASSERT_EQ(table.sources.size(), 2u);
    EXPECT_EQ(table.sources[0].product, "First");
    EXPECT_EQ(table.sources[1].product, "Last");
    // Refused lines still count in the numbering.
    EXPECT_EQ(table.sources[1].line, 3);
  }
}

TEST(SourceTableTest, KeepsFileOrderIgnoresBlankLinesAndRefusesARepeatedProduct) {
  const SourceTable table = ParseSourceTable(
      "# sources\n"
      "\n"
      "   \n"
      "\"Scan B\" = test:1\n"
      "\"Scan A\" = test:0 mode=Color\n"
      "\"Scan B\" = pnm:0\n"
      "\"Scan C\" = pnm:1");  // no line feed at the end
  ASSERT_EQ(table.sources.size(), 3u);
  EXPECT_EQ(table.sources[0].product, "Scan B");
  EXPECT_EQ(table.sources[0].device, "test:1");
  EXPECT_EQ(table.sources[1].product, "Scan A");
  EXPECT_EQ(table.sources[2].product, "Scan C");
  EXPECT_EQ(table.sources[2].line, 7);
  ASSERT_EQ(table.problems.size(), 1u);
  EXPECT_EQ(table.problems[0].rfind("line 6: ", 0), 0u);

  // Addresses are compared because the result points into the table's own vector, so it is usable
  // only while the table lives and its sources are unchanged.
  EXPECT_EQ(FindSource(table, "Scan A"), &table.sources[1]);
  EXPECT_EQ(FindSource(table, "Scan"), nullptr);    // exact names only
  EXPECT_EQ(FindSource(table, "scan a"), nullptr);  // in their own case
}

TEST(SourceTableTest, EmptyTextHasNoSources) {
  EXPECT_TRUE(ParseSourceTable("").sources.empty());
  // A line holding only a carriage return counts as blank, not as a broken entry.
  EXPECT_TRUE(ParseSourceTable("\n\r\n# only a comment\n").problems.empty());
}

}  // namespace
}  // namespace scanbridge
