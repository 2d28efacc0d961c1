#include <windows.h>

#include <string>

#include "platform/help_viewer.h"
#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

// The help control's registered class; its in-process server is the
// library that holds the help function (ordinal 14).
constexpr const char* kHelpControlServerKey = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
constexpr const char* kHelpControlFile = "hhctrl.ocx";
constexpr WORD kHtmlHelpOrdinal = 14;

using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

std::string RegisteredHelpControl() {
  char path[MAX_PATH] = {};
  LONG size = sizeof(path);
  if (::RegQueryValueA(HKEY_CLASSES_ROOT, kHelpControlServerKey, path, &size) != ERROR_SUCCESS) return {};
  path[sizeof(path) - 1] = '\0';
  return path;
}

// The help function is bound once, at the first call; when neither the
// registered control nor one found by name loads, or it lacks the
// function, every help call does nothing from then on. The library stays
// loaded for the life of the process, as the viewer windows it opens do.
class WinHelpViewer final : public HelpViewer {
 public:
  bool HtmlHelpA(const std::string& file, uint32_t command, uintptr_t data) override {
    if (!bound_) {
      bound_ = true;
      Bind();
    }
    if (function_ == nullptr) return false;
    function_(nullptr, file.c_str(), command, data);
    return true;
  }

 private:
  void Bind() {
    HMODULE module = nullptr;
    const std::string registered = RegisteredHelpControl();
    if (!registered.empty()) module = ::LoadLibraryA(registered.c_str());
    if (module == nullptr) module = ::LoadLibraryA(kHelpControlFile);
    if (module == nullptr) return;
    function_ = reinterpret_cast<HtmlHelpFunction>(
        reinterpret_cast<void*>(::GetProcAddress(module, MAKEINTRESOURCEA(kHtmlHelpOrdinal))));
  }

  // The exports run on their caller's thread, one at a time: no lock.
  bool bound_ = false;
  HtmlHelpFunction function_ = nullptr;
};

}  // namespace

HelpViewer& DefaultHelpViewer() {
  static WinHelpViewer viewer;
  return viewer;
}

}  // namespace q455::win32
