// The bitmap check and every writer on arbitrary image blocks. Input: one
// byte choosing the format, two bytes (little-endian) giving the length of
// the information block, the block, and the bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/fotoquill/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {"bmp", "tif", "tga", "pcx", "png", "gif", "jpg"};
  if (size < 3) return 0;
  const std::string ext = kExtensions[data[0] % 7];
  size_t infoSize = data[1] | size_t{data[2]} << 8;
  data += 3, size -= 3;
  if (infoSize > size) infoSize = size;
  const std::optional<fotoquill::DibView> dib =
      fotoquill::ReadDib(data, infoSize, data + infoSize, size - infoSize, nullptr);
  if (!dib) return 0;
  std::vector<uint8_t> out;
  fotoquill::EncodeForExtension(ext, *dib, &out);
  return 0;
}
