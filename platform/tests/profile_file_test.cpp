// Reading INI files as GetPrivateProfileStringA reads them.
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace q455 {
namespace {

// The last line gets an ending too, so text without a final line end needs a test of its own.
std::string WithLineEnd(const char* const* lines, size_t count, const std::string& end) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += lines[i] + end;
  return text;
}

TEST(ProfileFile, SectionsKeysAndValuesByTheRulesOfWindows) {
  // Order matters here: the first match wins, so Resolution stays 300 despite the later 600, and
  // keys under the second [SCANNER] are not found. A header without its closing bracket is read as
  // an ordinary key line.
  const char* const lines[] = {
      "top=before any section",
      "[Scanner]",
      "  Resolution =   300  ",
      "Mode=\"Color\"",
      "Quote='single'",
      "Mixed=\"half'",
      "Lone=\"",
      "Inner=a \"b\" c",
      "Empty=",
      "Blank=   ",
      "Equals=a=b",
      "; Comment=not a comment to Windows",
      "no equals sign here",
      "resolution=600",
      "[Broken=value",
      "[ other ]  trailing text",
      "Key=other",
      "[SCANNER]",
      "Extra=second section of the name",
      "\t[Last]\t",
      "Tabbed\t=\tvalue\t",
  };
  // An empty optional means the key was not found, while an empty string means it was found
  // without a value.
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // Names match without regard to case or outer blanks. Quotes go only as a matching outer pair:
  // "Color" loses them, but "half' and a lone quote stay whole.
  const Case cases[] = {
      {"Scanner", "Resolution", "300"},
      {"scanner", "RESOLUTION", "300"},
      {" Scanner ", " Mode ", "Color"},
      {"Scanner", "Quote", "single"},
      {"Scanner", "Mixed", "\"half'"},
      {"Scanner", "Lone", "\""},
      {"Scanner", "Inner", "a \"b\" c"},
      {"Scanner", "Empty", ""},
      {"Scanner", "Blank", ""},
      {"Scanner", "Equals", "a=b"},
      {"Scanner", "; Comment", "not a comment to Windows"},
      {"Scanner", "Comment", std::nullopt},
      {"Scanner", "no equals sign here", std::nullopt},
      {"Scanner", "[Broken", "value"},
      {"Scanner", "Extra", std::nullopt},
      {"Scanner", "top", std::nullopt},
      {"Scanner", "Key", std::nullopt},
      {"other", "key", "other"},
      {"Other", "Resolution", std::nullopt},
      {"Last", "Tabbed", "value"},
      {"Missing", "Key", std::nullopt},
      {"Scanner", "Missing", std::nullopt},
      {"", "top", std::nullopt},
  };
  const size_t count = sizeof lines / sizeof lines[0];
  // Both line endings must give the same answers; a carriage return left on a line would end up in
  // the value.
  for (const std::string end : {"\n", "\r\n"}) {
    const std::string file = WithLineEnd(lines, count, end);
    for (const Case& c : cases) {
      EXPECT_EQ(ReadProfileString(file, c.section, c.key), c.value)
          << "[" << c.section << "] " << c.key << (end == "\n" ? " (LF)" : " (CR LF)");
    }
  }
}

TEST(ProfileFile, LastLineNeedsNoLineEndAndEmptyFilesHoldNothing) {
  EXPECT_EQ(ReadProfileString("[S]\nk=v", "S", "k"), "v");
  // The final carriage return has no line feed after it and must go before the quotes are checked,
  // or 'v' would not end in a quote and would keep both.
  EXPECT_EQ(ReadProfileString("[S]\r\nk='v'\r", "S", "k"), "v");
  EXPECT_EQ(ReadProfileString("", "S", "k"), std::nullopt);
  EXPECT_EQ(ReadProfileString("[S]", "S", "k"), std::nullopt);
}

}  // namespace
}  // namespace q455
