// Parses any bytes as a dialog script and, when they parse, runs the script
// against a small dialog whose controller does what real ones do wrong as
// well: rewrites edits from their own EN_CHANGE, refuses to close unless a
// question is answered yes, opens itself again from a button, asks for a
// paint while painting.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/headless_dialog_host.h"
#include "platform/message_box.h"

namespace {

using namespace q455;
using namespace q455::dialog;

// Spins 11 and 13 name edits 10 and 12 as their buddies, so moving a spin writes into the edit and
// sets off its EN_CHANGE. The mixed styles reach wrapping, number-only typing, radio grouping and
// a button that starts disabled.
DialogDescription SampleDialog() {
  DialogDescription description;
  description.resourceId = 100;
  description.caption = "Sample";
  description.cx = 200;
  description.cy = 120;
  description.controls = {
      {ControlKind::kEdit, 10, "", kEsNumber},
      {ControlKind::kSpin, 11, "", kUdsWrap, 0, 0, 0, 0, 10},
      {ControlKind::kEdit, 12, "", 0},
      {ControlKind::kSpin, 13, "", 0, 0, 0, 0, 0, 12},
      {ControlKind::kSlider, 14, "", kTbsVert},
      {ControlKind::kRadioButton, 15, "A", kWsGroup},
      {ControlKind::kRadioButton, 16, "B", 0},
      {ControlKind::kCheckBox, 17, "Stay", kWsGroup},
      {ControlKind::kComboBox, 18, "", 0},
      {ControlKind::kPushButton, 19, "Again", 0},
      {ControlKind::kStatic, kNoId, "Label", 0},
      {ControlKind::kPushButton, 20, "Off", kWsDisabled},
      {ControlKind::kDefPushButton, kIdOk, "OK", 0},
      {ControlKind::kPushButton, kIdCancel, "Cancel", 0},
  };
  return description;
}

class Awkward final : public DialogController {
 public:
  explicit Awkward(DialogHost &host) : host_(host) {}

  bool OnInitDialog(DialogWindow &w) override {
    w.SpinSetRange(11, 0, 30);
    w.SpinSetPos(11, 3);
    // A range given backwards: the up arrow counts down from 15 towards 0.
    w.SpinSetRange(13, 15, 0);
    w.SliderSetRange(14, -5, 5);
    w.ComboAddString(18, "one");
    w.ComboInsertString(18, 0, "zero");
    w.ComboSetCurSel(18, 1);
    return true;
  }
  void OnCommand(DialogWindow &w, int id, int code) override {
    if (id == 10 && code == kEnChange) {
      bool ok = false;
      const uint32_t v = w.GetDlgItemInt(10, &ok, false);
      // Typing 45 writes 30 back, which notifies again from within this call; the nested call
      // reads 30 and stops, and then the box is shown.
      if (ok && v > 30) {
        w.SetDlgItemInt(10, 30, false);
        w.MessageBoxA("At most 30", "Sample", 0x30);
      }
    } else if (id == 12 && code == kEnChange) {
      // Each rewrite causes the next EN_CHANGE, so the text grows by one "x" a level until the
      // host's limit on nested notifications drops one.
      w.SetDlgItemText(12, w.GetDlgItemText(12) + "x");
    } else if (id == 19) {
      Awkward inner(host_);
      // The inner dialog goes on with the same script, and may open another in turn until the host
      // refuses with -1.
      host_.DoModal(SampleDialog(), inner);
    } else if (id == 18) {
      w.ComboDeleteString(18, w.ComboGetCurSel(18));
    }
  }
  // At 7 the spin is stuck: each further press is refused until the position changes some other
  // way.
  bool OnSpinDelta(DialogWindow &, int, int position, int) override { return position == 7; }
  void OnScroll(DialogWindow &w, int id, int) override { w.EnableWindow(20, w.SliderGetPos(id) > 0); }
  // With "Stay" checked, OK asks first; unanswered, the box says no.
  void OnOk(DialogWindow &w) override {
    if (w.IsDlgButtonChecked(17) != kBstChecked ||
        w.MessageBoxA("Close anyway?", "Sample", message_box::kYesNoCancel | message_box::kDefaultButton2) ==
            message_box::kIdYes) {
      w.EndDialog(kIdOk);
    }
  }
  void OnCancel(DialogWindow &w) override {
    // With "B" and "Stay" both checked, neither OK nor Cancel need end the dialog, which leads the
    // host to force it closed.
    if (w.IsDlgButtonChecked(16) != kBstChecked) w.EndDialog(kIdCancel);
  }
  // Asks for one more paint after the next action, not an endless loop, because the host clears
  // its mark before it paints.
  void OnPaint(DialogWindow &w) override { w.InvalidateRect(); }

 private:
  DialogHost &host_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  ParsedDialogScript parsed = ParseDialogScript(text);
  if (parsed.error) {
    if (Describe(*parsed.error).empty()) __builtin_trap();
    return 0;
  }
  std::ostringstream errors;
  HeadlessDialogHost host(std::move(parsed.script), errors);
  Awkward controller(host);
  const int result = host.DoModal(SampleDialog(), controller);
  if (result != kIdOk && result != kIdCancel) __builtin_trap();
  // A dialog opened by "Again" finishes first, so the last run recorded is the outer one.
  if (host.runs().empty() || host.runs().back().result != result) __builtin_trap();
  return 0;
}
