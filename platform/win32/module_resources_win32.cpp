/*
 * Copies bitmap resources out of the module that contains this code. Finding, loading and locking
 * run in that order on one module handle, and the bytes leave as a string the caller owns.
 */
#include <windows.h>

#include "platform/module_resources.h"
#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

// The module this code is linked into (the DLL, not the program that
// loaded it).
HMODULE OwnModule() {
  // The handle is not counted, so it must not be freed. Should the lookup fail it stays null,
  // which FindResourceA takes as the program's executable.
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &module);
  return module;
}

class WinModuleResources final : public ModuleResources {
 public:
  std::optional<std::string> LoadBitmapResource(int id) override {
    const HMODULE module = OwnModule();
    const HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(module, found);
    const DWORD size = ::SizeofResource(module, found);
    const void* bytes = loaded == nullptr ? nullptr : ::LockResource(loaded);
    if (bytes == nullptr || size == 0) return std::nullopt;
    return std::string(static_cast<const char*>(bytes), size);
  }
};

}  // namespace

ModuleResources& DefaultModuleResources() {
  static WinModuleResources resources;
  return resources;
}

}  // namespace q455::win32
