// Reads any bytes as a state file. A file that is read must come back the
// same after being written and read again; a refused one must say why.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "outside/pelomon/printer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pelomon::ParsedState parsed = pelomon::ParseState(text);
  if (!parsed.state) {
    if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  const pelomon::ParsedState again = pelomon::ParseState(pelomon::FormatState(*parsed.state));
  if (!again.state || !(*again.state == *parsed.state)) __builtin_trap();
  return 0;
}
