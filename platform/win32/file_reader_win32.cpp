#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/file_reader.h"
#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

class WinFileReader final : public FileReader {
 public:
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> text;
    // Only a file on disk is read: a pipe or a device could stall the caller.
    if (::GetFileType(file) == FILE_TYPE_DISK) text = ReadUpTo(file, limit);
    ::CloseHandle(file);
    return text;
  }

  std::optional<std::string> ReadLibraryFile(const std::string& path, size_t limit) override {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER size{};
    // The size is checked before anything is allocated.
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
        static_cast<uint64_t>(size.QuadPart) <= limit) {
      bytes = ReadUpTo(file, static_cast<size_t>(size.QuadPart));
    }
    ::CloseHandle(file);
    return bytes;
  }

 private:
  // At most `limit` bytes, fewer when the file ends first; no value on an
  // error.
  static std::optional<std::string> ReadUpTo(HANDLE file, size_t limit) {
    std::string bytes(limit, '\0');
    size_t got = 0;
    while (got < limit) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(limit - got, 1 << 20));
      DWORD read = 0;
      if (!::ReadFile(file, bytes.data() + got, want, &read, nullptr)) return std::nullopt;
      if (read == 0) break;
      got += read;
    }
    bytes.resize(got);
    return bytes;
  }
};

}  // namespace

FileReader& DefaultFileReader() {
  static WinFileReader reader;
  return reader;
}

}  // namespace q455::win32
