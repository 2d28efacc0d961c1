// The dialog host without a screen: every control's state lives in memory,
// and a script (dialog_script.h) plays the person in front of the dialog,
// with the notifications a real dialog sends for each action. It is also
// the message box host of the same run: every box is recorded, written to
// the error stream and answered with its default button, or with the
// script's "answer" when that is the next action.
//
// A dialog runs: OnInitDialog (the focus then goes to the first tab stop
// when it answers true), a paint, then the script's actions one by one,
// each followed by a paint when one was asked for, until EndDialog. The
// script is shared by every dialog of the host: a dialog opened by another
// (or after it) takes the actions that follow. When the actions run out
// with the dialog open, the host presses OK
// (the description's OK button); if it stays open, Escape; if it
// still stays open, it ends the dialog with IDCANCEL and says so on the
// error stream. An action that cannot be done (an id the dialog lacks, a
// disabled control) or an expectation that is not met fails the run: one
// line naming the script line goes to the error stream, no further action
// runs, and every open dialog gets Escape (then IDCANCEL) instead of OK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/message_box.h"

namespace q455 {

// Notifications sent from inside a handler nest; deeper ones are dropped.
inline constexpr int kNotificationDepthLimit = 32;
// Dialogs opened from inside a dialog; a deeper one is not shown.
inline constexpr int kDialogNestingLimit = 8;

struct HeadlessMessage {
  std::string text;
  std::string caption;
  uint32_t type = 0;

  friend bool operator==(const HeadlessMessage &, const HeadlessMessage &) = default;
};

// One control as the headless dialog keeps it.
struct HeadlessControl {
  ControlKind kind = ControlKind::kStatic;
  int id = dialog::kNoId;
  uint32_t style = 0;  // as ControlStyle gives it
  int buddyId = dialog::kNoId;
  std::string text;
  int checked = dialog::kBstUnchecked;
  // Spins and sliders; a spin starts at Windows' 100..0, a slider at 0..100.
  int minimum = 0, maximum = 0, position = 0;
  int pageSize = 0, ticFrequency = 0;
  std::vector<std::string> items;  // combo boxes
  DibPicture picture;              // picture controls: what was last shown
  int selection = dialog::kCbErr;
  bool enabled = true;
  bool visible = true;
};

// A dialog that ended, as it was at the end.
struct HeadlessDialogRun {
  int resourceId = 0;
  std::string caption;
  int result = 0;
  bool forcedClosed = false;  // still open after OK and Escape
  int focusId = dialog::kNoId;
  std::vector<HeadlessControl> controls;

  // The first control with this id, or null.
  const HeadlessControl *Control(int id) const;
};

class HeadlessDialogHost final : public DialogHost, public MessageBoxes {
 public:
  // `errors` receives message boxes, failures and forced ends; it must
  // outlive the host.
  HeadlessDialogHost(DialogScript script, std::ostream &errors);

  int DoModal(const DialogDescription &description, DialogController &controller) override;
  int MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) override;

  // Every message box so far, in order.
  const std::vector<HeadlessMessage> &messages() const { return messages_; }
  // Every dialog that ended, in the order they ended.
  const std::vector<HeadlessDialogRun> &runs() const { return runs_; }
  // True once an action could not be done or an expectation was not met.
  bool failed() const { return failed_; }
  // Fails the run before any dialog opens (a script that could not be
  // read): `why` goes to the error stream and every dialog is cancelled.
  void FailRun(const std::string &why);
  // Called with every dialog as it ended (before it is added to runs()).
  void SetDialogEndedHandler(std::function<void(const HeadlessDialogRun &)> handler) {
    dialogEnded_ = std::move(handler);
  }
  // Actions no dialog has taken (yet).
  size_t unusedActions() const { return script_.actions.size() - next_; }

 private:
  friend class HeadlessDialog;

  void Fail(const ScriptAction &action, const std::string &message);

  DialogScript script_;
  std::ostream &errors_;
  size_t next_ = 0;
  // Messages before this index were matched by an expect-message.
  size_t messageMark_ = 0;
  bool failed_ = false;
  int nesting_ = 0;
  std::vector<HeadlessMessage> messages_;
  std::vector<HeadlessDialogRun> runs_;
  std::function<void(const HeadlessDialogRun &)> dialogEnded_;
};

}  // namespace q455
