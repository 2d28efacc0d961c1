// Registry export files, written here as regedit writes them or as a person
// would; the UTF-16 files are laid out byte by byte.
#include "platform/registry_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q455 {
namespace {

// Runs whole export files through ParseRegistryFile, then compares the fatal error, the list of
// skipped lines and what Find and HasKey return from the parsed registry. Small builders make the
// expected values, and ExpectValues checks a table of them against one key. A fatal error leaves
// nothing to be found, while a line that is not understood is noted by number and parsing goes on.
// The tests share no state: each one builds its own file text.
constexpr auto kCU = RegistryHive::kCurrentUser;
constexpr auto kLM = RegistryHive::kLocalMachine;

// UTF-16LE bytes: each code unit low byte first.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    // For example U+00E9 becomes E9 00, and the surrogate D83D becomes 3D D8. A surrogate pair is
    // simply two units here, high one first.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// For the single-string types, plain and expandable; the fields not set keep their defaults.
RegistryValue Text(uint32_t type, std::string text) {
  RegistryValue value;
  value.type = type;
  value.text = std::move(text);
  return value;
}

RegistryValue Number(uint32_t number) {
  RegistryValue value;
  value.type = kRegDword;
  value.number = number;
  return value;
}

// The type is a parameter because raw bytes are kept not only for binary data: a dword with two
// bytes instead of four, or a type without a form of its own such as 0xb, keeps its type number
// and its bytes.
RegistryValue Bytes(uint32_t type, std::vector<uint8_t> bytes) {
  RegistryValue value;
  value.type = type;
  value.bytes = std::move(bytes);
  return value;
}

RegistryValue Strings(std::vector<std::string> strings) {
  RegistryValue value;
  value.type = kRegMultiSz;
  value.strings = std::move(strings);
  return value;
}

// An empty name stands for the key's default value, written as @ in the file. A value of nullopt
// means that Find must return nothing.
struct Expected {
  const char* name;
  std::optional<RegistryValue> value;
};

void ExpectValues(const RegistryFile& registry, RegistryHive hive, std::string_view key,
                  const std::vector<Expected>& cases) {
  // EXPECT rather than ASSERT, so one wrong value does not hide the others; the name in the
  // message tells which row failed.
  for (const Expected& c : cases) EXPECT_EQ(registry.Find(hive, key, c.name), c.value) << "value " << c.name;
}

TEST(RegistryFile, HeaderDecidesWhetherTheFileIsUsable) {
  struct Case {
    std::string bytes;
    // The line the fatal error must report, counted from 1; nullopt for a file that must parse.
    std::optional<size_t> errorLine;
  };
  const std::string body = "[HKEY_CURRENT_USER\\K]\n\"a\"=\"b\"\n";
  const Case cases[] = {
      {"", 1},
      {"\n  \n", 1},
      {"REGEDIT4\n" + body, std::nullopt},
      {"REGEDIT4\r\n" + body, std::nullopt},
      {"\n\n  REGEDIT4  \n" + body, std::nullopt},
      {"Windows Registry Editor Version 5.00\n" + body, std::nullopt},
      {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n" + body, std::nullopt},
      {"REGEDIT5\n" + body, 1},
      {"\n; comment\nREGEDIT4\n" + body, 2},
      {body + "REGEDIT4\n", 1},
      {"Windows Registry Editor Version 4.00\n" + body, 1},
      {"\xFE\xFF" + Utf16Le(u"REGEDIT4\n"), 1},
  };
  for (const Case& c : cases) {
    const ParsedRegistryFile parsed = ParseRegistryFile(c.bytes);
    if (c.errorLine) {
      // ASSERT, because the next lines read through the optional.
      ASSERT_TRUE(parsed.error.has_value()) << c.bytes;
      EXPECT_EQ(parsed.error->line, *c.errorLine) << c.bytes;
      EXPECT_NE(parsed.error->message.find("REGEDIT4"), std::string::npos) << parsed.error->message;
      // Most refused files still contain a well-formed key and value; without a usable header none
      // of it may be found.
      EXPECT_FALSE(parsed.registry.Find(kCU, "K", "a")) << c.bytes;
    } else {
      EXPECT_FALSE(parsed.error.has_value()) << c.bytes;
      EXPECT_EQ(parsed.registry.Find(kCU, "K", "a"), Text(kRegSz, "b")) << c.bytes;
    }
  }
}

TEST(RegistryFile, Regedit4ValuesOfEveryForm) {
  // The text passes two levels of escaping, C++ first and then the registry format. The file's
  // "C:\\Scans\\\"new\"" yields C:\Scans\"new", while a\tb keeps its backslash and its t, since
  // only a backslash or a quote is unescaped. Hex lists may have one-digit bytes, spaces and a
  // trailing comma, and a backslash at the line's end continues them on the next line.
  const std::string file =
      "REGEDIT4\n"
      "\n"
      "; settings of the scan program\n"
      "[HKEY_CURRENT_USER\\Software\\Maker\\Scan]\n"
      "@=\"default\"\n"
      "\"Plain\"=\"text\"\n"
      "\"Escapes\"=\"C:\\\\Scans\\\\\\\"new\\\"\"\n"
      "\"Odd \\\"name\\\"\"=\"a\\tb\"\n"
      "  \"Spaced\" = \"x\"  \n"
      "\"Count\"=dword:0000001f\n"
      "\"Short\"=DWORD:7\n"
      "\"Blob\"=hex:01,02,ff\n"
      "\"OneDigit\"=hex:1, A ,0f,\n"
      "\"Empty\"=hex:\n"
      "\"Expand\"=hex(2):25,54,45,4d,50,25,00\n"
      "\"Unterminated\"=hex(1):61,62\n"
      "\"Multi\"=hex(7):61,00,62,63,00,00,64,00\n"
      "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n"
      "\"DwordHex\"=hex(4):1f,00,00,01\n"
      "\"DwordOdd\"=hex(4):1f,00\n"
      "\"Long\"=hex:00,01,02,\\\n"
      "  03,04,\\\n"
      "\t05\n"
      "\"Later\"=\"first\"\n"
      "\"later\"=\"second\"\n"
      "\"Gone\"=\"x\"\n"
      "\"Gone\"=-\n"
      "\"Eight\"=\"\xE9t\xE9\"\n";
  const ParsedRegistryFile parsed = ParseRegistryFile(file);
  ASSERT_FALSE(parsed.error.has_value());
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(parsed.skipped.empty()) << parsed.skipped.front().line << ": " << parsed.skipped.front().message;
  // Under REGEDIT4 a hex string has one byte per character. Multi is a, 0, bc, 0, 0, d, 0: the
  // empty string after bc ends the list, so d is dropped. DwordHex reads 1f,00,00,01 low byte
  // first as 0x0100001f, but the two bytes of DwordOdd make no number and stay bytes. Later and
  // later are one value, of which the last assignment wins. The E9 bytes of Eight come through
  // unconverted.
  ExpectValues(parsed.registry, kCU, "Software\\Maker\\Scan",
               {
                   {"", Text(kRegSz, "default")},
                   {"Plain", Text(kRegSz, "text")},
                   {"Escapes", Text(kRegSz, "C:\\Scans\\\"new\"")},
                   {"Odd \"name\"", Text(kRegSz, "a\\tb")},
                   {"Spaced", Text(kRegSz, "x")},
                   {"Count", Number(0x1f)},
                   {"Short", Number(7)},
                   {"Blob", Bytes(kRegBinary, {0x01, 0x02, 0xff})},
                   {"OneDigit", Bytes(kRegBinary, {0x01, 0x0a, 0x0f})},
                   {"Empty", Bytes(kRegBinary, {})},
                   {"Expand", Text(kRegExpandSz, "%TEMP%")},
                   {"Unterminated", Text(kRegSz, "ab")},
                   {"Multi", Strings({"a", "bc"})},
                   {"Qword", Bytes(0xb, {1, 2, 3, 4, 5, 6, 7, 8})},
                   {"DwordHex", Number(0x0100001f)},
                   {"DwordOdd", Bytes(kRegDword, {0x1f, 0x00})},
                   {"Long", Bytes(kRegBinary, {0, 1, 2, 3, 4, 5})},
                   {"Later", Text(kRegSz, "second")},
                   {"Gone", std::nullopt},
                   {"Eight", Text(kRegSz, "\xE9t\xE9")},
                   {"Missing", std::nullopt},
               });
  // Key and value names ignore letter case.
  EXPECT_EQ(parsed.registry.Find(kCU, "software\\MAKER\\scan", "PLAIN"), Text(kRegSz, "text"));
  EXPECT_FALSE(parsed.registry.Find(kLM, "Software\\Maker\\Scan", "Plain"));
  // A lookup names one exact key: a value in a subkey is not found from its parent.
  EXPECT_FALSE(parsed.registry.Find(kCU, "Software\\Maker", "Plain"));
}

TEST(RegistryFile, Version5InUtf16WithCrLf) {
  // "Caf\u00e9 \U0001F600" with the emoji as the surrogate pair D83D DE00,
  // and a lone high surrogate that can only become U+FFFD.
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n"
      u"\r\n"
      u"[HKEY_LOCAL_MACHINE\\Software\\Maker\\Scan]\r\n"
      u"\"Name\"=\"Caf\u00e9 \xD83D\xDE00\"\r\n"
      u"\"Expand\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00\r\n"
      u"\"Multi\"=hex(7):61,00,00,00,e9,00,3d,d8,00,de,00,00,00,00\r\n"
      u"\"Long\"=hex(2):43,00,3a,00,\\\r\n"
      u"  5c,00,00,00\r\n"
      u"\"Lone\"=\"";
  // The next unit is x, not a low surrogate, so only the surrogate is replaced (EF BF BD in UTF-8)
  // and the x must survive.
  text += char16_t{0xD800};
  text += u"x\"\r\n";
  const std::string file = "\xFF\xFE" + Utf16Le(text);
  // The first bytes as regedit writes them.
  ASSERT_EQ(file.substr(0, 6), std::string("\xFF\xFEW\0i\0", 6));

  const ParsedRegistryFile parsed = ParseRegistryFile(file);
  ASSERT_FALSE(parsed.error.has_value());
  EXPECT_TRUE(parsed.skipped.empty());
  // Strings come out as UTF-8, whether quoted or given in hex. In Multi, 61,00 is a, 00,00 ends
  // it, e9,00 becomes C3 A9, and 3d,d8,00,de is the pair D83D DE00, which becomes F0 9F 98 80.
  // Long is joined across its continuation line before it is decoded: 43,00,3a,00,5c,00 gives C:\.
  ExpectValues(parsed.registry, kLM, "Software\\Maker\\Scan",
               {
                   {"Name", Text(kRegSz, "Caf\xC3\xA9 \xF0\x9F\x98\x80")},
                   {"Expand", Text(kRegExpandSz, "%TMP%")},
                   {"Multi", Strings({"a", "\xC3\xA9\xF0\x9F\x98\x80"})},
                   {"Long", Text(kRegExpandSz, "C:\\")},
                   {"Lone", Text(kRegSz, "\xEF\xBF\xBDx")},
               });
}

TEST(RegistryFile, HexStringsFollowTheHeaderNotTheFileEncoding) {
  // A version 5 file in 8-bit text still holds UTF-16LE strings; a
  // REGEDIT4 file holds 8-bit ones.
  const std::string values =
      "[HKCU\\K]\n"
      "\"E\"=hex(2):41,00,42,00,00,00\n";
  // Read as 16-bit units the data is 0041, 0042, 0000: AB and its terminator.
  const ParsedRegistryFile v5 = ParseRegistryFile("Windows Registry Editor Version 5.00\n" + values);
  EXPECT_EQ(v5.registry.Find(kCU, "K", "E"), Text(kRegExpandSz, "AB"));
  // Read byte by byte, the same data is 41 and then a zero, which ends the string after A.
  const ParsedRegistryFile v4 = ParseRegistryFile("REGEDIT4\n" + values);
  EXPECT_EQ(v4.registry.Find(kCU, "K", "E"), Text(kRegExpandSz, "A"));
}

TEST(RegistryFile, KeysAreCreatedDeletedWithTheirSubkeysAndRecreated) {
  const std::string file =
      "REGEDIT4\n"
      "[HKCU\\Software\\A]\n"
      "\"v\"=\"1\"\n"
      "[HKCU\\Software\\A\\B]\n"
      "\"v\"=\"2\"\n"
      "[HKCU\\Software\\AB]\n"
      "\"v\"=\"3\"\n"
      "[HKLM\\Software\\A]\n"
      "\"v\"=\"4\"\n"
      "[-HKEY_CURRENT_USER\\software\\a]\n"
      "[HKEY_CLASSES_ROOT\\Software\\A]\n"
      "\"v\"=\"5\"\n"
      "[HKEY_CURRENT_USER\\Software\\C]\n"
      "\"v\"=\"6\"\n"
      "[-HKEY_CURRENT_USER\\Software\\C]\n"
      "\"w\"=\"after the deletion\"\n"
      "[HKEY_CURRENT_USER\\Software\\C]\n"
      "\"x\"=\"back\"\n"
      "[HKEY_CURRENT_USER\\Software\\Empty]\n"
      "[hkcu]\n"
      "\"root\"=\"r\"\n";
  const ParsedRegistryFile parsed = ParseRegistryFile(file);
  ASSERT_FALSE(parsed.error.has_value());
  EXPECT_TRUE(parsed.skipped.empty());
  const RegistryFile& r = parsed.registry;
  // The deletion was written as software\a, so it has to match without regard to case, and it
  // takes A\B along with A.
  EXPECT_FALSE(r.HasKey(kCU, "Software\\A"));
  EXPECT_FALSE(r.Find(kCU, "Software\\A", "v"));
  EXPECT_FALSE(r.HasKey(kCU, "Software\\A\\B"));
  EXPECT_EQ(r.Find(kCU, "Software\\AB", "v"), Text(kRegSz, "3")) << "a sibling, not a subkey";
  // The HKEY_CLASSES_ROOT block further down sets v to 5 under the same path. It is accepted
  // without a skipped line, but must not overwrite this value.
  EXPECT_EQ(r.Find(kLM, "Software\\A", "v"), Text(kRegSz, "4")) << "the other hive";
  EXPECT_FALSE(r.Find(kCU, "Software\\C", "v"));
  // After a deletion header there is no key to write to, so w is dropped, and without an entry in
  // the skipped list.
  EXPECT_FALSE(r.Find(kCU, "Software\\C", "w"));
  // The key that is created again starts out empty: it has x, but not the earlier v.
  EXPECT_EQ(r.Find(kCU, "Software\\C", "x"), Text(kRegSz, "back"));
  // A key header alone creates the key, even with no values under it.
  EXPECT_TRUE(r.HasKey(kCU, "Software\\Empty"));
  // The bare hive name opens its root, which is addressed by an empty key path.
  EXPECT_EQ(r.Find(kCU, "", "root"), Text(kRegSz, "r"));

  // The hive's root takes the whole hive.
  const ParsedRegistryFile cleared = ParseRegistryFile(file + "[-HKEY_CURRENT_USER]\n");
  EXPECT_FALSE(cleared.registry.HasKey(kCU, "Software\\AB"));
  // Even the root, which held a value a line earlier, no longer counts as a key.
  EXPECT_FALSE(cleared.registry.HasKey(kCU, ""));
  EXPECT_TRUE(cleared.registry.HasKey(kLM, "Software\\A"));
}

TEST(RegistryFile, LinesNotUnderstoodAreSkippedWithTheirNumbers) {
  const std::string file =
      "REGEDIT4\n"                      // 1
      "\"early\"=\"x\"\n"               // 2 before any key
      "[HKEY_CURRENT_USER\\K]\n"        // 3
      "garbage\n"                       // 4
      "\"a\"=dword:123456789\n"         // 5 nine digits
      "\"b\"=\"open\n"                  // 6
      "\"c\"=hex:01,zz\n"               // 7
      "\"d\"=hex:01,\\\n"               // 8
      "  0g\n"                          // 9 (part of 8)
      "\"e\"=hex(x):00,\\\n"            // 10
      "  00\n"                          // 11 (part of 10)
      "[HKEY_NOWHERE\\K]\n"             // 12
      "\"f\"=string\n"                  // 13
      "[HKEY_CURRENT_USER\\K\n"         // 14
      "\"g\"=\"under a broken key\"\n"  // 15
      "\"h=\"x\"\n"                     // 16 name not closed
      "\"i\"\"x\"\n"                    // 17 no =
      "\"j\"=\"x\" y\n"                 // 18
      "\"k\"=hex:01,,02\n"              // 19
      "\"l\"=hex:123\n"                 // 20
      "[HKEY_CURRENT_USER\\K]\n"        // 21
      "\"fine\"=\"yes\"\n";             // 22
  const ParsedRegistryFile parsed = ParseRegistryFile(file);
  ASSERT_FALSE(parsed.error.has_value());
  std::vector<size_t> lines;
  for (const RegistryFileProblem& p : parsed.skipped) {
    lines.push_back(p.line);
    EXPECT_FALSE(p.message.empty());
  }
  EXPECT_EQ(lines, (std::vector<size_t>{2, 4, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17, 18, 19, 20}));
  for (const char* name : {"early", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
    EXPECT_FALSE(parsed.registry.Find(kCU, "K", name)) << name;
  }
  // A good header puts the parser back to work after the errors before it.
  EXPECT_EQ(parsed.registry.Find(kCU, "K", "fine"), Text(kRegSz, "yes"));
}

TEST(RegistryFile, ReportsOnlyTheFirstHundredSkippedLinesAndRefusesHugeFiles) {
  std::string file = "REGEDIT4\n";
  for (int i = 0; i < 500; ++i) file += "?\n";
  const ParsedRegistryFile parsed = ParseRegistryFile(file);
  ASSERT_EQ(parsed.skipped.size(), 100u);
  EXPECT_EQ(parsed.skipped.back().line, 101u);

  std::string huge = "REGEDIT4\n";
  // The padding turns everything after the header into one long comment, so size alone can cause
  // the refusal.
  huge.resize(kMaxRegistryFileBytes + 1, ';');
  const ParsedRegistryFile refused = ParseRegistryFile(huge);
  ASSERT_TRUE(refused.error.has_value());
  // Zero stands for the file as a whole, since real lines count from 1.
  EXPECT_EQ(refused.error->line, 0u);
  // One byte shorter is exactly the limit, which is still allowed.
  huge.resize(kMaxRegistryFileBytes);
  EXPECT_FALSE(ParseRegistryFile(huge).error.has_value());
}

}  // namespace
}  // namespace q455
