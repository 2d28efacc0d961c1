// The product table parser on any text: every accepted source keeps to the
// table's rules, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "outside/scanbridge/source_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const scanbridge::SourceTable table = scanbridge::ParseSourceTable(text);
  for (const scanbridge::SourceEntry& entry : table.sources) {
    if (entry.product.empty() || entry.product.size() > scanbridge::kMaxProductNameLength) std::abort();
    if (entry.device.empty()) std::abort();
    if (scanbridge::FindSource(table, entry.product) != &entry) std::abort();  // names are unique
    for (const scanbridge::SourceOption& option : entry.options) {
      if (option.name.empty()) std::abort();
    }
  }
  return 0;
}
