/*
 * Maps Windows-form paths onto the host's root folder, in layers. HostPathFromWindows does the
 * plain text mapping, HostLibraryPath builds on it by renaming the last component, and
 * FindHostLibraryFile is the step that looks at the disk. Nothing is cached: the environment is
 * read again for each mapped drive path, so a changed root applies to later calls.
 */
#include "platform/posix/host_root_posix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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
    // A drive path without a slash still lands below the root: "C:x" becomes "<root>/x", and "C:"
    // alone becomes "<root>/".
    if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
    out = HostRoot() + rest;
  }
  return out;
}

namespace {

std::string AsciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string HostLibraryPath(const std::string& windowsPath) {
  std::string path = HostPathFromWindows(windowsPath);
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(nameStart);
  const std::string lower = AsciiLower(name);
  // The name must be longer than the extension, so a bare ".dll" is left alone. The stem keeps its
  // case: "Foo.DLL" becomes "libFoo.so".
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) {
    name = "lib" + name.substr(0, name.size() - 4) + ".so";
  }
  return path.substr(0, nameStart) + name;
}

std::string FindHostLibraryFile(const std::string& windowsPath) {
  const std::string exact = HostLibraryPath(windowsPath);
  struct stat st {};
  // lstat does not follow links, so a symbolic link counts as found even when its target is
  // missing.
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  const size_t slash = exact.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : exact.substr(0, slash + 1);
  const std::string wanted = AsciiLower(exact.substr(slash == std::string::npos ? 0 : slash + 1));
  if (wanted.empty()) return exact;
  std::string best;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Directory order is unspecified; keeping the smallest match makes the result repeatable.
    if (AsciiLower(name) == wanted && (best.empty() || name < best)) best = name;
  }
  if (best.empty()) return exact;
  // Without a slash, npos + 1 wraps to 0, so the prefix is empty and the bare name is returned.
  return exact.substr(0, slash + 1) + best;
}

}  // namespace q455::posix
