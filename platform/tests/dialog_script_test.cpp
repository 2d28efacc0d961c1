// The dialog script language: what each line becomes, the one message a
// bad line gets, and reading script files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialog_script.h"

namespace q455 {
namespace {

// An action in a form that is easy to compare.
std::string Show(const ScriptAction& a) {
  std::string out = std::string(ScriptVerbName(a.verb)) + "@" + std::to_string(a.line) + " id=" +
                    std::to_string(a.id) + " n=" + std::to_string(a.number);
  // Text appears only when the action carries one. That keeps an empty text, shown as " text=[]",
  // apart from no text at all, and a pick by text apart from a pick by index.
  if (a.hasText) out += " text=[" + a.text + "]";
  return out;
}

// Order is kept, so one comparison of the vectors checks the number of actions, their order and
// their fields.
std::vector<std::string> ShowAll(const DialogScript& script) {
  std::vector<std::string> out;
  for (const ScriptAction& a : script.actions) out.push_back(Show(a));
  return out;
}

TEST(DialogScriptTest, EveryActionParses) {
  const char* text =
      "# a comment line\n"
      "\n"
      "type 1089 \"31\"\n"
      "  append\t1089 \"5\"   # trailing comment\r\n"
      "click 1098\n"
      "check 1201\n"
      "enter\n"
      "escape\n"
      "slider 1200 -25\n"
      "spin 1093 up\n"
      "spin 1093 down 4\n"
      "pick 1300 2\n"
      "pick 1300 \"Photo # not a comment\"\n"
      "paint\n"
      "expect-text 1089 \"a \\\"b\\\" \\\\ c\\nd\"\n"
      "expect-message \"\"\n"
      "answer yes\n"
      "answer cancel";
  const ParsedDialogScript parsed = ParseDialogScript(text);
  // The streamed message is evaluated only when the assertion fails, so the error is dereferenced
  // only when there is one.
  ASSERT_FALSE(parsed.error) << Describe(*parsed.error);
  // Spin folds direction and count into one signed number: "up" without a count is 1, "down 4" is
  // -4. Answers become button ids, yes 6 and cancel 2. A pick by text leaves the number at 0, and
  // a # inside quotes belongs to the text.
  EXPECT_EQ(ShowAll(parsed.script), (std::vector<std::string>{
                                        "type@3 id=1089 n=0 text=[31]",
                                        "append@4 id=1089 n=0 text=[5]",
                                        "click@5 id=1098 n=0",
                                        "check@6 id=1201 n=0",
                                        "enter@7 id=0 n=0",
                                        "escape@8 id=0 n=0",
                                        "slider@9 id=1200 n=-25",
                                        "spin@10 id=1093 n=1",
                                        "spin@11 id=1093 n=-4",
                                        "pick@12 id=1300 n=2",
                                        "pick@13 id=1300 n=0 text=[Photo # not a comment]",
                                        "paint@14 id=0 n=0",
                                        "expect-text@15 id=1089 n=0 text=[a \"b\" \\ c\nd]",
                                        "expect-message@16 id=0 n=0 text=[]",
                                        "answer@17 id=0 n=6",
                                        "answer@18 id=0 n=2",
                                    }));
}

TEST(DialogScriptTest, EmptyAndCommentOnlyScriptsHaveNoActions) {
  // The second text is only newlines, the third has an indented comment, and the last is a lone
  // carriage return and newline, which must count as an empty line and not as a stray character.
  for (const char* text : {"", "\n\n", "# only\n   # comments\n", "\r\n"}) {
    const ParsedDialogScript parsed = ParseDialogScript(text);
    EXPECT_FALSE(parsed.error) << text;
    EXPECT_TRUE(parsed.script.actions.empty()) << text;
  }
}

TEST(DialogScriptTest, ABadLineGetsOneMessageNamingLineAndColumn) {
  struct Case {
    const char* script;
    const char* message;
  };
  // Columns count from 1. A missing argument is reported just past the end of the line: "click"
  // has five characters, so column 6. A wrong argument is reported at its first character, an
  // unclosed text at its opening quote (column 11 after "type 1089 "), and a bad escape at its
  // backslash (column 13 in "a\tb"). Keywords match by exact case and without quotes, so both
  // "Yes" and a quoted yes are refused.
  const Case cases[] = {
      {"clik 1", "line 1, column 1: unknown action \"clik\" (one of: type, append, click, check, enter, escape, "
                 "slider, spin, pick, paint, expect-text, expect-message, answer)"},
      {"enter\n  \"type\" 1 \"x\"", "line 2, column 3: unknown action \"type\" (one of: type, append, click, "
                                    "check, enter, escape, slider, spin, pick, paint, expect-text, "
                                    "expect-message, answer)"},
      {"click", "line 1, column 6: missing a control id after \"click\""},
      {"click abc", "line 1, column 7: expected a control id (0 to 65535), found \"abc\""},
      {"click 65536", "line 1, column 7: expected a control id (0 to 65535), found \"65536\""},
      {"click -1", "line 1, column 7: expected a control id (0 to 65535), found \"-1\""},
      {"click 99999999999999999999", "line 1, column 7: expected a control id (0 to 65535), found "
                                     "\"99999999999999999999\""},
      {"click 1 2", "line 1, column 9: unexpected \"2\" after \"click\""},
      {"enter now", "line 1, column 7: unexpected \"now\" after \"enter\""},
      {"type 1089", "line 1, column 10: missing a text after \"type\""},
      {"type 1089 31", "line 1, column 11: expected a text in double quotes, found \"31\""},
      {"type 1089 \"31", "line 1, column 11: text without its closing double quote"},
      {"type 1089 \"31\\", "line 1, column 11: text without its closing double quote"},
      {"type 1089 \"a\\tb\"", "line 1, column 13: unknown escape \"\\t\" (use \\\" \\\\ or \\n)"},
      {"type 1089 \"a\"\"b\"", "line 1, column 14: expected a space after \"\"a\"\""},
      {"type 1089\"a\"", "line 1, column 10: expected a space after \"1089\""},
      {"slider 1200", "line 1, column 12: missing a position after \"slider\""},
      {"slider 1200 2147483648", "line 1, column 13: expected a position (-2147483648 to 2147483647), found "
                                 "\"2147483648\""},
      {"spin 1093", "line 1, column 10: missing up or down after \"spin\""},
      {"spin 1093 sideways", "line 1, column 11: expected up or down, found \"sideways\""},
      {"spin 1093 up 0", "line 1, column 14: expected a number of presses (1 to 1000), found \"0\""},
      {"spin 1093 up 1001", "line 1, column 14: expected a number of presses (1 to 1000), found \"1001\""},
      {"pick 1300", "line 1, column 10: missing an entry index or text after \"pick\""},
      {"pick 1300 -1", "line 1, column 11: expected an entry index (0 or more) or a text in double quotes, found "
                       "\"-1\""},
      {"expect-message", "line 1, column 15: missing a text after \"expect-message\""},
      {"answer", "line 1, column 7: missing yes, no, ok or cancel after \"answer\""},
      {"answer Yes", "line 1, column 8: expected yes, no, ok or cancel, found \"Yes\""},
      {"answer \"yes\"", "line 1, column 8: expected yes, no, ok or cancel, found \"yes\""},
      {"answer no no", "line 1, column 11: unexpected \"no\" after \"answer\""},
      {"type 1 \"ok\"\nclick\x01 1", "line 2, column 6: unexpected control character (byte 1)"},
  };
  for (const Case& c : cases) {
    const ParsedDialogScript parsed = ParseDialogScript(c.script);
    // A fatal check, because the next line dereferences the error.
    ASSERT_TRUE(parsed.error) << c.script;
    EXPECT_EQ(Describe(*parsed.error), c.message) << c.script;
    // Matters most for scripts whose first line is good, such as "enter" followed by a quoted
    // "type": the action already read must not be handed out.
    EXPECT_TRUE(parsed.script.actions.empty()) << "an unusable script runs nothing: " << c.script;
  }
}

TEST(DialogScriptTest, ScriptsLargerThanTheLimitAreRefused) {
  // Exactly the limit, 1048576 newlines, is still accepted; one more byte is refused. Newlines
  // give no actions, so only the size can cause the error.
  const std::string fits(kDialogScriptLimit, '\n');
  EXPECT_FALSE(ParseDialogScript(fits).error);
  const ParsedDialogScript parsed = ParseDialogScript(fits + "\n");
  ASSERT_TRUE(parsed.error);
  // A size error concerns the whole script, so its message has no line and column.
  EXPECT_EQ(Describe(*parsed.error), "the script is larger than 1048576 bytes");
}

class DialogScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not share a directory.
    dir = std::filesystem::temp_directory_path() /
          ("q455-dialog-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  // Runs after a failed fatal assertion too, and takes the written files along with the directory.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir / name;
    // Binary mode keeps "\r\n" and the exact byte counts on every platform. The stream is a
    // temporary, so it is flushed and closed at the end of this statement, before the caller loads
    // the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::filesystem::path dir;
};

TEST_F(DialogScriptFileTest, AFileParsesAsItsTextAndErrorsNameTheFile) {
  const std::string good = Write("good.txt", "type 1089 \"4\"\r\nenter\r\n");
  const ParsedDialogScript parsed = LoadDialogScriptFile(good);
  ASSERT_FALSE(parsed.error) << Describe(*parsed.error);
  EXPECT_EQ(ShowAll(parsed.script), (std::vector<std::string>{"type@1 id=1089 n=0 text=[4]", "enter@2 id=0 n=0"}));

  const std::string bad = Write("bad.txt", "enter\nbogus\n");
  // The file's path goes in front of the same line and column message that the text parser gives.
  EXPECT_EQ(Describe(*LoadDialogScriptFile(bad).error), bad + ": line 2, column 1: unknown action \"bogus\" (one of: "
                                                              "type, append, click, check, enter, escape, slider, "
                                                              "spin, pick, paint, expect-text, expect-message, answer)");

  // This name is never written, so opening it has to fail.
  const std::string missing = (dir / "missing.txt").string();
  EXPECT_EQ(Describe(*LoadDialogScriptFile(missing).error), missing + ": cannot be opened");

  // One byte over the limit. The wording differs from the in-memory case: the loader says that the
  // file was not read.
  const std::string large = Write("large.txt", std::string(kDialogScriptLimit + 1, '#'));
  EXPECT_EQ(Describe(*LoadDialogScriptFile(large).error), large + ": larger than 1048576 bytes, not read");
  // A file of exactly the limit is read. It is a single long comment line, so it parses without an
  // error.
  const std::string atLimit = Write("limit.txt", std::string(kDialogScriptLimit, '#'));
  EXPECT_FALSE(LoadDialogScriptFile(atLimit).error);
}

#ifdef Q455_DIALOG_SCRIPT_SEEDS
// Built only when the build defines Q455_DIALOG_SCRIPT_SEEDS as the seed directory. Every entry in
// that directory has to load as a script, so a change to the language that breaks a seed shows up
// here.
TEST(DialogScriptTest, TheFuzzSeedsAreValidScripts) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Q455_DIALOG_SCRIPT_SEEDS)) {
    const ParsedDialogScript parsed = LoadDialogScriptFile(entry.path().string());
    EXPECT_FALSE(parsed.error) << Describe(*parsed.error);
    ++seen;
  }
  // Without this count an empty directory would pass, since the loop would check nothing.
  EXPECT_GT(seen, 0);
}
#endif

}  // namespace
}  // namespace q455
