#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/file_reader.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/host_root_posix.h"

namespace q455::posix {
namespace {

class PosixFileReader final : public FileReader {
 public:
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    // Opened without waiting, and only a regular file is read: a pipe or a
    // device named by the path must not stall the caller.
    const int fd = ::open(HostPathFromWindows(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) text = ReadUpTo(fd, limit);
    ::close(fd);
    return text;
  }

  // The name is found as FindHostLibraryFile documents; the size is checked
  // before anything is allocated.
  std::optional<std::string> ReadLibraryFile(const std::string& path, size_t limit) override {
    const int fd = ::open(FindHostLibraryFile(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) <= limit) {
      bytes = ReadUpTo(fd, static_cast<size_t>(st.st_size));
    }
    ::close(fd);
    return bytes;
  }

 private:
  static std::optional<std::string> ReadUpTo(int fd, size_t limit) {
    std::string text(limit, '\0');
    size_t got = 0;
    while (got < limit) {
      const ssize_t n = ::read(fd, text.data() + got, limit - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
  }
};

}  // namespace

FileReader& DefaultFileReader() {
  static PosixFileReader reader;
  return reader;
}

}  // namespace q455::posix
