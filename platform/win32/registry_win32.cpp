// The registry port on the Windows registry.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/registry.h"

namespace q455 {
namespace {

class WinRegistry final : public Registry {
 public:
  std::optional<std::string> ReadString(RegistryHive hive, const std::string& key, const std::string& valueName,
                                        size_t maxChars) override {
    HKEY root = hive == RegistryHive::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    // The caller's buffer of maxChars + 1 bytes, as the registry sees it;
    // one byte more of our own keeps a value stored without its
    // terminator readable as a string.
    const DWORD capacity = static_cast<DWORD>(std::min<size_t>(maxChars, MAXDWORD - 2) + 1);
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '\0');
    DWORD type = REG_NONE;
    DWORD size = capacity;
    const LONG status =
        ::RegQueryValueExA(opened, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    ::RegCloseKey(opened);
    // ERROR_MORE_DATA: the value does not fit the caller's buffer.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    const size_t length = ::strnlen(buffer.data(), std::min<size_t>(size, capacity));
    // A value that fills the buffer without a terminator is one character
    // too long.
    if (length > maxChars) return std::nullopt;
    return std::string(buffer.data(), length);
  }
};

}  // namespace

std::unique_ptr<Registry> OpenSystemRegistry() { return std::make_unique<WinRegistry>(); }

}  // namespace q455
