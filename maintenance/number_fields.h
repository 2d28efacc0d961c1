// Numbers typed into edits with attached spins, as the maintenance dialogs
// read and apply them: OK reads every field and refuses the first that is
// no number in its range (the range message, focus on it); Enter reads the
// same way, then limits every value into its range and writes it back.
#pragma once

#include <span>

#include "maintenance/text_table.h"
#include "platform/dialog.h"

namespace zeb {

struct NumberField {
  int editId;
  int spinId;
  int minimum;
  int maximum;
};

// Sets each spin's range and position and its edit's text to `values`.
void ShowNumberFields(q455::DialogWindow& window, std::span<const NumberField> fields, std::span<const int> values);

// Reads every field into `values` (a field without a number keeps its
// value). True when all were numbers in range; else the first bad field
// got the range message (translated) and the focus.
bool ReadNumberFields(q455::DialogWindow& window, std::span<const NumberField> fields, std::span<int> values,
                      const TextTable& texts);

// What Enter does: reads the fields into `values` as above, limits each into
// its range and shows them again.
void ApplyNumberFields(q455::DialogWindow& window, std::span<const NumberField> fields, std::span<int> values,
                       const TextTable& texts);

}  // namespace zeb
