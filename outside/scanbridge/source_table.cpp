// The product table, $Q455_ROOT/windows/TWain_32/scanbridge.conf: one data
// source per line,
//
//   "<product name>" = <device> [<option>=<value> ...]
//
// for example
//
//   "ZorvexScan-Q455MF V1.03" = test:0 mode=Color resolution=300 source="Automatic Document Feeder"
//
// - The product name is the data-source name the scan program lists and
//   opens: 1 to 33 bytes in double quotes (it must fit a 34-byte field with
//   its zero). The first accepted line's product is the default source. A
//   name that an earlier line already took is refused.
// - The device is a SANE device name as `scanimage -L` lists it, bare or in
//   double quotes.
// - Each option is a SANE option name, "=", and a value, set in this order
//   when the source opens. The value is a number (a decimal fraction for
//   fixed-point options such as the test backend's resolution), yes/no
//   (true/false, on/off, 1/0) for switches, or text; text with a choice list
//   may be written in any letter case. Values with spaces go in double
//   quotes. Which of these a value is depends on the option, so the table
//   itself accepts any value; opening the source refuses a value the device
//   does not take.
// - Inside double quotes, \" stands for a quote and \\ for a backslash;
//   any other backslash is kept as it is.
// - Blank lines are ignored; "#" outside quotes starts a comment to the end
//   of the line. A carriage return before the line feed is ignored.
// - A line that breaks these rules (no closing quote, no "=", a name too
//   long, a control character, ...) is refused on its own and named in
//   SourceTable::problems; the other lines still count.
#include "outside/scanbridge/source_table.h"

#include <optional>

namespace scanbridge {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; }

// Reads one line's tokens; records the first error and stops there.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

  // Skips blanks; true when nothing but a comment or nothing is left.
  bool AtEnd() {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    return pos_ == line_.size() || line_[pos_] == '#';
  }

  bool Take(char c) {
    if (AtEnd() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // A quoted string at the current place (after blanks).
  std::optional<std::string> Quoted() {
    if (AtEnd() || line_[pos_] != '"') return Fail("a text in double quotes expected");
    return QuotedHere();
  }

  // A bare word or a quoted string, ended by a blank or the end of the line.
  std::optional<std::string> Word() {
    if (AtEnd()) return Fail("a value expected");
    if (line_[pos_] == '"') return QuotedHere();
    std::string word;
    while (pos_ < line_.size() && !IsBlank(line_[pos_])) {
      const char c = line_[pos_];
      if (c == '"') return Fail("a double quote inside a bare word");
      if (IsControl(c)) return Fail("a control character");
      word += c;
      ++pos_;
    }
    return word;
  }

  // "name=value": the name is bare, the value bare or quoted.
  bool Option(std::string& name, std::string& value) {
    AtEnd();
    while (pos_ < line_.size() && !IsBlank(line_[pos_]) && line_[pos_] != '=') {
      const char c = line_[pos_];
      if (c == '"' || IsControl(c)) return Fail("an option name must be a bare word").has_value();
      name += line_[pos_++];
    }
    if (pos_ == line_.size() || line_[pos_] != '=') return Fail("option \"" + name + "\" has no \"=\"").has_value();
    if (name.empty()) return Fail("an option without a name").has_value();
    ++pos_;
    if (pos_ == line_.size() || IsBlank(line_[pos_])) {
      value.clear();  // "name=" sets an empty text
      return true;
    }
    std::optional<std::string> word = line_[pos_] == '"' ? QuotedHere() : Word();
    if (!word) return false;
    value = std::move(*word);
    return true;
  }

 private:
  std::optional<std::string> Fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    return std::nullopt;
  }

  std::optional<std::string> QuotedHere() {
    ++pos_;  // the opening quote
    std::string text;
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      if (c == '"') {
        if (pos_ < line_.size() && !IsBlank(line_[pos_]) && line_[pos_] != '=' && line_[pos_] != '#') {
          return Fail("a closing quote must end the word");
        }
        return text;
      }
      if (IsControl(c)) return Fail("a control character");
      if (c == '\\' && pos_ < line_.size() && (line_[pos_] == '"' || line_[pos_] == '\\')) {
        text += line_[pos_++];
        continue;
      }
      text += c;
    }
    return Fail("no closing double quote");
  }

  std::string_view line_;
  size_t pos_ = 0;
  std::string error_;
};

// One line: an entry, nothing (blank or comment), or an error text.
std::optional<SourceEntry> ParseLine(std::string_view line, std::string& error) {
  LineReader reader(line);
  if (reader.AtEnd()) return std::nullopt;
  SourceEntry entry;
  std::optional<std::string> product = reader.Quoted();
  if (product) {
    if (product->empty()) {
      error = "empty product name";
      return std::nullopt;
    }
    if (product->size() > kMaxProductNameLength) {
      error = "product name longer than 33 bytes";
      return std::nullopt;
    }
    entry.product = std::move(*product);
    if (!reader.Take('=')) {
      error = "\"=\" expected after the product name";
      return std::nullopt;
    }
    std::optional<std::string> device = reader.Word();
    if (device && device->empty()) {
      error = "empty device name";
      return std::nullopt;
    }
    if (device) entry.device = std::move(*device);
  }
  while (!reader.failed() && !reader.AtEnd()) {
    SourceOption option;
    if (reader.Option(option.name, option.value)) entry.options.push_back(std::move(option));
  }
  if (reader.failed()) {
    error = reader.error();
    return std::nullopt;
  }
  return entry;
}

}  // namespace

SourceTable ParseSourceTable(std::string_view text) {
  SourceTable table;
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string error;
    std::optional<SourceEntry> entry = ParseLine(line, error);
    if (entry && FindSource(table, entry->product) != nullptr) error = "product \"" + entry->product + "\" again";
    if (!error.empty()) {
      table.problems.push_back("line " + std::to_string(lineNumber) + ": " + error);
      continue;
    }
    if (!entry) continue;
    entry->line = lineNumber;
    table.sources.push_back(std::move(*entry));
  }
  return table;
}

const SourceEntry* FindSource(const SourceTable& table, std::string_view product) {
  for (const SourceEntry& entry : table.sources) {
    if (entry.product == product) return &entry;
  }
  return nullptr;
}

}  // namespace scanbridge
