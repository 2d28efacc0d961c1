/*
 * Loads DLLs by path and hands back an object that owns the module: destroying it calls
 * FreeLibrary, so addresses obtained through it must not be used afterwards.
 */
#include <windows.h>

#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

class WinLoadedLibrary final : public LoadedLibrary {
 public:
  // Takes over the reference ::LoadLibraryA added. The destructor gives it back, hence no copying:
  // a second copy would release it twice.
  explicit WinLoadedLibrary(HMODULE module) : module_(module) {}
  ~WinLoadedLibrary() override { ::FreeLibrary(module_); }
  WinLoadedLibrary(const WinLoadedLibrary&) = delete;
  WinLoadedLibrary& operator=(const WinLoadedLibrary&) = delete;

  void* GetProcAddress(const std::string& name) override {
    return reinterpret_cast<void*>(::GetProcAddress(module_, name.c_str()));
  }

 private:
  HMODULE module_;
};

class WinLibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> LoadLibraryA(const std::string& path) override {
    HMODULE module = ::LoadLibraryA(path.c_str());
    if (module == nullptr) return nullptr;
    return std::make_unique<WinLoadedLibrary>(module);
  }
};

}  // namespace

LibraryLoader& DefaultLibraryLoader() {
  static WinLibraryLoader loader;
  return loader;
}

}  // namespace q455::win32
