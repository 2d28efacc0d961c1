// The scan program's facilities on the host: the registry file, files
// below the root, a lock file as the named mutex, threads, host windows, the
// headless dialog host and the default printer from the registry.
#pragma once

#include <memory>

#include "platform/headless_dialog_host.h"
#include "platform/scan_platform.h"

namespace q455::posix {

class HostScanPlatform {
 public:
  // Dialogs and message boxes go to `dialogs` (which also writes every
  // message box to the error stream).
  explicit HostScanPlatform(HeadlessDialogHost& dialogs);
  ~HostScanPlatform();

  ScanPlatform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace q455::posix
