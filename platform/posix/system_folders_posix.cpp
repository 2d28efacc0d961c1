/*
 * Supplies the temporary and system folder paths and the file access of a POSIX host. A spill file
 * begins with a folder given as a Windows path, which is converted before a nameless file is
 * opened in it; the object returned owns that descriptor until it is destroyed. Appends continue
 * at the descriptor's position while reads name their own offset, so reading back does not move
 * the place of the next append.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/posix/defaults_posix.h"
#include "platform/posix/file_transfer_posix.h"
#include "platform/posix/host_root_posix.h"
#include "platform/system_folders.h"

namespace q455::posix {
namespace {

// The terminating zero counts: "/tmp/" has 5 characters and needs a bufferSize of 6. A path that
// does not fit yields no value rather than a shortened one.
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
    // An empty TMPDIR counts as unset, which also keeps dir.back() from running on an empty
    // string.
    std::string dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return FitBuffer(dir, bufferSize);
  }
};

// The spill file is never linked into the folder: created unnamed where
// the file system can (O_TMPFILE), else under a random name that is removed
// at once. Either way no other process can open it, and the kernel frees it
// when the descriptor closes, also when the process dies.
class PosixSpillFile final : public SpillFile {
 public:
  explicit PosixSpillFile(int fd) : fd_(fd) {}
  ~PosixSpillFile() override { ::close(fd_); }
  PosixSpillFile(const PosixSpillFile&) = delete;
  PosixSpillFile& operator=(const PosixSpillFile&) = delete;

  bool Append(const uint8_t* data, size_t size) override {
    while (size > 0) {
      // write may take only part of the data, so the loop goes on with the remainder. After a
      // false result some bytes may already be in the file.
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool ReadAt(uint64_t offset, uint8_t* data, size_t size) override {
    while (size > 0) {
      if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
      // A result of 0 means the range runs past the end of the file, which fails the call; the
      // buffer may then be partly filled.
      const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }

  std::optional<bool> SendTo(uint64_t offset, uint64_t length, PrinterConnection& printer) override {
    auto* document = dynamic_cast<FileBackedDocument*>(&printer);
    // No value tells the caller that nothing was sent because this connection cannot take a file,
    // so the bytes have to go another way.
    if (document == nullptr) return std::nullopt;
    return document->AppendFromFile(fd_, offset, length);
  }

 private:
  int fd_;
};

int OpenUnnamed(const std::string& dir) {
  if (dir.empty()) return -1;
#ifdef O_TMPFILE
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Only a file system without unnamed files falls through to a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
  std::string name = dir;
  if (name.back() != '/') name += '/';
  name += "pelo-spill-XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy,
  // and unlink must use that same buffer.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int named = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (named < 0) return -1;
  if (::unlink(buffer.data()) != 0) {
    ::close(named);
    return -1;
  }
  return named;
}

class PosixFileAccess final : public FileAccess {
 public:
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& folder) override {
    const int fd = OpenUnnamed(HostPathFromWindows(folder));
    if (fd < 0) return nullptr;
    return std::make_unique<PosixSpillFile>(fd);
  }

  bool TouchForAppend(const std::string& path) override {
    // Without O_TRUNC the content of an existing file stays; a missing file is created empty and
    // left in place.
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
