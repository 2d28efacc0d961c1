// Numbers typed into dialog edits: reading one and the one message every
// dialog gives when a number is missing or outside its range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialog.h"

namespace q455 {

// The message for an edit that holds no number, or one outside
// minimum..maximum.
inline std::string RangeMessage(int minimum, int maximum) {
  return "Please enter a number from " + std::to_string(minimum) + " to " + std::to_string(maximum) + ".";
}

// The edit's text as a number (signed, as GetDlgItemInt reads it), or no
// value when it is none.
inline std::optional<int> ReadEditNumber(const DialogWindow &window, int editId) {
  bool translated = false;
  const uint32_t raw = window.GetDlgItemInt(editId, &translated, true);
  if (!translated) return std::nullopt;
  return static_cast<int32_t>(raw);
}

}  // namespace q455
