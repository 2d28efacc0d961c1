/*
 * Plays modal dialogs without a screen. Each one keeps the state of its controls in memory, takes
 * actions from the host's script as a user's input, and passes the resulting notifications to its
 * controller, whose own calls may change the controls and cause further notifications. The script
 * position, the failure mark, the messages and the finished runs belong to the host, so a dialog
 * opened from a handler carries on the script where the outer one stood. The first failure stops
 * the script for all open dialogs, which are then closed through Cancel or by force.
 */
#include "platform/headless_dialog_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace q455 {
namespace {

using namespace dialog;

// Texts on the error stream stay on one line.
std::string OneLine(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out(1, '"');
  out += OneLine(text);
  out += '"';
  return out;
}

// The kinds a script may click. Enter uses the narrower IsPushButton, since a focused radio button
// or check box does not take that key.
bool IsButton(ControlKind k) {
  return k == ControlKind::kPushButton || k == ControlKind::kDefPushButton || k == ControlKind::kRadioButton ||
         k == ControlKind::kCheckBox;
}
bool IsPushButton(ControlKind k) { return k == ControlKind::kPushButton || k == ControlKind::kDefPushButton; }
bool IsCheckable(ControlKind k) { return k == ControlKind::kRadioButton || k == ControlKind::kCheckBox; }
// The other kinds keep no text of their own: a combo box shows its selected entry, and setting
// text on any of the three is refused.
bool HasOwnText(ControlKind k) {
  return k != ControlKind::kSpin && k != ControlKind::kSlider && k != ControlKind::kComboBox;
}

int Low(int a, int b) { return std::min(a, b); }
int High(int a, int b) { return std::max(a, b); }
// Ranges may run backwards, and std::clamp needs its bounds in order: 20 in the range 15 to 0 is
// clamped between 0 and 15 and gives 15.
int ClampInto(int value, int a, int b) { return std::clamp(value, Low(a, b), High(a, b)); }

}  // namespace

// The first control with the id wins. The pointer leads into this run's own list, so it lasts no
// longer than that list does.
const HeadlessControl *HeadlessDialogRun::Control(int id) const {
  for (const HeadlessControl &c : controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// One open dialog: its controls, and the dispatch of script actions and
// of the notifications its own calls cause.
class HeadlessDialog final : public DialogWindow {
 public:
  // The description is kept by reference and must outlive the dialog; the caption is copied
  // because SetWindowText may change it. No control is added after this, so indices and references
  // into the list stay good while handlers run.
  HeadlessDialog(HeadlessDialogHost &host, const DialogDescription &description, DialogController &controller)
      : host_(host), description_(description), controller_(controller), caption_(description.caption) {
    for (const ControlDescription &c : description.controls) {
      HeadlessControl state;
      state.kind = c.kind;
      state.id = c.id;
      state.style = ControlStyle(c);
      state.buddyId = c.kind == ControlKind::kSpin ? c.buddyId : kNoId;
      if (HasOwnText(c.kind)) state.text = c.text;
      // Until SpinSetRange is called a spin runs from 100 down to 0, as a Windows up-down control
      // does, so its up arrow lowers the number: 5 becomes 4.
      if (c.kind == ControlKind::kSpin) {
        state.minimum = 100;
        state.maximum = 0;
      } else if (c.kind == ControlKind::kSlider) {
        state.maximum = 100;
        state.pageSize = 20;
        state.ticFrequency = 1;
      }
      state.enabled = (c.style & kWsDisabled) == 0;
      controls_.push_back(std::move(state));
    }
  }

  // Goes through initialisation, a first paint, the script's actions and then the closing
  // attempts. It returns only after the run has been recorded, so the host's list holds inner
  // dialogs ahead of the one that opened them.
  int Run() {
    Dispatch([&] {
      // True asks for the default focus; a controller that returns false keeps whatever focus it
      // set itself.
      if (controller_.OnInitDialog(*this)) FocusFirstTabStop();
    });
    paintPending_ = true;
    PaintIfAsked();
    auto &actions = host_.script_.actions;
    while (!ended_ && !host_.failed_ && host_.next_ < actions.size()) {
      // The position moves on before the action runs, so that a message box or an inner dialog it
      // opens reads the action after it and not the same one again.
      const ScriptAction &action = actions[host_.next_++];
      RunAction(action);
      PaintIfAsked();
    }
    // A script that runs out leaves the dialog to be confirmed as a user would. After a failure
    // this is skipped, so that a broken script does not go on to accept the dialog.
    if (!ended_ && !host_.failed_) {
      PressOkButton();
      PaintIfAsked();
    }
    // Cancel is tried after a refused OK and also after a failure, which gives the controller a
    // chance to close in its own way.
    if (!ended_) {
      Command(kIdCancel, kBnClicked);
      PaintIfAsked();
    }
    HeadlessDialogRun run;
    // Both attempts were refused; without this DoModal would have no result to return. The mark
    // lets a test tell this IDCANCEL from a real one.
    if (!ended_) {
      host_.errors_ << "dialog " << description_.resourceId << " " << Quoted(caption_)
                    << ": still open after OK and Escape; ended with IDCANCEL\n";
      result_ = kIdCancel;
      run.forcedClosed = true;
    }
    run.resourceId = description_.resourceId;
    run.caption = caption_;
    run.result = result_;
    run.focusId = focus_ >= 0 ? controls_[static_cast<size_t>(focus_)].id : kNoId;
    run.controls = controls_;
    // The callback has to come before the move below, which empties the run.
    if (host_.dialogEnded_) host_.dialogEnded_(run);
    host_.runs_.push_back(std::move(run));
    return result_;
  }

  // DialogWindow.
  std::string GetWindowText() const override { return caption_; }
  void SetWindowText(std::string_view text) override { caption_ = std::string(text); }

  std::string GetDlgItemText(int id) const override {
    const int at = Find(id, "GetDlgItemText");
    return at < 0 ? std::string() : TextAt(at);
  }
  bool SetDlgItemText(int id, std::string_view text) override {
    const int at = Find(id, "SetDlgItemText");
    return at >= 0 && SetTextAt(at, text);
  }
  uint32_t GetDlgItemInt(int id, bool *translated, bool isSigned) const override {
    // Cleared first, so every early return reports failure; the 0 returned then cannot be told
    // from a real 0 without this flag.
    if (translated != nullptr) *translated = false;
    const int at = Find(id, "GetDlgItemInt");
    if (at < 0) return 0;
    const auto value = ReadDlgItemInt(TextAt(at), isSigned);
    if (!value) return 0;
    if (translated != nullptr) *translated = true;
    return static_cast<uint32_t>(*value);
  }
  bool SetDlgItemInt(int id, uint32_t value, bool isSigned) override {
    // The same bits read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when not.
    // Setting an edit this way also sends its EN_CHANGE.
    const std::string text =
        isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(static_cast<uint32_t>(value));
    return SetDlgItemText(id, text);
  }

  void CheckRadioButton(int firstId, int lastId, int checkId) override {
    for (HeadlessControl &c : controls_) {
      // Goes by id range, not by group or position. A checkId outside the range leaves every
      // button in it unchecked, and no notification is sent.
      if (c.id >= firstId && c.id <= lastId && IsCheckable(c.kind))
        c.checked = c.id == checkId ? kBstChecked : kBstUnchecked;
    }
  }
  int IsDlgButtonChecked(int id) const override {
    const int at = Find(id, "IsDlgButtonChecked");
    return at < 0 ? kBstUnchecked : At(at).checked;
  }
  void CheckDlgButton(int id, int state) override {
    const int at = FindKind(id, "CheckDlgButton", IsCheckable);
    if (at >= 0) controls_[static_cast<size_t>(at)].checked = state;
  }

  // Leaves the position alone even when it falls outside the new range. A later SpinSetPos or
  // press brings it in: at 50 with a new range of 0 to 30, an up press without wrapping lands on
  // 30.
  void SpinSetRange(int id, int minimum, int maximum) override {
    const int at = FindKind(id, "SpinSetRange", IsSpin);
    if (at < 0) return;
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    c.minimum = minimum;
    c.maximum = maximum;
  }
  void SpinGetRange(int id, int *minimum, int *maximum) const override {
    const int at = FindKind(id, "SpinGetRange", IsSpin);
    if (minimum != nullptr) *minimum = at < 0 ? 0 : At(at).minimum;
    if (maximum != nullptr) *maximum = at < 0 ? 0 : At(at).maximum;
  }
  int SpinSetPos(int id, int position) override {
    const int at = FindKind(id, "SpinSetPos", IsSpin);
    if (at < 0) return 0;
    // Read before the move, which overwrites the buddy's text that the old position may come from.
    const int previous = SpinPosition(at, nullptr);
    MoveSpin(at, ClampInto(position, At(at).minimum, At(at).maximum));
    return previous;
  }
  int SpinGetPos(int id, bool *error) const override {
    // Stays true for a missing or wrong control; otherwise SpinPosition sets the final value.
    if (error != nullptr) *error = true;
    const int at = FindKind(id, "SpinGetPos", IsSpin);
    return at < 0 ? 0 : SpinPosition(at, error);
  }

  void SliderSetRange(int id, int minimum, int maximum) override {
    const int at = FindKind(id, "SliderSetRange", IsSlider);
    if (at < 0) return;
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    c.minimum = minimum;
    c.maximum = maximum;
    // Unlike a spin, a slider is pulled into its new range at once. The controller gets no
    // OnScroll for this or for SliderSetPos; that comes from the script's slider action.
    c.position = ClampInto(c.position, minimum, maximum);
  }
  void SliderGetRange(int id, int *minimum, int *maximum) const override {
    const int at = FindKind(id, "SliderGetRange", IsSlider);
    if (minimum != nullptr) *minimum = at < 0 ? 0 : At(at).minimum;
    if (maximum != nullptr) *maximum = at < 0 ? 0 : At(at).maximum;
  }
  void SliderSetPos(int id, int position) override {
    const int at = FindKind(id, "SliderSetPos", IsSlider);
    if (at < 0) return;
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    c.position = ClampInto(position, c.minimum, c.maximum);
  }
  int SliderGetPos(int id) const override {
    const int at = FindKind(id, "SliderGetPos", IsSlider);
    return at < 0 ? 0 : At(at).position;
  }
  void SetPicture(int id, const DibPicture &picture) override {
    const int at = FindKind(id, "SetPicture", [](ControlKind k) { return k == ControlKind::kPicture; });
    // An invalid picture clears the control instead of leaving the former one in place.
    if (at >= 0) controls_[static_cast<size_t>(at)].picture = picture.Valid() ? picture : DibPicture{};
  }
  void SliderSetTicFreq(int id, int frequency) override {
    const int at = FindKind(id, "SliderSetTicFreq", IsSlider);
    if (at >= 0) controls_[static_cast<size_t>(at)].ticFrequency = frequency;
  }
  int SliderSetPageSize(int id, int pageSize) override {
    const int at = FindKind(id, "SliderSetPageSize", IsSlider);
    if (at < 0) return 0;
    return std::exchange(controls_[static_cast<size_t>(at)].pageSize, pageSize);
  }
  int SliderGetPageSize(int id) const override {
    const int at = FindKind(id, "SliderGetPageSize", IsSlider);
    return at < 0 ? 0 : At(at).pageSize;
  }

  int ComboAddString(int id, std::string_view text) override { return ComboInsertString(id, -1, text); }
  int ComboInsertString(int id, int index, std::string_view text) override {
    const int at = FindKind(id, "ComboInsertString", IsCombo);
    if (at < 0) return kCbErr;
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    const int count = static_cast<int>(c.items.size());
    // -1 means append, which is how ComboAddString works; an index equal to the count appends too.
    if (index == -1) index = count;
    if (index < 0 || index > count) return kCbErr;
    c.items.insert(c.items.begin() + index, std::string(text));
    // Keeps the same entry selected: with entry 1 selected, an insertion at 0 moves the selection
    // to 2.
    if (c.selection >= index) ++c.selection;
    return index;
  }
  int ComboDeleteString(int id, int index) override {
    const int at = FindKind(id, "ComboDeleteString", IsCombo);
    if (at < 0) return kCbErr;
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    if (index < 0 || index >= static_cast<int>(c.items.size())) return kCbErr;
    c.items.erase(c.items.begin() + index);
    // Deleting the selected entry leaves nothing selected; deleting one before it shifts the
    // selection down by one. The result is the number of entries left.
    if (c.selection == index) {
      c.selection = kCbErr;
    } else if (c.selection > index) {
      --c.selection;
    }
    return static_cast<int>(c.items.size());
  }
  int ComboGetCount(int id) const override {
    const int at = FindKind(id, "ComboGetCount", IsCombo);
    return at < 0 ? kCbErr : static_cast<int>(At(at).items.size());
  }
  std::optional<std::string> ComboGetLBText(int id, int index) const override {
    const int at = FindKind(id, "ComboGetLBText", IsCombo);
    if (at < 0 || index < 0 || index >= static_cast<int>(At(at).items.size())) return std::nullopt;
    return At(at).items[static_cast<size_t>(index)];
  }
  int ComboSetCurSel(int id, int index) override {
    const int at = FindKind(id, "ComboSetCurSel", IsCombo);
    if (at < 0) return kCbErr;
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    // As on Windows, -1 and a bad index both clear the selection.
    if (index < 0 || index >= static_cast<int>(c.items.size())) {
      c.selection = kCbErr;
      return kCbErr;
    }
    // No kCbnSelChange is sent for a selection made by code; the script's pick action sends it.
    c.selection = index;
    return index;
  }
  int ComboGetCurSel(int id) const override {
    const int at = FindKind(id, "ComboGetCurSel", IsCombo);
    return at < 0 ? kCbErr : At(at).selection;
  }
  void ComboResetContent(int id) override {
    const int at = FindKind(id, "ComboResetContent", IsCombo);
    if (at < 0) return;
    controls_[static_cast<size_t>(at)].items.clear();
    controls_[static_cast<size_t>(at)].selection = kCbErr;
  }

  bool EnableWindow(int id, bool enable) override {
    const int at = Find(id, "EnableWindow");
    if (at < 0) return false;
    // Returns whether the control was disabled before, as the Windows call does. ShowWindow below
    // answers the other way round: whether it was visible.
    return !std::exchange(controls_[static_cast<size_t>(at)].enabled, enable);
  }
  bool IsWindowEnabled(int id) const override {
    const int at = Find(id, "IsWindowEnabled");
    return at >= 0 && At(at).enabled;
  }
  bool ShowWindow(int id, bool show) override {
    const int at = Find(id, "ShowWindow");
    if (at < 0) return false;
    return std::exchange(controls_[static_cast<size_t>(at)].visible, show);
  }
  bool IsWindowVisible(int id) const override {
    const int at = Find(id, "IsWindowVisible");
    return at >= 0 && At(at).visible;
  }
  void SetFocus(int id) override {
    const int at = Find(id, "SetFocus");
    if (at >= 0) focus_ = at;
  }
  int GetFocus() const override { return focus_ >= 0 ? At(focus_).id : kNoId; }

  // Hands out list positions as the children's handles, so GetChildText and SetChildText can reach
  // controls that share an id or have none.
  std::vector<DialogChild> Children() const override {
    std::vector<DialogChild> children;
    for (size_t i = 0; i < controls_.size(); ++i) {
      children.push_back({static_cast<int>(i), controls_[i].id, controls_[i].kind});
    }
    return children;
  }
  std::string GetChildText(int index) const override {
    return index >= 0 && index < Count() ? TextAt(index) : std::string();
  }
  void SetChildText(int index, std::string_view text) override {
    if (index >= 0 && index < Count()) SetTextAt(index, text);
  }

  void InvalidateRect() override { paintPending_ = true; }
  // Merely marks the dialog as ended. The handler that called it runs on to its end, and a second
  // call replaces the result.
  void EndDialog(int result) override {
    ended_ = true;
    result_ = result;
  }
  int MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) override {
    return host_.MessageBoxA(text, caption, type);
  }

 private:
  static bool IsSpin(ControlKind k) { return k == ControlKind::kSpin; }
  static bool IsSlider(ControlKind k) { return k == ControlKind::kSlider; }
  static bool IsCombo(ControlKind k) { return k == ControlKind::kComboBox; }

  int Count() const { return static_cast<int>(controls_.size()); }
  const HeadlessControl &At(int at) const { return controls_[static_cast<size_t>(at)]; }

  // Silent when the id is missing, for lookups where that is no fault of the dialog's code, such
  // as an id named by the script. With a repeated id the first control is taken.
  int IndexOf(int id) const {
    for (int i = 0; i < Count(); ++i) {
      if (At(i).id == id) return i;
    }
    return -1;
  }
  // The control's index; a call on a missing one is named on the error
  // stream, as it is a fault of the dialog's code.
  int Find(int id, const char *call) const {
    const int at = IndexOf(id);
    if (at < 0)
      host_.errors_ << "dialog " << description_.resourceId << ": " << call << " on control " << id
                    << ", which it lacks\n";
    return at;
  }
  // Also refuses a control of the wrong kind, with a line on the error stream, so the callers can
  // use the index without checking the kind. The script is not failed by it.
  int FindKind(int id, const char *call, bool (*fits)(ControlKind)) const {
    const int at = Find(id, call);
    if (at < 0) return -1;
    if (!fits(At(at).kind)) {
      host_.errors_ << "dialog " << description_.resourceId << ": " << call << " on control " << id << ", a "
                    << WindowClassName(At(at).kind) << " control\n";
      return -1;
    }
    return at;
  }

  std::string TextAt(int at) const {
    const HeadlessControl &c = At(at);
    if (c.kind == ControlKind::kComboBox) {
      return c.selection >= 0 ? c.items[static_cast<size_t>(c.selection)] : std::string();
    }
    return c.text;
  }
  bool SetTextAt(int at, std::string_view text) {
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    if (!HasOwnText(c.kind)) return false;
    c.text = std::string(text);
    // Sent after the text is stored, so the handler reads the new text, and sent even when the
    // text is the same. The handler may set the text again, which nests another notification.
    if (c.kind == ControlKind::kEdit) Notify(c.id, kEnChange);
    return true;
  }

  // An attached spin takes its position from its buddy's text when that is
  // a number in the range; `error` tells when it is not.
  int SpinPosition(int at, bool *error) const {
    const HeadlessControl &c = At(at);
    if (error != nullptr) *error = false;
    if (c.buddyId == kNoId) return c.position;
    const int buddy = IndexOf(c.buddyId);
    const auto value = buddy < 0 ? std::nullopt : ReadDlgItemInt(At(buddy).text, true);
    // With a range of 0 to 30 and "45" in the buddy, the stored position is returned and `error`
    // set; with "12" the answer is 12, whatever position was stored.
    if (!value || *value < Low(c.minimum, c.maximum) || *value > High(c.minimum, c.maximum)) {
      if (error != nullptr) *error = true;
      return c.position;
    }
    return static_cast<int>(*value);
  }
  void MoveSpin(int at, int position) {
    // Stored before the buddy's text changes, because that change can run a handler that asks for
    // the position.
    controls_[static_cast<size_t>(at)].position = position;
    const int buddyId = At(at).buddyId;
    if (buddyId == kNoId) return;
    const int buddy = IndexOf(buddyId);
    if (buddy >= 0) SetTextAt(buddy, std::to_string(position));
  }

  // Runs a handler as one message; nested ones beyond the limit are dropped.
  void Dispatch(const std::function<void()> &handler) {
    // Stops handlers that keep setting each other off, such as an edit that rewrites itself on
    // EN_CHANGE. The change that caused the notification stands, and the script goes on.
    if (depth_ >= kNotificationDepthLimit) {
      host_.errors_ << "dialog " << description_.resourceId << ": notifications nested deeper than "
                    << kNotificationDepthLimit << "; one dropped\n";
      return;
    }
    ++depth_;
    handler();
    --depth_;
  }
  void Notify(int id, int code) {
    Dispatch([&] { controller_.OnCommand(*this, id, code); });
  }
  // A WM_COMMAND as the dialog procedure receives it.
  void Command(int id, int code) {
    // OK and Cancel are chosen by id whatever the code, so a button with either id reaches OnOk or
    // OnCancel and not OnCommand.
    if (id == kIdOk) {
      Dispatch([&] { controller_.OnOk(*this); });
    } else if (id == kIdCancel) {
      Dispatch([&] { controller_.OnCancel(*this); });
    } else {
      Notify(id, code);
    }
  }
  void PaintIfAsked() {
    if (!paintPending_ || ended_) return;
    // Cleared before the handler runs, so a request made while painting is kept for the next round
    // instead of being lost or looping here.
    paintPending_ = false;
    Dispatch([&] { controller_.OnPaint(*this); });
  }
  void FocusFirstTabStop() {
    for (int i = 0; i < Count(); ++i) {
      // Takes the controls in the description's order; when none qualifies the focus stays as it
      // was.
      if ((At(i).style & kWsTabStop) != 0 && At(i).enabled && At(i).visible) {
        focus_ = i;
        return;
      }
    }
  }

  // The control an action works on, enabled and shown; else the run fails.
  int Target(const ScriptAction &action, const char *what, bool (*fits)(ControlKind)) {
    // Uses the silent lookup, as a wrong id here is the script's mistake and is reported with its
    // line through Fail.
    const int at = IndexOf(action.id);
    if (at < 0) {
      host_.Fail(action,
                 "dialog " + std::to_string(description_.resourceId) + " has no control " + std::to_string(action.id));
      return -1;
    }
    const HeadlessControl &c = At(at);
    std::string problem;
    if (!fits(c.kind)) {
      problem = std::string("is a ") + WindowClassName(c.kind) + " control, not " + what;
    } else if (!c.enabled) {
      problem = "is disabled";
    } else if (!c.visible) {
      problem = "is hidden";
    }
    if (!problem.empty()) {
      host_.Fail(action, "control " + std::to_string(action.id) + " " + problem);
      return -1;
    }
    return at;
  }

  // Changes the state first and notifies last, so a handler that asks for the button's state gets
  // the new one.
  void Click(int at) {
    HeadlessControl &c = controls_[static_cast<size_t>(at)];
    focus_ = at;
    if (c.kind == ControlKind::kCheckBox) {
      c.checked = c.checked == kBstChecked ? kBstUnchecked : kBstChecked;
    } else if (c.kind == ControlKind::kRadioButton) {
      // The group runs from the last WS_GROUP control at or before this one
      // to the next one after it.
      int first = at;
      while (first > 0 && (At(first).style & kWsGroup) == 0) --first;
      for (int i = first; i < Count(); ++i) {
        if (i > first && (At(i).style & kWsGroup) != 0) break;
        if (At(i).kind == ControlKind::kRadioButton) controls_[static_cast<size_t>(i)].checked = kBstUnchecked;
      }
      c.checked = kBstChecked;
    }
    Command(c.id, kBnClicked);
  }

  // The description's OK button when it has one of its own, as a person
  // would click it; else the OK command.
  void PressOkButton() {
    const int id = description_.okButtonId;
    // The loop is skipped when the id is the ordinary OK. A button that is missing, disabled or
    // hidden falls through to the OK command.
    for (int i = 0; id != kIdOk && i < Count(); ++i) {
      if (At(i).id == id && IsPushButton(At(i).kind) && At(i).enabled && At(i).visible) {
        Command(id, kBnClicked);
        return;
      }
    }
    Command(kIdOk, kBnClicked);
  }

  // A focused push button takes Enter ahead of the default one. The first default button comes
  // next, and if it is disabled the key does nothing; the plain OK command is sent when there is
  // no default button.
  void PressEnter() {
    if (focus_ >= 0 && IsPushButton(At(focus_).kind)) {
      Command(At(focus_).id, kBnClicked);
      return;
    }
    for (int i = 0; i < Count(); ++i) {
      if (At(i).kind == ControlKind::kDefPushButton) {
        if (At(i).enabled) Command(At(i).id, kBnClicked);
        return;
      }
    }
    Command(kIdOk, kBnClicked);
  }

  // Positive counts press the up arrow and negative ones the down arrow, one step each. The
  // position is read afresh for each press, since handlers may have changed it, and the presses
  // stop once the dialog has ended.
  void PressSpin(int at, int presses) {
    const bool up = presses > 0;
    for (int n = 0; n < std::abs(presses) && !ended_; ++n) {
      const HeadlessControl &c = At(at);
      const int current = SpinPosition(at, nullptr);
      // The up arrow moves toward the maximum, which may be the smaller end.
      const int delta = (up == (c.maximum >= c.minimum)) ? 1 : -1;
      bool refused = false;
      Dispatch([&] { refused = controller_.OnSpinDelta(*this, c.id, current, delta); });
      // A refused press moves nothing, but the remaining presses still go to the controller.
      if (refused) continue;
      // Read after the handler, which may have changed the range.
      const int low = Low(At(at).minimum, At(at).maximum);
      const int high = High(At(at).minimum, At(at).maximum);
      // Wider than int, so that a step past the largest or smallest int cannot overflow before it
      // is checked against the range.
      int64_t next = int64_t{current} + delta;
      if (next < low || next > high) {
        if ((At(at).style & kUdsWrap) != 0) {
          // In a range of 0 to 30, an up press at 30 gives 31 and wraps to 0. Without the wrap
          // style it is held at 30, and then nothing moves and the buddy sends no EN_CHANGE.
          next = next < low ? high : low;
        } else {
          next = std::clamp<int64_t>(next, low, high);
        }
      }
      if (next != current) MoveSpin(at, static_cast<int>(next));
    }
  }

  // Plays one action as the user would do it: the target is checked first, then the state is
  // changed, then the controller is told. An action that does not fit fails the script and leaves
  // the controls unchanged.
  void RunAction(const ScriptAction &action) {
    auto isEdit = [](ControlKind k) { return k == ControlKind::kEdit; };
    auto isCheckable = [](ControlKind k) { return IsCheckable(k); };
    auto isButton = [](ControlKind k) { return IsButton(k); };
    switch (action.verb) {
      case ScriptVerb::kType:
      case ScriptVerb::kAppend: {
        const int at = Target(action, "an edit", isEdit);
        if (at < 0) return;
        const HeadlessControl &c = At(at);
        // Stops the script's typing only; the controller can still set the text.
        if ((c.style & kEsReadOnly) != 0) {
          host_.Fail(action, "control " + std::to_string(action.id) + " is read-only");
          return;
        }
        std::string typed = action.text;
        // A number-only edit refuses every other key.
        if ((c.style & kEsNumber) != 0) std::erase_if(typed, [](char ch) { return ch < '0' || ch > '9'; });
        focus_ = at;
        // The whole text arrives as one change with one EN_CHANGE, not one for each key.
        SetTextAt(at, action.verb == ScriptVerb::kAppend ? c.text + typed : typed);
        return;
      }
      case ScriptVerb::kClick: {
        const int at = Target(action, "a button", isButton);
        if (at >= 0) Click(at);
        return;
      }
      case ScriptVerb::kCheck: {
        const int at = Target(action, "a radio button or check box", isCheckable);
        // This is a click, so a check box that is already checked becomes unchecked.
        if (at >= 0) Click(at);
        return;
      }
      case ScriptVerb::kEnter:
        PressEnter();
        return;
      case ScriptVerb::kEscape:
        Command(kIdCancel, kBnClicked);
        return;
      case ScriptVerb::kSlider: {
        const int at = Target(action, "a slider", IsSlider);
        if (at < 0) return;
        HeadlessControl &c = controls_[static_cast<size_t>(at)];
        focus_ = at;
        c.position = ClampInto(action.number, c.minimum, c.maximum);
        const int id = c.id;
        // A drag is reported as the thumb's final place and then the end of tracking, with the
        // clamped position already stored.
        Dispatch([&] { controller_.OnScroll(*this, id, kTbThumbPosition); });
        Dispatch([&] { controller_.OnScroll(*this, id, kTbEndTrack); });
        return;
      }
      case ScriptVerb::kSpin: {
        const int at = Target(action, "a spin", IsSpin);
        if (at >= 0) PressSpin(at, action.number);
        return;
      }
      case ScriptVerb::kPick: {
        const int at = Target(action, "a combo box", IsCombo);
        if (at < 0) return;
        const auto &items = At(at).items;
        int index = action.number;
        if (action.hasText) {
          // The text must match exactly, and among equal entries the first is picked.
          const auto found = std::find(items.begin(), items.end(), action.text);
          index = found == items.end() ? -1 : static_cast<int>(found - items.begin());
          if (index < 0) {
            host_.Fail(action, "control " + std::to_string(action.id) + " has no entry " + Quoted(action.text));
            return;
          }
        } else if (index >= static_cast<int>(items.size())) {
          host_.Fail(action, "control " + std::to_string(action.id) + " has " + std::to_string(items.size()) +
                                 " entries, none at index " + std::to_string(index));
          return;
        }
        focus_ = at;
        // Set before the notification, so the handler finds the new entry. Picking the entry
        // already selected notifies as well.
        controls_[static_cast<size_t>(at)].selection = index;
        Notify(action.id, kCbnSelChange);
        return;
      }
      case ScriptVerb::kPaint:
        // Paints whether or not it was asked for. Dropping the pending request keeps the check
        // after this action from painting again, unless OnPaint itself asks.
        paintPending_ = false;
        Dispatch([&] { controller_.OnPaint(*this); });
        return;
      case ScriptVerb::kExpectText: {
        // Looks at the control without Target, so the text of a disabled or hidden one can be
        // checked too.
        const int at = IndexOf(action.id);
        if (at < 0) {
          host_.Fail(action, "dialog " + std::to_string(description_.resourceId) + " has no control " +
                                 std::to_string(action.id));
          return;
        }
        const std::string text = TextAt(at);
        if (text != action.text) {
          host_.Fail(action, "control " + std::to_string(action.id) + ": expected " + Quoted(action.text) + ", found " +
                                 Quoted(text));
        }
        return;
      }
      case ScriptVerb::kAnswer:
        // Answers are taken by the message box the action before shows.
        host_.Fail(action, "no message box is waiting for an answer");
        return;
      case ScriptVerb::kExpectMessage: {
        const auto &shown = host_.messages_;
        // Searches from just after the last match, so messages must be expected in the order
        // shown, though others may be passed over. With A, B and C shown, expecting B leaves C to
        // be found but no longer A. The mark is the host's and carries over between dialogs.
        for (size_t i = host_.messageMark_; i < shown.size(); ++i) {
          if (shown[i].text == action.text) {
            host_.messageMark_ = i + 1;
            return;
          }
        }
        host_.Fail(action, "no message box " + Quoted(action.text) + " was shown" +
                               (host_.messageMark_ > 0 ? " after the one expected before" : ""));
        return;
      }
    }
  }

  HeadlessDialogHost &host_;
  const DialogDescription &description_;
  DialogController &controller_;
  std::string caption_;
  std::vector<HeadlessControl> controls_;
  // An index into controls_, not an id; -1 while nothing has the focus.
  int focus_ = -1;
  // Counts this dialog's handlers now running, one inside another. An inner dialog starts from 0
  // again; how deep dialogs may nest is limited in DoModal.
  int depth_ = 0;
  bool paintPending_ = false;
  bool ended_ = false;
  int result_ = 0;
};

HeadlessDialogHost::HeadlessDialogHost(DialogScript script, std::ostream &errors)
    : script_(std::move(script)), errors_(errors) {}

int HeadlessDialogHost::DoModal(const DialogDescription &description, DialogController &controller) {
  // Both refusals return -1 before any action is taken, so the script's next action is left to the
  // dialog that is already open, if there is one.
  if (const auto problem = DialogDescriptionProblem(description)) {
    errors_ << "dialog " << description.resourceId << " cannot be shown: " << *problem << "\n";
    return -1;
  }
  if (nesting_ >= kDialogNestingLimit) {
    errors_ << "dialog " << description.resourceId << " cannot be shown: " << kDialogNestingLimit
            << " dialogs are open already\n";
    return -1;
  }
  ++nesting_;
  HeadlessDialog dialog(*this, description, controller);
  const int result = dialog.Run();
  --nesting_;
  return result;
}

namespace {

// The box's buttons in order, as their answers.
std::vector<int> ButtonsOf(uint32_t type) {
  namespace mb = message_box;
  switch (type & mb::kButtonsMask) {
    case mb::kOkCancel:
      return {mb::kIdOk, mb::kIdCancel};
    case mb::kYesNoCancel:
      return {mb::kIdYes, mb::kIdNo, mb::kIdCancel};
    case mb::kYesNo:
      return {mb::kIdYes, mb::kIdNo};
    default:
      // Any other button set is treated as a lone OK.
      return {mb::kIdOk};
  }
}

}  // namespace

int HeadlessDialogHost::MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) {
  // Recorded before it is answered, so a later expectation finds the box even when its answer
  // fails the script.
  messages_.push_back({text, caption, type});
  char typeText[16];
  std::snprintf(typeText, sizeof typeText, "0x%08X", static_cast<unsigned>(type));
  errors_ << "message box " << Quoted(caption) << " (type " << typeText << "): " << OneLine(text) << "\n";
  const std::vector<int> buttons = ButtonsOf(type);
  // The box's default button answers it unless the script's next action
  // does.
  const size_t defaultIndex = (type & message_box::kDefaultButtonMask) >> 8;
  int answer = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
  // Just the very next action can answer, and taking it here keeps the dialog's loop from meeting
  // it. An answer that loop does meet had no box to go with, and fails there.
  if (!failed_ && next_ < script_.actions.size() && script_.actions[next_].verb == ScriptVerb::kAnswer) {
    const ScriptAction &action = script_.actions[next_++];
    if (std::find(buttons.begin(), buttons.end(), action.number) == buttons.end()) {
      // The script fails, but the box must still return something, so the default answer stands.
      Fail(action, "the message box " + Quoted(OneLine(text)) + " has no button " + action.text);
    } else {
      answer = action.number;
    }
  }
  if (buttons.size() > 1)
    errors_ << "  answered " << (answer == message_box::kIdYes   ? "yes"
                               : answer == message_box::kIdNo  ? "no"
                               : answer == message_box::kIdOk  ? "ok"
                                                               : "cancel")
          << "\n";
  return answer;
}

// For failures that belong to no script line. Here as in Fail, the first one is reported and later
// ones are dropped, since they may merely follow from it.
void HeadlessDialogHost::FailRun(const std::string &why) {
  if (failed_) return;
  failed_ = true;
  errors_ << why << "\n";
}

void HeadlessDialogHost::Fail(const ScriptAction &action, const std::string &message) {
  if (failed_) return;
  failed_ = true;
  errors_ << "script line " << action.line << " (" << ScriptVerbName(action.verb) << "): " << message << "\n";
}

}  // namespace q455
