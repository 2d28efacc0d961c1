// ZorvexMFP.exe: the scan program on Windows. It has no window of its own
// to show; the data source's interface is what the user works with.
//
// The dialog host's header brings in <windows.h> without the A/W macros
// that would rename the ports' methods; LoadString goes too.
#include "platform/win32/dialog_host_win32.h"
#undef LoadString
//

#include <memory>
#include <string>

#include "outside/scanbridge/twain_driver.h"
#include "platform/code_page.h"
#include "platform/win32/scan_platform_win32.h"
#include "scanner/default_destinations.h"
#include "scanner/win32/string_table_win32.h"
#include "scanner/zorvex_program.h"

namespace {

// The executable's base name without its extension: the mutex's name.
std::string ProgramName(HINSTANCE module) {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  std::string name = n > 0 && n < MAX_PATH ? std::string(path, n) : std::string("ZorvexMFP.exe");
  if (const size_t slash = name.find_last_of("\\/:"); slash != std::string::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  try {
    q455::win32::Win32ScanPlatform platform(instance);
    q455::scanner::win32::ResourceStringTable strings(instance);
    q455::scanner::DefaultDestinations destinations;
    return q455::scanner::RunZorvexMfp(
        platform.platform(), strings, q455::SystemCodePage(), [] { return std::make_unique<CTwainDriver>(); },
        destinations, ProgramName(instance));
  } catch (...) {
    // Out of memory before or after the window: the program ends quietly.
    return 1;
  }
}
