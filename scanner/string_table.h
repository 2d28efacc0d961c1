// Port: the program's string table (LoadStringA on the module's resources).
// On Windows the texts are resources built from program_strings.inc; on the
// host EmbeddedStringTable compiles the same file in.
#pragma once

#include <optional>
#include <string>

namespace q455::scanner {

class StringTable {
 public:
  virtual ~StringTable() = default;
  // String `id`, or no value when the table has none by that id.
  virtual std::optional<std::string> LoadString(int id) const = 0;
};

// The texts of program_strings.inc.
class EmbeddedStringTable final : public StringTable {
 public:
  std::optional<std::string> LoadString(int id) const override;
};

}  // namespace q455::scanner
