// Bitmaps compiled into a library on the host, where shared libraries have
// no resources: the build turns .bmp files into a table (see
// q455_embed_bitmaps in cmake/Q455Helpers.cmake) that the library links in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace q455::posix {

struct EmbeddedBitmap {
  int id;
  const uint8_t* file;  // the whole .bmp file, file header included
  size_t size;
};

// The table of the library being linked; defined by the generated source.
std::span<const EmbeddedBitmap> ModuleBitmaps();

}  // namespace q455::posix
