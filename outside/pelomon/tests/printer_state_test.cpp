// The state file: hand-written files read into the state, every way a file
// can be malformed, and the exact text written back.
#include "outside/pelomon/printer_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using pelomon::ParseState;
using pelomon::PrinterState;

// Mixes both line endings, gives the keys in another order than the table, and ends without a
// newline. The indented comment contains an "=", so it would fail as an unknown key if comments
// were not skipped before the split.
TEST(PelomonStateFile, ReadsAHandWrittenFileWithCommentsSpacesAndCrlf) {
  const pelomon::ParsedState parsed = ParseState(
      "# my printer\r\n"
      "\r\n"
      "right_ink_count=4294967295\r\n"
      "  left_kind =\t5  \r\n"
      "right_kind = 2\n"
      "   # indented comment = 7\n"
      "connected = 0\n"
      "alignment_page_prints = 0\n"
      "cartridge_change_mode = 1\n"
      "alignment_a = 0\n"
      "alignment_b = 255\n"
      "alignment_c = 007\n"
      "alignment_d = 12\n"
      "alignment_h = 3\n"
      "left_changed = 1\n"
      "right_changed = 0\n"
      "left_ink_count = 123456");  // no newline at the end
  // Stops here on failure, because the next line dereferences the optional.
  ASSERT_TRUE(parsed.state) << parsed.error;
  const PrinterState& s = *parsed.state;
  EXPECT_FALSE(s.connected);
  EXPECT_FALSE(s.alignmentPagePrints);
  EXPECT_TRUE(s.cartridgeChangeMode);
  // Five different values, so two swapped positions would show; "007" must read as 7.
  EXPECT_EQ(s.alignment, (std::array<uint8_t, 5>{0, 255, 7, 12, 3}));
  EXPECT_EQ(s.leftKind, 5);
  EXPECT_EQ(s.rightKind, 2);
  EXPECT_TRUE(s.leftChanged);
  EXPECT_FALSE(s.rightChanged);
  EXPECT_EQ(s.leftInkCount, 123456u);
  EXPECT_EQ(s.rightInkCount, 4294967295u);
}

// Pins the defaults as literals first, then uses them as the expected result for texts that set
// nothing.
TEST(PelomonStateFile, KeysLeftOutKeepTheDefaultPrinter) {
  const PrinterState defaults;
  EXPECT_TRUE(defaults.connected);
  EXPECT_TRUE(defaults.alignmentPagePrints);
  EXPECT_FALSE(defaults.cartridgeChangeMode);
  EXPECT_EQ(defaults.alignment, (std::array<uint8_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(defaults.leftKind, 3);
  EXPECT_EQ(defaults.rightKind, 1);
  EXPECT_FALSE(defaults.leftChanged || defaults.rightChanged);
  EXPECT_EQ(defaults.leftInkCount + defaults.rightInkCount, 0u);

  // The last text is blank only if the carriage return goes before the spaces and the tab are
  // trimmed.
  for (const char* text : {"", "\n\n", "# nothing set\n", "   \t\r\n"}) {
    const pelomon::ParsedState parsed = ParseState(text);
    ASSERT_TRUE(parsed.state) << text;
    EXPECT_EQ(*parsed.state, defaults) << text;
  }
  PrinterState expected;
  expected.rightKind = 4;
  // Compares an optional with a state: a failed parse holds no value and so compares unequal.
  EXPECT_EQ(ParseState("right_kind = 4\n").state, expected);
}

// `text` is a std::string so that it can hold a NUL byte; such a case is built with an explicit
// length, 15 for "connected = 1" plus the NUL and the newline.
struct MalformedCase {
  const char* name;
  std::string text;
  std::string error;
};

TEST(PelomonStateFile, MalformedFilesNameTheLineAndTheFault) {
  // Some cases turn on the order of steps. A carriage return inside a line does not end it, so all
  // that follows the first "=" becomes the value. The long line has 101 characters, of which "x"
  // and 39 "y" are shown. The text that is too large would be a valid comment, but its 65537 bytes
  // are refused before any line is looked at, so its message names no line.
  const MalformedCase cases[] = {
      {"no equals", "connected = 1\nleft_kind 3\n", "line 2: no \"=\" in \"left_kind 3\""},
      {"unknown key", "\n\nlefty = 1\n", "line 3: unknown key \"lefty\""},
      {"key case matters", "Connected = 1\n", "line 1: unknown key \"Connected\""},
      {"empty key", "= 1\n", "line 1: unknown key \"\""},
      {"repeated key", "left_kind = 3\nleft_kind = 5\n", "line 2: key \"left_kind\" given twice"},
      {"empty value", "alignment_a =\n", "line 1: \"alignment_a\" needs a whole number from 0 to 255, not \"\""},
      {"byte too large", "alignment_h = 256\n",
       "line 1: \"alignment_h\" needs a whole number from 0 to 255, not \"256\""},
      {"flag 2", "connected = 2\n", "line 1: \"connected\" needs a whole number from 0 to 1, not \"2\""},
      {"negative", "left_kind = -1\n", "line 1: \"left_kind\" needs a whole number from 0 to 255, not \"-1\""},
      {"plus sign", "left_kind = +3\n", "line 1: \"left_kind\" needs a whole number from 0 to 255, not \"+3\""},
      {"trailing text", "right_kind = 1 # black\n",
       "line 1: \"right_kind\" needs a whole number from 0 to 255, not \"1 # black\""},
      {"hexadecimal", "right_kind = 0x1\n", "line 1: \"right_kind\" needs a whole number from 0 to 255, not \"0x1\""},
      {"counter past 32 bits", "left_ink_count = 4294967296\n",
       "line 1: \"left_ink_count\" needs a whole number from 0 to 4294967295, not \"4294967296\""},
      {"control bytes quoted", std::string("left_kind = 3\x01\x1b", 15),
       "line 1: \"left_kind\" needs a whole number from 0 to 255, not \"3\\x01\\x1b\""},
      {"lone carriage return", "connected = 1\rleft_kind = 3\n",
       "line 1: \"connected\" needs a whole number from 0 to 1, not \"1\\x0dleft_kind = 3\""},
      {"long line cut", "x" + std::string(100, 'y') + "\n",
       "line 1: no \"=\" in \"x" + std::string(39, 'y') + "...\""},  // 40 characters shown
      {"nul byte", std::string("connected = 1\0\n", 15),
       "line 1: \"connected\" needs a whole number from 0 to 1, not \"1\\x00\""},
      {"too large", std::string(64 * 1024 + 1, '#'), "larger than 65536 bytes"},
  };
  for (const MalformedCase& c : cases) {
    const pelomon::ParsedState parsed = ParseState(c.text);
    // EXPECT and not ASSERT, so one failing case does not hide those after it; the case's name
    // tells them apart.
    EXPECT_FALSE(parsed.state) << c.name;
    EXPECT_EQ(parsed.error, c.error) << c.name;
  }
}

TEST(PelomonStateFile, AFileOfExactlyTheLimitIsRead) {
  // Two bytes of "# ", 65533 of filler and the newline make 65536. One byte more is the "too
  // large" case above.
  const std::string text = "# " + std::string(64 * 1024 - 3, 'c') + "\n";
  ASSERT_EQ(text.size(), pelomon::kStateFileLimit);
  EXPECT_TRUE(ParseState(text).state);
}

// Fixes the exact text, header and order included, so a reordered table or an edited header fails
// here.
TEST(PelomonStateFile, WritesEveryKeyInItsOrder) {
  PrinterState s;
  s.connected = false;
  s.cartridgeChangeMode = true;
  // Distinct values show that each letter gets its own element, and 255 is the largest a byte can
  // hold.
  s.alignment = {1, 2, 3, 4, 255};
  s.leftKind = 5;
  s.rightKind = 2;
  s.rightChanged = true;
  s.leftInkCount = 4294967295u;
  s.rightInkCount = 17;
  EXPECT_EQ(pelomon::FormatState(s),
            "# Simulated printer of the pelomon stand-in: edit freely, one \"key = value\" per line.\n"
            "# Kinds: left 3 colour, 5 colour high capacity; right 1 black, 4 black high capacity, 2 photo; 0 "
            "empty.\n"
            "connected = 0\n"
            "alignment_page_prints = 1\n"
            "cartridge_change_mode = 1\n"
            "alignment_a = 1\n"
            "alignment_b = 2\n"
            "alignment_c = 3\n"
            "alignment_d = 4\n"
            "alignment_h = 255\n"
            "left_kind = 5\n"
            "right_kind = 2\n"
            "left_changed = 0\n"
            "right_changed = 1\n"
            "left_ink_count = 4294967295\n"
            "right_ink_count = 17\n");
  // Reading back also proves that the parser skips the header lines. The second check covers a
  // state of defaults only.
  EXPECT_EQ(ParseState(pelomon::FormatState(s)).state, s);
  EXPECT_EQ(ParseState(pelomon::FormatState(PrinterState{})).state, PrinterState{});
}

// The arrays are indexed by kind. No kind is true in both, and 0 and 6 are true in neither.
TEST(PelomonStateFile, KindsBelongToTheirHolder) {
  // kind: 0 empty, 1 black, 2 photo, 3 colour, 4 black high, 5 colour high, 6 unknown
  const bool left[] = {false, false, false, true, false, true, false};
  const bool right[] = {false, true, true, false, true, false, false};
  for (uint32_t kind = 0; kind < 7; ++kind) {
    EXPECT_EQ(pelomon::IsLeftKind(kind), left[kind]) << kind;
    EXPECT_EQ(pelomon::IsRightKind(kind), right[kind]) << kind;
  }
  // 259 would become 3, a left kind, if the parameter were narrowed to a byte.
  EXPECT_FALSE(pelomon::IsLeftKind(256 + 3));
}

struct SeedCase {
  const char* file;
  const char* error;  // "" when the file is read
};

// Reads the files in the folder that PELOMON_STATE_SEEDS names, so the seeds and the parser cannot
// drift apart unnoticed. The loop checks only whether each file parses and with what message; the
// contents of two of them are compared afterwards.
TEST(PelomonStateFile, FuzzSeedsReadAsWritten) {
  const SeedCase cases[] = {
      {"empty", ""},
      {"full", ""},
      {"crlf-comments", ""},
      {"repeated", "line 2: key \"left_kind\" given twice"},
      {"out-of-range", "line 1: \"alignment_h\" needs a whole number from 0 to 255, not \"256\""},
      {"counter-overflow", "line 1: \"right_ink_count\" needs a whole number from 0 to 4294967295, not \"4294967296\""},
      {"no-equals", "line 1: no \"=\" in \"bogus\""},
  };
  for (const SeedCase& c : cases) {
    // Binary mode keeps the bytes as stored; text mode on Windows would turn CRLF into LF before
    // the parser saw it.
    std::ifstream in(std::filesystem::path(PELOMON_STATE_SEEDS) / c.file, std::ios::binary);
    // A file that cannot be opened would otherwise read as empty text, which parses without error
    // and would let the "empty" case pass.
    ASSERT_TRUE(in) << c.file;
    const pelomon::ParsedState parsed =
        ParseState(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    EXPECT_EQ(parsed.error, c.error) << c.file;
    // A state is expected exactly when no error is.
    EXPECT_EQ(parsed.state.has_value(), std::string(c.error).empty()) << c.file;
  }
  // No check that the file opened is needed here: empty text would give the default state, which
  // differs from `expected`.
  std::ifstream full(std::filesystem::path(PELOMON_STATE_SEEDS) / "full", std::ios::binary);
  // Starts from the defaults, so only the members in which the file differs are set.
  PrinterState expected;
  expected.alignment = {8, 8, 8, 8, 8};
  expected.leftInkCount = 1000;
  expected.rightInkCount = 2000;
  EXPECT_EQ(ParseState(std::string(std::istreambuf_iterator<char>(full), std::istreambuf_iterator<char>())).state,
            expected);
  // The seed for a swapped cartridge: high-capacity colour on the left and marked as changed,
  // photo on the right and not marked.
  std::ifstream swapped(std::filesystem::path(PELOMON_STATE_SEEDS) / "crlf-comments", std::ios::binary);
  PrinterState swap;
  swap.leftKind = 5;
  swap.leftChanged = true;
  swap.rightKind = 2;
  EXPECT_EQ(ParseState(std::string(std::istreambuf_iterator<char>(swapped), std::istreambuf_iterator<char>())).state,
            swap);
}

}  // namespace
