// The system folder as every export of the library asks for it: with the
// buffer size Windows callers use, so a longer path fails as it does there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/system_folders.h"

namespace zeb {

inline constexpr size_t kSystemFolderBuffer = 260;

inline std::optional<std::string> SystemFolder(q455::SystemFolders& folders) {
  return folders.GetSystemDirectoryA(kSystemFolderBuffer);
}

}  // namespace zeb
