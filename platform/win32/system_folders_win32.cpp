#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

// Both calls return the length written, 0 on failure, or the size needed
// when the buffer is too small.
template <typename Call>
std::optional<std::string> FolderFrom(size_t bufferSize, Call call) {
  if (bufferSize == 0) return std::nullopt;
  std::vector<char> buffer(bufferSize, '\0');
  const DWORD n = call(buffer.data(), static_cast<DWORD>(bufferSize));
  if (n == 0 || n >= bufferSize) return std::nullopt;
  return std::string(buffer.data(), n);
}

class WinSystemFolders final : public SystemFolders {
 public:
  std::optional<std::string> GetSystemDirectoryA(size_t bufferSize) override {
    return FolderFrom(bufferSize, [](char* b, DWORD n) { return static_cast<DWORD>(::GetSystemDirectoryA(b, n)); });
  }
  std::optional<std::string> GetTempPathA(size_t bufferSize) override {
    return FolderFrom(bufferSize, [](char* b, DWORD n) { return ::GetTempPathA(n, b); });
  }
};

class WinFileAccess final : public FileAccess {
 public:
  bool TouchForAppend(const std::string& path) override {
    std::FILE* f = std::fopen(path.c_str(), "a+b");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
  }
};

}  // namespace

SystemFolders& DefaultSystemFolders() {
  static WinSystemFolders folders;
  return folders;
}
FileAccess& DefaultFileAccess() {
  static WinFileAccess files;
  return files;
}

}  // namespace q455::win32
