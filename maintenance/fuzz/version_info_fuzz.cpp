// Reads any bytes as a library file (PE, NE or ELF) and as a bare
// VS_VERSIONINFO block of either form. Every byte of a version comes from
// the file (a UTF-16 unit or more per character of a 32-bit version
// resource, a byte of a 16-bit one), so a version longer than its input
// means a read outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "maintenance/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (zeb::FileVersionOf(bytes).size() > size) __builtin_trap();
  if (zeb::VersionInfoFileVersion(bytes).size() * 2 > size) __builtin_trap();
  if (zeb::VersionInfo16FileVersion(bytes).size() > size) __builtin_trap();
  return 0;
}
