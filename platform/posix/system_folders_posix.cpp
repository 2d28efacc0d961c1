#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/defaults_posix.h"
#include "platform/posix/host_root_posix.h"
#include "platform/system_folders.h"

namespace q455::posix {
namespace {

std::optional<std::string> FitBuffer(std::string path, size_t bufferSize) {
  if (path.size() + 1 > bufferSize) return std::nullopt;
  return path;
}

class PosixSystemFolders final : public SystemFolders {
 public:
  std::optional<std::string> GetSystemDirectoryA(size_t bufferSize) override {
    return FitBuffer(HostRoot() + "/windows/system32", bufferSize);
  }
  std::optional<std::string> GetTempPathA(size_t bufferSize) override {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return FitBuffer(dir, bufferSize);
  }
};

class PosixFileAccess final : public FileAccess {
 public:
  bool TouchForAppend(const std::string& path) override {
    const int fd = ::open(HostPathFromWindows(path).c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
};

}  // namespace

SystemFolders& DefaultSystemFolders() {
  static PosixSystemFolders folders;
  return folders;
}
FileAccess& DefaultFileAccess() {
  static PosixFileAccess files;
  return files;
}

}  // namespace q455::posix
