// Port: the system code page's character rules (IsDBCSLeadByte and the
// system's case-insensitive comparison). Text read from files in the system
// code page is walked with it, so a double-byte character's trail byte is
// never taken for a quote, a bracket or a backslash.
#pragma once

#include <cstdint>
#include <string_view>

namespace q455 {

class CodePage {
 public:
  virtual ~CodePage() = default;
  // True when `byte` starts a double-byte character; the byte after it is
  // that character's trail byte, whatever its value.
  virtual bool IsLeadByte(uint8_t byte) const = 0;
  // Equality ignoring letter case, by the system's rules for this code page.
  virtual bool EqualIgnoringCase(std::string_view a, std::string_view b) const = 0;
};

// The code page of the running system: on Windows the ANSI code page; on
// the host a single-byte one that folds only ASCII letters.
const CodePage& SystemCodePage();

}  // namespace q455
