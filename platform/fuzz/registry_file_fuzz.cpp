// Parses any bytes as a registry export file and looks values up in what
// it holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace q455;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ParsedRegistryFile parsed = ParseRegistryFile(bytes);
  // A parse that fails must say why and must leave no current-user root behind.
  if (parsed.error && (parsed.error->message.empty() || parsed.registry.HasKey(RegistryHive::kCurrentUser, "")))
    __builtin_trap();
  if (parsed.skipped.size() > 100) __builtin_trap();
  for (const RegistryFileProblem& problem : parsed.skipped) {
    if (problem.line < 2 || problem.message.empty()) __builtin_trap();
  }
  for (RegistryHive hive : {RegistryHive::kCurrentUser, RegistryHive::kLocalMachine}) {
    for (std::string_view key : {"", "Software\\Maker\\Scan", "K"}) {
      for (std::string_view name : {"", "Name", "a"}) {
        // The keys and names are short or plain enough for an input to contain them; a value found
        // under a key means that the key itself must be reported as present.
        const auto value = parsed.registry.Find(hive, key, name);
        if (value && !parsed.registry.HasKey(hive, key)) __builtin_trap();
      }
    }
  }
  return 0;
}
