// Bitmap resources as the colour dialog reads its sample picture: any
// bytes, and the preview computed on whatever was accepted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maintenance/color_preview.h"
#include "maintenance/color_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<zeb::Bgr24Image> image = zeb::ImageFromPackedDib(bytes);
  if (image && image->Bits().size() <= (1u << 20)) {
    zeb::ComputeColorPreview(*image, {10, -20, 30, -40, 50, -60}, *image);
  }
  return 0;
}
