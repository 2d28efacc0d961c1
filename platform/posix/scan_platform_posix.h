// The scan program's facilities on the host: the registry file, files
// below the root, a lock file as the named mutex, threads, host windows, the
// headless dialog host and the default printer from the registry.
#pragma once

#include <functional>
#include <memory>

#include "platform/headless_dialog_host.h"
#include "platform/scan_platform.h"

namespace q455::posix {

class HostScanPlatform {
 public:
  // Dialogs and message boxes go to `dialogs` (which also writes every
  // message box to the error stream). `makePrinters` gives the printers
  // (the driver's, which this layer does not know); without it there is
  // only the registry's default printer, which cannot be opened.
  using PrintersFactory = std::function<std::unique_ptr<Printers>(Registry&, DialogHost&)>;
  explicit HostScanPlatform(HeadlessDialogHost& dialogs, const PrintersFactory& makePrinters = nullptr);
  ~HostScanPlatform();

  ScanPlatform& platform();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace q455::posix
