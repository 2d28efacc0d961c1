#include <dlfcn.h>

#include <algorithm>
#include <cctype>

#include "platform/library_loader.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/host_root_posix.h"

namespace q455::posix {
namespace {

// "X.dll" in any folder is looked for as "libX.so" in the same folder.
std::string HostLibraryPath(const std::string& windowsPath) {
  std::string path = HostPathFromWindows(windowsPath);
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(nameStart);
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) {
    name = "lib" + name.substr(0, name.size() - 4) + ".so";
  }
  return path.substr(0, nameStart) + name;
}

class PosixLoadedLibrary final : public LoadedLibrary {
 public:
  explicit PosixLoadedLibrary(void* handle) : handle_(handle) {}
  ~PosixLoadedLibrary() override { ::dlclose(handle_); }
  PosixLoadedLibrary(const PosixLoadedLibrary&) = delete;
  PosixLoadedLibrary& operator=(const PosixLoadedLibrary&) = delete;

  void* GetProcAddress(const std::string& name) override { return ::dlsym(handle_, name.c_str()); }

 private:
  void* handle_;
};

class PosixLibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> LoadLibraryA(const std::string& path) override {
    const std::string hostPath = HostLibraryPath(path);
    // A bare name would make dlopen search the library path; only a path
    // inside a folder is ever loaded.
    if (hostPath.find('/') == std::string::npos) return nullptr;
    void* handle = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    return std::make_unique<PosixLoadedLibrary>(handle);
  }
};

}  // namespace

LibraryLoader& DefaultLibraryLoader() {
  static PosixLibraryLoader loader;
  return loader;
}

}  // namespace q455::posix
