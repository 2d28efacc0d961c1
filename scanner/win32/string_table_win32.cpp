/*
 * Copies a string resource through a stack buffer into a string the caller owns.
 */
#include <windows.h>
#undef LoadString

#include "scanner/win32/string_table_win32.h"

namespace q455::scanner::win32 {

std::optional<std::string> ResourceStringTable::LoadString(int id) const {
  char text[256] = {};
  const int length = LoadStringA(module_, static_cast<UINT>(id), text, sizeof text);
  if (length <= 0) return std::nullopt;
  // The length leaves out the terminating null, so "Scan" gives 4.
  return std::string(text, static_cast<size_t>(length));
}

}  // namespace q455::scanner::win32
