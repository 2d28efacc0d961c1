/*
 * Builds a constant array from program_strings.inc through the Q455_STRING macro; LoadString
 * searches it from the front and returns a copy of the first match.
 */
#include "scanner/string_table.h"

#include <string_view>

namespace q455::scanner {
namespace {

struct ProgramString {
  int id;
  std::string_view text;
};

constexpr ProgramString kProgramStrings[] = {
#define Q455_STRING(id, text) {id, text},
#include "scanner/program_strings.inc"
#undef Q455_STRING
};

}  // namespace

std::optional<std::string> EmbeddedStringTable::LoadString(int id) const {
  for (const ProgramString& s : kProgramStrings) {
    if (s.id == id) return std::string(s.text);
  }
  return std::nullopt;
}

}  // namespace q455::scanner
