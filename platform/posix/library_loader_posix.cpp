/*
 * Opens host shared objects for library paths in Windows form, giving each dlopen handle to an
 * object that looks up symbols and closes the handle when destroyed.
 */
#include <dlfcn.h>

#include "platform/library_loader.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/host_root_posix.h"

namespace q455::posix {
namespace {

class PosixLoadedLibrary final : public LoadedLibrary {
 public:
  explicit PosixLoadedLibrary(void* handle) : handle_(handle) {}
  // Addresses obtained from GetProcAddress must not be used after this. The handle is never null
  // here, as LoadLibraryA checks it first.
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
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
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
