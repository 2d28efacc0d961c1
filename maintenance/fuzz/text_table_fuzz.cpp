// Reads any bytes as a translation file and looks up texts taken from the
// same bytes, so sources that are present are found as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "maintenance/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const zeb::TextTable table = zeb::TextTable::FromFileText(bytes);
  if (table.entryCount() > zeb::kTextPairLimit) __builtin_trap();
  for (size_t at = 0; at < bytes.size() && at < 4096; at += 97) {
    const std::string text(bytes.substr(at, (at * 31) % 64));
    const std::string translated = table.Translate(text);
    if (text.find('\\') == std::string::npos && text.find('\n') == std::string::npos && table.unavailable() &&
        translated != text) {
      __builtin_trap();
    }
  }
  return 0;
}
