// Registry export files, as `regedit /e` writes them or a person writes one:
// the registry of the host (posix/registry_posix.cpp).
//
//   REGEDIT4                                  8-bit text; or
//   Windows Registry Editor Version 5.00      UTF-16LE with the BOM FF FE as
//                                             regedit writes it, UTF-8 (BOM
//                                             or none) or 8-bit text
//   ; a comment line
//   [HKEY_CURRENT_USER\Software\Maker\App]    a key (HKCU, HKEY_LOCAL_MACHINE
//                                             and HKLM too); created if new
//   [-HKEY_CURRENT_USER\Software\Old]         deletes the key and its subkeys
//   "Name"="text with \\ and \""              REG_SZ
//   @="default value"                         the key's default value
//   "Count"=dword:0000001f                    REG_DWORD (1 to 8 hex digits)
//   "Blob"=hex:01,02,ff                       REG_BINARY
//   "Path"=hex(2):25,00,41,00,00,00           any type by its number; a line
//     ending in "\" continues on the next       (leading spaces dropped)
//   "Name"=-                                  deletes the value
//
// Names of keys and values ignore ASCII letter case; later lines override
// earlier ones; lines end in CR LF or LF. UTF-16 text becomes UTF-8 (the
// host's narrow text), 8-bit text is kept byte for byte. The bytes of
// hex(1), hex(2) and hex(7) strings are UTF-16LE in a version 5 file and
// 8-bit text in a REGEDIT4 file, whatever encoding the file itself has.
// Keys of other hives are read and dropped. A line that is not understood
// is skipped and reported, as regedit skips it; only a missing header makes
// the whole file unusable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace q455 {

// Value types by their Windows numbers (REG_*).
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// Files beyond this size are refused by the reader and by the parser.
inline constexpr size_t kMaxRegistryFileBytes = 16u << 20;

struct RegistryValue {
  uint32_t type = kRegNone;
  // kRegSz and kRegExpandSz: the text in UTF-8, up to its terminating zero
  // (which is not part of it).
  std::string text;
  // kRegDword, from "dword:" or from a hex(4) of exactly four bytes (little
  // endian).
  uint32_t number = 0;
  // kRegMultiSz: the strings in UTF-8, up to the empty one that ends the
  // list.
  std::vector<std::string> strings;
  // Every other type, and a hex(4) that is not four bytes long: the bytes
  // as the file gives them.
  std::vector<uint8_t> bytes;

  bool operator==(const RegistryValue&) const = default;
};

// A line of the file and what is wrong with it (lines count from 1; line 0
// is the file as a whole).
struct RegistryFileProblem {
  size_t line = 0;
  std::string message;
};

class RegistryFile {
 public:
  // The value `valueName` ("" for the default value) of `key` (such as
  // "Software\Maker\App", no hive, no leading backslash).
  std::optional<RegistryValue> Find(RegistryHive hive, std::string_view key, std::string_view valueName) const;
  // Whether the key was defined (and not deleted since).
  bool HasKey(RegistryHive hive, std::string_view key) const;

  void SetValue(RegistryHive hive, std::string_view key, std::string_view valueName, RegistryValue value);
  void DeleteValue(RegistryHive hive, std::string_view key, std::string_view valueName);
  void CreateKey(RegistryHive hive, std::string_view key);
  // Deletes the key and every key below it.
  void DeleteKey(RegistryHive hive, std::string_view key);

 private:
  struct Key {
    // By lower-case name.
    std::map<std::string, RegistryValue, std::less<>> values;
  };
  // By hive number, "\" and the lower-case key path.
  std::map<std::string, Key, std::less<>> keys_;
};

struct ParsedRegistryFile {
  // Set when the file is not a registry file at all (no valid header, or
  // too large); the registry is then empty.
  std::optional<RegistryFileProblem> error;
  RegistryFile registry;
  // Lines that were skipped; the first 100 of them.
  std::vector<RegistryFileProblem> skipped;
};

ParsedRegistryFile ParseRegistryFile(std::string_view bytes);

}  // namespace q455
