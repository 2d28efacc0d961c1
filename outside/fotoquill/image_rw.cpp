/*
 * Writes a bitmap to an image file in the format its path's extension names. WriteImage checks the
 * blocks, encodes the whole file in memory and only then opens the target, so a bad bitmap or
 * unknown extension leaves an existing file untouched.
 */
#include "image_rw.h"

#include <string>

#include "dib.h"

namespace {

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: "a.b\pic" has no extension, while
  // "a.b\pic.BMP" gives "bmp".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return ext;
}

}  // namespace

namespace fotoquill {

bool EncodeForExtension(const std::string& ext, const DibView& dib, std::vector<uint8_t>* out) {
  if (ext == "bmp") {
    *out = EncodeBmp(dib);
    return true;
  }
  if (ext == "tga") {
    *out = EncodeTga(dib);
    return true;
  }
  if (ext == "pcx") {
    *out = EncodePcx(dib);
    return true;
  }
#if FOTOQUILL_HAVE_LIBRARIES
  // Without the libraries these four extensions fall through to false, like unknown ones.
  if (ext == "png") return EncodePng(dib, out);
  if (ext == "jpg") return EncodeJpeg(dib, out);
  if (ext == "tif") return EncodeTiff(dib, out);
  if (ext == "gif") return EncodeGif(dib, out);
#endif
  return false;
}

}  // namespace fotoquill

CImageRW::CImageRW() = default;
CImageRW::~CImageRW() = default;

int CImageRW::WriteImage(const char* path, const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
  if (path == nullptr || path[0] == '\0') return 0;
  try {
    const std::optional<fotoquill::DibView> dib = fotoquill::ReadDib(info, infoSize, bits, bitsSize, nullptr);
    if (!dib) return 0;
    const std::string ext = LowerExtension(path);
    std::vector<uint8_t> bytes;
    if (!fotoquill::EncodeForExtension(ext, *dib, &bytes)) return 0;
    return fotoquill::WriteWholeFile(fotoquill::NativePath(path), bytes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
