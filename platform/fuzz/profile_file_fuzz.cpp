// Reads a value from any bytes as an INI file. An input "section\0key\0file"
// names what to look for; any other input is the file, searched for
// [Scanner] Mode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  std::string_view section = "Scanner";
  std::string_view key = "Mode";
  const size_t first = file.find('\0');
  const size_t second = first == std::string_view::npos ? first : file.find('\0', first + 1);
  if (second != std::string_view::npos) {
    section = file.substr(0, first);
    key = file.substr(first + 1, second - first - 1);
    file.remove_prefix(second + 1);
  }
  const auto value = q455::ReadProfileString(file, section, key);
  // The value is a piece of one line of the file.
  if (value && (value->size() > file.size() || value->find('\n') != std::string::npos)) __builtin_trap();
  return 0;
}
