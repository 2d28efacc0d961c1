// PNG and JPEG bytes through pelo-print's readers: the kind told from the
// first bytes, the header, where the picture prints from its density (any
// density gives a box inside the printable area), then every row as the
// driver would read them, in strips of a few rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pelo_print/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace q455::pelo_print;
  const std::span<const uint8_t> bytes(data, size);
  const FileKind kind = KindOf(bytes.first(std::min(size, kKindProbeBytes)));
  if (kind != FileKind::kPng && kind != FileKind::kJpeg) return 0;
  // Small limits keep each input fast; the code paths are the same.
  DecodeLimits limits;
  limits.maxSide = 2048;
  limits.maxBufferedBytes = 16u << 20;
  std::string error;
  auto reader = ImageReader::Open(kind, {nullptr, bytes}, &error, limits);
  if (!reader) return 0;
  const auto& image = reader->image();
  for (const uint16_t dpi : {300, 600}) {
    q455::driver::PrintOptions options;
    options.resolution = dpi;
    const q455::driver::PageGeometry g = q455::driver::GeometryOf(options);
    const q455::driver::PictureBox box = q455::driver::PlacePicture(image, options, g);
    if (box.width < 1 || box.height < 1 || box.x < 0 || box.y < 0 || box.x + box.width > g.printableWidth ||
        box.y + box.height > g.printableHeight) {
      __builtin_trap();
    }
  }
  if (static_cast<int64_t>(image.width) * image.height > (8 << 20)) return 0;
  const int bpp = image.format == q455::driver::PixelFormat::kGray8 ? 1 : 3;
  std::vector<uint8_t> rows(static_cast<size_t>(image.width) * bpp * 7);
  for (int32_t y = 0; y < image.height;) {
    const int32_t count = std::min<int32_t>(7, image.height - y);
    if (!reader->ReadRows(rows.data(), count)) break;
    y += count;
  }
  // Past the end is refused, never read.
  if (reader->ReadRows(rows.data(), 1)) __builtin_trap();
  return 0;
}
