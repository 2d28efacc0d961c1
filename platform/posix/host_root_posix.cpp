#include "platform/posix/host_root_posix.h"

#include <cctype>
#include <cstdlib>

namespace q455::posix {

std::string HostRoot() {
  const char* env = std::getenv("Q455_ROOT");
  if (env != nullptr && env[0] != '\0') return env;
  return Q455_DEFAULT_ROOT;
}

std::string HostPathFromWindows(const std::string& path) {
  // "\x" (the root of the current drive, as a failed folder lookup leaves
  // it) also means the root folder; "\\server" paths are not mapped.
  if (path.size() >= 2 && path[0] == '\\' && path[1] != '\\') return HostPathFromWindows("C:" + path);
  std::string out = path;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  const bool drive = out.size() >= 2 && std::isalpha(static_cast<unsigned char>(out[0])) && out[1] == ':';
  if (drive) {
    std::string rest = out.substr(2);
    if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
    out = HostRoot() + rest;
  }
  return out;
}

}  // namespace q455::posix
