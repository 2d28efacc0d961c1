#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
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

// The spill file takes a unique name in the temporary folder (the user's
// own), is opened with no sharing, so no one else can open it while it
// lives, and with delete-on-close, so Windows removes it when the handle
// closes, also when the process ends without closing it.
class WinSpillFile final : public SpillFile {
 public:
  explicit WinSpillFile(HANDLE handle) : handle_(handle) {}
  ~WinSpillFile() override { ::CloseHandle(handle_); }
  WinSpillFile(const WinSpillFile&) = delete;
  WinSpillFile& operator=(const WinSpillFile&) = delete;

  bool Append(const uint8_t* data, size_t size) override {
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(handle_, end, nullptr, FILE_END)) return false;
    while (size > 0) {
      const DWORD chunk = static_cast<DWORD>(size < kChunk ? size : kChunk);
      DWORD written = 0;
      if (!::WriteFile(handle_, data, chunk, &written, nullptr) || written == 0) return false;
      data += written;
      size -= written;
    }
    return true;
  }

  bool ReadAt(uint64_t offset, uint8_t* data, size_t size) override {
    while (size > 0) {
      const DWORD chunk = static_cast<DWORD>(size < kChunk ? size : kChunk);
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD read = 0;
      if (!::ReadFile(handle_, data, chunk, &read, &at) || read == 0) return false;
      data += read;
      size -= read;
      offset += read;
    }
    return true;
  }

 private:
  static constexpr size_t kChunk = 64u << 20;
  HANDLE handle_;
};

class WinFileAccess final : public FileAccess {
 public:
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& folder) override {
    char name[MAX_PATH + 1] = {};
    if (folder.empty() || ::GetTempFileNameA(folder.c_str(), "pel", 0, name) == 0) return nullptr;
    // GetTempFileNameA made the file to reserve its name; it is opened again
    // over itself with the sharing and deletion rules above.
    const HANDLE handle =
        ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      ::DeleteFileA(name);
      return nullptr;
    }
    return std::make_unique<WinSpillFile>(handle);
  }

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
