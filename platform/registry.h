// Port: reading the registry (RegOpenKeyExA, RegQueryValueExA, RegCloseKey).
// On the host the registry is a file in the Windows registry export format
// (posix/registry_posix.cpp, format in registry_file.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace q455 {

enum class RegistryHive { kCurrentUser, kLocalMachine };

class Registry {
 public:
  virtual ~Registry() = default;
  // The string value `valueName` (empty: the key's default value) of `key`
  // (a path such as "Software\Quillmark\..."; letter case does not
  // matter). No value when the key or value is missing, the value is not a
  // string, or it is longer than `maxChars` characters: a value that does
  // not fit the caller's buffer of maxChars + 1 counts as missing.
  virtual std::optional<std::string> ReadString(RegistryHive hive, const std::string& key,
                                                const std::string& valueName, size_t maxChars) = 0;
};

// The registry of the OS this is built for: the Windows registry, or on the
// host $Q455_ROOT/registry.reg, read afresh at every ReadString (a missing
// or unusable file holds no values).
std::unique_ptr<Registry> OpenSystemRegistry();

}  // namespace q455
