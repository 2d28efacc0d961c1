// The headless dialog host against a small dialog: the notifications each
// scripted action sends, in order, the state it leaves, the message boxes,
// failed runs and the bounded end of a dialog that will not close.
#include "platform/headless_dialog_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_script.h"

namespace q455 {
namespace {

using namespace dialog;

// Two edits with attached spins (0..30, and 0..15 wrapping), a slider, a
// radio group, a combo box, Apply, OK (default) and Cancel.
DialogDescription SampleDialog() {
  DialogDescription description;
  // The id turns up in the host's error lines as "dialog 100", which several tests compare in
  // full.
  description.resourceId = 100;
  description.caption = "Sample";
  description.cx = 220;
  description.cy = 140;
  // Order matters here. Tests reach controls by index: 1 is the edit 1089, 2 its spin, 4 the
  // wrapping spin and 9 Apply. The edit 1089 is also the first tab stop, and the radio group runs
  // from the group style on 1201 up to the next one on the combo box. Add new controls at the end,
  // or adjust those tests.
  description.controls = {
      {ControlKind::kStatic, kNoId, "Left:", 0, 5, 5, 40, 10},
      {ControlKind::kEdit, 1089, "", kEsNumber, 50, 5, 40, 12},
      {ControlKind::kSpin, 1093, "", 0, 90, 5, 10, 12, 1089},
      {ControlKind::kEdit, 1090, "", 0, 50, 20, 40, 12},
      {ControlKind::kSpin, 1094, "", kUdsWrap, 90, 20, 10, 12, 1090},
      {ControlKind::kSlider, 1200, "", 0, 5, 40, 100, 15},
      {ControlKind::kRadioButton, 1201, "Colour", kWsGroup, 5, 60, 50, 10},
      {ControlKind::kRadioButton, 1202, "Grey", 0, 60, 60, 50, 10},
      {ControlKind::kComboBox, 1300, "", kWsGroup, 5, 75, 80, 60},
      {ControlKind::kPushButton, 1098, "Apply", 0, 5, 120, 50, 14},
      {ControlKind::kDefPushButton, kIdOk, "OK", 0, 60, 120, 50, 14},
      {ControlKind::kPushButton, kIdCancel, "Cancel", 0, 115, 120, 50, 14},
  };
  return description;
}

// The selection code gets its name only for the combo box, because a notification code has meaning
// only together with the kind of control. An unknown code is printed as a number, so an unexpected
// notification still shows in a failed comparison.
std::string CodeName(int id, int code) {
  if (id == 1300 && code == kCbnSelChange) return "CBN_SELCHANGE";
  if (code == kEnChange) return "EN_CHANGE";
  if (code == kBnClicked) return "BN_CLICKED";
  return std::to_string(code);
}

// Records every call once the dialog is up (after the first paint).
class SampleController : public DialogController {
 public:
  // Calls in the order they arrive. The first paint moves what came before it to initEvents, so
  // the expected lists need not repeat the setup.
  std::vector<std::string> events;
  std::vector<std::string> initEvents;
  // Makes OnOk and OnCancel record their call but leave the dialog open, which forces the host to
  // end it.
  bool refuseClose = false;
  // Makes OnInitDialog choose the combo box for the focus and return false.
  bool setFocusItself = false;

  // Ranges are set before positions because a position is clamped into the range in force. Each
  // SpinSetPos also writes the attached edit, so OnCommand is already called from in here. These
  // values are the ones kStart spells out.
  bool OnInitDialog(DialogWindow &w) override {
    Record("init");
    w.SpinSetRange(1093, 0, 30);
    w.SpinSetPos(1093, 5);
    w.SpinSetRange(1094, 0, 15);
    w.SpinSetPos(1094, 0);
    w.SliderSetRange(1200, 0, 50);
    w.SliderSetPos(1200, 10);
    for (const char *item : {"Plain", "Photo", "Draft"}) w.ComboAddString(1300, item);
    w.ComboSetCurSel(1300, 0);
    w.CheckRadioButton(1201, 1202, 1201);
    if (setFocusItself) w.SetFocus(1300);
    // True leaves the focus to the host, which gives it to the first tab stop; false keeps the
    // focus set above.
    return !setFocusItself;
  }
  // Recording comes before the handling, so an outer notification is listed ahead of those its own
  // calls cause. With "31" in 1089 the box is shown and SetDlgItemInt writes 30, which enters this
  // method again; 30 is not above 30, so the nesting ends there.
  void OnCommand(DialogWindow &w, int id, int code) override {
    Record("command " + std::to_string(id) + " " + CodeName(id, code));
    if (id == 1089 && code == kEnChange) {
      bool ok = false;
      const uint32_t value = w.GetDlgItemInt(1089, &ok, false);
      // An empty or unreadable text leaves ok false and passes without a box here; OnOk is where
      // it is reported.
      if (ok && value > 30) {
        w.MessageBoxA("Enter a value from 0 to 30.", "Sample", 0x30);
        w.SetDlgItemInt(1089, 30, false);
      }
    } else if (id == 1098) {
      w.MessageBoxA("Applied", "Sample", 0x40);
    } else if (id == 1202) {
      // Choosing 1202 disables Apply, which gives the failure test a disabled control to click.
      w.EnableWindow(1098, false);
    }
  }
  // Position is the value before the step. Returning true refuses the step, so spin 1094 cannot
  // leave 3, and neither its position nor its edit changes.
  bool OnSpinDelta(DialogWindow &, int spinId, int position, int delta) override {
    Record("spin " + std::to_string(spinId) + " at " + std::to_string(position) + " by " + std::to_string(delta));
    return spinId == 1094 && position == 3;
  }
  // The code stays a number. One slider action in a script gives two calls, code 4 and then code
  // 8.
  void OnScroll(DialogWindow &, int sliderId, int scrollCode) override {
    Record("scroll " + std::to_string(sliderId) + " " + std::to_string(scrollCode));
  }
  void OnOk(DialogWindow &w) override {
    Record("ok");
    bool ok = false;
    w.GetDlgItemInt(1089, &ok, false);
    // Text that is not a number keeps the dialog open after the message, so one run can see OK
    // more than once.
    if (!ok) {
      w.MessageBoxA("Not a number", "Sample", 0x10);
      return;
    }
    if (!refuseClose) w.EndDialog(kIdOk);
  }
  void OnCancel(DialogWindow &w) override {
    Record("cancel");
    if (!refuseClose) w.EndDialog(kIdCancel);
  }
  // The first paint marks the end of setup: the calls so far are kept in initEvents and the list
  // starts anew. That paint is not recorded itself; only later ones are.
  void OnPaint(DialogWindow &) override {
    if (!up_) {
      up_ = true;
      initEvents = events;
      events.clear();
      return;
    }
    Record("paint");
  }

 private:
  void Record(std::string event) { events.push_back(std::move(event)); }
  bool up_ = false;
};

// The state a dialog ended in, on one line.
std::string State(const HeadlessDialogRun &run) {
  auto text = [&](int id) { return run.Control(id)->text; };
  const HeadlessControl &combo = *run.Control(1300);
  return "1089=" + text(1089) + " 1090=" + text(1090) + " slider=" + std::to_string(run.Control(1200)->position) +
         " radio=" +
         (run.Control(1201)->checked   ? "1201"
          : run.Control(1202)->checked ? "1202"
                                       : "none") +
         " combo=" + std::to_string(combo.selection) + " focus=" + std::to_string(run.focusId);
}

// Reduces the messages to their texts, for tests where caption and type do not matter.
std::vector<std::string> Texts(const std::vector<HeadlessMessage> &messages) {
  std::vector<std::string> out;
  for (const HeadlessMessage &m : messages) out.push_back(m.text);
  return out;
}

// Member order matters: the host writes to the errors stream, so it is declared last and destroyed
// first.
struct ScriptRun {
  int result = 0;
  SampleController controller;
  std::ostringstream errors;
  std::unique_ptr<HeadlessDialogHost> host;
};

// Fills a parameter instead of returning the run, because a fatal googletest assertion needs a
// function returning void. If the script does not parse, the host stays null.
void RunScript(ScriptRun &run, const char *script) {
  ParsedDialogScript parsed = ParseDialogScript(script);
  ASSERT_FALSE(parsed.error) << Describe(*parsed.error);
  run.host = std::make_unique<HeadlessDialogHost>(std::move(parsed.script), run.errors);
  run.result = run.host->DoModal(SampleDialog(), run.controller);
}

// What OnInitDialog leaves behind when the script changes nothing; the focus is appended by each
// case.
constexpr const char *kStart = "1089=5 1090=0 slider=10 radio=1201 combo=0";

TEST(HeadlessDialogHostTest, ScriptedActionsSendWhatARealDialogSends) {
  struct Case {
    const char *name;
    const char *script;
    int result;
    // Controller calls after the first paint, in order.
    std::vector<std::string> events;
    std::string state;
    std::vector<std::string> messages;
  };
  const std::string start = kStart;
  // Unless a script closes the dialog itself, the host presses OK at the end, hence the final "ok"
  // in many lists. If that does not close it, Escape follows. Two presses up from 5 ask at 5 and
  // at 6 and leave 7. At the top of a range without wrap the controller is still asked, but the
  // edit is not written. Spin 1094 goes from 0 down to 15 and back up to 0. The slider turns 99
  // into 50 and -4 into 0.
  const Case cases[] = {
      {"no script presses OK", "", kIdOk, {"ok"}, start + " focus=1089", {}},
      {"typing sends one EN_CHANGE, Enter is OK",
       "type 1089 \"12\"\nenter",
       kIdOk,
       {"command 1089 EN_CHANGE", "ok"},
       "1089=12 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"a number-only edit drops other keys",
       "type 1089 \"1a2\"",
       kIdOk,
       {"command 1089 EN_CHANGE", "ok"},
       "1089=12 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"the controller's own SetDlgItemInt sends EN_CHANGE inside the first",
       "type 1089 \"31\"\nexpect-message \"Enter a value from 0 to "
       "30.\"\nexpect-text 1089 \"30\"",
       kIdOk,
       {"command 1089 EN_CHANGE", "command 1089 EN_CHANGE", "ok"},
       "1089=30 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {"Enter a value from 0 to 30."}},
      {"append adds at the end",
       "type 1089 \"1\"\nappend 1089 \"2\"",
       kIdOk,
       {"command 1089 EN_CHANGE", "command 1089 EN_CHANGE", "ok"},
       "1089=12 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"spin up asks, moves and writes the buddy each press",
       "spin 1093 up 2",
       kIdOk,
       {"spin 1093 at 5 by 1", "command 1089 EN_CHANGE", "spin 1093 at 6 by 1", "command 1089 EN_CHANGE", "ok"},
       "1089=7 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"spin reads its position from the typed buddy",
       "type 1089 \"20\"\nspin 1093 down",
       kIdOk,
       {"command 1089 EN_CHANGE", "spin 1093 at 20 by -1", "command 1089 EN_CHANGE", "ok"},
       "1089=19 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"spin stops at the top without wrap",
       "type 1089 \"30\"\nspin 1093 up",
       kIdOk,
       {"command 1089 EN_CHANGE", "spin 1093 at 30 by 1", "ok"},
       "1089=30 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"spin stops at the bottom without wrap",
       "type 1089 \"0\"\nspin 1093 down 2",
       kIdOk,
       {"command 1089 EN_CHANGE", "spin 1093 at 0 by -1", "spin 1093 at 0 by -1", "ok"},
       "1089=0 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"spin wraps with the wrap style",
       "spin 1094 down\nspin 1094 up",
       kIdOk,
       {"spin 1094 at 0 by -1", "command 1090 EN_CHANGE", "spin 1094 at 15 by 1", "command 1090 EN_CHANGE", "ok"},
       "1089=5 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {}},
      {"a refused spin step leaves position and buddy",
       "type 1090 \"3\"\nspin 1094 up\nexpect-text 1090 \"3\"",
       kIdOk,
       {"command 1090 EN_CHANGE", "spin 1094 at 3 by 1", "ok"},
       "1089=5 1090=3 slider=10 radio=1201 combo=0 focus=1090",
       {}},
      {"a slider is clamped into its range and scrolls",
       "slider 1200 99\nslider 1200 -4",
       kIdOk,
       {"scroll 1200 4", "scroll 1200 8", "scroll 1200 4", "scroll 1200 8", "ok"},
       "1089=5 1090=0 slider=0 radio=1201 combo=0 focus=1200",
       {}},
      {"a radio click checks it alone in its group",
       "check 1202",
       kIdOk,
       {"command 1202 BN_CLICKED", "ok"},
       "1089=5 1090=0 slider=10 radio=1202 combo=0 focus=1202",
       {}},
      {"picking by text and by index",
       "pick 1300 \"Draft\"\npick 1300 1",
       kIdOk,
       {"command 1300 CBN_SELCHANGE", "command 1300 CBN_SELCHANGE", "ok"},
       "1089=5 1090=0 slider=10 radio=1201 combo=1 focus=1300",
       {}},
      {"Escape is Cancel", "escape", kIdCancel, {"cancel"}, start + " focus=1089", {}},
      {"the Cancel button is Cancel", "click 2", kIdCancel, {"cancel"}, start + " focus=2", {}},
      {"Enter presses the focused push button",
       "click 1098\nenter\nescape",
       kIdCancel,
       {"command 1098 BN_CLICKED", "command 1098 BN_CLICKED", "cancel"},
       start + " focus=1098",
       {"Applied", "Applied"}},
      {"a paint", "paint", kIdOk, {"paint", "ok"}, start + " focus=1089", {}},
      {"OK that keeps the dialog open is pressed again by the script",
       "type 1089 \"\"\nenter\ntype 1089 \"4\"\nenter",
       kIdOk,
       {"command 1089 EN_CHANGE", "ok", "command 1089 EN_CHANGE", "ok"},
       "1089=4 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {"Not a number"}},
      {"after the script, OK that does not close is followed by Escape",
       "type 1089 \"\"",
       kIdCancel,
       {"command 1089 EN_CHANGE", "ok", "cancel"},
       "1089= 1090=0 slider=10 radio=1201 combo=0 focus=1089",
       {"Not a number"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller, host and stream for each case, so nothing carries over.
    ScriptRun run;
    RunScript(run, c.script);
    EXPECT_EQ(run.result, c.result);
    EXPECT_FALSE(run.host->failed()) << run.errors.str();
    EXPECT_EQ(run.controller.events, c.events);
    // Fatal, since the next checks index the first run.
    ASSERT_EQ(run.host->runs().size(), 1u);
    // These dialogs must close through their own controller and not be cut off by the host.
    EXPECT_FALSE(run.host->runs()[0].forcedClosed);
    EXPECT_EQ(State(run.host->runs()[0]), c.state);
    EXPECT_EQ(Texts(run.host->messages()), c.messages);
    // Guards against a dialog that closes before its script is used up, which would leave later
    // lines untested.
    EXPECT_EQ(run.host->unusedActions(), 0u);
  }
}

TEST(HeadlessDialogHostTest, AFailedActionStopsTheScriptAndCancelsWithOneLine) {
  struct Case {
    const char *script;
    std::vector<std::string> events;
    const char *errorLine;
  };
  const Case cases[] = {
      {"expect-text 1089 \"9\"\ntype 1089 \"1\"",
       {"cancel"},
       "script line 1 (expect-text): control 1089: expected \"9\", found "
       "\"5\"\n"},
      {"click 4242", {"cancel"}, "script line 1 (click): dialog 100 has no control 4242\n"},
      {"check 1202\nclick 1098",
       {"command 1202 BN_CLICKED", "cancel"},
       "script line 2 (click): control 1098 is disabled\n"},
      {"type 1093 \"1\"",
       {"cancel"},
       "script line 1 (type): control 1093 is a msctls_updown32 control, not "
       "an edit\n"},
      {"check 1098",
       {"cancel"},
       "script line 1 (check): control 1098 is a Button control, not a radio "
       "button or check box\n"},
      {"click 1098\nexpect-message \"Applied\"\nexpect-message \"Applied\"",
       {"command 1098 BN_CLICKED", "cancel"},
       "script line 3 (expect-message): no message box \"Applied\" was shown "
       "after the one expected before\n"},
      {"expect-message \"Applied\"",
       {"cancel"},
       "script line 1 (expect-message): no message box \"Applied\" was "
       "shown\n"},
      {"pick 1300 \"Nope\"", {"cancel"}, "script line 1 (pick): control 1300 has no entry \"Nope\"\n"},
      {"pick 1300 3", {"cancel"}, "script line 1 (pick): control 1300 has 3 entries, none at index 3\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ScriptRun run;
    RunScript(run, c.script);
    EXPECT_TRUE(run.host->failed());
    EXPECT_EQ(run.result, kIdCancel);
    EXPECT_EQ(run.controller.events, c.events);
    // The failure line is the last thing written (message boxes come before).
    const std::string errors = run.errors.str();
    // The next line subtracts these sizes. They are unsigned, so shorter output would wrap round
    // to a huge start position and make substr throw.
    ASSERT_GE(errors.size(), std::string(c.errorLine).size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - std::string(c.errorLine).size()), c.errorLine);
  }
}

TEST(HeadlessDialogHostTest, InitSetsUpBeforeThePaintAndFocusesTheFirstTabStop) {
  ScriptRun run;
  RunScript(run, "");
  // Setting ranges sends nothing. The two edit notifications come from the two SpinSetPos calls,
  // in the order OnInitDialog makes them.
  EXPECT_EQ(run.controller.initEvents,
            (std::vector<std::string>{"init", "command 1089 EN_CHANGE", "command 1090 EN_CHANGE"}))
      << "an attached spin's SetPos writes its buddy, which sends EN_CHANGE";
  EXPECT_EQ(run.host->runs()[0].focusId, 1089);

  ScriptRun own;
  // Must be set before the run, because OnInitDialog reads it while the dialog is being opened.
  own.controller.setFocusItself = true;
  RunScript(own, "escape");
  EXPECT_EQ(own.host->runs()[0].focusId, 1300) << "OnInitDialog answering false keeps its own focus";
}

TEST(HeadlessDialogHostTest, ADialogThatWillNotCloseIsEndedWithCancelAndSaysSo) {
  struct Case {
    const char *script;
    std::vector<std::string> events;
  };
  // A failed run skips OK: it may save what the script left half done.
  const Case cases[] = {
      {"", {"ok", "cancel"}}, {"enter\nescape", {"ok", "cancel", "ok", "cancel"}}, {"click 9", {"cancel"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ScriptRun run;
    run.controller.refuseClose = true;
    RunScript(run, c.script);
    EXPECT_EQ(run.result, kIdCancel);
    EXPECT_EQ(run.controller.events, c.events);
    EXPECT_TRUE(run.host->runs()[0].forcedClosed);
    // Searched for and not compared whole, because the failed case also writes its script error to
    // the same stream.
    EXPECT_NE(run.errors.str().find("dialog 100 \"Sample\": still open after "
                                    "OK and Escape; ended with IDCANCEL\n"),
              std::string::npos)
        << run.errors.str();
  }
}

TEST(HeadlessDialogHostTest, MessageBoxesAreRecordedWrittenAndAnsweredOk) {
  ScriptRun run;
  RunScript(run, "click 1098");
  // Called on the host itself after the dialog has ended, to show that a box outside any dialog is
  // handled the same way.
  EXPECT_EQ(run.host->MessageBoxA("Two\nlines", "Outside", 0x10), message_box::kIdOk);
  // The record keeps the real line break, while the written line below shows it as a backslash and
  // an n, so that each box takes one line.
  EXPECT_EQ(run.host->messages(),
            (std::vector<HeadlessMessage>{{"Applied", "Sample", 0x40}, {"Two\nlines", "Outside", 0x10}}));
  EXPECT_EQ(run.errors.str(),
            "message box \"Sample\" (type 0x00000040): Applied\n"
            "message box \"Outside\" (type 0x00000010): Two\\nlines\n");
}

// Closes on OK only after a yes to its question.
class Asker : public DialogController {
 public:
  explicit Asker(uint32_t type) : type_(type) {}
  void OnOk(DialogWindow &w) override {
    // The answer is stored before it is acted on, so a refused close is also seen in the list.
    answers.push_back(w.MessageBoxA("Close?", "Sample", type_));
    if (answers.back() == message_box::kIdYes) w.EndDialog(kIdOk);
  }
  std::vector<int> answers;

 private:
  // Handed to every box unchanged; it selects the buttons and which of them is the default.
  uint32_t type_;
};

TEST(HeadlessDialogHostTest, TheScriptAnswersABoxElseItsDefaultButtonDoes) {
  namespace mb = message_box;
  struct Case {
    const char *script;
    uint32_t type;
    int result;
    std::vector<int> answers;
    // Null means that the run must succeed.
    const char *failure;  // the error line, when the run fails
  };
  // An answer line follows the action that opens the box. In the cancel case the script answers
  // the first box, then the host's own OK opens another, which takes its third button, again
  // cancel. An answer the box has no button for fails the script: the box falls back to its
  // default, no, and since a failed run skips OK there is only that one answer. An answer with no
  // box open fails before any question is asked.
  const Case cases[] = {
      {"enter\nanswer no\nenter\nanswer yes\n", mb::kYesNo, kIdOk, {mb::kIdNo, mb::kIdYes}, nullptr},
      // Unanswered: the default button, here no, then the host's own OK
      // gets no again and Escape ends the dialog.
      {"enter\n", mb::kYesNo | mb::kDefaultButton2, kIdCancel, {mb::kIdNo, mb::kIdNo}, nullptr},
      {"", mb::kYesNoCancel, kIdOk, {mb::kIdYes}, nullptr},
      {"enter\nanswer cancel\n", mb::kYesNoCancel | mb::kDefaultButton3, kIdCancel, {mb::kIdCancel, mb::kIdCancel}, nullptr},
      // A default past the box's buttons is its first.
      {"", mb::kYesNo | mb::kDefaultButton3, kIdOk, {mb::kIdYes}, nullptr},
      {"enter\nanswer ok\n", mb::kYesNo | mb::kDefaultButton2, kIdCancel, {mb::kIdNo},
       "script line 2 (answer): the message box \"Close?\" has no button ok"},
      {"answer yes\n", mb::kYesNo, kIdCancel, {}, "script line 1 (answer): no message box is waiting for an answer"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ParsedDialogScript parsed = ParseDialogScript(c.script);
    ASSERT_FALSE(parsed.error) << Describe(*parsed.error);
    std::ostringstream errors;
    // Built directly and not through RunScript, whose ScriptRun holds a SampleController and not
    // an Asker.
    HeadlessDialogHost host(std::move(parsed.script), errors);
    Asker asker(c.type);
    EXPECT_EQ(host.DoModal(SampleDialog(), asker), c.result);
    EXPECT_EQ(asker.answers, c.answers);
    // Checks both directions: a case without an expected failure must not fail either.
    EXPECT_EQ(host.failed(), c.failure != nullptr);
    if (c.failure != nullptr) {
      EXPECT_NE(errors.str().find(c.failure), std::string::npos) << errors.str();
    }
    // When a box was shown, the output must also say how it was answered.
    if (!c.answers.empty()) {
      EXPECT_NE(errors.str().find("  answered "), std::string::npos) << errors.str();
    }
  }
}

// Opens a second dialog from a button; the rest of the script goes to it.
class Opener : public SampleController {
 public:
  // Needs the same host that runs the outer dialog, because the script and its current position
  // belong to that host.
  explicit Opener(DialogHost &host) : host_(host) {}
  int innerResult = 0;
  SampleController inner;
  // Apply is handled before the base class sees it, so neither the click nor the "Applied" box
  // appears in the outer events.
  void OnCommand(DialogWindow &w, int id, int code) override {
    if (id == 1098) {
      // Returns only when the inner dialog has closed. Until then the inner dialog takes the
      // script's lines, and the outer one goes on with what is left.
      innerResult = host_.DoModal(SampleDialog(), inner);
      return;
    }
    SampleController::OnCommand(w, id, code);
  }

 private:
  DialogHost &host_;
};

TEST(HeadlessDialogHostTest, ADialogOpenedFromADialogTakesTheFollowingLines) {
  std::ostringstream errors;
  // The click opens the inner dialog, which takes "7" and the escape. The outer dialog then takes
  // "8" and the enter.
  ParsedDialogScript parsed = ParseDialogScript("click 1098\ntype 1089 \"7\"\nescape\ntype 1089 \"8\"\nenter");
  HeadlessDialogHost host(std::move(parsed.script), errors);
  Opener outer(host);
  EXPECT_EQ(host.DoModal(SampleDialog(), outer), kIdOk);
  EXPECT_EQ(outer.innerResult, kIdCancel);
  EXPECT_EQ(outer.inner.events, (std::vector<std::string>{"command 1089 EN_CHANGE", "cancel"}));
  EXPECT_EQ(outer.events, (std::vector<std::string>{"command 1089 EN_CHANGE", "ok"}));
  ASSERT_EQ(host.runs().size(), 2u);
  // Runs are listed in the order the dialogs end, so the inner one comes first although it was
  // opened last.
  EXPECT_EQ(host.runs()[0].Control(1089)->text, "7");
  EXPECT_EQ(host.runs()[1].Control(1089)->text, "8");
}

// Opens itself from every OnInitDialog.
class Recursive : public DialogController {
 public:
  explicit Recursive(DialogHost &host) : host_(host) {}
  std::vector<int> results;
  bool OnInitDialog(DialogWindow &) override {
    // The result is stored after the nested call returns, so the deepest call stores first. The
    // same controller serves every level.
    results.push_back(host_.DoModal(SampleDialog(), *this));
    return true;
  }

 private:
  DialogHost &host_;
};

// Rewrites its edit from the edit's own EN_CHANGE, for ever.
class Echo : public DialogController {
 public:
  int changes = 0;
  void OnCommand(DialogWindow &w, int id, int code) override {
    if (id == 1090 && code == kEnChange) {
      ++changes;
      // Setting the text sends EN_CHANGE again before this call returns, so only the host's limit
      // on nested notifications ends the chain.
      w.SetDlgItemText(1090, w.GetDlgItemText(1090) + "x");
    }
  }
};

TEST(HeadlessDialogHostTest, RunawayNestingIsCut) {
  std::ostringstream errors;
  HeadlessDialogHost host(DialogScript{}, errors);
  Recursive recursive(host);
  EXPECT_EQ(host.DoModal(SampleDialog(), recursive), kIdOk);
  // A refused dialog leaves no run: eight are shown, and the ninth call returns -1 at once. That
  // -1 is the first result stored, after which the open dialogs end one by one.
  EXPECT_EQ(host.runs().size(), static_cast<size_t>(kDialogNestingLimit));
  EXPECT_EQ(recursive.results.front(), -1) << "the innermost one";
  EXPECT_NE(errors.str().find("dialog 100 cannot be shown: 8 dialogs are open already"), std::string::npos);

  ParsedDialogScript parsed = ParseDialogScript("type 1090 \"a\"");
  HeadlessDialogHost echoHost(std::move(parsed.script), errors);
  Echo echo;
  EXPECT_EQ(echoHost.DoModal(SampleDialog(), echo), kIdOk);
  // One typed letter starts the chain. The controller sees 32 changes, and the notification caused
  // by the last of them is dropped, after which the dialog still closes normally with OK.
  EXPECT_EQ(echo.changes, kNotificationDepthLimit);
  // Both hosts write to the same stream, so each message is searched for and not compared whole.
  EXPECT_NE(errors.str().find("notifications nested deeper than 32; one dropped"), std::string::npos);
}

TEST(HeadlessDialogHostTest, ADescriptionThatCannotBeATemplateIsNotShown) {
  struct Case {
    const char *name;
    void (*change)(DialogDescription &);
    const char *error;
  };
  // The numbers in the messages are positions in the control list counted from 0, the same as the
  // indexes used here: 2 is the first spin, whose buddy is pointed at the slider 1200, and 9 is
  // Apply.
  const Case cases[] = {
      {"buddy is no edit", [](DialogDescription &s) { s.controls[2].buddyId = 1200; },
       "control 2 (id 1093): buddy 1200 is not an edit of the dialog"},
      {"id beyond 16 bits", [](DialogDescription &s) { s.controls[9].id = 70000; },
       "control 9 (id 70000): id out of range"},
      {"position beyond 16 bits", [](DialogDescription &s) { s.controls[1].x = 40000; },
       "control 1 (id 1089): position out of range"},
      {"negative size", [](DialogDescription &s) { s.cx = -1; }, "dialog size out of range"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DialogDescription description = SampleDialog();
    c.change(description);
    std::ostringstream errors;
    HeadlessDialogHost host(DialogScript{}, errors);
    SampleController controller;
    EXPECT_EQ(host.DoModal(description, controller), -1);
    // The refusal comes before the controller is involved, so not even OnInitDialog is called.
    EXPECT_TRUE(controller.events.empty());
    EXPECT_EQ(errors.str(), std::string("dialog 100 cannot be shown: ") + c.error + "\n");
  }
}

// Calls the dialog's code makes, checked from inside OnInitDialog.
class Probe : public DialogController {
 public:
  // Must be set before the dialog opens, because OnInitDialog calls it without testing for an
  // empty function.
  std::function<void(DialogWindow &)> check;
  bool OnInitDialog(DialogWindow &w) override {
    check(w);
    return true;
  }
};

// A DialogWindow is available only while a dialog runs, so the check is made from OnInitDialog.
// Probe sets nothing up, so the check finds the controls in their initial state. With an empty
// script the host closes the dialog by itself, and the errors are copied out after that.
void WithWindow(const std::function<void(DialogWindow &)> &check, std::string *errorsOut = nullptr) {
  std::ostringstream errors;
  HeadlessDialogHost host(DialogScript{}, errors);
  Probe probe;
  probe.check = check;
  host.DoModal(SampleDialog(), probe);
  if (errorsOut != nullptr) *errorsOut = errors.str();
}

TEST(HeadlessDialogWindowTest, GetDlgItemIntReadsAsWindowsDoes) {
  struct Case {
    const char *text;
    bool isSigned;
    uint32_t value;
    bool translated;
  };
  // Spaces around the number are skipped, but a space or letter inside it fails. Unsigned reading
  // ends at 4294967295 and refuses a minus sign. Signed reading runs from -2147483648, returned as
  // the bits 0x80000000, to 2147483647. A failed reading gives 0, so only the flag tells it from a
  // real zero.
  const Case cases[] = {
      {"42", false, 42, true},
      {"  42  ", false, 42, true},
      {"-7", true, static_cast<uint32_t>(-7), true},
      {"-7", false, 0, false},
      {"", false, 0, false},
      {"4 2", false, 0, false},
      {"12a", false, 0, false},
      {"4294967295", false, 4294967295u, true},
      {"4294967296", false, 0, false},
      {"2147483648", true, 0, false},
      {"-2147483648", true, 0x80000000u, true},
      {"-", true, 0, false},
  };
  WithWindow([&](DialogWindow &w) {
    for (const Case &c : cases) {
      w.SetDlgItemText(1090, c.text);
      // Starts as the opposite of the expected flag, so a call that forgets to write it fails.
      bool translated = !c.translated;
      EXPECT_EQ(w.GetDlgItemInt(1090, &translated, c.isSigned), c.value) << c.text;
      EXPECT_EQ(translated, c.translated) << c.text;
    }
    // The same 32 bits are written twice: signed they read -12, unsigned 4294967296 - 12 =
    // 4294967284.
    w.SetDlgItemInt(1090, static_cast<uint32_t>(-12), true);
    EXPECT_EQ(w.GetDlgItemText(1090), "-12");
    w.SetDlgItemInt(1090, static_cast<uint32_t>(-12), false);
    EXPECT_EQ(w.GetDlgItemText(1090), "4294967284");
  });
}

TEST(HeadlessDialogWindowTest, ControlsKeepTheirStateAsWindowsControlsDo) {
  WithWindow([](DialogWindow &w) {
    // Combo: the selection follows its entry through inserts and deletes.
    EXPECT_EQ(w.ComboAddString(1300, "B"), 0);
    // "B" moves to index 1. The next insert, at 5, is past the end of two entries and is refused
    // without changing the list.
    EXPECT_EQ(w.ComboInsertString(1300, 0, "A"), 0);
    EXPECT_EQ(w.ComboInsertString(1300, 5, "X"), kCbErr);
    EXPECT_EQ(w.ComboSetCurSel(1300, 1), 1);
    EXPECT_EQ(w.GetDlgItemText(1300), "B");
    // The list is now Z, A, B. The selection stays on "B", so its index goes from 1 to 2.
    EXPECT_EQ(w.ComboInsertString(1300, 0, "Z"), 0);
    EXPECT_EQ(w.ComboGetCurSel(1300), 2);
    // Deleting answers how many entries are left. Removing "Z" brings the selection back to 1, and
    // removing the selected "B" then leaves nothing selected.
    EXPECT_EQ(w.ComboDeleteString(1300, 0), 2);
    EXPECT_EQ(w.ComboGetCurSel(1300), 1);
    EXPECT_EQ(w.ComboDeleteString(1300, 1), 1);
    EXPECT_EQ(w.ComboGetCurSel(1300), kCbErr);
    EXPECT_EQ(w.ComboGetLBText(1300, 0), "A");
    EXPECT_EQ(w.ComboGetLBText(1300, 1), std::nullopt);
    EXPECT_EQ(w.ComboSetCurSel(1300, 0), 0);
    EXPECT_EQ(w.ComboSetCurSel(1300, 9), kCbErr);
    EXPECT_EQ(w.ComboGetCurSel(1300), kCbErr) << "a bad index clears the selection";
    w.ComboResetContent(1300);
    EXPECT_EQ(w.ComboGetCount(1300), 0);

    // Spin: Windows' own range until set; the position is clamped and read
    // back from the buddy, with an error when the buddy holds no position.
    int lo = 0, hi = 0;
    // The untouched range is upside down: lower bound 100, upper bound 0.
    w.SpinGetRange(1093, &lo, &hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 0);
    w.SpinSetRange(1093, 0, 30);
    // The answer is the position before the call, 0, while 99 is clamped to 30 and written to the
    // attached edit.
    EXPECT_EQ(w.SpinSetPos(1093, 99), 0);
    EXPECT_EQ(w.GetDlgItemText(1089), "30");
    bool error = true;
    EXPECT_EQ(w.SpinGetPos(1093, &error), 30);
    EXPECT_FALSE(error);
    // Writing the edit is enough to move the spin, since its position is read from there.
    w.SetDlgItemText(1089, "12");
    EXPECT_EQ(w.SpinGetPos(1093, &error), 12);
    // 31 lies outside 0 to 30, so the call answers 30 and raises the error flag.
    w.SetDlgItemText(1089, "31");
    EXPECT_EQ(w.SpinGetPos(1093, &error), 30);
    EXPECT_TRUE(error);

    // Slider: a new range pulls the position in; page size and tics kept.
    w.SliderSetPos(1200, 80);
    // 80 was accepted under the slider's initial range; the new one, 0 to 50, pulls it down to 50.
    w.SliderSetRange(1200, 0, 50);
    EXPECT_EQ(w.SliderGetPos(1200), 50);
    // Answers the page size it replaces, 20, which the new range did not alter.
    EXPECT_EQ(w.SliderSetPageSize(1200, 5), 20);
    EXPECT_EQ(w.SliderGetPageSize(1200), 5);

    // Buttons, enabling, showing, focus, caption.
    w.CheckDlgButton(1202, kBstChecked);
    EXPECT_EQ(w.IsDlgButtonChecked(1202), kBstChecked);
    // Checks the third id and clears the others between the first two, so 1202 loses the mark it
    // was just given.
    w.CheckRadioButton(1201, 1202, 1201);
    EXPECT_EQ(w.IsDlgButtonChecked(1202), kBstUnchecked);
    // The answer tells whether the control was disabled before the call: false the first time,
    // true the second. ShowWindow likewise answers whether it was visible before.
    EXPECT_FALSE(w.EnableWindow(1098, false));
    EXPECT_TRUE(w.EnableWindow(1098, true));
    EXPECT_TRUE(w.ShowWindow(1098, false));
    EXPECT_FALSE(w.IsWindowVisible(1098));
    w.SetFocus(2);
    EXPECT_EQ(w.GetFocus(), 2);
    w.SetWindowText("Other");
    EXPECT_EQ(w.GetWindowText(), "Other");
  });
}

TEST(HeadlessDialogWindowTest, APassOverTheChildrenReachesControlsWithoutId) {
  WithWindow([](DialogWindow &w) {
    // Children come in the order of the description, so an index here matches one into
    // SampleDialog's controls.
    const std::vector<DialogChild> children = w.Children();
    ASSERT_EQ(children.size(), SampleDialog().controls.size());
    EXPECT_EQ(children[0].id, kNoId);
    EXPECT_EQ(children[4].kind, ControlKind::kSpin);
    for (const DialogChild &child : children) {
      if (child.kind == ControlKind::kStatic || child.kind == ControlKind::kPushButton) {
        // The label has no id of its own, so the index is the only way to reach it. OK is a
        // default push button, a different kind, and keeps its text.
        w.SetChildText(child.index, "[" + w.GetChildText(child.index) + "]");
      }
    }
    EXPECT_EQ(w.GetChildText(0), "[Left:]");
    EXPECT_EQ(w.GetDlgItemText(1098), "[Apply]");
    // An index past the last child gives an empty text.
    EXPECT_EQ(w.GetChildText(99), "");
  });
}

TEST(HeadlessDialogWindowTest, CallsOnMissingOrOtherControlsAnswerAsWindowsAndAreNamed) {
  std::string errors;
  WithWindow(
      [](DialogWindow &w) {
        EXPECT_EQ(w.GetDlgItemText(7), "");
        // Refused without an error line, so the four calls here leave only three lines below.
        EXPECT_FALSE(w.SetDlgItemText(1093, "x")) << "a spin has no text of its own";
        EXPECT_EQ(w.ComboAddString(1089, "x"), kCbErr);
        EXPECT_EQ(w.SliderGetPos(1300), 0);
      },
      &errors);
  // Adding to a combo box is reported as ComboInsertString, the name under which the host makes
  // the check.
  EXPECT_EQ(errors,
            "dialog 100: GetDlgItemText on control 7, which it lacks\n"
            "dialog 100: ComboInsertString on control 1089, a Edit control\n"
            "dialog 100: SliderGetPos on control 1300, a ComboBox control\n");
}

}  // namespace
}  // namespace q455
