// Reads any bytes as a message file, once with single-byte rules and once
// with a double-byte code page, then translates texts taken from the same
// bytes (so keys that are present are found too) and loads every message
// into a buffer of the callers' size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "scanner/message_table.h"
#include "scanner/string_table.h"

namespace {

// Bytes 0x81-0x9F and 0xE0-0xFC start a double-byte character, as in the
// Japanese code page.
class DoubleByteCodePage final : public q455::CodePage {
 public:
  bool IsLeadByte(uint8_t byte) const override {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  }
  bool EqualIgnoringCase(std::string_view a, std::string_view b) const override {
    return q455::SystemCodePage().EqualIgnoringCase(a, b);
  }
};

void Exercise(const q455::CodePage& codePage, std::string_view bytes) {
  const q455::scanner::EmbeddedStringTable strings;
  q455::scanner::CMessageTable table(codePage, strings);
  if (!table.LoadText(std::string(bytes))) __builtin_trap();
  for (size_t s = 0; s < table.sectionCount(); ++s) {
    size_t previous = 0;
    for (const q455::scanner::MessageEntry& entry : table.SectionEntries(s)) {
      if (entry.key.size() < previous) __builtin_trap();
      previous = entry.key.size();
    }
  }
  for (size_t at = 0; at < bytes.size() && at < 4096; at += 61) {
    (void)table.Translate(bytes.substr(at, (at * 17) % 48));
  }
  for (int id = 0; id <= 18; ++id) {
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    const size_t copied = table.LoadMessage(id, buffer, sizeof buffer);
    if (copied > sizeof buffer || (copied > 0 && buffer[copied - 1] != '\0')) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Exercise(q455::SystemCodePage(), bytes);
  static const DoubleByteCodePage doubleByte;
  Exercise(doubleByte, bytes);
  return 0;
}
