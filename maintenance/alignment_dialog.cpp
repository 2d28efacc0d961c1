/*
 * Describes the two alignment dialogs as data and handles their input. Tables tie each value to
 * its edit and spin ids; the same tables lay out the controls and tell the controller which values
 * to show and read back. Enter refreshes the shown numbers, while the OK button stores them in the
 * caller's array and closes.
 */
#include "maintenance/alignment_dialog.h"

#include <span>
#include <string>

#include "maintenance/localize.h"
#include "maintenance/number_fields.h"

namespace zeb {
namespace {

using q455::ControlDescription;
using q455::ControlKind;
using q455::DialogDescription;
using q455::dialog::kEsNumber;
using q455::dialog::kNoId;

// Row order matters: the layout picks rows by index, and the controller keeps its fields in the
// same order.
constexpr std::array<AlignmentField, 5> kFiveFields = {{
    {kAlignA, 1089, 1093},
    {kAlignB, 1090, 1094},
    {kAlignC, 1091, 1095},
    {kAlignD, 1092, 1096},
    {kAlignH, 1146, 1147},
}};
// A's edit has its own id here, 1154 instead of 1089, while its spin id is shared with the
// five-value dialog.
constexpr std::array<AlignmentField, 2> kTwoFields = {{
    {kAlignA, 1154, 1093},
    {kAlignB, 1090, 1094},
}};

// The span points at static tables, so it stays valid after the return.
std::span<const AlignmentField> Fields(bool allFive) {
  if (allFive) return kFiveFields;
  return kTwoFields;
}

// Both dialogs open with the same instructions.
void AddInstructions(DialogDescription& d) {
  d.controls.push_back({ControlKind::kGroupBox, kNoId, "Info", 0, 7, 4, 221, 86});
  d.controls.push_back({ControlKind::kStatic, 1120,
                        "1.The printer is currently printing an alignment page.When finished,find the number in each "
                        "category that comes closest to forming a straight line",
                        0, 14, 15, 207, 34});
  d.controls.push_back({ControlKind::kStatic, 1119,
                        "2.Change the numbers below to the numbers you selected from the printed page", 0, 14, 51, 207,
                        20});
  d.controls.push_back({ControlKind::kStatic, 1118, "3.Click Ok", 0, 14, 73, 207, 10});
}

// A labelled box holding a value's edit and its spin, with the box's top
// left corner at x, y.
void AddValue(DialogDescription& d, int groupId, const char* label, const AlignmentField& f, int x, int y) {
  d.controls.push_back({ControlKind::kGroupBox, groupId, label, 0, x, y, 107, 32});
  d.controls.push_back({ControlKind::kEdit, f.editId, "", kEsNumber, x + 8, y + 13, 60, 13});
  // The spin touches the edit's right side: with x = 121 the edit covers 129 to 189 and the spin
  // starts at 189. The last member names the edit it belongs to.
  d.controls.push_back({ControlKind::kSpin, f.spinId, "", 0, x + 68, y + 13, 10, 13, f.editId});
}

void AddButtons(DialogDescription& d, int y) {
  d.controls.push_back({ControlKind::kPushButton, kAlignOkButton, "OK", 0, 121, y, 50, 14});
  d.controls.push_back({ControlKind::kPushButton, kAlignCancelButton, "Cancel", 0, 178, y, 50, 14});
}

DialogDescription AlignmentFrame(int resourceId, int height) {
  DialogDescription d;
  d.resourceId = resourceId;
  d.caption = "Alignment";
  d.cx = 235;
  d.cy = height;
  d.fontName = "System";
  d.fontPoints = 10;
  d.okButtonId = kAlignOkButton;
  AddInstructions(d);
  return d;
}

}  // namespace

DialogDescription FiveValueAlignmentDialog() {
  DialogDescription d = AlignmentFrame(kFiveValueDialogId, 219);
  AddValue(d, 1108, "A-Horizontal Align", kFiveFields[0], 7, 94);
  AddValue(d, 1109, "B-Vertical Align", kFiveFields[1], 121, 94);
  AddValue(d, 1110, "C-Black Bidi Align", kFiveFields[2], 7, 130);
  AddValue(d, 1111, "D-Color Bidi Align", kFiveFields[3], 121, 130);
  AddValue(d, kNoId, "H-Horizontal Align(Draft)", kFiveFields[4], 7, 166);
  // The H box reaches down to 198, below the buttons' top at 196, but ends at x = 114, left of the
  // OK button at 121.
  AddButtons(d, 196);
  return d;
}

DialogDescription TwoValueAlignmentDialog() {
  DialogDescription d = AlignmentFrame(kTwoValueDialogId, 169);
  AddValue(d, 1108, "A-Horizontal Align", kTwoFields[0], 7, 94);
  AddValue(d, 1109, "B-Vertical Align", kTwoFields[1], 121, 94);
  AddButtons(d, 146);
  return d;
}

// Keeps references to the values and texts, so both must outlive the controller. The fields and
// shown numbers are built in table order, which lets one index serve both.
AlignmentController::AlignmentController(bool allFive, AlignmentValues& values, const TextTable& texts)
    : allFive_(allFive), values_(values), texts_(texts) {
  for (const AlignmentField& f : Fields(allFive_)) {
    fields_.push_back({f.editId, f.spinId, 0, kAlignmentMaximum[f.value]});
    shown_.push_back(values_[f.value]);
  }
}

bool AlignmentController::OnInitDialog(q455::DialogWindow& window) {
  ShowNumberFields(window, fields_, shown_);
  LocalizeWindow(texts_, window);
  return true;
}

void AlignmentController::OnCommand(q455::DialogWindow& window, int id, int notificationCode) {
  // Other notifications from the controls arrive here too and must not close the dialog.
  if (notificationCode != q455::dialog::kBnClicked) return;
  if (id == kAlignCancelButton) {
    window.EndDialog(q455::dialog::kIdCancel);
  } else if (id == kAlignOkButton) {
    // Reading into a copy leaves the shown numbers and the caller's values untouched when a field
    // is refused.
    std::vector<int> read = shown_;
    if (!ReadNumberFields(window, fields_, read, texts_)) return;
    const std::span<const AlignmentField> fields = Fields(allFive_);
    // Index i is a dialog position, mapped to its value through the table. The accepted maximum is
    // 30, so the cast to a byte loses nothing.
    for (size_t i = 0; i < fields.size(); ++i) values_[fields[i].value] = static_cast<uint8_t>(read[i]);
    window.EndDialog(q455::dialog::kIdOk);
  }
}

void AlignmentController::OnOk(q455::DialogWindow& window) { ApplyNumberFields(window, fields_, shown_, texts_); }

}  // namespace zeb
