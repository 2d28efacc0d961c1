#include "platform/module_resources.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/embedded_bitmaps.h"

namespace q455::posix {
namespace {

// A bitmap file starts with the 14-byte file header ("BM", sizes, offset);
// the resource is what follows it.
constexpr size_t kBitmapFileHeaderSize = 14;

class EmbeddedResources final : public ModuleResources {
 public:
  std::optional<std::string> LoadBitmapResource(int id) override {
    for (const EmbeddedBitmap& bitmap : ModuleBitmaps()) {
      if (bitmap.id != id) continue;
      if (bitmap.size <= kBitmapFileHeaderSize || bitmap.file[0] != 'B' || bitmap.file[1] != 'M') return std::nullopt;
      return std::string(reinterpret_cast<const char*>(bitmap.file) + kBitmapFileHeaderSize,
                         bitmap.size - kBitmapFileHeaderSize);
    }
    return std::nullopt;
  }
};

}  // namespace

ModuleResources& DefaultModuleResources() {
  static EmbeddedResources resources;
  return resources;
}

}  // namespace q455::posix
