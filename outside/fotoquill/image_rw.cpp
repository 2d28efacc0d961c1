#include "image_rw.h"

#include <string>

#include "dib.h"

namespace {

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return ext;
}

}  // namespace

CImageRW::CImageRW() = default;
CImageRW::~CImageRW() = default;

int CImageRW::WriteImage(const char* path, const uint8_t* info, size_t infoSize, const uint8_t* bits,
                         size_t bitsSize) {
  if (path == nullptr || path[0] == '\0') return 0;
  try {
    const std::optional<fotoquill::DibView> dib = fotoquill::ReadDib(info, infoSize, bits, bitsSize, nullptr);
    if (!dib) return 0;
    const std::string ext = LowerExtension(path);
    std::vector<uint8_t> bytes;
    if (ext == "bmp") {
      bytes = fotoquill::EncodeBmp(*dib);
    } else {
      return 0;
    }
    return fotoquill::WriteWholeFile(fotoquill::NativePath(path), bytes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
