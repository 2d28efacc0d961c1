// The library's load and unload hooks on Windows.
#include <windows.h>

#include "maintenance/maintenance_library.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) zeb::OnLibraryLoad();
  if (reason == DLL_PROCESS_DETACH) zeb::OnLibraryUnload();
  return TRUE;
}
