// make-maintenance-bitmaps OUT_DIR: draws the maintenance library's two
// pictures and writes them as OUT_DIR/sample_254.bmp and
// OUT_DIR/holders_265.bmp. The files in the source tree are its output;
// run it into the tree after changing a drawing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "maintenance/bitmaps/bitmap_art.h"
#include "maintenance/bitmaps/bmp_file.h"

namespace {

// Whole or absent: written under a temporary name, then renamed into place.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make-maintenance-bitmaps: cannot write %s\n", part.c_str());
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) {
    std::fprintf(stderr, "make-maintenance-bitmaps: cannot rename %s: %s\n", part.c_str(), error.message().c_str());
    std::filesystem::remove(part, error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-maintenance-bitmaps OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::vector<uint8_t> sample = zeb::art::EncodeBmp24(zeb::art::DrawSamplePhoto());
  const std::vector<uint8_t> holders = zeb::art::EncodeBmp4(zeb::art::DrawCartridgeHolders());
  if (holders.empty()) {
    std::fprintf(stderr, "make-maintenance-bitmaps: the holders picture is malformed\n");
    return 1;
  }
  const bool ok = WriteFile(dir / "sample_254.bmp", sample) && WriteFile(dir / "holders_265.bmp", holders);
  return ok ? 0 : 1;
}
