// The scan program's facilities on Windows: the registry, files and
// folders, a named mutex, threads and events, the hidden main window built
// from the module's dialog 102, the dialog manager, message boxes, the save
// dialog, printers and printing, and the shell.
//
// This header does not include <windows.h>; HINSTANCE is declared as the
// SDK declares it.
#pragma once

#include <memory>

#include "platform/scan_platform.h"

struct HINSTANCE__;

namespace q455::win32 {

class Win32ScanPlatform {
 public:
  // `module` holds dialog 102, icon 128 and the bitmaps of the dialogs; it
  // stays loaded while the platform is used.
  explicit Win32ScanPlatform(HINSTANCE__* module);
  ~Win32ScanPlatform();

  ScanPlatform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace q455::win32
