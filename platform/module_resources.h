// Port: the library's own resources (FindResourceA, LoadResource and
// LockResource on the module that holds the code).
#pragma once

#include <optional>
#include <string>

namespace q455 {

class ModuleResources {
 public:
  virtual ~ModuleResources() = default;
  // Bitmap resource `id` as a bitmap resource holds it: a packed
  // device-independent bitmap (BITMAPINFOHEADER, colour table, bits), no
  // file header. No value when the module has none by that number.
  virtual std::optional<std::string> LoadBitmapResource(int id) = 0;
};

}  // namespace q455
