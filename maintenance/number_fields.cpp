/*
 * Moves numbers between an array and pairs of edit and spin controls, matching fields[i] with
 * values[i]. ApplyNumberFields reads, limits and shows the values again, whatever the read
 * reported. The values span must be at least as long as fields.
 */
#include "maintenance/number_fields.h"

#include <algorithm>
#include <optional>

#include "maintenance/monitor_binding.h"
#include "platform/dialog_numbers.h"
#include "platform/message_box.h"

namespace zeb {

void ShowNumberFields(q455::DialogWindow& window, std::span<const NumberField> fields, std::span<const int> values) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const NumberField& f = fields[i];
    window.SpinSetRange(f.spinId, f.minimum, f.maximum);
    window.SpinSetPos(f.spinId, values[i]);
    // The spin writes its buddy's text too; the edit is set in case it is
    // not attached.
    window.SetDlgItemInt(f.editId, static_cast<uint32_t>(values[i]), true);
  }
}

bool ReadNumberFields(q455::DialogWindow& window, std::span<const NumberField> fields, std::span<int> values,
                      const TextTable& texts) {
  bool allGood = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    const NumberField& f = fields[i];
    const std::optional<int> number = q455::ReadEditNumber(window, f.editId);
    // Stored even when out of range, and reading goes on after a bad field, so a false result can
    // still leave changed values behind.
    if (number) values[i] = *number;
    // allGood also limits the user to one message, for the first bad field.
    if (allGood && (!number || *number < f.minimum || *number > f.maximum)) {
      allGood = false;
      window.MessageBoxA(texts.Translate(q455::RangeMessage(f.minimum, f.maximum)), texts.Translate(kMessageCaption),
                         q455::message_box::kOk | q455::message_box::kIconWarning);
      window.SetFocus(f.editId);
    }
  }
  return allGood;
}

void ApplyNumberFields(q455::DialogWindow& window, std::span<const NumberField> fields, std::span<int> values,
                       const TextTable& texts) {
  ReadNumberFields(window, fields, values, texts);
  // With a range of 0 to 10, a typed 25 brings up the range message and then becomes 10; a field
  // without a number falls back to its earlier value.
  for (size_t i = 0; i < fields.size(); ++i) values[i] = std::clamp(values[i], fields[i].minimum, fields[i].maximum);
  ShowNumberFields(window, fields, values);
}

}  // namespace zeb
