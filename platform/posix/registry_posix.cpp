// The registry of the host: $Q455_ROOT/registry.reg (format in
// platform/registry_file.h). People edit the file while the programs run,
// and it is small, so every read parses it afresh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/host_root_posix.h"
#include "platform/registry.h"
#include "platform/registry_file.h"

namespace q455 {
namespace {

// The whole file; no value when it is missing, not a regular file,
// unreadable or larger than the registry file limit.
std::optional<std::string> ReadRegistryFile(const std::string& path) {
  // Opened without waiting: a pipe named by the path must not stall us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<uint64_t>(st.st_size) <= kMaxRegistryFileBytes) {
    // Read to its end, as it may have grown since fstat.
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    bool failed = false;
    while (true) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
      if (text.size() > kMaxRegistryFileBytes) {
        failed = true;
        break;
      }
    }
    if (!failed) bytes = std::move(text);
  }
  ::close(fd);
  return bytes;
}

class PosixRegistry final : public Registry {
 public:
  std::optional<std::string> ReadString(RegistryHive hive, const std::string& key, const std::string& valueName,
                                        size_t maxChars) override {
    const std::optional<std::string> bytes = ReadRegistryFile(posix::HostRoot() + "/registry.reg");
    if (!bytes) return std::nullopt;
    const ParsedRegistryFile parsed = ParseRegistryFile(*bytes);
    if (parsed.error) return std::nullopt;
    std::optional<RegistryValue> value = parsed.registry.Find(hive, key, valueName);
    if (!value || (value->type != kRegSz && value->type != kRegExpandSz)) return std::nullopt;
    if (value->text.size() > maxChars) return std::nullopt;
    return std::move(value->text);
  }
};

}  // namespace

std::unique_ptr<Registry> OpenSystemRegistry() { return std::make_unique<PosixRegistry>(); }

}  // namespace q455
