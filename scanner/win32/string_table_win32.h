// The program's string table as the resource compiler built it into the
// module (ZorvexMFP.rc.in from program_strings.inc), read with LoadStringA.
// This header does not include <windows.h>, whose LoadString macro would
// rename the port's method.
#pragma once

#include "scanner/string_table.h"

struct HINSTANCE__;

namespace q455::scanner::win32 {

class ResourceStringTable final : public StringTable {
 public:
  explicit ResourceStringTable(HINSTANCE__* module) : module_(module) {}
  // At most 255 characters; an empty string counts as missing, as
  // LoadStringA cannot tell the two apart.
  std::optional<std::string> LoadString(int id) const override;

 private:
  HINSTANCE__* module_;
};

}  // namespace q455::scanner::win32
