/*
 * Turns the text of a dialog script into a list of actions, one per line, or a single error that
 * gives the line and column. LoadDialogScriptFile reads a file and hands its bytes to
 * ParseDialogScript, which cuts them into lines; for each line ParseLine calls Tokenize, finds the
 * action by its first word and lets a LineParser take the arguments in order. Parsing stops at the
 * first error, and the actions gathered so far are dropped, so a caller gets a whole script or
 * none. No state outlives a call; the tables are constants.
 */
#include "platform/dialog_script.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <utility>

#include "platform/message_box.h"

namespace q455 {
namespace {

struct VerbEntry {
  ScriptVerb verb;
  const char* name;
};

// Read in both directions: ParseLine finds a verb by its name, ScriptVerbName a name by its verb.
// The row order is also the order of the names in the "unknown action" message. Keep the count
// equal to the rows: a larger one would leave entries with a null name, which the comparison in
// ParseLine cannot take.
constexpr std::array<VerbEntry, 13> kVerbs{{
    {ScriptVerb::kType, "type"},
    {ScriptVerb::kAppend, "append"},
    {ScriptVerb::kClick, "click"},
    {ScriptVerb::kCheck, "check"},
    {ScriptVerb::kEnter, "enter"},
    {ScriptVerb::kEscape, "escape"},
    {ScriptVerb::kSlider, "slider"},
    {ScriptVerb::kSpin, "spin"},
    {ScriptVerb::kPick, "pick"},
    {ScriptVerb::kPaint, "paint"},
    {ScriptVerb::kExpectText, "expect-text"},
    {ScriptVerb::kExpectMessage, "expect-message"},
    {ScriptVerb::kAnswer, "answer"},
}};

struct AnswerEntry {
  const char* name;
  int button;
};

// Button values here must not be 0, because ParseLine takes 0 to mean that no name matched.
constexpr std::array<AnswerEntry, 4> kAnswers{{
    {"yes", message_box::kIdYes},
    {"no", message_box::kIdNo},
    {"ok", message_box::kIdOk},
    {"cancel", message_box::kIdCancel},
}};

// The text is stored without its quotes and with escapes resolved, so `quoted` is what tells "up"
// in quotes from the bare word. The column counts from 1 and points at the opening quote of a
// quoted token.
struct Token {
  bool quoted = false;
  std::string text;
  int column = 0;
};

// One line's tokens, or the error that stopped them.
struct LineTokens {
  std::vector<Token> tokens;
  std::optional<ScriptError> error;
};

// A carriage return is not a space: ParseDialogScript strips the one that ends a line, and one
// elsewhere outside quotes is reported as a control character.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Quotes a piece of the script for an error message. Control bytes become '?', so a message stays
// on one line, and a text of 50 bytes shows its first 40 and then "...".
std::string Shown(std::string_view text) {
  constexpr size_t kShownLimit = 40;
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kShownLimit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShownLimit) out += "...";
  return out + "\"";
}

// Splits a line into bare words and quoted texts, up to its end or a '#' outside quotes. After an
// error the tokens already found stay in the result, so the caller must look at `error` first.
LineTokens Tokenize(std::string_view line, int lineNumber) {
  LineTokens result;
  auto fail = [&](size_t at, std::string message) {
    result.error = ScriptError{{}, lineNumber, static_cast<int>(at) + 1, std::move(message)};
  };
  size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (IsSpace(c)) {
      ++at;
      continue;
    }
    if (c == '#') break;
    Token token;
    token.column = static_cast<int>(at) + 1;
    if (c == '"') {
      token.quoted = true;
      size_t i = at + 1;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\') {
          // A backslash as the last byte has nothing to escape; leaving the loop with `closed`
          // still false reports it as a missing closing quote.
          if (i + 1 >= line.size()) break;
          const char e = line[i + 1];
          if (e == '"' || e == '\\') {
            token.text += e;
          } else if (e == 'n') {
            token.text += '\n';
          } else {
            fail(i, "unknown escape " + Shown(line.substr(i, 2)) + " (use \\\" \\\\ or \\n)");
            return result;
          }
          // Steps over both bytes of the escape, so an escaped quote does not end the text.
          i += 2;
          continue;
        }
        token.text += d;
        ++i;
      }
      if (!closed) {
        fail(at, "text without its closing double quote");
        return result;
      }
      at = i;
    } else {
      size_t i = at;
      // Stopping at a quote leaves it for the check after the token: 5"abc" is refused at the
      // quote instead of being read as two tokens.
      while (i < line.size() && !IsSpace(line[i]) && line[i] != '"' && line[i] != '#') {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (b < 0x20 || b == 0x7F) {
          fail(i, "unexpected control character (byte " + std::to_string(b) + ")");
          return result;
        }
        ++i;
      }
      token.text = std::string(line.substr(at, i - at));
      at = i;
    }
    // A comment may follow a token directly, as in enter#note, but anything else needs a space or
    // tab first.
    if (at < line.size() && !IsSpace(line[at]) && line[at] != '#') {
      fail(at, "expected a space after " + Shown(token.quoted ? "\"" + token.text + "\"" : token.text));
      return result;
    }
    result.tokens.push_back(std::move(token));
  }
  return result;
}

// A decimal number in [low, high].
std::optional<int> ParseNumber(const Token& token, int64_t low, int64_t high) {
  // A number in quotes is a text, which lets the pick action tell an index from an entry's text.
  if (token.quoted || token.text.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (token.text[0] == '-' || token.text[0] == '+') {
    negative = token.text[0] == '-';
    i = 1;
  }
  if (i == token.text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < token.text.size(); ++i) {
    const char c = token.text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so however long the digits run, the 64-bit value cannot overflow.
    // The exact range is tested once the sign is applied; low and high must themselves fit an int
    // for the final cast.
    if (value > (int64_t{1} << 32)) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

// Hands out the tokens after the verb, one by one. It needs at least one token, since its messages
// quote the first. A failed step returns no value and records the error, so ParseLine can fill in
// a placeholder and test `error` at the end.
class LineParser {
 public:
  LineParser(std::vector<Token> tokens, int line, int lineLength)
      : tokens_(std::move(tokens)), line_(line), lineLength_(lineLength) {}

  std::optional<ScriptError> error;

  bool More() const { return next_ < tokens_.size(); }

  // The next token, or an error naming what was missing.
  const Token* Take(const char* what) {
    if (!More()) {
      // Points just past the end of the line: a line holding only "click" is reported at column 6.
      Fail(lineLength_ + 1, std::string("missing ") + what + " after " + Shown(tokens_.front().text));
      return nullptr;
    }
    return &tokens_[next_++];
  }

  std::optional<int> Number(const char* what, int64_t low, int64_t high) {
    const Token* t = Take(what);
    if (t == nullptr) return std::nullopt;
    auto value = ParseNumber(*t, low, high);
    if (!value) {
      Fail(t->column, std::string("expected ") + what + " (" + std::to_string(low) + " to " + std::to_string(high) +
                          "), found " + Shown(t->text));
    }
    return value;
  }

  std::optional<std::string> Text(const char* what) {
    const Token* t = Take(what);
    if (t == nullptr) return std::nullopt;
    if (!t->quoted) {
      Fail(t->column, std::string("expected ") + what + " in double quotes, found " + Shown(t->text));
      return std::nullopt;
    }
    return t->text;
  }

  void End() {
    if (!error && More()) {
      const Token& t = tokens_[next_];
      Fail(t.column, "unexpected " + Shown(t.text) + " after " + Shown(tokens_.front().text));
    }
  }

  void Fail(int column, std::string message) {
    // Keeps the first error; later ones are mostly its consequences.
    if (!error) error = ScriptError{{}, line_, column, std::move(message)};
  }

 private:
  std::vector<Token> tokens_;
  size_t next_ = 1;  // the verb is taken
  int line_;
  int lineLength_;
};

constexpr const char* kId = "a control id";
constexpr int64_t kIdHigh = 0xFFFF;

// Appends one action to the script, or none for a blank or comment line, which is no error. On an
// error the script is left as it was.
std::optional<ScriptError> ParseLine(std::string_view line, int lineNumber, DialogScript& script) {
  LineTokens lineTokens = Tokenize(line, lineNumber);
  if (lineTokens.error) return lineTokens.error;
  if (lineTokens.tokens.empty()) return std::nullopt;
  const Token verbToken = lineTokens.tokens.front();
  const VerbEntry* entry = nullptr;
  if (!verbToken.quoted) {
    for (const VerbEntry& v : kVerbs) {
      if (verbToken.text == v.name) entry = &v;
    }
  }
  if (entry == nullptr) {
    std::string names;
    for (const VerbEntry& v : kVerbs) names += (names.empty() ? "" : ", ") + std::string(v.name);
    return ScriptError{{}, lineNumber, verbToken.column, "unknown action " + Shown(verbToken.text) + " (one of: " + names + ")"};
  }

  LineParser p(std::move(lineTokens.tokens), lineNumber, static_cast<int>(line.size()));
  ScriptAction action;
  action.verb = entry->verb;
  action.line = lineNumber;
  switch (entry->verb) {
    case ScriptVerb::kType:
    case ScriptVerb::kAppend:
    case ScriptVerb::kExpectText:
      // The 0 is only a placeholder: when the number is bad, `error` is set and the action is
      // dropped below.
      action.id = p.Number(kId, 0, kIdHigh).value_or(0);
      if (!p.error) action.text = p.Text("a text").value_or("");
      action.hasText = true;
      break;
    case ScriptVerb::kClick:
    case ScriptVerb::kCheck:
      action.id = p.Number(kId, 0, kIdHigh).value_or(0);
      break;
    case ScriptVerb::kEnter:
    case ScriptVerb::kEscape:
    case ScriptVerb::kPaint:
      break;
    case ScriptVerb::kSlider:
      action.id = p.Number(kId, 0, kIdHigh).value_or(0);
      if (!p.error) {
        action.number =
            p.Number("a position", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(0);
      }
      break;
    case ScriptVerb::kSpin: {
      action.id = p.Number(kId, 0, kIdHigh).value_or(0);
      if (p.error) break;
      const Token* direction = p.Take("up or down");
      if (direction == nullptr) break;
      const bool up = !direction->quoted && direction->text == "up";
      if (!up && (direction->quoted || direction->text != "down")) {
        p.Fail(direction->column, "expected up or down, found " + Shown(direction->text));
        break;
      }
      int presses = 1;
      // The count is optional and starts at 1, so the sign alone can carry the direction: "spin 12
      // down 3" stores -3 and "spin 12 up" stores 1.
      if (p.More()) presses = p.Number("a number of presses", 1, kSpinRepeatLimit).value_or(1);
      action.number = up ? presses : -presses;
      break;
    }
    case ScriptVerb::kPick: {
      action.id = p.Number(kId, 0, kIdHigh).value_or(0);
      if (p.error) break;
      if (!p.More()) {
        // Called with no token left, just to record the "missing" error.
        p.Take("an entry index or text");
        break;
      }
      const Token* entryToken = p.Take("an entry index or text");
      // `hasText` separates the two forms: a quoted "3" is kept as an entry's text, a bare 3 as an
      // index.
      if (entryToken->quoted) {
        action.hasText = true;
        action.text = entryToken->text;
      } else if (auto index = ParseNumber(*entryToken, 0, std::numeric_limits<int>::max())) {
        action.number = *index;
      } else {
        p.Fail(entryToken->column, "expected an entry index (0 or more) or a text in double quotes, found " +
                                       Shown(entryToken->text));
      }
      break;
    }
    case ScriptVerb::kExpectMessage:
      action.text = p.Text("a text").value_or("");
      action.hasText = true;
      break;
    case ScriptVerb::kAnswer: {
      const Token* button = p.Take("yes, no, ok or cancel");
      if (button == nullptr) break;
      for (const AnswerEntry& a : kAnswers) {
        if (!button->quoted && button->text == a.name) action.number = a.button;
      }
      if (action.number == 0) {
        p.Fail(button->column, "expected yes, no, ok or cancel, found " + Shown(button->text));
      } else {
        action.text = button->text;
      }
      break;
    }
  }
  // Refuses leftover tokens, such as the 5 in "enter 5"; it adds nothing when an earlier error is
  // set.
  p.End();
  if (p.error) return p.error;
  script.actions.push_back(std::move(action));
  return std::nullopt;
}

}  // namespace

const char* ScriptVerbName(ScriptVerb verb) {
  for (const VerbEntry& v : kVerbs) {
    if (v.verb == verb) return v.name;
  }
  return "?";
}

// A line or column of 0 means there is none to show, as for a file that cannot be opened; an empty
// file name is left out too.
std::string Describe(const ScriptError& error) {
  std::string out = error.file.empty() ? "" : error.file + ": ";
  if (error.line > 0) {
    out += "line " + std::to_string(error.line);
    if (error.column > 0) out += ", column " + std::to_string(error.column);
    out += ": ";
  }
  return out + error.message;
}

ParsedDialogScript ParseDialogScript(std::string_view text) {
  ParsedDialogScript result;
  if (text.size() > kDialogScriptLimit) {
    result.error = ScriptError{{}, 0, 0, "the script is larger than " + std::to_string(kDialogScriptLimit) + " bytes"};
    return result;
  }
  int lineNumber = 0;
  size_t start = 0;
  // With <=, an empty text or one ending in a newline yields a last empty line, which adds no
  // action. The search ends once `start` is one past the size.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Drops the carriage return of a CR LF line ending, so it counts neither as a character nor in
    // the columns.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    if (auto error = ParseLine(line, lineNumber, result.script)) {
      result.error = std::move(error);
      result.script.actions.clear();
      return result;
    }
    start = end + 1;
  }
  return result;
}

ParsedDialogScript LoadDialogScriptFile(const std::string& path) {
  ParsedDialogScript result;
  // Binary mode keeps the bytes as stored, so the size limit counts the file's real bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = ScriptError{path, 0, 0, "cannot be opened"};
    return result;
  }
  // One byte more than allowed tells a file that is too large.
  std::string text(kDialogScriptLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the stream's fail and end-of-file bits, which is the
  // normal case here; only `bad` means a read error.
  if (in.bad()) {
    result.error = ScriptError{path, 0, 0, "cannot be read"};
    return result;
  }
  // Cuts off the unused zero bytes, which the tokenizer would otherwise report as control
  // characters.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kDialogScriptLimit) {
    result.error =
        ScriptError{path, 0, 0, "larger than " + std::to_string(kDialogScriptLimit) + " bytes, not read"};
    return result;
  }
  result = ParseDialogScript(text);
  // The parser knows no path and leaves the name empty, so it is filled in here.
  if (result.error) result.error->file = path;
  return result;
}

}  // namespace q455
