#include <windows.h>

#include <algorithm>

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
    if (::GetFileType(file) == FILE_TYPE_DISK) {
      std::string bytes(limit, '\0');
      size_t got = 0;
      bool failed = false;
      while (got < limit) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(limit - got, 1 << 20));
        DWORD read = 0;
        if (!::ReadFile(file, bytes.data() + got, want, &read, nullptr)) {
          failed = true;
          break;
        }
        if (read == 0) break;
        got += read;
      }
      if (!failed) {
        bytes.resize(got);
        text = std::move(bytes);
      }
    }
    ::CloseHandle(file);
    return text;
  }
};

}  // namespace

FileReader& DefaultFileReader() {
  static WinFileReader reader;
  return reader;
}

}  // namespace q455::win32
