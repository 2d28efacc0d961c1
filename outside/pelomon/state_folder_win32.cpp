// The state folder on Windows: "pelomon" in the folder two levels above the
// DLL's own, which is C:\ for C:\windows\system32\pelomon.dll (the host's
// $Q455_ROOT/pelomon, seen from the library's place in the system folder).
#include <windows.h>

#include <vector>

#include "outside/pelomon/monitor.h"

namespace pelomon {

std::filesystem::path StateFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&StateFolder), &self)) {
    return std::filesystem::path(L"C:\\pelomon");
  }
  // Long paths: grow the buffer until the name fits (at most 32767 units).
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::filesystem::path(L"C:\\pelomon");
    if (length < name.size()) {
      const std::filesystem::path dll(std::wstring(name.data(), length));
      return dll.parent_path().parent_path().parent_path() / L"pelomon";
    }
    if (name.size() >= 32768) return std::filesystem::path(L"C:\\pelomon");
    name.resize(name.size() * 2);
  }
}

}  // namespace pelomon
