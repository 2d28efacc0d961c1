// The alignment dialogs: five values (resource 258) or the first two
// (resource 260), each typed into a digits-only edit with an attached spin.
//
// Button 1098 (OK) reads every edit and closes when all are numbers in
// range; otherwise the range message names the first bad one and the
// dialog stays open. Enter (IDOK) applies instead of closing: it reads the
// edits the same way (with the same message), then limits every value into
// its range and writes it back to its edit and spin. Button 1099 and Escape
// close without storing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "maintenance/number_fields.h"
#include "maintenance/text_table.h"
#include "platform/dialog.h"

namespace zeb {

// The five alignment values in the order the printer exchanges them.
enum AlignmentValue : uint8_t { kAlignA, kAlignB, kAlignC, kAlignD, kAlignH };
inline constexpr int kAlignmentValueCount = 5;
using AlignmentValues = std::array<uint8_t, kAlignmentValueCount>;

// The largest value of each, in the same order; all start at 0.
inline constexpr AlignmentValues kAlignmentMaximum = {30, 15, 30, 30, 30};

inline constexpr int kFiveValueDialogId = 258;
inline constexpr int kTwoValueDialogId = 260;
inline constexpr int kAlignOkButton = 1098;
inline constexpr int kAlignCancelButton = 1099;

// The edit and spin of a value in a dialog.
struct AlignmentField {
  AlignmentValue value;
  int editId;
  int spinId;
};

q455::DialogDescription FiveValueAlignmentDialog();
q455::DialogDescription TwoValueAlignmentDialog();

class AlignmentController final : public q455::DialogController {
 public:
  // `values` (already limited) fill the edits; on OK the fields of the
  // dialog are read back into it; it is left alone otherwise.
  AlignmentController(bool allFive, AlignmentValues& values, const TextTable& texts);

  bool OnInitDialog(q455::DialogWindow& window) override;
  void OnCommand(q455::DialogWindow& window, int id, int notificationCode) override;
  void OnOk(q455::DialogWindow& window) override;

 private:
  bool allFive_;
  AlignmentValues& values_;
  const TextTable& texts_;
  std::vector<NumberField> fields_;  // in dialog order
  // What the edits showed after the start or the last Enter: a field left
  // without a number on Enter goes back to it.
  std::vector<int> shown_;
};

}  // namespace zeb
