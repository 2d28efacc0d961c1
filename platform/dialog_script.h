// Dialog scripts: what a person does in a dialog, one action per line, for
// the headless dialog host. `#` starts a comment (outside a text), blank
// lines are ignored, ids and numbers are decimal, texts are double-quoted
// with \" \\ and \n as escapes. The actions:
//
//   type ID "text"        replace an edit's text (one EN_CHANGE, as a paste)
//   append ID "text"      add to the end of an edit's text
//   click ID              click a button (a radio button or check box too)
//   check ID              click a radio button or check box
//   enter / escape        press Enter / Escape
//   slider ID N           drag a slider to N (clamped into its range)
//   spin ID up|down [N]   press a spin arrow N times (1 when left out)
//   pick ID N | "text"    choose a combo box entry by index or by text
//   paint                 the dialog is painted
//   expect-text ID "text"  the control's text must be this
//   expect-message "text"  a message box with this text was shown since the
//                          one the previous expect-message matched
//   answer yes|no|ok|cancel  the button chosen in the message box that the
//                          action before it shows (the line follows that
//                          action); a box left unanswered gets its default
//                          button
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q455 {

// Larger scripts are refused.
inline constexpr size_t kDialogScriptLimit = 1 << 20;
// At most this many presses in one spin action.
inline constexpr int kSpinRepeatLimit = 1000;

enum class ScriptVerb {
  kType,
  kAppend,
  kClick,
  kCheck,
  kEnter,
  kEscape,
  kSlider,
  kSpin,
  kPick,
  kPaint,
  kExpectText,
  kExpectMessage,
  kAnswer,
};

struct ScriptAction {
  ScriptVerb verb = ScriptVerb::kEnter;
  int line = 0;  // from 1
  int id = 0;
  // slider: the position; spin: the presses (negative for down); pick: the
  // index, unless hasText.
  int number = 0;
  bool hasText = false;
  std::string text;
};

struct DialogScript {
  std::vector<ScriptAction> actions;
};

struct ScriptError {
  std::string file;  // the script file, when it came from one
  int line = 0;    // 0 when the whole script is meant
  int column = 0;  // from 1; 0 when the whole line is meant
  std::string message;
};

// "[file: ]line 3, column 7: <message>"; without the line for the whole
// script.
std::string Describe(const ScriptError& error);

struct ParsedDialogScript {
  DialogScript script;
  std::optional<ScriptError> error;  // set: the script is unusable
};

// Parses a whole script; the first error stops it.
ParsedDialogScript ParseDialogScript(std::string_view text);

// Reads and parses a script file; a file that cannot be read or is larger
// than kDialogScriptLimit is an error naming the file.
ParsedDialogScript LoadDialogScriptFile(const std::string& path);

// The action's name as a script writes it.
const char* ScriptVerbName(ScriptVerb verb);

}  // namespace q455
