/*
 * Turns the text of a registry export into a lookup table of keys and values. The bytes are first
 * converted to one narrow string and split into lines, and the header decides how strings given as
 * hex bytes are read. The lines are then applied in file order: a key line sets the current key
 * and value lines set or delete values under it, so a later line overrides an earlier one. A bad
 * header stops the parse, while a bad line is noted and passed over. Names are stored in lower
 * case, and lookups lower theirs the same way.
 */
#include "platform/registry_file.h"

#include <utility>

namespace q455 {
namespace {

// Caps the notes kept about bad lines, so a file full of them cannot grow the list without end;
// parsing itself goes on past the cap.
constexpr size_t kMaxSkipped = 100;

// Only A to Z change. Bytes of 0x80 and above stay as they are, so UTF-8 sequences survive, and
// names that differ in the case of a non-ASCII letter are different names.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 8 hex digits, nothing else.
std::optional<uint32_t> ParseHex32(std::string_view digits) {
  // Eight digits fill 32 bits exactly, so the shifts below cannot push any out. "1f" gives 1 * 16
  // + 15 = 31.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return value;
}

// Expects a code point up to 0x10FFFF. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<uint16_t>& units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i steps over the
      // low half, which would otherwise come out as U+FFFD as well.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

// Little-endian code units; an odd last byte is a unit of its own.
std::vector<uint16_t> Utf16LeUnits(const uint8_t* bytes, size_t size) {
  std::vector<uint16_t> units;
  units.reserve((size + 1) / 2);
  for (size_t i = 0; i < size; i += 2) {
    // The 0xFF only fills in for the missing byte until the whole unit is replaced by 0xFFFD
    // below: 41 00 42 becomes 0x0041, 0xFFFD.
    const uint16_t high = i + 1 < size ? bytes[i + 1] : 0xFF;
    units.push_back(static_cast<uint16_t>(bytes[i] | high << 8));
  }
  if (size % 2 != 0) units.back() = 0xFFFD;
  return units;
}

// The file as narrow text: UTF-16LE (BOM FF FE, or none when the first
// character is ASCII) converted, a UTF-8 BOM dropped, anything else as is.
std::string DecodeFile(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    return Utf16ToUtf8(Utf16LeUnits(data + 2, bytes.size() - 2));
  }
  // Either header starts with an ASCII letter, so a zero second byte is enough to tell UTF-16LE
  // when there is no BOM.
  if (bytes.size() >= 2 && data[0] != 0 && data[0] < 0x80 && data[1] == 0) {
    return Utf16ToUtf8(Utf16LeUnits(data, bytes.size()));
  }
  if (bytes.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    return std::string(bytes.substr(3));
  }
  return std::string(bytes);
}

// The zero-terminated strings in a value's bytes, as UTF-8; a last string
// without its terminator counts too.
std::vector<std::string> SplitStrings(const std::vector<uint8_t>& bytes, bool utf16) {
  std::vector<std::string> strings;
  if (utf16) {
    const std::vector<uint16_t> all = Utf16LeUnits(bytes.data(), bytes.size());
    std::vector<uint16_t> current;
    for (uint16_t u : all) {
      // Two zeros in a row yield an empty string, which ValueFromBytes takes as the end of a
      // string list.
      if (u == 0) {
        strings.push_back(Utf16ToUtf8(current));
        current.clear();
      } else {
        current.push_back(u);
      }
    }
    if (!current.empty()) strings.push_back(Utf16ToUtf8(current));
  } else {
    std::string current;
    for (uint8_t b : bytes) {
      if (b == 0) {
        strings.push_back(std::move(current));
        current.clear();
      } else {
        current += static_cast<char>(b);
      }
    }
    if (!current.empty()) strings.push_back(std::move(current));
  }
  return strings;
}

// The type picks the field that is filled. A string value keeps only the text before its first
// zero, a string list ends at its first empty string, and a dword whose data is not 4 bytes long
// is kept as raw bytes under its type.
RegistryValue ValueFromBytes(uint32_t type, std::vector<uint8_t> bytes, bool utf16Strings) {
  RegistryValue value;
  value.type = type;
  if (type == kRegSz || type == kRegExpandSz) {
    std::vector<std::string> strings = SplitStrings(bytes, utf16Strings);
    if (!strings.empty()) value.text = std::move(strings.front());
  } else if (type == kRegMultiSz) {
    for (std::string& s : SplitStrings(bytes, utf16Strings)) {
      if (s.empty()) break;
      value.strings.push_back(std::move(s));
    }
  } else if (type == kRegDword && bytes.size() == 4) {
    // Lowest byte first: 1f 00 00 00 gives 31. The casts come before the shifts so that a byte of
    // 0x80 or more is not shifted into the sign bit of an int.
    value.number = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  } else {
    value.bytes = std::move(bytes);
  }
  return value;
}

// A quoted string at the start of `text` (which starts with '"'), with the
// escapes \\ and \"; any other backslash is kept as it is. Leaves `text`
// after the closing quote. No value when the quote is not closed.
std::optional<std::string> TakeQuoted(std::string_view& text) {
  std::string out;
  // Starts past the opening quote. For "a\\b"=1 the result is a\b and `text` is left at =1; when
  // nothing closes the string, `text` stays untouched.
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out += text[++i];
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// An empty list is valid and gives no bytes. "0a,1" gives 0A 01, while "1,,2" is refused because
// of the gap.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view list) {
  std::vector<uint8_t> bytes;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = Trim(list.substr(0, comma));
    const bool last = comma == std::string_view::npos || Trim(list.substr(comma + 1)).empty();
    if (item.empty()) {
      // Only a trailing comma may leave an empty item.
      if (!(last && comma != std::string_view::npos)) return std::nullopt;
      break;
    }
    if (item.size() > 2) return std::nullopt;
    const std::optional<uint32_t> byte = ParseHex32(item);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*byte));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return bytes;
}

// kOther is a hive that Windows has but RegistryHive lacks: its keys are dropped silently, whereas
// a kUnknown name is reported.
enum class HiveName { kCurrentUser, kLocalMachine, kOther, kUnknown };

HiveName ClassifyHive(std::string_view name) {
  for (std::string_view n : {"HKEY_CURRENT_USER", "HKCU"}) {
    if (EqualsIgnoringCase(name, n)) return HiveName::kCurrentUser;
  }
  for (std::string_view n : {"HKEY_LOCAL_MACHINE", "HKLM"}) {
    if (EqualsIgnoringCase(name, n)) return HiveName::kLocalMachine;
  }
  for (std::string_view n : {"HKEY_CLASSES_ROOT", "HKCR", "HKEY_USERS", "HKU", "HKEY_CURRENT_CONFIG", "HKCC",
                             "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA"}) {
    if (EqualsIgnoringCase(name, n)) return HiveName::kOther;
  }
  return HiveName::kUnknown;
}

// One flat string per key, such as U\software\app for Software\App of the current user. An empty
// path gives just U\, which the other keys of that hive start with; DeleteKey relies on this.
std::string KeyId(RegistryHive hive, std::string_view key) {
  return (hive == RegistryHive::kCurrentUser ? "U\\" : "M\\") + Lower(key);
}

// Works through the lines of one file and writes into out_. The lines are views into text_, so
// text_ must not change or move once SplitLines has run. KeyLine leaves the current key in
// target_, hive_ and key_ for the ValueLine calls that follow.
class Parser {
 public:
  Parser(std::string text, ParsedRegistryFile& out) : text_(std::move(text)), out_(out) {}

  void Run() {
    SplitLines();
    size_t i = 0;
    while (i < lines_.size() && Trim(lines_[i]).empty()) ++i;
    if (i == lines_.size()) {
      out_.error = RegistryFileProblem{1, "empty file: expected the header REGEDIT4 or " + std::string(kVersion5)};
      return;
    }
    const std::string_view header = Trim(lines_[i]);
    if (EqualsIgnoringCase(header, "REGEDIT4")) {
      utf16Strings_ = false;
    } else if (EqualsIgnoringCase(header, kVersion5)) {
      utf16Strings_ = true;
    } else {
      out_.error = RegistryFileProblem{i + 1, "expected the header REGEDIT4 or " + std::string(kVersion5)};
      return;
    }
    // Line may move i ahead over continuation lines and leaves it on the last one used, so ++i
    // lands on the next unread line.
    for (++i; i < lines_.size(); ++i) Line(i);
  }

 private:
  static constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";

  // kNone holds only before the first key line. Values there are reported, while well-formed
  // values under kIgnored vanish without a note.
  enum class Target { kNone, kKey, kIgnored };

  void SplitLines() {
    std::string_view rest = text_;
    while (true) {
      const size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  void Skip(size_t index, std::string message) {
    if (out_.skipped.size() < kMaxSkipped) out_.skipped.push_back({index + 1, std::move(message)});
  }

  // `i` is advanced past the continuation lines a hex value takes.
  void Line(size_t& i) {
    const std::string_view line = Trim(lines_[i]);
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '[') {
      KeyLine(i, line);
    } else if (line.front() == '"' || line.front() == '@') {
      ValueLine(i, line);
    } else {
      Skip(i, "neither a key, a value nor a comment");
    }
  }

  void KeyLine(size_t i, std::string_view line) {
    // Set first, so that an early return below drops the values that follow instead of adding them
    // to the previous key.
    target_ = Target::kIgnored;
    if (line.back() != ']' || line.size() < 2) {
      Skip(i, "a key line must end in ]");
      return;
    }
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool remove = !inner.empty() && inner.front() == '-';
    if (remove) inner.remove_prefix(1);
    // [-HKCU\Software\App] gives the hive HKCU and the path Software\App to delete. Without a
    // backslash the path is empty and means the hive's root.
    const size_t slash = inner.find('\\');
    const std::string_view hiveName = inner.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    RegistryHive hive;
    switch (ClassifyHive(hiveName)) {
      case HiveName::kCurrentUser:
        hive = RegistryHive::kCurrentUser;
        break;
      case HiveName::kLocalMachine:
        hive = RegistryHive::kLocalMachine;
        break;
      case HiveName::kOther:
        return;
      case HiveName::kUnknown:
      default:
        Skip(i, "unknown hive \"" + std::string(hiveName) + "\"");
        return;
    }
    if (remove) {
      // target_ stays kIgnored, so values listed under a deleted key do not bring it back.
      out_.registry.DeleteKey(hive, path);
      return;
    }
    // Enters the key even when no value follows, so HasKey finds it.
    out_.registry.CreateKey(hive, path);
    target_ = Target::kKey;
    hive_ = hive;
    key_ = path;
  }

  void ValueLine(size_t& i, std::string_view line) {
    // HexValue moves i, but a problem is reported at the line where the value began.
    const size_t first = i;
    std::string name;
    std::string_view rest = line;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      std::optional<std::string> quoted = TakeQuoted(rest);
      if (!quoted) {
        Skip(i, "the value name lacks its closing quote");
        return;
      }
      name = std::move(*quoted);
    }
    rest = Trim(rest);
    if (rest.empty() || rest.front() != '=') {
      Skip(i, "expected = after the value name");
      return;
    }
    rest = Trim(rest.substr(1));

    // The data is parsed before target_ is looked at, so that hex continuation lines are consumed
    // and malformed data is reported under an ignored key as well.
    std::optional<RegistryValue> value;
    bool remove = false;
    std::string error;
    if (rest == "-") {
      remove = true;
    } else if (!rest.empty() && rest.front() == '"') {
      std::optional<std::string> text = TakeQuoted(rest);
      if (!text) {
        error = "the string lacks its closing quote";
      } else if (!Trim(rest).empty()) {
        error = "text after the string's closing quote";
      } else {
        value.emplace();
        value->type = kRegSz;
        value->text = std::move(*text);
      }
    } else if (StartsWithIgnoringCase(rest, "dword:")) {
      const std::optional<uint32_t> number = ParseHex32(Trim(rest.substr(6)));
      if (!number) {
        error = "a dword takes 1 to 8 hex digits";
      } else {
        value.emplace();
        value->type = kRegDword;
        value->number = *number;
      }
    } else if (StartsWithIgnoringCase(rest, "hex")) {
      value = HexValue(i, rest, error);
    } else {
      error = "unknown kind of value data";
    }

    if (!error.empty()) {
      Skip(first, error);
      return;
    }
    if (target_ == Target::kNone) {
      Skip(first, "a value before the first key");
      return;
    }
    if (target_ == Target::kIgnored) return;
    if (remove) {
      out_.registry.DeleteValue(hive_, key_, name);
    } else {
      out_.registry.SetValue(hive_, key_, name, std::move(*value));
    }
  }

  // "hex:" or "hex(N):" and the byte list, which continues on the next
  // line while a line ends in a backslash.
  std::optional<RegistryValue> HexValue(size_t& i, std::string_view rest, std::string& error) {
    rest.remove_prefix(3);
    uint32_t type = kRegBinary;
    if (!rest.empty() && rest.front() == '(') {
      const size_t close = rest.find(')');
      const std::optional<uint32_t> n =
          close == std::string_view::npos ? std::nullopt : ParseHex32(rest.substr(1, close - 1));
      if (!n) {
        error = "hex(N) takes the type as 1 to 8 hex digits";
        SkipContinuation(i, rest);
        return std::nullopt;
      }
      type = *n;
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':') {
      error = "expected : after hex";
      SkipContinuation(i, rest);
      return std::nullopt;
    }
    rest.remove_prefix(1);
    std::string list;
    // "hex:01,02,\" followed by an indented line "03" joins to 01,02,03. A backslash on the file's
    // last line has nothing to join and is dropped after the loop.
    while (!rest.empty() && rest.back() == '\\' && i + 1 < lines_.size()) {
      rest.remove_suffix(1);
      list += rest;
      rest = Trim(lines_[++i]);
    }
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    list += rest;
    std::optional<std::vector<uint8_t>> bytes = ParseHexBytes(list);
    if (!bytes) {
      error = "hex data must be bytes of 1 or 2 hex digits separated by commas";
      return std::nullopt;
    }
    return ValueFromBytes(type, std::move(*bytes), utf16Strings_);
  }

  // A malformed hex value still owns its continuation lines.
  void SkipContinuation(size_t& i, std::string_view rest) {
    while (!rest.empty() && rest.back() == '\\' && i + 1 < lines_.size()) rest = Trim(lines_[++i]);
  }

  std::string text_;
  ParsedRegistryFile& out_;
  std::vector<std::string_view> lines_;
  bool utf16Strings_ = false;
  Target target_ = Target::kNone;
  RegistryHive hive_ = RegistryHive::kCurrentUser;
  std::string key_;
};

}  // namespace

std::optional<RegistryValue> RegistryFile::Find(RegistryHive hive, std::string_view key,
                                                std::string_view valueName) const {
  const auto k = keys_.find(KeyId(hive, key));
  if (k == keys_.end()) return std::nullopt;
  const auto v = k->second.values.find(Lower(valueName));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second;
}

// Finds only keys entered themselves: creating a\b does not make a exist.
bool RegistryFile::HasKey(RegistryHive hive, std::string_view key) const {
  return keys_.find(KeyId(hive, key)) != keys_.end();
}

void RegistryFile::SetValue(RegistryHive hive, std::string_view key, std::string_view valueName, RegistryValue value) {
  keys_[KeyId(hive, key)].values[Lower(valueName)] = std::move(value);
}

// The key itself stays, even after its last value is gone.
void RegistryFile::DeleteValue(RegistryHive hive, std::string_view key, std::string_view valueName) {
  const auto k = keys_.find(KeyId(hive, key));
  if (k != keys_.end()) k->second.values.erase(Lower(valueName));
}

void RegistryFile::CreateKey(RegistryHive hive, std::string_view key) { keys_[KeyId(hive, key)]; }

void RegistryFile::DeleteKey(RegistryHive hive, std::string_view key) {
  const std::string id = KeyId(hive, key);
  // The hive's root takes every key of the hive with it.
  const std::string below = key.empty() ? id : id + "\\";
  keys_.erase(id);
  // Keys sharing the prefix stand together in the sorted map. The backslash in `below` spares
  // U\software when U\soft is deleted, and starting there instead of at id passes over U\soft-x,
  // which sorts before U\soft\.
  auto it = keys_.lower_bound(below);
  while (it != keys_.end() && it->first.compare(0, below.size(), below) == 0) it = keys_.erase(it);
}

ParsedRegistryFile ParseRegistryFile(std::string_view bytes) {
  ParsedRegistryFile out;
  if (bytes.size() > kMaxRegistryFileBytes) {
    out.error = RegistryFileProblem{0, "larger than 16 MiB"};
    return out;
  }
  Parser(DecodeFile(bytes), out).Run();
  return out;
}

}  // namespace q455
