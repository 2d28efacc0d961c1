// The process-wide Windows adapters, one per port.
#pragma once

#include "platform/library_loader.h"
#include "platform/printer_spooler.h"
#include "platform/system_folders.h"

namespace q455::win32 {

PrinterSpooler& DefaultPrinterSpooler();
LibraryLoader& DefaultLibraryLoader();
SystemFolders& DefaultSystemFolders();
FileAccess& DefaultFileAccess();

}  // namespace q455::win32
